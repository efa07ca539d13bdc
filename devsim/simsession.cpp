#include "simsession.h"

#include "exitsignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::chrono::microseconds spinSpan{300};

timespec toTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

QByteArray describe(const DeviceSimulator::Request& request)
{
    using Kind = DeviceSimulator::Request::Kind;
    switch (request.kind) {
    case Kind::ReadSys:
        return "read system " + QByteArray::number(request.address);
    case Kind::ReadImage:
        return "read " + QByteArray::number(request.address);
    case Kind::WriteImage:
        return "write " + QByteArray::number(request.address) + " = " +
               QByteArray::number(request.value);
    case Kind::Reset:
        return "reset";
    }
    return {};
}

} // namespace

SimSession::SimSession(DeviceSimulator& device, int masterFd, bool pace, bool verbose)
    : device(device), master(masterFd), pace(pace), verbose(verbose)
{}

bool SimSession::run(const sigset_t& waitMask)
{
    while (!ExitSignals::requested()) {
        const auto now = LineClock::Clock::now();
        releaseDueReplies(now);
        if (!flush())
            return false;

        timespec timeout{};
        const timespec* wait = nullptr;
        if (!scheduled.empty()) {
            // A timed wake-up can come a few hundred microseconds late, more than a
            // tenth of a byte time; the last stretch before a reply is due is waited
            // out in a short poll loop so paced replies leave on time.
            const auto left = scheduled.front().due - now;
            timeout = toTimespec(left > spinSpan ? left - spinSpan : LineClock::Clock::duration{});
            wait = &timeout;
        }
        pollfd line{master, short(POLLIN | (unsent.isEmpty() ? 0 : POLLOUT)), 0};
        const int ready = ppoll(&line, 1, wait, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "rk5sim: poll: %s\n", std::strerror(errno));
            return false;
        }
        if (line.revents & POLLIN) {
            if (!readRequests())
                return false;
        } else if (line.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // We hold the slave open, so this is no tool closing its port.
            std::fprintf(stderr, "rk5sim: the pseudo-terminal failed\n");
            return false;
        }
    }
    return true;
}

bool SimSession::readRequests()
{
    unsigned char buffer[256];
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true;
        std::fprintf(stderr, "rk5sim: read: %s\n", std::strerror(errno));
        return false;
    }
    const auto seen = LineClock::Clock::now();
    for (ssize_t i = 0; i < count; ++i)
        handle(buffer[i], seen);
    return flush();
}

void SimSession::handle(std::uint8_t byte, LineClock::TimePoint seen)
{
    const auto arrived = pace ? clock.arrival(seen) : seen;
    const QByteArray reply = device.receive(byte);
    for (const char out : reply) {
        if (pace)
            scheduled.push_back({clock.departure(arrived), out});
        else
            unsent += out;
    }
    // An unpaced reply is on its way before the request is logged.
    if (!pace)
        flush();
    if (verbose && device.completedRequest())
        log(*device.completedRequest(), reply);
}

void SimSession::releaseDueReplies(LineClock::TimePoint now)
{
    while (!scheduled.empty() && scheduled.front().due <= now) {
        unsent += scheduled.front().byte;
        scheduled.pop_front();
    }
}

bool SimSession::flush()
{
    while (!unsent.isEmpty()) {
        const ssize_t written = ::write(master, unsent.constData(), size_t(unsent.size()));
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return true; // the terminal is full; poll tells when it takes more
            std::fprintf(stderr, "rk5sim: write: %s\n", std::strerror(errno));
            return false;
        }
        unsent.remove(0, written);
    }
    return true;
}

void SimSession::log(const DeviceSimulator::Request& request, const QByteArray& reply) const
{
    const QByteArray answer = reply.isEmpty()
                                  ? QByteArray("(no reply)")
                                  : "-> " + QByteArray::number(std::uint8_t(reply.front()));
    std::fprintf(stderr, "rk5sim: %s %s\n", describe(request).constData(), answer.constData());
    std::fflush(stderr);
}
