#pragma once

#include "devicesimulator.h"
#include "framefeed.h"
#include "lineclock.h"

#include <QByteArray>
#include <chrono>
#include <csignal>
#include <deque>

// The simulator's main loop: bytes from the pseudo-terminal's master go to the
// device, its replies go back, at once or paced like a 9600-baud line. A plain
// ppoll() loop; it sleeps until a byte comes in or a paced reply is due.
class SimSession
{
public:
    // `latency`: every reply is held back this long after it would leave.
    SimSession(DeviceSimulator& device, int masterFd, bool pace, bool verbose,
               std::chrono::microseconds latency = {});

    // Streams `feed` to the tool while it listens. A receiver sends its frames
    // whether anyone listens or not; what the tool does not take in is lost,
    // as on a real line. Whether the tool listens shows on the slave side
    // `slaveFd`: a zero byte (which the tool drops between frames) is offered
    // until one is taken, then the feed starts from its beginning; bytes left
    // unread for a second mean the tool has closed its port. While requests
    // come in (a transfer), the feed holds.
    void setFeed(FrameFeed* feed, int slaveFd);

    // Runs until one of the exit signals arrives (see ExitSignals); `waitMask`
    // is the signal mask to wait under. Returns false when the line failed.
    bool run(const sigset_t& waitMask);

private:
    struct Scheduled
    {
        LineClock::TimePoint due;
        char byte;
    };

    bool readRequests();
    void handle(std::uint8_t byte, LineClock::TimePoint seen);
    void releaseDueReplies(LineClock::TimePoint now);
    bool flush();
    void log(const DeviceSimulator::Request& request, const QByteArray& reply) const;
    // Moves the feed on; returns when it wants to be called again.
    LineClock::TimePoint advanceFeed(LineClock::TimePoint now);
    int unreadOnLine() const;
    void dropUnread();

    DeviceSimulator& device;
    int master;
    bool pace;
    bool verbose;
    std::chrono::microseconds latency;
    LineClock clock;
    std::deque<Scheduled> scheduled; // paced replies, in order of their due times
    QByteArray unsent;               // replies due, not yet taken by the terminal

    enum class Listener { Probing, Streaming, Finished };
    FrameFeed* feed = nullptr;
    int slave = -1;
    Listener listener = Listener::Probing;
    bool probeSent = false;
    LineClock::TimePoint nextProbe{};
    LineClock::TimePoint lastTaken{};
    LineClock::TimePoint lastRequest{};
    std::optional<FrameFeed::Step> pending;
    LineClock::TimePoint pendingDue{};
};
