#pragma once

#include "transferoutcome.h"

// What the transfer engine needs from whatever runs it: its three timers, and an
// ear for its progress and its end. LinkDriver is the real one; time-free tests
// record the calls and run the timeouts themselves.
class LinkControl
{
public:
    virtual ~LinkControl() = default;

    // Reply timeout: stop, then start again with a full 1000 ms.
    virtual void armReplyTimer() = 0;
    virtual void stopReplyTimer() = 0;
    // Reset window of 200 ms.
    virtual void startResetTimer() = 0;
    virtual void stopResetTimer() = 0;
    // Quiet timer: the line must stay quiet this long (TransferLink::quietEnd).
    // Started again by each call.
    virtual void armQuietTimer(int ms) = 0;
    virtual void stopQuietTimer() = 0;

    // A running transfer moved on (its phase, position and gauge step).
    virtual void progressed(const TransferProgress& progress) { Q_UNUSED(progress); }
    // A transfer or reset window is over; TransferLink::outcome() says how.
    virtual void ended() {}
};
