#include "linksession.h"

#include "devicekinds.h"
#include "progressline.h"
#include "serialline.h"
#include "stopsignals.h"
#include "transferlink.h"

#include <QEventLoop>

LinkSession::LinkSession(SerialLine* line, const DeviceProfile* device, ProgressLine& progress)
    : serial(line), progress(progress), known(device), locked(device != nullptr)
{
    serial->setParent(nullptr);
    connect(serial.get(), &SerialLine::charactersReceived, this, [this] {
        if (link)
            link->RS232RxChar();
    });
    connect(serial.get(), &SerialLine::lineError, this, &LinkSession::lineMessage);
    connect(&host, &HeadlessLinkHost::replyTimerExpired, this, &LinkSession::onReplyTimeout);
    connect(&host, &HeadlessLinkHost::resetTimerExpired, this, [this] {
        if (link)
            link->resettimerTimer();
    });
    connect(&host, &HeadlessLinkHost::quietTimerExpired, this, [this] {
        if (link)
            link->quiettimerTimer();
    });
    connect(&host, &HeadlessLinkHost::systemDataComplete, this, [this] { systemDataSeen = true; });
    connect(&host, &HeadlessLinkHost::progressChanged, this, [this](const TransferProgress& step) {
        this->progress.show(phaseText(step.phase), step.percent);
    });
}

LinkSession::~LinkSession()
{
    // The link refers to the line; it goes first.
    link.reset();
}

void LinkSession::useProfile(const DeviceProfile& profile)
{
    if (current == &profile && link)
        return;
    link = std::make_unique<TransferLink>(profile, image, *serial, host);
    current = &profile;
}

TransferResult LinkSession::readout()
{
    return run(&TransferLink::LeseButtonClick, [](const DeviceProfile&) {});
}

TransferResult LinkSession::program(const ImageArray& cells)
{
    // Stopped half way, programming leaves the device unfinished: a stop request
    // ends the transfer with that report, not the program in the middle of a write.
    const StopSignals stopRequest([this] { cancel(); });
    return run(&TransferLink::ProgButtonClick, [this, &cells](const DeviceProfile& profile) {
        image.EDATA = cells;
        DeviceKinds::applyRefresh(profile, image.EDATA);
    });
}

TransferResult LinkSession::reset()
{
    // A reset names no device: any profile sends the same request.
    useProfile(known ? *known : receiverProfile);
    return runOnce(&TransferLink::BresetClick);
}

TransferResult LinkSession::run(Start start,
                                const std::function<void(const DeviceProfile&)>& prepare)
{
    const DeviceProfile& first = known ? *known : receiverProfile;
    useProfile(first);
    prepare(first);
    TransferResult result = runOnce(start);
    if (result.status == ExitStatus::WrongDevice && !locked) {
        // The refused block names the device; no request has gone beyond it.
        const DeviceProfile* found = DeviceKinds::byCode(image.SDATA[0]);
        if (found && found != &first) {
            useProfile(*found);
            prepare(*found);
            result = runOnce(start);
        }
    }
    if (systemDataSeen && image.SDATA[0] == current->deviceCode)
        known = current;
    return result;
}

TransferResult LinkSession::runOnce(Start start)
{
    systemDataSeen = false;
    QEventLoop loop;
    connect(&host, &HeadlessLinkHost::transferEnded, &loop, &QEventLoop::quit);
    (link.get()->*start)();
    if (link->busy())
        loop.exec();
    progress.clear();
    return resultOf(link->outcome(), *current);
}

TransferResult LinkSession::resultOf(const Outcome& outcome, const DeviceProfile& profile)
{
    const InfoLine shown = infoLine(outcome, profile);
    switch (outcome.kind) {
    case Outcome::Kind::Ok:
        return {ExitStatus::Ok, shown.text};
    case Outcome::Kind::NoReply:
    case Outcome::Kind::LineBusy:
    case Outcome::Kind::Disturbed:
        return {ExitStatus::NoReply, shown.text};
    case Outcome::Kind::EchoRefused:
        return {ExitStatus::EchoFailed,
                shown.text + QStringLiteral("\nDas Echo bestätigt den geschriebenen Wert nicht.")};
    case Outcome::Kind::WrongDevice:
        return {ExitStatus::WrongDevice, shown.text};
    case Outcome::Kind::VerifyFailed:
        return {ExitStatus::VerifyFailed, shown.text};
    case Outcome::Kind::ChecksumError:
        return {ExitStatus::ChecksumError, shown.text};
    case Outcome::Kind::PortFailed:
        // The port did not open: its message, then the cause.
        return {ExitStatus::PortError, shown.text + QLatin1Char('\n') + shown.detail};
    case Outcome::Kind::Interrupted:
        return {ExitStatus::Interrupted, shown.text};
    }
    return {ExitStatus::NoReply, shown.text};
}

void LinkSession::cancel()
{
    if (link)
        link->cancel();
}

void LinkSession::onReplyTimeout()
{
    if (link)
        link->Timer1Timer();
}
