#pragma once

#include "devicelink/configimage.h"
#include "devicelink/transferoutcome.h"

// What the transfer engine tells of a transfer as it happens. It carries no
// text: a window's presenter turns the events into the gauge, the info line and
// the refresh, rk5ctl into its progress line and exit status. Every method has
// an empty default, so a listener takes only what it needs.
class TransferListener
{
public:
    virtual ~TransferListener() = default;

    // The port is open and taken by a transfer or the reset (`true`): no other
    // transfer starts until it is given back (`false`), which ends the gauge.
    virtual void lineTaken(bool taken) { Q_UNUSED(taken); }
    // A phase begins: the system data block (at a start, or again after a
    // disturbance), the image, the verify or the reset window.
    virtual void phaseStarted(TransferPhase phase) { Q_UNUSED(phase); }
    // Where the transfer stands: at the start of a phase with a gauge, and after
    // each reply that moved it on.
    virtual void progressed(const TransferProgress& progress) { Q_UNUSED(progress); }
    // A byte was taken as the reply to the request that is out.
    virtual void replied() {}
    // The system data block is in and taken: its first `count` bytes.
    virtual void systemDataRead(const SysDataArray& block, int count)
    {
        Q_UNUSED(block);
        Q_UNUSED(count);
    }
    // The device's firmware was weighed against the profile's minimum (only
    // where the profile checks it with the system data block).
    virtual void firmwareChecked(bool tooOld) { Q_UNUSED(tooOld); }
    // The image of a readout (in EDATA), a comparison (in its own image) or the
    // verify (in EDATA) is in, right before the transfer ends.
    virtual void imageRead(Transfer transfer) { Q_UNUSED(transfer); }
    // A transfer, a reset or an attempt to start one is over; once per end,
    // after everything else the ending call has to tell.
    virtual void finished(const Outcome& outcome) { Q_UNUSED(outcome); }
};
