#include "linksession.h"

#include "devicekinds.h"
#include "progressline.h"
#include "serialline.h"
#include "transferlink.h"

#include <QEventLoop>

namespace {
// The info line texts of the link's failures that are not a timeout.
const QString verifyFailedText = QStringLiteral("Fehler EEPROM Verify !!!");
const QString checksumErrorText = QStringLiteral("EEPROM Checksum-Fehler");
} // namespace

LinkSession::LinkSession(SerialLine* line, const DeviceProfile* device, ProgressLine& progress)
    : serial(line), progress(progress), known(device), locked(device != nullptr)
{
    serial->setParent(nullptr);
    connect(serial.get(), &SerialLine::charactersReceived, this,
            &LinkSession::onCharactersReceived);
    connect(serial.get(), &SerialLine::lineError, this, &LinkSession::lineMessage);
    connect(&host, &HeadlessLinkHost::replyTimerExpired, this, &LinkSession::onReplyTimeout);
    connect(&host, &HeadlessLinkHost::resetTimerExpired, this, [this] {
        if (link)
            link->resettimerTimer();
    });
    connect(&host, &HeadlessLinkHost::systemDataComplete, this, [this] { systemDataSeen = true; });
    connect(&host, &HeadlessLinkHost::progressChanged, this, [this] {
        // Phases are the quoted texts; a result text is not progress.
        if (host.gaugeVisible() && !host.controlsEnabled() &&
            host.infoText().startsWith(QLatin1Char('"')))
            this->progress.show(host.infoText(), host.gauge());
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
    timedOut = false;
    echoRefused = false;
    systemDataSeen = false;
    QEventLoop loop;
    connect(&host, &HeadlessLinkHost::transferEnded, &loop, &QEventLoop::quit);
    (link.get()->*start)();
    if (!link->busy()) {
        // The port did not open: the link has put its message on the info line.
        return {ExitStatus::PortError, host.infoText() + QLatin1Char('\n') + serial->errorString()};
    }
    loop.exec();
    progress.clear();
    return classify();
}

TransferResult LinkSession::classify()
{
    const QString info = host.infoText();
    if (timedOut) {
        if (echoRefused)
            return {ExitStatus::EchoFailed,
                    info + QStringLiteral("\nDas Echo bestätigt den geschriebenen Wert nicht.")};
        return {ExitStatus::NoReply, info};
    }
    if (link->xferPos == 255 && info == QString::fromUtf8(current->wrongDeviceText))
        return {ExitStatus::WrongDevice, info};
    if (info == verifyFailedText)
        return {ExitStatus::VerifyFailed, info};
    if (info == checksumErrorText)
        return {ExitStatus::ChecksumError, info};
    if (host.infoColour() == InfoColour::Black)
        return {ExitStatus::Ok, info};
    return {ExitStatus::NoReply, info};
}

void LinkSession::onCharactersReceived()
{
    if (!link)
        return;
    // An echo that does not confirm its cell is dropped by the link, which then
    // runs into the reply timeout: remember it, so the timeout is reported as
    // the echo failure it is.
    const bool writing = link->progMode && !link->sysMode && !link->readMode;
    const std::uint8_t cell = link->xferPos;
    link->RS232RxChar();
    if (writing)
        echoRefused = link->progMode && link->xferPos == cell;
}

void LinkSession::onReplyTimeout()
{
    if (!link)
        return;
    timedOut = link->busy();
    link->Timer1Timer();
}
