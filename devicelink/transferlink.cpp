#include "devicelink/transferlink.h"

#include "devicelink/serialline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
int percent(int index, int divisor)
{
    return int(std::lround(index * 100.0 / divisor));
}
} // namespace

TransferLink::TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                           LinkControl& control, TransferListener& listener)
    : profile(profile), img(image), line(line), control(control), listener(listener)
{}

// Whatever path a call takes to an outcome, the listener hears of it once, when
// everything else the call had to tell is told.
class TransferLink::EndNotice
{
public:
    explicit EndNotice(TransferLink& link) : link(link) {}
    ~EndNotice()
    {
        if (std::exchange(link.endToTell, false))
            link.listener.finished(link.last);
    }
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;

private:
    TransferLink& link;
};

// The one place where the state changes, with what entering each state needs.
void TransferLink::enter(State next)
{
    const State was = std::exchange(state, next);
    switch (next) {
    case State::Idle:
        // The port stays open until the next start.
        run.compareTarget = nullptr;
        control.stopReplyTimer();
        control.stopQuietTimer();
        if (was != State::Idle)
            listener.lineTaken(false);
        break;
    case State::Settling:
        run.droppedWhileSettling = 0;
        run.nudged = false;
        // The bound: a line that is not quiet within a reply timeout never will be.
        control.armReplyTimer();
        control.armQuietTimer(quietMs);
        break;
    case State::SysClosing:
    case State::Closing:
        armLateByteWait();
        break;
    case State::ResetWindow:
        control.startResetTimer();
        control.stopReplyTimer();
        break;
    case State::SysMode:
    case State::ReadMode:
    case State::ProgMode:
    case State::VerifyMode:
    case State::Confirming:
        // Entered with a request, which arms the reply timer.
    case State::EchoRefused:
        break;
    }
}

bool TransferLink::transferRunning() const
{
    return state != State::Idle && state != State::ResetWindow;
}

TransferPhase TransferLink::phase() const
{
    switch (state) {
    case State::Idle:
        break;
    case State::Settling:
        return TransferPhase::Settling;
    case State::SysMode:
    case State::SysClosing:
        return TransferPhase::SystemData;
    case State::ReadMode:
        return TransferPhase::Readout;
    case State::ProgMode:
    case State::EchoRefused:
        return TransferPhase::Programming;
    case State::VerifyMode:
        return TransferPhase::Verify;
    case State::Confirming:
    case State::Closing:
        return run.transfer == Transfer::Programming ? TransferPhase::Verify
                                                     : TransferPhase::Readout;
    case State::ResetWindow:
        return TransferPhase::Reset;
    }
    return TransferPhase::Idle;
}

Outcome TransferLink::outcomeHere(Outcome::Kind kind) const
{
    Outcome o;
    o.kind = kind;
    o.transfer = run.transfer;
    // While settling the user has been told "read system data".
    o.phase = state == State::Settling ? TransferPhase::SystemData : phase();
    o.position = run.xferPos;
    return o;
}

void TransferLink::report(const Outcome& outcome)
{
    last = outcome;
    endToTell = true;
}

void TransferLink::end(const Outcome& outcome)
{
    enter(State::Idle);
    report(outcome);
}

bool TransferLink::setupport()
{
    line.close();
    if (!line.open()) {
        // Nothing starts, and whatever runs (a reset window) runs on.
        Outcome o;
        o.kind = Outcome::Kind::PortFailed;
        o.transfer = run.transfer;
        o.port = line.portName();
        o.cause = line.errorString();
        report(o);
        return false;
    }
    // Whatever the port holds from before (a late reply, a killed run's replies)
    // is no reply; what is still on its way the quiet wait drops.
    line.clearInput();
    run.xferPos = 0;
    listener.lineTaken(true);
    return true;
}

// The state goes first: a reply can never meet the state before its request.
void TransferLink::request(State next, std::uint8_t befehl, std::uint8_t addr, std::uint8_t data)
{
    enter(next);
    transmit(befehl, addr, data);
}

void TransferLink::transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data)
{
    QByteArray bytes;
    bytes.append(char(befehl));
    bytes.append(char(addr));
    if (befehl == cmdWriteImage)
        bytes.append(char(data));
    // Only a byte that arrives after the request can be its reply. One already
    // waiting came unasked; the request still goes out (it reads or writes what
    // it should), and the transfer is disturbed.
    run.strayBeforeRequest = line.inputWaiting();
    // A failed write is reported by the line itself; the reply timeout ends the transfer.
    line.transmit(bytes);
    requestClock.start();
    control.armReplyTimer();
}

void TransferLink::setProgress(int value)
{
    run.percentDone = value;
    listener.progressed(progress());
}

TransferProgress TransferLink::progress() const
{
    TransferProgress p;
    p.transfer = run.transfer;
    p.phase = phase();
    p.position = run.xferPos;
    switch (state) {
    case State::Settling:
    case State::SysMode:
    case State::SysClosing:
        p.total = profile.sysDataCount;
        break;
    case State::ProgMode:
    case State::EchoRefused:
        p.total = profile.progCount;
        break;
    default:
        p.total = profile.imageSize;
        break;
    }
    p.percent = run.percentDone;
    return p;
}

void TransferLink::startReadout()
{
    start(Transfer::Readout, nullptr);
}

void TransferLink::compareReadout(ImageArray& target)
{
    start(Transfer::Comparison, &target);
}

void TransferLink::startProgramming()
{
    start(Transfer::Programming, nullptr);
}

void TransferLink::start(Transfer kind, ImageArray* target)
{
    const EndNotice notice(*this);
    if (busy())
        return;
    run.transfer = kind;
    if (!setupport())
        return;
    run.compareTarget = target;
    run.retried = false;
    if (kind == Transfer::Programming)
        storeChecksum(img.EDATA, profile);
    begin();
}

// Starts (or starts again) a readout or programming with its system data block,
// once the line is quiet.
void TransferLink::begin()
{
    run.xferPos = 0;
    run.percentDone = 0;
    run.strayBeforeRequest = false;
    run.roundTripNs = 0;
    run.roundTrips = 0;
    enter(State::Settling);
    listener.phaseStarted(TransferPhase::SystemData);
    // The user is told the system data block is read while the line settles.
    TransferProgress p = progress();
    p.phase = TransferPhase::SystemData;
    listener.progressed(p);
}

void TransferLink::dropWhileSettling()
{
    ++run.droppedWhileSettling;
    if (!run.nudged && run.droppedWhileSettling >= nudgeAfterBytes) {
        // A receiver streams frames until a request reaches it. This one reads
        // what the first request reads; its reply is dropped with the rest.
        run.nudged = true;
        line.transmit(QByteArray("\x85\x00", 2));
    }
    control.armQuietTimer(run.nudged ? quietAfterNudgeMs : quietMs);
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
    request(State::SysMode, cmdReadSys, 0);
}

void TransferLink::quietEnd()
{
    const EndNotice notice(*this);
    quietRanOut();
}

void TransferLink::quietRanOut()
{
    control.stopQuietTimer();
    switch (state) {
    case State::Settling:
        sendFirstRequest();
        break;
    case State::SysClosing:
        acceptSystemData();
        break;
    case State::Closing:
        finishTransfer();
        break;
    default:
        break;
    }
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
        enter(State::Idle);
    run.transfer = Transfer::Reset;
    if (!setupport())
        return;
    run.xferPos = resetAddr;
    transmit(cmdReadSys, resetAddr);
    listener.phaseStarted(TransferPhase::Reset);
    enter(State::ResetWindow);
}

void TransferLink::resetWindowEnd()
{
    const EndNotice notice(*this);
    control.stopResetTimer();
    if (state != State::ResetWindow)
        return;
    enter(State::Idle);
    if (cutShort != TransferPhase::Idle) {
        Outcome o = outcomeHere(Outcome::Kind::Interrupted);
        o.transfer = Transfer::Programming;
        o.phase = std::exchange(cutShort, TransferPhase::Idle);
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
    end(o);
}

void TransferLink::lineFailed(const QString& cause)
{
    const EndNotice notice(*this);
    // An error the port survived leaves the transfer to its reply timeout.
    if (!transferRunning() || line.isOpen())
        return;
    Outcome o = outcomeHere(Outcome::Kind::LineLost);
    o.position = std::min<int>(run.xferPos, profile.imageSize - 1);
    o.port = line.portName();
    o.cause = cause;
    end(o);
}

void TransferLink::receive()
{
    const EndNotice notice(*this);
    // The port's output is left alone: what waits there is the request just
    // sent, which a slow adapter or a busy machine may not have put on the line
    // yet. Discarding it would let a stray byte stand in for its reply and the
    // replies line up again behind it, one short, with no byte too many at the
    // end to tell.
    std::uint8_t b = 0;
    while (line.readByte(b))
        take(b);
}

void TransferLink::take(std::uint8_t b)
{
    switch (state) {
    case State::Idle:
    case State::ResetWindow:
        // No reply is awaited: the byte is dropped, and the last result stays as
        // it is shown (a late reply must not turn a failure into a success).
        return;
    case State::Settling:
        dropWhileSettling();
        return;
    default:
        break;
    }
    // A second byte for one request, or one after the last reply or after the
    // system data block: more came than was asked for, so some byte was taken
    // for a reply it is not. Where that happened is known only for a byte that
    // came with the request it would have been taken for.
    if (run.strayBeforeRequest) {
        disturbed(strayCell());
        return;
    }
    switch (state) {
    case State::EchoRefused:
        // A second byte for a request whose reply is in: that request's cell.
        disturbed(run.xferPos);
        return;
    case State::SysClosing:
    case State::Closing:
        disturbed(-1);
        return;
    default:
        break;
    }
    listener.replied();
    run.roundTripNs += requestClock.nsecsElapsed();
    ++run.roundTrips;
    switch (state) {
    case State::SysMode:
        readsysdata(b);
        break;
    case State::ReadMode:
    case State::VerifyMode:
        imageStep(b);
        break;
    case State::ProgMode:
        progStep(b);
        break;
    case State::Confirming:
        closingReply(b);
        break;
    default:
        break;
    }
    if (run.strayBeforeRequest && transferRunning())
        disturbed(strayCell());
}

// The request just sent found a byte waiting: that byte would have been taken
// for this request's reply. The closing request reads no cell; its stray byte
// came with the last cell's reply.
int TransferLink::strayCell() const
{
    if (state == State::Confirming)
        return profile.imageSize - 1;
    return run.xferPos;
}

void TransferLink::disturbed(int at)
{
    run.strayBeforeRequest = false;
    if (!run.retried) {
        // Once more from the start: what is still on its way is dropped while the
        // line settles.
        run.retried = true;
        control.stopReplyTimer();
        control.stopQuietTimer();
        begin();
        return;
    }
    fail(Outcome::Kind::Disturbed, at);
}

void TransferLink::fail(Outcome::Kind kind, int position)
{
    Outcome o = outcomeHere(kind);
    if (kind == Outcome::Kind::Disturbed || state == State::Confirming)
        o.position = position;
    end(o);
}

void TransferLink::replyTimeout()
{
    const EndNotice notice(*this);
    switch (state) {
    case State::Idle:
    case State::ResetWindow:
        control.stopReplyTimer();
        return;
    case State::SysClosing:
    case State::Closing:
        // Quiet for a whole reply timeout: as good as the quiet timer.
        quietRanOut();
        return;
    case State::Settling:
        fail(Outcome::Kind::LineBusy);
        return;
    case State::EchoRefused:
        fail(Outcome::Kind::EchoRefused);
        return;
    default:
        // The closing request went unanswered: the last cell is not confirmed.
        fail(Outcome::Kind::NoReply, profile.imageSize - 1);
        return;
    }
}

void TransferLink::storeReceived(std::uint8_t b, int divisor)
{
    setProgress(percent(run.xferPos, divisor));
    img.RXTXData[run.xferPos] = b;
    ++run.xferPos;
}

void TransferLink::readsysdata(std::uint8_t b)
{
    storeReceived(b, sysDataProgressDivisor);
    if (run.xferPos < profile.sysDataCount) {
        request(State::SysMode, cmdReadSys, run.xferPos);
        return;
    }
    // A block shifted by a stray byte (a frame of a receiver that was still
    // streaming) must not be judged: it is taken only once the line has stayed
    // quiet after it. A block that names this device and needs no firmware check
    // goes on at once; the closing request at the end of the transfer confirms it.
    if (img.RXTXData[0] != profile.deviceCode ||
        profile.firmwareCheck == FirmwareCheck::AtSystemData) {
        enter(State::SysClosing);
        return;
    }
    acceptSystemData();
}

// The system data block stands: it is taken and judged, and the image phase starts.
void TransferLink::acceptSystemData()
{
    for (int i = 0; i < profile.sysDataCount; ++i)
        img.SDATA[i] = img.RXTXData[i];
    listener.systemDataRead(img.SDATA, profile.sysDataCount);
    run.xferPos = 0;
    if (img.SDATA[0] != profile.deviceCode) {
        Outcome o = outcomeHere(Outcome::Kind::WrongDevice);
        o.deviceCode = img.SDATA[0];
        end(o);
        run.xferPos = 255;
    }
    // Also for a refused block: the firmware is named all the same.
    if (profile.firmwareCheck == FirmwareCheck::AtSystemData)
        listener.firmwareChecked(firmwareVersion(img.SDATA) < profile.minFirmware);
    if (!transferRunning())
        return;
    run.percentDone = 0;
    if (run.transfer == Transfer::Programming)
        request(State::ProgMode, cmdWriteImage, 0, img.EDATA[0]);
    else
        request(State::ReadMode, cmdReadImage, 0);
    startPhase();
}

// The phase just entered starts with its gauge at 0.
void TransferLink::startPhase()
{
    listener.phaseStarted(phase());
    listener.progressed(progress());
}

// A reply of a readout, a comparison or the verify.
void TransferLink::imageStep(std::uint8_t b)
{
    storeReceived(b, readProgressDivisor);
    if (run.xferPos < profile.imageSize) {
        request(state, cmdReadImage, run.xferPos);
        return;
    }
    sendClosingRequest();
}

void TransferLink::progStep(std::uint8_t b)
{
    // An echo that does not confirm the cell is dropped; the reply timeout then
    // ends the transfer at this cell.
    if (b != img.EDATA[run.xferPos]) {
        enter(State::EchoRefused);
        return;
    }
    setProgress(percent(run.xferPos, progProgressDivisor));
    ++run.xferPos;
    if (run.xferPos < profile.progCount) {
        request(State::ProgMode, cmdWriteImage, run.xferPos, img.EDATA[run.xferPos]);
        return;
    }
    img.VDATA = img.EDATA;
    run.xferPos = 0;
    run.percentDone = 0;
    request(State::VerifyMode, cmdReadImage, 0);
    startPhase();
}
