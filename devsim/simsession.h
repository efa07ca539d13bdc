#pragma once

#include "devicesimulator.h"
#include "lineclock.h"

#include <QByteArray>
#include <csignal>
#include <deque>

// The simulator's main loop: bytes from the pseudo-terminal's master go to the
// device, its replies go back, at once or paced like a 9600-baud line. A plain
// ppoll() loop; it sleeps until a byte comes in or a paced reply is due.
class SimSession
{
public:
    SimSession(DeviceSimulator& device, int masterFd, bool pace, bool verbose);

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

    DeviceSimulator& device;
    int master;
    bool pace;
    bool verbose;
    LineClock clock;
    std::deque<Scheduled> scheduled; // paced replies, in order of their due times
    QByteArray unsent;               // replies due, not yet taken by the terminal
};
