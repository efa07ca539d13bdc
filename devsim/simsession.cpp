#include "devsim/simsession.h"

#include "devsim/exitsignals.h"
#include "devsim/pseudoterminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

using TimePoint = LineClock::TimePoint;

constexpr std::chrono::microseconds spinSpan{300};
// Where the system cannot report a tool opening the port, it is looked for this often.
constexpr std::chrono::milliseconds lookAgain{5};
// A feed held up longer than this goes on from now, not with a burst.
constexpr std::chrono::milliseconds stallLimit{100};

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

SimSession::SimSession(DeviceSimulator& device, PseudoTerminal& terminal, bool pace, bool verbose,
                       std::chrono::microseconds latency)
    : device(device), terminal(terminal), master(terminal.master()), pace(pace), verbose(verbose),
      latency(latency)
{}

bool SimSession::run(const sigset_t& waitMask)
{
    while (!ExitSignals::requested()) {
        const auto now = LineClock::Clock::now();
        releaseDueReplies(now);
        TimePoint wake = advanceFeed(now);
        if (!flush())
            return false;

        if (!scheduled.empty()) {
            // A timed wake-up can come a few hundred microseconds late, more than a
            // tenth of a byte time; the last stretch before a reply is due is waited
            // out in a short poll loop so paced replies leave on time.
            wake = std::min(wake, std::max(scheduled.front().due - spinSpan, now));
        }
        if (opener == Opener::None && terminal.watchFd() < 0)
            wake = std::min(wake, now + lookAgain);
        timespec timeout{};
        const timespec* wait = nullptr;
        if (wake != TimePoint::max()) {
            timeout = toTimespec(std::max(wake - now, LineClock::Clock::duration{}));
            wait = &timeout;
        }

        // While nobody holds the port the master reports a hang-up all the time; it
        // is left out then, and the watch tells when a tool opens the port.
        pollfd lines[2] = {
            {opener == Opener::None ? -1 : master, short(POLLIN | (unsent.isEmpty() ? 0 : POLLOUT)),
             0},
            {terminal.watchFd(), POLLIN, 0},
        };
        const int ready = ppoll(lines, 2, wait, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "rk5sim: poll: %s\n", std::strerror(errno));
            return false;
        }
        if (lines[0].revents & (POLLERR | POLLNVAL) && !(lines[0].revents & POLLHUP)) {
            std::fprintf(stderr, "rk5sim: the pseudo-terminal failed\n");
            return false;
        }
        // Who holds the port is settled before its bytes are read: bytes that come
        // after a tool opened the port are that tool's.
        watchPort(LineClock::Clock::now());
        if (opener != Opener::None && (lines[0].revents & POLLIN) && !readRequests())
            return false;
    }
    return true;
}

void SimSession::watchPort(TimePoint now)
{
    const bool closings = terminal.takeClosings();
    bool held = terminal.held();
    if (opener != Opener::None && !held) {
        closed();
        // Dropping the unread bytes opens the port for a moment and takes the
        // watch's events with it: a tool that opened the port meanwhile (a window
        // closes and reopens its port at every transfer) shows only here.
        held = terminal.held();
    } else if (opener != Opener::None && closings)
        reopened(now);
    if (opener == Opener::None && held)
        opened(now);
}

void SimSession::opened(TimePoint now)
{
    opener = Opener::Undecided;
    openedAt = now;
    note("a tool opened the port");
}

// A tool closed the port and another opened it between two looks. What is on its
// way may already be the new tool's replies and stays; frames stop, and the new
// tool is a listener only if it sends nothing.
void SimSession::reopened(TimePoint now)
{
    if (opener == Opener::Listener) {
        unsent.clear();
        pending.reset();
    }
    note("the tool closed the port");
    opened(now);
}

void SimSession::closed()
{
    opener = Opener::None;
    // What the tool sent before it closed is still carried out (a write is stored),
    // unless another tool holds the port already and the bytes may be its own.
    if (!terminal.held())
        readRequests();
    pending.reset();
    scheduled.clear();
    unsent.clear();
    terminal.dropUnread();
    note("the tool closed the port");
}

bool SimSession::readRequests()
{
    unsigned char buffer[256];
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count < 0) {
        // EIO: nobody holds the port any more and nothing is left to read.
        if (errno == EAGAIN || errno == EINTR || errno == EIO)
            return true;
        std::fprintf(stderr, "rk5sim: read: %s\n", std::strerror(errno));
        return false;
    }
    if (count > 0 && (opener == Opener::Undecided || opener == Opener::Listener)) {
        // A tool that sends requests wants a device: frames in its replies would be
        // taken for replies. Frames not yet written are dropped.
        if (opener == Opener::Listener) {
            unsent.clear();
            pending.reset();
            note("requests come in: the frames stop");
        }
        opener = Opener::Requester;
    }
    const auto seen = LineClock::Clock::now();
    for (ssize_t i = 0; i < count; ++i)
        handle(buffer[i], seen);
    return flush();
}

void SimSession::handle(std::uint8_t byte, TimePoint seen)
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

void SimSession::releaseDueReplies(TimePoint now)
{
    while (!scheduled.empty() && scheduled.front().due <= now) {
        unsent += scheduled.front().byte;
        scheduled.pop_front();
    }
}

bool SimSession::flush()
{
    // Nobody holds the port: what is due is lost, as on a line with nothing on it.
    if (opener == Opener::None)
        unsent.clear();
    while (!unsent.isEmpty()) {
        const ssize_t written = ::write(master, unsent.constData(), size_t(unsent.size()));
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                // The terminal is full. A listener that does not read loses frames as on
                // a real line; replies wait until poll says it takes more.
                if (opener == Opener::Listener)
                    unsent.clear();
                return true;
            }
            if (errno == EIO)
                return true; // the tool has just closed its port; watchPort() sees it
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

void SimSession::note(const char* text) const
{
    if (!verbose)
        return;
    std::fprintf(stderr, "rk5sim: %s\n", text);
    std::fflush(stderr);
}

TimePoint SimSession::advanceFeed(TimePoint now)
{
    if (!feed)
        return TimePoint::max();
    if (opener == Opener::Undecided) {
        if (now < openedAt + decideSpan)
            return openedAt + decideSpan;
        opener = Opener::Listener;
        feed->restart();
        pending = feed->next();
        pendingDue = now + (pending ? pending->pause : std::chrono::microseconds{0});
        note("the tool listens: the frames start from the beginning");
    }
    if (opener != Opener::Listener || !pending)
        return TimePoint::max();

    if (now - pendingDue > stallLimit)
        pendingDue = now;
    while (pending && pendingDue <= now) {
        unsent += pending->bytes;
        pending = feed->next();
        if (pending)
            pendingDue += pending->pause;
        else
            note("the frames have ended");
    }
    return pending ? pendingDue : TimePoint::max();
}
