#pragma once

#include "devsim/devicesimulator.h"
#include "devsim/framefeed.h"
#include "devsim/lineclock.h"

#include <QByteArray>
#include <chrono>
#include <csignal>
#include <deque>
#include <optional>

class PseudoTerminal;

// The simulator's main loop: bytes from the pseudo-terminal's master go to the
// device, its replies go back, at once or paced like a 9600-baud line. A plain
// ppoll() loop; it sleeps until a byte comes in, a paced reply or a frame is
// due, or a tool opens or closes the port.
class SimSession
{
public:
    // How long after opening its port a tool may take to send its first request
    // and still be answered as a device, without frames in between.
    static constexpr std::chrono::milliseconds decideSpan{100};

    // `latency`: every reply is held back this long after it would leave.
    SimSession(DeviceSimulator& device, PseudoTerminal& terminal, bool pace, bool verbose,
               std::chrono::microseconds latency = {});

    // Streams `feed` to a tool that listens. Each time a tool opens the port, the
    // one that sends nothing for decideSpan gets the feed from its beginning; one
    // that sends a request gets answers and no frames. A request while the feed
    // runs stops it. What the tool does not take in is lost, as on a real line.
    void setFeed(FrameFeed* feed) { this->feed = feed; }

    // Runs until one of the exit signals arrives (see ExitSignals); `waitMask`
    // is the signal mask to wait under. Returns false when the line failed.
    bool run(const sigset_t& waitMask);

private:
    struct Scheduled
    {
        LineClock::TimePoint due;
        char byte;
    };
    // Who holds the port: nobody, a tool not yet known, a tool that sent requests,
    // a tool that listens to the feed.
    enum class Opener { None, Undecided, Requester, Listener };

    void watchPort(LineClock::TimePoint now);
    void opened(LineClock::TimePoint now);
    void reopened(LineClock::TimePoint now);
    void closed();
    bool readRequests();
    void handle(std::uint8_t byte, LineClock::TimePoint seen);
    void releaseDueReplies(LineClock::TimePoint now);
    bool flush();
    void log(const DeviceSimulator::Request& request, const QByteArray& reply) const;
    void note(const char* text) const;
    // Moves the feed on; returns when it wants to be called again.
    LineClock::TimePoint advanceFeed(LineClock::TimePoint now);

    DeviceSimulator& device;
    PseudoTerminal& terminal;
    int master;
    bool pace;
    bool verbose;
    std::chrono::microseconds latency;
    LineClock clock;
    std::deque<Scheduled> scheduled; // paced replies, in order of their due times
    QByteArray unsent;               // bytes due, not yet taken by the terminal

    Opener opener = Opener::None;
    LineClock::TimePoint openedAt{};
    FrameFeed* feed = nullptr;
    std::optional<FrameFeed::Step> pending;
    LineClock::TimePoint pendingDue{};
};
