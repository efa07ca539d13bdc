#pragma once

#include "configimage.h"
#include "deviceprofile.h"
#include "linkcontrol.h"
#include "transferoutcome.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

class LinkHost;
class SerialLine;

// The request/reply protocol with a device: readout, programming with echo
// check and verify, and the reset request. Driven by plain calls (start a
// transfer, characters received, a timer ran out); one byte of progress per
// received reply, nothing ever waits. Shows its state through the host, asks
// its control for timers, and ends with an Outcome, which infoLine() puts into
// words. LinkDriver runs it in real time; tests call the timeouts themselves.
//
// A transfer sends its first request only once the line has been quiet for a
// few byte times (a receiver may still be streaming frames), and it takes no
// more bytes than it asked for: a byte that no request awaits marks the
// transfer disturbed, which starts it again once and then fails it. A system
// data block is judged (another device, old firmware) only once the line has
// stayed quiet after it, and the last reply of an image read is confirmed by a
// closing request whose answer is known, so a reply shifted by a stray byte is
// caught however late the device's own reply comes.
class TransferLink
{
public:
    static constexpr std::uint8_t cmdReadImage = 132;
    static constexpr std::uint8_t cmdReadSys = 133;
    static constexpr std::uint8_t cmdWriteImage = 134;
    static constexpr std::uint8_t resetAddr = 254;
    static constexpr int replyTimeoutMs = 1000;
    static constexpr int resetWindowMs = 200;
    // Quiet a line must keep before the first request: about five byte times.
    static constexpr int quietMs = 5;
    // After asking a streaming device to stop, room for its reply to come back
    // through an adapter that holds bytes up to 16 ms.
    static constexpr int quietAfterNudgeMs = 50;
    // More bytes than one frame while waiting for quiet: ask the device to stop.
    static constexpr int nudgeAfterBytes = 8;

    TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line, LinkHost& host,
                 LinkControl& control);

    // A readout: the system data block, then the image into EDATA, then the refresh.
    void startReadout();
    // A readout into `target` in place of EDATA, with the same phases, gauge,
    // messages and failures but no refresh at its end: the window's comparison
    // with the device. A completed read ends in host.comparisonRead().
    void compareReadout(ImageArray& target);
    // Programming: the system data block, EDATA written cell by cell with echo
    // check, then the verify by readback.
    void startProgramming();
    // The reset request; ends a running transfer at once.
    void sendReset();
    // The line has received characters.
    void receive();
    // The reply timer has run out.
    void replyTimeout();
    // The reset window is over.
    void resetWindowEnd();
    // The quiet timer (LinkControl::armQuietTimer) has run out.
    void quietEnd();
    // Ends a running transfer at once without a reset request (a program that
    // is told to stop); programming and verify end as Interrupted.
    void cancel();
    // The line failed while open (SerialLine::lineError): a running transfer
    // ends at once as LineLost when the port is gone.
    void lineFailed(const QString& cause);

    // A transfer or a reset window is running.
    bool busy() const;
    // A readout, comparison, programming or verify is running (not the reset window).
    bool transferRunning() const;
    TransferPhase phase() const;
    // What runs and where it stands; after the end, what ran last.
    TransferProgress progress() const;
    // How the last transfer ended.
    const Outcome& outcome() const { return last; }

    // One line of the system data listing: " 0:  016   00010000".
    static QString sysListingLine(int index, std::uint8_t value);

private:
    // Tells the control when a call ends what was running.
    class EndNotice;

    bool setupport();
    void closeport();
    void transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data = 0);
    void readsysdata(std::uint8_t b);
    void acceptSystemData();
    void sendClosingRequest();
    void closingReply(std::uint8_t b);
    void armLateByteWait();
    int strayCell() const;
    void readStep(std::uint8_t b);
    void progStep(std::uint8_t b);
    void verifyStep(std::uint8_t b);
    void storeReceived(std::uint8_t b, int divisor);
    void checkFirmware();
    void beginReadout(ImageArray* target);
    void begin(Transfer kind);
    void settle();
    void dropWhileSettling();
    void sendFirstRequest();
    void quietRanOut();
    void awaitQuietEnd();
    void finishTransfer();
    void finishReadout();
    void finishVerify();
    // `at`: the cell (or system data byte) where it was found, -1 if unknown.
    void disturbed(int at);
    void setProgress(int percent);
    Outcome outcomeHere(Outcome::Kind kind) const;
    // Shows the outcome and keeps it; the transfer must be closed already or
    // closed right after, as each ending orders it.
    void report(const Outcome& outcome);
    void fail(Outcome::Kind kind, int position = -1);

    const DeviceProfile& profile;
    ConfigImage& img;
    SerialLine& line;
    LinkHost& host;
    LinkControl& control;
    std::uint8_t xferPos = 0;
    bool readMode = false;
    bool sysMode = false;
    bool progMode = false;
    bool verifyMode = false;
    int percentDone = 0;
    Transfer current = Transfer::Readout;
    Outcome last;
    bool resetWindow = false;
    // What a reset cut short, reported when its window ends.
    TransferPhase cutShort = TransferPhase::Idle;
    ImageArray* compareTarget = nullptr; // set while a comparison's readout runs

    // Waiting for a quiet line before the first request.
    bool settling = false;
    int droppedWhileSettling = 0;
    bool nudged = false;
    // The system data block is in; the line must stay quiet before it is judged.
    bool sysClosing = false;
    // The closing request of an image read is out; its answer is the device code.
    bool confirming = false;
    // The last reply is in; the line must stay quiet a moment before the result.
    bool closing = false;
    // The awaited request has had its byte (an echo that did not confirm its cell).
    bool replyTaken = false;
    // A byte was waiting when a request went out: it was no reply to it.
    bool strayBeforeRequest = false;
    bool retried = false;
    // Round trips of this attempt, for the quiet wait at its end.
    QElapsedTimer requestClock;
    qint64 roundTripNs = 0;
    int roundTrips = 0;
};
