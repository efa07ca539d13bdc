#include "tests/support/dirtypty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Ten bits a byte at 9600 baud.
constexpr std::chrono::microseconds byteTime{1042};

struct Due
{
    Clock::time_point at;
    char byte;
};

} // namespace

DirtyPty::DirtyPty(DeviceSimulator::DeviceType type) : device(type) {}

DirtyPty::~DirtyPty()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
}

bool DirtyPty::start(const Faults& wanted, QString& error)
{
    faults = wanted;
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    slavePath = QString::fromLocal8Bit(ptsname(master));
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave < 0 || tcgetattr(slave, &settings) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The tool under test must not inherit the device end: closing it would not
    // hang up the line then.
    ::fcntl(master, F_SETFD, ::fcntl(master, F_GETFD) | FD_CLOEXEC);
    worker = std::thread([this] { run(); });
    return true;
}

void DirtyPty::run()
{
    std::deque<Due> out;
    bool streaming = faults.stream;
    int replies = 0;
    std::uint8_t previous = 0; // the byte received before this one
    const QByteArray frame =
        faults.frame.isEmpty() ? QByteArray("\x01\x10\x85\x00\x21\x42\x63", 7) : faults.frame;
    const auto framePeriod =
        faults.framesPerSecond > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                  faults.framesPerSecond
            : Clock::duration(byteTime * frame.size());
    Clock::time_point nextFrame = Clock::now();
    // The next byte can leave one byte time after the one before it.
    auto schedule = [&out](const QByteArray& bytes, Clock::time_point earliest) {
        Clock::time_point at = earliest;
        if (!out.empty())
            at = std::max(at, out.back().at + byteTime);
        for (const char byte : bytes) {
            out.push_back({at, byte});
            at += byteTime;
        }
    };
    while (!stopping) {
        const auto now = Clock::now();
        bool full = false;
        while (!out.empty() && out.front().at <= now && !full) {
            // Full: nobody reads the line; what is unread stays, the rest waits.
            full = ::write(master, &out.front().byte, 1) != 1;
            if (!full)
                out.pop_front();
        }
        // The receiver queues its next frame as soon as the last one is out.
        if (streaming && out.empty()) {
            schedule(frame, std::max(nextFrame, now));
            nextFrame = out.front().at + framePeriod;
        }
        int waitMs = full ? 5 : 20;
        if (!out.empty() && !full)
            waitMs = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(out.front().at - Clock::now())
                    .count());
        pollfd line{master, POLLIN, 0};
        if (::poll(&line, 1, std::clamp(waitMs, 0, 20)) <= 0 || !(line.revents & POLLIN))
            continue;
        char bytes[64];
        const ssize_t count = ::read(master, bytes, sizeof bytes);
        for (ssize_t i = 0; i < count; ++i) {
            // A receiver stops streaming once a request reaches it; the frame it
            // has queued goes out first.
            if (faults.streamStopsOnRequest)
                streaming = false;
            const std::uint8_t received = std::uint8_t(bytes[i]);
            const bool lastCell = previous == 132 && received == 127;
            const bool strayCell = previous == 132 && received == faults.strayBeforeCell;
            previous = received;
            if (replies == faults.hangUpAfterReplies) {
                // As if the adapter were pulled: the tool's end of the line hangs up.
                ::close(master);
                master = -1;
                return;
            }
            const QByteArray reply = device.receive(received);
            if (reply.isEmpty())
                continue;
            const auto arrived = Clock::now();
            if (strayCell) {
                // The device's reply comes once the tool has taken the stray byte for it.
                schedule(QByteArray(1, '\x07'), arrived + byteTime);
                schedule(reply, arrived + std::chrono::milliseconds(3));
            } else if (lastCell && faults.lateLastReplyMs >= 0) {
                schedule(QByteArray(1, char(~reply[0])), arrived + byteTime);
                schedule(reply, arrived + std::chrono::milliseconds(faults.lateLastReplyMs));
            } else {
                schedule(reply, arrived + byteTime);
            }
            if (replies == faults.doubleReply)
                schedule(reply, arrived);
            if (replies == faults.strayAfterReply)
                schedule(QByteArray(1, '\x07'), out.back().at + std::chrono::milliseconds(1));
            ++replies;
        }
    }
}
