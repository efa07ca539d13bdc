/*
 * Turns SIGINT, SIGTERM and SIGHUP into a call of the stop action on the event loop. The handler
 * only writes a byte into a non-blocking pipe, and a QSocketNotifier on the pipe's read end drains
 * it and calls stop. The pipe and the saved former handlers belong to the whole process, so only
 * the first instance that is alive installs anything, and its destructor restores the former
 * handlers.
 */
#include "rk5ctl/stopsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> caught{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> before{};
int pipeEnds[2] = {-1, -1};

void noteSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(std::function<void()> stopAction) : stop(std::move(stopAction))
{
    // When the read end is already open, another instance holds the pipe: this one keeps no
    // notifier, and its destructor changes nothing.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until the non-blocking pipe is empty, so several signals that come close together
        // end in one call of stop.
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        if (stop)
            stop();
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < caught.size(); ++i)
        ::sigaction(caught[i], &action, &before[i]);
}

StopSignals::~StopSignals()
{
    if (!notifier)
        return;
    for (std::size_t i = 0; i < caught.size(); ++i)
        ::sigaction(caught[i], &before[i], nullptr);
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

#else

StopSignals::StopSignals(std::function<void()> stopAction) : stop(std::move(stopAction)) {}

StopSignals::~StopSignals() = default;

#endif
