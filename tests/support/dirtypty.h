#pragma once

#include "devsim/devicesimulator.h"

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
        // With `stream`: frames a second (0: back to back), and the frame sent
        // (empty: a type 1 frame). The receiver queues each frame as soon as the
        // one before is out, so a request stops the stream only after that frame.
        int framesPerSecond = 0;
        QByteArray frame;
        // The reply to image cell 127: a stray byte comes first, the device's own
        // reply this many milliseconds later.
        int lateLastReplyMs = -1;
        int strayBeforeCell = -1;    // a stray byte ahead of each reply to this image cell
        int hangUpAfterReplies = -1; // the device end closes after this many replies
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
