#include "rk5ctl/linksession.h"

#include "devicelink/serialline.h"
#include "devicelink/transferlink.h"
#include "rk5ctl/progressline.h"
#include "rk5ctl/stopsignals.h"
#include "settings/devicekinds.h"

#include <QEventLoop>

LinkSession::LinkSession(SerialLine* line, const DeviceProfile* device, ProgressLine& progress)
    : serial(line), progress(progress), known(device), locked(device != nullptr)
{
    serial->setParent(nullptr);
    // A port lost during a transfer is that transfer's result, with its cause.
    connect(serial.get(), &SerialLine::lineError, this, [this](const QString& message) {
        if (!driver || !driver->link().transferRunning())
            emit lineMessage(message);
    });
}

LinkSession::~LinkSession()
{
    // The link refers to the line; it goes first.
    driver.reset();
}

void LinkSession::useProfile(const DeviceProfile& profile)
{
    if (current == &profile && driver)
        return;
    if (driver) {
        driver->useProfile(profile);
    } else {
        driver = std::make_unique<LinkDriver>(profile, image, *serial);
        connect(driver.get(), &LinkDriver::progressChanged, this,
                [this](const TransferProgress& step) {
                    this->progress.show(phaseText(step.phase), step.percent);
                });
        connect(driver.get(), &LinkDriver::systemDataRead, this, [this] { systemDataSeen = true; });
    }
    current = &profile;
}

TransferResult LinkSession::readout()
{
    return run(&TransferLink::startReadout, [](const DeviceProfile&) {});
}

TransferResult LinkSession::program(const ImageArray& cells)
{
    // Stopped half way, programming leaves the device unfinished: a stop request
    // ends the transfer with that report, not the program in the middle of a write.
    const StopSignals stopRequest([this] { cancel(); });
    return run(&TransferLink::startProgramming, [this, &cells](const DeviceProfile& profile) {
        image.EDATA = cells;
        DeviceKinds::applyRefresh(profile, image.EDATA);
    });
}

TransferResult LinkSession::reset()
{
    // A reset names no device: any profile sends the same request.
    useProfile(known ? *known : receiverProfile);
    return runOnce(&TransferLink::sendReset);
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
    connect(driver.get(), &LinkDriver::finished, &loop, &QEventLoop::quit);
    TransferLink& link = driver->link();
    (link.*start)();
    if (link.busy())
        loop.exec();
    progress.clear();
    return resultOf(link.outcome(), *current);
}

TransferResult LinkSession::resultOf(const Outcome& outcome, const DeviceProfile& profile)
{
    const InfoLine shown = infoLine(outcome, profile);
    switch (outcome.kind) {
    case Outcome::Kind::Ok:
        return {ExitStatus::Ok, shown.text, outcome};
    case Outcome::Kind::NoReply:
    case Outcome::Kind::LineBusy:
    case Outcome::Kind::Disturbed:
        return {ExitStatus::NoReply, shown.text, outcome};
    case Outcome::Kind::EchoRefused:
        return {ExitStatus::EchoFailed,
                shown.text + QStringLiteral("\nDas Echo bestätigt den geschriebenen Wert nicht."),
                outcome};
    case Outcome::Kind::WrongDevice:
        return {ExitStatus::WrongDevice, shown.text, outcome};
    case Outcome::Kind::VerifyFailed:
        return {ExitStatus::VerifyFailed, shown.text, outcome};
    case Outcome::Kind::ChecksumError:
        return {ExitStatus::ChecksumError, shown.text, outcome};
    case Outcome::Kind::PortFailed:
    case Outcome::Kind::LineLost:
        // The port did not open, or went away: its message, then the cause.
        return {ExitStatus::PortError, shown.text + QLatin1Char('\n') + shown.detail, outcome};
    case Outcome::Kind::Interrupted:
        return {ExitStatus::Interrupted, shown.text, outcome};
    }
    return {ExitStatus::NoReply, shown.text, outcome};
}

void LinkSession::cancel()
{
    if (driver)
        driver->link().cancel();
}
