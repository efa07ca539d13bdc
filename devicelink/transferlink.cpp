#include "transferlink.h"

#include "codecs.h"
#include "linkhost.h"
#include "serialline.h"
#include "systembeep.h"

#include <algorithm>
#include <cmath>

namespace {
int percent(int index, int divisor)
{
    return int(std::lround(index * 100.0 / divisor));
}
} // namespace

TransferLink::TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                           LinkHost& host, LinkControl& control)
    : profile(profile), img(image), line(line), host(host), control(control)
{}

// Whatever path a call takes to end the transfer, the control hears of it once,
// after the outcome is kept and shown.
class TransferLink::EndNotice
{
public:
    explicit EndNotice(TransferLink& link) : link(link), wasBusy(link.busy()) {}
    ~EndNotice()
    {
        if (wasBusy && !link.busy())
            link.control.ended();
    }
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;

private:
    TransferLink& link;
    bool wasBusy;
};

bool TransferLink::transferRunning() const
{
    return readMode || sysMode || progMode || verifyMode;
}

bool TransferLink::busy() const
{
    return transferRunning() || resetWindow;
}

TransferPhase TransferLink::phase() const
{
    if (settling)
        return TransferPhase::Settling;
    if (sysMode)
        return TransferPhase::SystemData;
    if (readMode)
        return TransferPhase::Readout;
    if (progMode)
        return TransferPhase::Programming;
    if (verifyMode)
        return TransferPhase::Verify;
    return resetWindow ? TransferPhase::Reset : TransferPhase::Idle;
}

QString TransferLink::sysListingLine(int index, std::uint8_t value)
{
    return fillString(2, QLatin1Char(' '), index) + QStringLiteral(":  ") +
           fillString(3, QLatin1Char('0'), value) + QStringLiteral("   ") + inttobin(value);
}

Outcome TransferLink::outcomeHere(Outcome::Kind kind) const
{
    Outcome o;
    o.kind = kind;
    o.transfer = current;
    // While settling the user has been told "read system data".
    o.phase = settling ? TransferPhase::SystemData : phase();
    o.position = xferPos;
    return o;
}

void TransferLink::report(const Outcome& outcome)
{
    last = outcome;
    const InfoLine shown = infoLine(outcome, profile);
    host.setInfo(shown.text, shown.colour);
    if (!shown.detail.isEmpty())
        host.setInfoDetail(shown.detail);
}

bool TransferLink::setupport()
{
    line.close();
    if (!line.open()) {
        // Without this the user would click and see nothing happen.
        systemBeep();
        Outcome o;
        o.kind = Outcome::Kind::PortFailed;
        o.transfer = current;
        o.port = line.portName();
        o.cause = line.errorString();
        report(o);
        return false;
    }
    // Whatever the port holds from before (a late reply, a killed run's replies)
    // is no reply; what is still on its way the quiet wait drops.
    line.clearInput();
    xferPos = 0;
    host.setTransferControlsEnabled(false);
    return true;
}

void TransferLink::closeport()
{
    readMode = sysMode = progMode = verifyMode = false;
    settling = sysClosing = confirming = closing = false;
    compareTarget = nullptr;
    host.showGauge(false);
    control.stopReplyTimer();
    control.stopQuietTimer();
    host.setTransferControlsEnabled(true);
}

void TransferLink::transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data)
{
    QByteArray request;
    request.append(char(befehl));
    request.append(char(addr));
    if (befehl == cmdWriteImage)
        request.append(char(data));
    // Only a byte that arrives after the request can be its reply. One already
    // waiting came unasked; the request still goes out (it reads or writes what
    // it should), and the transfer is disturbed.
    if (line.inputWaiting())
        strayBeforeRequest = true;
    replyTaken = false;
    // A failed write is reported by the line itself; the reply timeout ends the transfer.
    line.transmit(request);
    requestClock.start();
    control.armReplyTimer();
}

void TransferLink::setProgress(int value)
{
    percentDone = value;
    host.setGauge(value);
    control.progressed(progress());
}

TransferProgress TransferLink::progress() const
{
    TransferProgress p;
    p.transfer = current;
    p.phase = phase();
    p.position = xferPos;
    p.total = sysMode ? profile.sysDataCount : (progMode ? profile.progCount : profile.imageSize);
    p.percent = percentDone;
    return p;
}

void TransferLink::startReadout()
{
    beginReadout(nullptr);
}

void TransferLink::compareReadout(ImageArray& target)
{
    beginReadout(&target);
}

void TransferLink::beginReadout(ImageArray* target)
{
    if (busy())
        return;
    current = target ? Transfer::Comparison : Transfer::Readout;
    if (!setupport())
        return;
    compareTarget = target;
    retried = false;
    begin(current);
}

void TransferLink::startProgramming()
{
    if (busy())
        return;
    current = Transfer::Programming;
    if (!setupport())
        return;
    retried = false;
    storeChecksum(img.EDATA, profile);
    begin(current);
}

// Starts (or starts again) a readout or programming with its system data block,
// once the line is quiet.
void TransferLink::begin(Transfer kind)
{
    host.showGauge(true);
    xferPos = 0;
    verifyMode = false;
    sysMode = true;
    readMode = kind != Transfer::Programming;
    progMode = kind == Transfer::Programming;
    sysClosing = confirming = closing = replyTaken = strayBeforeRequest = false;
    roundTripNs = 0;
    roundTrips = 0;
    setProgress(0);
    host.setInfo(phaseText(TransferPhase::SystemData), InfoColour::Black);
    settle();
}

void TransferLink::settle()
{
    settling = true;
    droppedWhileSettling = 0;
    nudged = false;
    // The bound: a line that is not quiet within a reply timeout never will be.
    control.armReplyTimer();
    control.armQuietTimer(quietMs);
}

void TransferLink::dropWhileSettling()
{
    ++droppedWhileSettling;
    if (!nudged && droppedWhileSettling >= nudgeAfterBytes) {
        // A receiver streams frames until a request reaches it. This one reads
        // what the first request reads; its reply is dropped with the rest.
        nudged = true;
        line.transmit(QByteArray("\x85\x00", 2));
    }
    control.armQuietTimer(nudged ? quietAfterNudgeMs : quietMs);
}

void TransferLink::sendFirstRequest()
{
    if (line.inputWaiting()) {
        // Bytes came in with the timer: the line is not quiet yet.
        std::uint8_t b = 0;
        while (line.readByte(b))
            dropWhileSettling();
        return;
    }
    settling = false;
    transmit(cmdReadSys, 0);
}

void TransferLink::quietEnd()
{
    const EndNotice notice(*this);
    quietRanOut();
}

void TransferLink::quietRanOut()
{
    control.stopQuietTimer();
    if (settling)
        sendFirstRequest();
    else if (sysClosing)
        acceptSystemData();
    else if (closing)
        finishTransfer();
}

void TransferLink::sendReset()
{
    const EndNotice notice(*this);
    // A reset ends a running transfer at once, so no reply of the old transfer can
    // be taken for a byte at the reset's address. Programming or its verify cut
    // short leaves the device unfinished: the end of the reset window says so.
    const TransferPhase was = phase();
    cutShort = was == TransferPhase::Programming || was == TransferPhase::Verify
                   ? was
                   : TransferPhase::Idle;
    if (transferRunning())
        closeport();
    current = Transfer::Reset;
    if (!setupport())
        return;
    xferPos = resetAddr;
    transmit(cmdReadSys, resetAddr);
    host.setInfoText(phaseText(TransferPhase::Reset));
    resetWindow = true;
    control.startResetTimer();
    control.stopReplyTimer();
}

void TransferLink::resetWindowEnd()
{
    const EndNotice notice(*this);
    control.stopResetTimer();
    resetWindow = false;
    closeport();
    if (cutShort != TransferPhase::Idle) {
        Outcome o = outcomeHere(Outcome::Kind::Interrupted);
        o.transfer = Transfer::Programming;
        o.phase = cutShort;
        cutShort = TransferPhase::Idle;
        report(o);
        return;
    }
    report(outcomeHere(Outcome::Kind::Ok));
}

void TransferLink::cancel()
{
    const EndNotice notice(*this);
    if (!transferRunning())
        return;
    const TransferPhase was = phase();
    Outcome o = outcomeHere(Outcome::Kind::Interrupted);
    o.phase = was == TransferPhase::Verify || was == TransferPhase::Programming
                  ? was
                  : TransferPhase::SystemData;
    closeport();
    if (current == Transfer::Programming)
        report(o);
    else
        last = o;
}

void TransferLink::lineFailed(const QString& cause)
{
    const EndNotice notice(*this);
    // An error the port survived leaves the transfer to its reply timeout.
    if (!transferRunning() || line.isOpen())
        return;
    Outcome o = outcomeHere(Outcome::Kind::LineLost);
    o.position = std::min<int>(xferPos, profile.imageSize - 1);
    o.port = line.portName();
    o.cause = cause;
    closeport();
    report(o);
    systemBeep();
}

void TransferLink::receive()
{
    const EndNotice notice(*this);
    line.clearOutput();
    std::uint8_t b = 0;
    while (line.readByte(b)) {
        if (settling) {
            dropWhileSettling();
            continue;
        }
        // No reply is awaited: the byte is dropped, and the last result keeps its
        // colour (a late reply must not turn a failure black, the colour of success).
        if (!transferRunning())
            continue;
        // A second byte for one request, or one after the last reply or after the
        // system data block: more came than was asked for, so some byte was taken
        // for a reply it is not. Where that happened is known only for a byte that
        // came with the request it would have been taken for.
        if (strayBeforeRequest) {
            disturbed(strayCell());
            continue;
        }
        if (replyTaken || closing || sysClosing) {
            // A second byte for a request whose reply is in: that request's cell.
            const bool awaiting = !closing && !sysClosing && !confirming;
            disturbed(replyTaken && awaiting ? int(xferPos) : -1);
            continue;
        }
        host.setInfoColour(InfoColour::Black);
        replyTaken = true;
        roundTripNs += requestClock.nsecsElapsed();
        ++roundTrips;
        if (confirming)
            closingReply(b);
        else if (readMode)
            readStep(b);
        else if (progMode)
            progStep(b);
        else
            verifyStep(b);
        if (strayBeforeRequest && transferRunning())
            disturbed(strayCell());
    }
}

// The request just sent found a byte waiting: that byte would have been taken
// for this request's reply. The closing request reads no cell; its stray byte
// came with the last cell's reply.
int TransferLink::strayCell() const
{
    if (confirming)
        return profile.imageSize - 1;
    return xferPos;
}

void TransferLink::disturbed(int at)
{
    strayBeforeRequest = false;
    if (!retried) {
        // Once more from the start: what is still on its way is dropped while the
        // line settles.
        retried = true;
        control.stopReplyTimer();
        control.stopQuietTimer();
        begin(current);
        return;
    }
    fail(Outcome::Kind::Disturbed, at);
}

void TransferLink::fail(Outcome::Kind kind, int position)
{
    Outcome o = outcomeHere(kind);
    if (kind == Outcome::Kind::Disturbed || confirming)
        o.position = position;
    closeport();
    report(o);
    systemBeep();
}

void TransferLink::replyTimeout()
{
    const EndNotice notice(*this);
    if (!transferRunning()) {
        control.stopReplyTimer();
        return;
    }
    if (closing || sysClosing) {
        // Quiet for a whole reply timeout: as good as the quiet timer.
        quietRanOut();
        return;
    }
    if (settling) {
        fail(Outcome::Kind::LineBusy);
        return;
    }
    const bool echoRefused = progMode && !sysMode && replyTaken;
    // The closing request went unanswered: the last cell is not confirmed.
    fail(echoRefused ? Outcome::Kind::EchoRefused : Outcome::Kind::NoReply, profile.imageSize - 1);
}

void TransferLink::storeReceived(std::uint8_t b, int divisor)
{
    setProgress(percent(xferPos, divisor));
    img.RXTXData[xferPos] = b;
    ++xferPos;
}

void TransferLink::readsysdata(std::uint8_t b)
{
    storeReceived(b, sysDataProgressDivisor);
    if (xferPos < profile.sysDataCount) {
        transmit(cmdReadSys, xferPos);
        return;
    }
    // A block shifted by a stray byte (a frame of a receiver that was still
    // streaming) must not be judged: it is taken only once the line has stayed
    // quiet after it. A block that names this device and needs no firmware check
    // goes on at once; the closing request at the end of the transfer confirms it.
    if (img.RXTXData[0] != profile.deviceCode ||
        profile.firmwareCheck == FirmwareCheck::AtSystemData) {
        sysClosing = true;
        armLateByteWait();
        return;
    }
    acceptSystemData();
}

// The system data block stands: it is shown and judged, and the image phase starts.
void TransferLink::acceptSystemData()
{
    sysClosing = false;
    QStringList listing;
    for (int i = 0; i < profile.sysDataCount; ++i) {
        img.SDATA[i] = img.RXTXData[i];
        listing << sysListingLine(i, img.SDATA[i]);
    }
    host.showSysListing(listing);
    sysMode = false;
    host.setGauge(0);
    xferPos = 0;
    if (img.SDATA[0] != profile.deviceCode) {
        Outcome o = outcomeHere(Outcome::Kind::WrongDevice);
        o.phase = TransferPhase::SystemData;
        o.deviceCode = img.SDATA[0];
        report(o);
        closeport();
        xferPos = 255;
    }
    if (profile.firmwareCheck == FirmwareCheck::AtSystemData)
        checkFirmware();
    if (xferPos != 0)
        return;
    if (readMode) {
        transmit(cmdReadImage, 0);
        host.setInfoText(phaseText(TransferPhase::Readout));
    } else {
        transmit(cmdWriteImage, 0, img.EDATA[0]);
        host.setInfoText(phaseText(TransferPhase::Programming));
    }
}

void TransferLink::checkFirmware()
{
    if (firmwareVersion(img.SDATA) < profile.minFirmware) {
        systemBeep();
        host.setFirmwarePanel(true, QStringLiteral(" v") + versionText(profile.minFirmware / 256,
                                                                       profile.minFirmware % 256));
    } else {
        host.setFirmwarePanel(false, QString());
    }
}

void TransferLink::readStep(std::uint8_t b)
{
    if (sysMode) {
        readsysdata(b);
        return;
    }
    storeReceived(b, readProgressDivisor);
    if (xferPos < profile.imageSize) {
        transmit(cmdReadImage, xferPos);
        return;
    }
    sendClosingRequest();
}

void TransferLink::progStep(std::uint8_t b)
{
    if (sysMode) {
        readsysdata(b);
        return;
    }
    // An echo that does not confirm the cell is dropped; the reply timeout then
    // ends the transfer at this cell.
    if (b != img.EDATA[xferPos])
        return;
    setProgress(percent(xferPos, progProgressDivisor));
    ++xferPos;
    if (xferPos < profile.progCount) {
        transmit(cmdWriteImage, xferPos, img.EDATA[xferPos]);
        return;
    }
    host.setInfo(QStringLiteral("Daten erfolgreich programmiert"), InfoColour::Black);
    img.VDATA = img.EDATA;
    progMode = false;
    verifyMode = true;
    xferPos = 0;
    host.setGauge(0);
    transmit(cmdReadImage, 0);
    host.setInfoText(phaseText(TransferPhase::Verify));
}

void TransferLink::verifyStep(std::uint8_t b)
{
    storeReceived(b, readProgressDivisor);
    if (xferPos < profile.imageSize) {
        transmit(cmdReadImage, xferPos);
        return;
    }
    sendClosingRequest();
}
