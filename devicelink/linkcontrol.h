#pragma once

// What the transfer engine needs from whatever runs it: its three timers.
// What it tells goes to its TransferListener. LinkDriver is the real control;
// time-free tests record the calls and run the timeouts themselves.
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
};
