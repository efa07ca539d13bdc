#pragma once

// The transfer tests' fixtures: a host that records what the link asks of its
// timers and what the window's presenter shows, lines that carry more than the
// device's replies, and the benches that drive a transfer to its end without
// real time.

#include "devicelink/linkcontrol.h"
#include "devicelink/transferlink.h"
#include "frame/transferpresenter.h"
#include "tests/support/beepcounter.h"
#include "tests/support/recordingview.h"
#include "tests/support/simulatedline.h"
#include "tests/support/testdata.h"

#include <QtTest>
#include <memory>
#include <utility>

using Type = DeviceSimulator::DeviceType;
Q_DECLARE_METATYPE(const DeviceProfile*)
Q_DECLARE_METATYPE(DeviceSimulator::DeviceType)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Outcome::Kind)
Q_DECLARE_METATYPE(TransferPhase)
Q_DECLARE_METATYPE(Transfer)

namespace {

// Records what the transfer asks of its timers, and what its presenter shows.
class RecordingHost : public RecordingView, public LinkControl
{
public:
    void armReplyTimer() override { replyTimer = true; }
    void stopReplyTimer() override { replyTimer = false; }
    void startResetTimer() override { resetTimer = true; }
    void stopResetTimer() override { resetTimer = false; }
    void armQuietTimer(int ms) override { quietMs = ms; }
    void stopQuietTimer() override { quietMs = -1; }

    bool replyTimer = false;
    bool resetTimer = false;
    int quietMs = -1; // the quiet timer's interval while it runs
};

// Puts a stray byte right behind the reply to request `behind`, as a line does
// that carries other traffic too.
class StrayByteLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        const bool sent = SimulatedLine::transmit(bytes);
        if (requests.size() == behind + 1)
            inject(QByteArray("\x07"));
        return sent;
    }

    int behind = -1;
};

// A port whose requests leave only when the line gets to them (a slow adapter,
// a loaded machine): until sendQueued() they wait in its output queue, which
// clearOutput() empties as the system's flush of a port does. A stray byte
// comes on its own right behind the reply to request `behind`, while the next
// request still waits in the queue.
class QueuedOutputLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        if (!isOpen())
            return false;
        queued << bytes;
        return true;
    }
    void clearOutput() override { queued.clear(); }
    // The oldest waiting request goes out, and the device answers it.
    bool sendQueued()
    {
        if (queued.isEmpty())
            return false;
        SimulatedLine::transmit(queued.takeFirst());
        strayDue = requests.size() == behind + 1;
        return true;
    }

    QList<QByteArray> queued;
    int behind = -1;
    bool strayDue = false;
};

// A line with more on it than the device's replies: frames a receiver streams
// from the start (up to `streamFrames` of them, or without end), and extra bytes
// right behind the reply to the request `follow` (`once`: only the first time).
class DirtyLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        // A receiver stops streaming when a request reaches it, once the frame
        // on its way is out; the reply comes behind that frame.
        if (streaming && stopsOnRequest)
            streaming = false;
        const bool sent = SimulatedLine::transmit(bytes);
        if (!follow.isEmpty() && bytes.startsWith(follow) && !(once && followed > 0)) {
            ++followed;
            inject(extra);
        }
        return sent;
    }
    // The receiver sends its next frame (while it streams).
    void sendFrame()
    {
        if (!streaming)
            return;
        inject(QByteArray("\x01\x10\x85\x00\x21\x42\x63", 7));
        if (streamFrames > 0 && --streamFrames == 0)
            streaming = false;
    }

    bool streaming = false;
    bool stopsOnRequest = true;
    int streamFrames = 0; // 0: no end
    QByteArray follow;
    QByteArray extra;
    bool once = false;
    int followed = 0;
};

// Answers the request for image cell 127 with a stray byte first; the device's
// own reply comes late, just before the reply to the next request (or never,
// when no request follows).
class LateLastReplyLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        inject(std::exchange(held, QByteArray()));
        const bool sent = SimulatedLine::transmit(bytes);
        std::uint8_t reply = 0;
        if (bytes == QByteArray("\x84\x7f") && readByte(reply)) {
            held = QByteArray(1, char(reply));
            inject(QByteArray(1, char(~reply)));
        }
        return sent;
    }

    QByteArray held;
};

Type typeOf(const DeviceProfile* profile)
{
    if (profile == &outputUnitProfile)
        return Type::OutputUnit;
    return profile == &detectorProfile ? Type::Detector : Type::Receiver;
}

// One tool's link against one simulated device, with no real time: replies are
// delivered by run(), the reply timeout fires only when the test says so.
struct Bench
{
    explicit Bench(const DeviceProfile& profile, Type deviceType)
        : profile(profile), presenter(profile, host), line(deviceType),
          link(profile, image, line, host, presenter)
    {}
    explicit Bench(const DeviceProfile& profile) : Bench(profile, typeOf(&profile)) {}

    // Delivers every reply the device has sent, as the characters-received event
    // does, and lets the quiet timer run out whenever the line is quiet.
    void run()
    {
        for (;;) {
            while (line.hasPending())
                link.receive();
            if (!quiet())
                return;
        }
    }
    // The quiet timer runs out, if it runs.
    bool quiet()
    {
        if (host.quietMs < 0)
            return false;
        host.quietMs = -1;
        link.quietEnd();
        return true;
    }
    void timeout()
    {
        QVERIFY(host.replyTimer);
        link.replyTimeout();
    }
    QByteArray request(int i) const { return line.requests.value(i); }

    const DeviceProfile& profile;
    ConfigImage image;
    RecordingHost host;
    TransferPresenter presenter;
    SimulatedLine line;
    TransferLink link;
};

// The window's link on a dirty line, driven as the event loop would: frames,
// replies and the quiet timer, until the transfer ends or time would run out.
struct DirtyBench
{
    explicit DirtyBench(const DeviceProfile& profile = receiverProfile)
        : presenter(profile, host), link(profile, image, line, host, presenter)
    {
        line.device.eeprom = randomImage();
        line.device.fixChecksum();
        image.EDATA = randomImage();
    }

    void run()
    {
        for (int round = 0; round < 1000 && link.busy(); ++round) {
            line.sendFrame();
            while (line.hasPending())
                link.receive();
            if (host.quietMs >= 0 && !line.streaming) {
                host.quietMs = -1;
                link.quietEnd();
            }
        }
        if (link.busy() && host.replyTimer)
            link.replyTimeout(); // no end in sight: the reply timeout runs out
    }

    ConfigImage image;
    RecordingHost host;
    TransferPresenter presenter;
    DirtyLine line;
    TransferLink link;
};

void verifyIdle(const Bench& b)
{
    QVERIFY(!b.link.busy());
    QVERIFY(!b.host.gaugeVisible);
    QVERIFY(!b.host.replyTimer);
    QCOMPARE(b.host.quietMs, -1);
    QVERIFY(b.host.controlsEnabled);
}

} // namespace
