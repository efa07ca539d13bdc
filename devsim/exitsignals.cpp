#include "devsim/exitsignals.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;
const int endSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void noteSignal(int signal)
{
    stopSignal = signal;
}

} // namespace

namespace ExitSignals {

sigset_t install()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : endSignals)
        sigaddset(&blocked, signal);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (const int signal : endSignals)
        sigdelset(&waitMask, signal);

    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : endSignals)
        sigaction(signal, &action, nullptr);
    // A reader of our output that went away must not end us before the clean-up.
    std::signal(SIGPIPE, SIG_IGN);
    return waitMask;
}

bool requested()
{
    return stopSignal != 0;
}

} // namespace ExitSignals
