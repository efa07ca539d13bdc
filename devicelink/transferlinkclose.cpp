// How a transfer ends: the closing request that confirms the last reply, the
// wait for a byte that still comes, and the result.

#include "devicelink/transferlink.h"

#include "devicelink/serialline.h"

#include <algorithm>

// The last cell's reply is in, but a stray byte taken for it would leave the
// device's own reply still to come, and it may come late. The closing request
// reads system data byte 0, the device code the block named: its reply must be
// that code. The device's late reply arrives in its place and does not match;
// should it happen to match, the closing request's own reply follows it and the
// quiet wait catches that.
void TransferLink::sendClosingRequest()
{
    request(State::Confirming, cmdReadSys, 0);
}

void TransferLink::closingReply(std::uint8_t b)
{
    if (b != profile.deviceCode) {
        disturbed(-1);
        return;
    }
    // The last reply is in. A byte that still comes was not asked for: the
    // replies were shifted by one somewhere.
    enter(State::Closing);
}

// Waits until the line has been quiet for about two round trips after the last
// request, so that a byte still on its way has had time to arrive.
void TransferLink::armLateByteWait()
{
    const qint64 roundTripMs = run.roundTrips ? run.roundTripNs / run.roundTrips / 1000000 : 0;
    const qint64 wanted = std::min<qint64>(2 * roundTripMs + quietMs, replyTimeoutMs);
    control.armQuietTimer(int(std::max<qint64>(wanted - requestClock.elapsed(), 1)));
}

void TransferLink::finishTransfer()
{
    if (run.transfer == Transfer::Programming)
        finishVerify();
    else
        finishReadout();
}

void TransferLink::finishReadout()
{
    ImageArray* const target = run.compareTarget;
    (target ? *target : img.EDATA) = img.RXTXData;
    const bool sound = checksumOk(img.RXTXData, profile);
    const Outcome o = outcomeHere(sound ? Outcome::Kind::Ok : Outcome::Kind::ChecksumError);
    listener.imageRead(run.transfer);
    end(o);
}

void TransferLink::finishVerify()
{
    img.EDATA = img.RXTXData;
    Outcome o = outcomeHere(Outcome::Kind::Ok);
    for (int i = 0; i < profile.verifyCount; ++i) {
        if (img.VDATA[i] != img.EDATA[i])
            o.cells << i;
    }
    if (!verifyEqual(img.VDATA, img.EDATA, profile)) {
        img.EDATA = img.VDATA;
        o.kind = Outcome::Kind::VerifyFailed;
    } else if (!checksumOk(img.EDATA, profile)) {
        o.kind = Outcome::Kind::ChecksumError;
    }
    listener.imageRead(run.transfer);
    end(o);
}
