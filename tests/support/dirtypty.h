#pragma once

#include "devicesimulator.h"

#include <QString>
#include <atomic>
#include <thread>

// A device on a pseudo-terminal for tests of a dirty line. It answers like the
// simulated device, paced like a 9600-baud line, and keeps what the tool does
// not read as a real line does (nothing is dropped when the tool opens or
// closes its port). On request it puts more on the line than the replies: a
// stream of frames, a stray byte behind a reply, a reply sent twice.
class DirtyPty
{
public:
    struct Faults
    {
        bool stream = false;              // frames back to back from the start
        bool streamStopsOnRequest = true; // as a receiver: after the frame on its way
        int strayAfterReply = -1;         // one byte 1 ms behind this reply (0: the first)
        int doubleReply = -1;             // this reply comes twice
    };

    explicit DirtyPty(DeviceSimulator::DeviceType type);
    ~DirtyPty();
    DirtyPty(const DirtyPty&) = delete;
    DirtyPty& operator=(const DirtyPty&) = delete;

    // Set up `device` first; it belongs to the line's thread from here on.
    bool start(const Faults& faults, QString& error);
    // The path the tool opens, e.g. /dev/pts/3.
    QString path() const { return slavePath; }

    DeviceSimulator device;

private:
    void run();

    Faults faults;
    int master = -1;
    int slave = -1; // held open, so the line stays up between the tool's openings
    QString slavePath;
    std::thread worker;
    std::atomic<bool> stopping{false};
};
