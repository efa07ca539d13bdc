// The link driver's timers in real time: the waits a transfer makes on the line
// are never shorter than they promise, and a reply window is always a whole one.
#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "devicelink/finetimer.h"
#include "devicelink/linkdriver.h"
#include "devicelink/transferlink.h"
#include "tests/support/simulatedline.h"
#include "tests/support/testdata.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A simulated line that notes when each request went out and each byte was
// read. With `holdReplies` the device's replies wait until the test lets them go.
class ClockedLine : public SimulatedLine
{
public:
    ClockedLine() { clock.start(); }
    bool transmit(const QByteArray& bytes) override
    {
        sentAt << clock.nsecsElapsed();
        const bool ok = SimulatedLine::transmit(bytes);
        std::uint8_t b = 0;
        while (holdReplies && SimulatedLine::readByte(b))
            held += char(b);
        return ok;
    }
    void releaseReplies()
    {
        const QByteArray replies = std::exchange(held, QByteArray());
        arrive(replies);
    }
    bool readByte(std::uint8_t& byte) override
    {
        if (!SimulatedLine::readByte(byte))
            return false;
        readAt = clock.nsecsElapsed();
        return true;
    }
    // Hands a byte to the link as a port does: announced from the event loop.
    void arrive(const QByteArray& bytes)
    {
        inject(bytes);
        emit charactersReceived();
    }

    QElapsedTimer clock;
    QList<qint64> sentAt;
    qint64 readAt = -1;
    bool holdReplies = false;
    QByteArray held;
};

// Keeps the event loop away until `ns` have passed on `clock`.
void busyWait(const QElapsedTimer& clock, qint64 ns)
{
    while (clock.nsecsElapsed() < ns) {
    }
}

// Runs the event loop until `done` holds or `limitMs` have passed; true when it
// holds. (QTest's waits sleep between passes, which would hold up the timers
// these tests look at.)
template <typename Condition> bool runUntil(Condition done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer guard;
    guard.start(limitMs);
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

constexpr qint64 ms = 1'000'000;

// A receiver with a valid image on a clocked line, driven by a LinkDriver.
struct Rig
{
    Rig() { line->setParent(&driver); }

    ClockedLine* line = makeLine();
    ConfigImage image;
    LinkDriver driver{receiverProfile, image, *line};
    QSignalSpy finished{&driver, &LinkDriver::finished};

private:
    static ClockedLine* makeLine()
    {
        auto* line = new ClockedLine;
        line->device.eeprom = randomImage();
        line->device.fixChecksum();
        return line;
    }
};

} // namespace

class TestLinkDriver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fineTimerNeverEarly();
    void fineTimerDropsAnExpiryNotYetHandled_data();
    void fineTimerDropsAnExpiryNotYetHandled();
    void quietWaitCountsFromTheLastByte();
    void resultWaitsForALateByte();
    void replyWindowIsWholeForEveryRequest();
};

void TestLinkDriver::fineTimerNeverEarly()
{
    FineTimer timer;
    QSignalSpy ran(&timer, &FineTimer::timeout);
    for (const auto wait : {1ms, 5ms, 12ms}) {
        QElapsedTimer clock;
        clock.start();
        timer.start(wait);
        QVERIFY(timer.isActive());
        QVERIFY(ran.wait(1000));
        QVERIFY(clock.nsecsElapsed() >= std::chrono::nanoseconds(wait).count());
        QVERIFY(!timer.isActive());
        ran.clear();
    }
}

// The timer ran out while the event loop was busy; starting it again or
// stopping it before the loop comes round must not let the old expiry through.
void TestLinkDriver::fineTimerDropsAnExpiryNotYetHandled_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("started again") << true;
    QTest::newRow("stopped") << false;
}

void TestLinkDriver::fineTimerDropsAnExpiryNotYetHandled()
{
    QFETCH(bool, restart);
    FineTimer timer;
    QSignalSpy ran(&timer, &FineTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.start(1ms);
    busyWait(clock, 3 * ms);
    if (restart) {
        clock.restart();
        timer.start(40ms);
        QVERIFY(ran.wait(1000));
        QCOMPARE(ran.size(), 1);
        QVERIFY(clock.nsecsElapsed() >= 40 * ms);
    } else {
        timer.stop();
        QVERIFY(!ran.wait(50));
    }
}

// A receiver still streaming when a readout starts: the first request goes out
// only once the line has been quiet for the whole quiet time after its last byte.
void TestLinkDriver::quietWaitCountsFromTheLastByte()
{
    Rig rig;

    // A byte every 2 ms, fewer than would make the link ask the device to stop.
    QList<qint64> bytesAt;
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    stream.setInterval(2);
    connect(&stream, &QTimer::timeout, [&] {
        if (!rig.line->sentAt.isEmpty() || bytesAt.size() == TransferLink::nudgeAfterBytes - 2) {
            stream.stop();
            return;
        }
        bytesAt << rig.line->clock.nsecsElapsed();
        rig.line->arrive(QByteArray(1, char(0x55)));
    });
    rig.driver.link().startReadout();
    stream.start();
    QVERIFY(runUntil([&] { return !rig.line->sentAt.isEmpty(); }, 2000));
    QVERIFY(!bytesAt.isEmpty());
    QVERIFY(rig.line->sentAt.first() - bytesAt.last() >= TransferLink::quietMs * ms);
    QCOMPARE(rig.line->requests.first(), QByteArray("\x85\x00", 2));
}

// After the last reply the result waits for two round trips and the quiet time
// from the last request, the time a late byte has to show up in.
void TestLinkDriver::resultWaitsForALateByte()
{
    Rig rig;
    rig.line->announceReplies = true;
    qint64 finishedAt = -1;
    connect(&rig.driver, &LinkDriver::finished,
            [&] { finishedAt = rig.line->clock.nsecsElapsed(); });

    rig.driver.link().startReadout();
    QVERIFY(runUntil([&] { return !rig.finished.isEmpty(); }, 2000));
    QVERIFY(rig.driver.link().outcome().ok());
    QCOMPARE(rig.line->sentAt.size(), 21 + 128 + 1); // and the closing request
    QVERIFY(finishedAt - rig.line->sentAt.last() >= TransferLink::quietMs * ms);
}

// Requests that keep coming renew the reply window each time, also when the
// transfer as a whole takes longer than one window; when the device falls
// silent, the failure comes no sooner than a whole window after the last request.
void TestLinkDriver::replyWindowIsWholeForEveryRequest()
{
    Rig rig;
    rig.line->holdReplies = true;

    rig.driver.link().startReadout();
    QVERIFY(runUntil([&] { return !rig.line->sentAt.isEmpty(); }, 2000));
    // Five replies 300 ms apart: 1.5 s in all.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!runUntil([&] { return !rig.finished.isEmpty(); }, 300));
        rig.line->releaseReplies();
        QCOMPARE(rig.line->sentAt.size(), i + 2);
    }
    QVERIFY(runUntil([&] { return !rig.finished.isEmpty(); }, 3000));
    const qint64 failedAt = rig.line->clock.nsecsElapsed();
    QCOMPARE(rig.driver.link().outcome().kind, Outcome::Kind::NoReply);
    QCOMPARE(rig.driver.link().outcome().position, 5);
    QVERIFY(failedAt - rig.line->sentAt.last() >= TransferLink::replyTimeoutMs * ms);
}

QTEST_GUILESS_MAIN(TestLinkDriver)
#include "tst_linkdriver.moc"
