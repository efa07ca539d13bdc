#pragma once

#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "devicelink/linkcontrol.h"
#include "devicelink/transferlistener.h"
#include "devicelink/transferoutcome.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

class SerialLine;

// The request/reply protocol with a device: readout, programming with echo
// check and verify, and the reset request. Driven by plain calls (start a
// transfer, characters received, a timer ran out); one byte of progress per
// received reply, nothing ever waits. It asks its control for timers, tells its
// listener what happens, and ends with an Outcome; it writes no text.
// LinkDriver runs it in real time; tests call the timeouts themselves.
//
// A transfer sends its first request only once the line has been quiet for a
// few byte times (a receiver may still be streaming frames), and it takes no
// more bytes than it asked for: a byte that no request awaits marks the
// transfer disturbed, which starts it again once and then fails it. A system
// data block is judged (another device, old firmware) only once the line has
// stayed quiet after it, and the last reply of an image read is confirmed by a
// closing request whose answer is known, so a reply shifted by a stray byte is
// caught however late the device's own reply comes.
//
// Where the engine stands is one State; enter() is the only way to change it.
//
//   from         what happens                          to
//   Idle         readout, comparison or programming    Settling (once the port is open)
//   Settling     line quiet: first request             SysMode
//   SysMode      reply, block not complete             SysMode
//                last reply, other device or firmware  SysClosing
//                last reply, device accepted           ReadMode or ProgMode
//   SysClosing   line stayed quiet: block accepted     ReadMode or ProgMode
//                                   refused            Idle (WrongDevice)
//   ReadMode     reply, cells left                     ReadMode
//                last reply: closing request           Confirming
//   ProgMode     echo confirms, cells left             ProgMode
//                last echo: readback                   VerifyMode
//                echo does not confirm                 EchoRefused
//   VerifyMode   reply, cells left                     VerifyMode
//                last reply: closing request           Confirming
//   Confirming   reply is the device code              Closing
//   Closing      line stayed quiet: result             Idle
//   any running  a byte too many                       Settling (once), then Idle
//                reply timeout, line lost, cancel      Idle
//   any          reset request                         ResetWindow (once the port is open)
//   ResetWindow  reset window over                     Idle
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

    TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                 LinkControl& control, TransferListener& listener);

    // A readout: the system data block, then the image into EDATA, then the refresh.
    void startReadout();
    // A readout into `target` in place of EDATA, with the same phases and
    // failures; its image read is a comparison's, which a window shows apart.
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
    // is told to stop), as Interrupted.
    void cancel();
    // The line failed while open (SerialLine::lineError): a running transfer
    // ends at once as LineLost when the port is gone.
    void lineFailed(const QString& cause);

    // A transfer or a reset window is running.
    bool busy() const { return state != State::Idle; }
    // A readout, comparison, programming or verify is running (not the reset window).
    bool transferRunning() const;
    TransferPhase phase() const;
    // What runs and where it stands; after the end, what ran last.
    TransferProgress progress() const;
    // How the last transfer ended.
    const Outcome& outcome() const { return last; }

private:
    enum class State {
        Idle,
        Settling,    // waiting for a quiet line before the first request
        SysMode,     // a system data request is out
        SysClosing,  // the block is in; the line must stay quiet before it is judged
        ReadMode,    // an image request of a readout or comparison is out
        ProgMode,    // a write is out, its echo awaited
        EchoRefused, // the echo did not confirm its cell: only the reply timeout follows
        VerifyMode,  // a readback request of the verify is out
        Confirming,  // the closing request is out: its reply must be the device code
        Closing,     // the last reply is in; the line must stay quiet before the result
        ResetWindow, // the reset request is out; no reply is awaited
    };

    // Tells the listener, as a call returns, the outcome the call came to.
    class EndNotice;

    // What runs (after its end, what ran last): its kind, its place, and the
    // facts of it that are not a step.
    struct Run
    {
        Transfer transfer = Transfer::Readout;
        std::uint8_t xferPos = 0;
        int percentDone = 0;
        ImageArray* compareTarget = nullptr; // a comparison's image
        bool retried = false;                // started once more after a disturbance
        // Settling: bytes dropped so far, and whether the device was asked to stop.
        int droppedWhileSettling = 0;
        bool nudged = false;
        // A byte was waiting when the request that is out went out: it was no reply to it.
        bool strayBeforeRequest = false;
        // Round trips of this attempt, for the quiet wait at its end.
        qint64 roundTripNs = 0;
        int roundTrips = 0;
    };

    void enter(State next);
    bool setupport();
    void start(Transfer kind, ImageArray* target);
    void begin();
    // Enters `next` and sends the request that belongs to it.
    void request(State next, std::uint8_t befehl, std::uint8_t addr, std::uint8_t data = 0);
    void transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data = 0);
    void take(std::uint8_t b);
    void readsysdata(std::uint8_t b);
    void acceptSystemData();
    void startPhase();
    void sendClosingRequest();
    void closingReply(std::uint8_t b);
    void armLateByteWait();
    int strayCell() const;
    void imageStep(std::uint8_t b);
    void progStep(std::uint8_t b);
    void storeReceived(std::uint8_t b, int divisor);
    void dropWhileSettling();
    void sendFirstRequest();
    void quietRanOut();
    void finishTransfer();
    void finishReadout();
    void finishVerify();
    // `at`: the cell (or system data byte) where it was found, -1 if unknown.
    void disturbed(int at);
    void setProgress(int percent);
    Outcome outcomeHere(Outcome::Kind kind) const;
    // Keeps the outcome; the listener hears of it when the call returns.
    void report(const Outcome& outcome);
    // Ends the running transfer with `outcome`.
    void end(const Outcome& outcome);
    void fail(Outcome::Kind kind, int position = -1);

    const DeviceProfile& profile;
    ConfigImage& img;
    SerialLine& line;
    LinkControl& control;
    TransferListener& listener;
    State state = State::Idle;
    Run run;
    Outcome last;
    bool endToTell = false;
    // What a reset cut short, reported when its window ends.
    TransferPhase cutShort = TransferPhase::Idle;
    QElapsedTimer requestClock;
};
