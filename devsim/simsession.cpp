#include "simsession.h"

#include "exitsignals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::chrono::microseconds spinSpan{300};
// How often a zero byte is offered while nobody listens.
constexpr std::chrono::milliseconds probeInterval{20};
// Bytes unread this long: the tool has closed its port.
constexpr std::chrono::milliseconds listenerGone{1000};
// The feed holds while a transfer's requests come in, and this long after.
constexpr std::chrono::milliseconds transferQuiet{2000};
// How often the listener is looked at while nothing else is due.
constexpr std::chrono::milliseconds listenerCheck{50};
// How often a zero byte asks whether the tool still listens once the feed has ended.
constexpr std::chrono::milliseconds keepAlive{300};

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

SimSession::SimSession(DeviceSimulator& device, int masterFd, bool pace, bool verbose,
                       std::chrono::microseconds latency)
    : device(device), master(masterFd), pace(pace), verbose(verbose), latency(latency)
{}

void SimSession::setFeed(FrameFeed* frameFeed, int slaveFd)
{
    feed = frameFeed;
    slave = slaveFd;
    listener = Listener::Probing;
    probeSent = false;
}

bool SimSession::run(const sigset_t& waitMask)
{
    while (!ExitSignals::requested()) {
        const auto now = LineClock::Clock::now();
        releaseDueReplies(now);
        const auto feedDue = feed ? advanceFeed(now) : LineClock::TimePoint::max();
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
        if (feed && (!wait || feedDue - now < scheduled.front().due - now)) {
            timeout = toTimespec(std::max(feedDue - now, LineClock::Clock::duration{}));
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
    if (count > 0) {
        // A transfer begins: what the frame stream left unread on the line would
        // be taken for replies. During the transfer the stream holds.
        if (feed &&
            (lastRequest == LineClock::TimePoint{} || seen - lastRequest >= transferQuiet)) {
            dropUnread();
            unsent.clear();
        }
        lastRequest = seen;
    }
    for (ssize_t i = 0; i < count; ++i)
        handle(buffer[i], seen);
    return flush();
}

void SimSession::handle(std::uint8_t byte, LineClock::TimePoint seen)
{
    const auto arrived = pace ? clock.arrival(seen) : seen;
    const QByteArray reply = device.receive(byte);
    const bool held = pace || latency.count() > 0;
    for (const char out : reply) {
        // A constant latency keeps the replies in the order of their due times.
        if (held)
            scheduled.push_back({(pace ? clock.departure(arrived) : arrived) + latency, out});
        else
            unsent += out;
    }
    // A reply sent at once is on its way before the request is logged.
    if (!held)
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

int SimSession::unreadOnLine() const
{
    int count = 0;
    if (::ioctl(slave, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void SimSession::dropUnread()
{
    ::tcflush(slave, TCIFLUSH);
}

LineClock::TimePoint SimSession::advanceFeed(LineClock::TimePoint now)
{
    if (lastRequest != LineClock::TimePoint{} && now - lastRequest < transferQuiet)
        return lastRequest + transferQuiet;

    const int unread = unreadOnLine() + int(unsent.size());
    if (listener == Listener::Probing) {
        if (now < nextProbe)
            return nextProbe;
        if (!probeSent || unread > 0) {
            // Nobody took the last offer: it is dropped as a real line loses it.
            dropUnread();
            unsent += '\0';
            probeSent = true;
            nextProbe = now + probeInterval;
            return nextProbe;
        }
        listener = Listener::Streaming;
        feed->restart();
        pending = feed->next();
        pendingDue = now + (pending ? pending->pause : std::chrono::microseconds{0});
        lastTaken = now;
        if (verbose)
            std::fprintf(stderr, "rk5sim: a tool listens, frames start\n");
    }

    if (unread == 0) {
        lastTaken = now;
    } else if (now - lastTaken > listenerGone) {
        dropUnread();
        unsent.clear();
        listener = Listener::Probing;
        probeSent = false;
        nextProbe = now;
        if (verbose)
            std::fprintf(stderr, "rk5sim: nobody listens any more\n");
        return now;
    }

    // A stall (the simulator held up) is not made good with a burst.
    if (pending && now - pendingDue > std::chrono::milliseconds(100))
        pendingDue = now;
    while (listener == Listener::Streaming && pending && pendingDue <= now) {
        unsent += pending->bytes;
        pending = feed->next();
        if (pending)
            pendingDue += pending->pause;
        else
            listener = Listener::Finished;
    }
    if (listener == Listener::Finished && unread == 0 && now >= nextProbe) {
        // The feed has ended: an occasional zero byte shows whether the tool still
        // listens, so the next listener gets the feed from its beginning again.
        unsent += '\0';
        nextProbe = now + keepAlive;
    }
    const auto check = now + listenerCheck;
    return listener == Listener::Streaming && pending ? std::min(pendingDue, check) : check;
}
