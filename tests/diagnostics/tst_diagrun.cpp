#include "diagnostics/diagrun.h"
#include "tests/support/simulatedline.h"
#include "tests/support/testdata.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Diag;

namespace {

const TimeFormats formats = TimeFormats::of(QLocale::system());
const QDateTime tenFifteen(QDate(2026, 12, 17), QTime(10, 15, 2));
const QByteArray report5 = bytes({2, 0, 5, 5, 128, 3, 0});
const QString info5 = QStringLiteral("INFO  Melder:05 Data:00000101 a1:128 a2:003");

// What the run's listener hears, in order, with the times it is handed.
struct Ear : DiagListener
{
    void frameDone(const Frame& frame, const QDateTime& at) override
    {
        heard << QStringLiteral("frame %1 %2").arg(frame[2]).arg(at.toString(u"HH:mm:ss"));
    }
    void fragmentDropped(const QDateTime& at) override
    {
        heard << QStringLiteral("fragment ") + at.toString(u"HH:mm:ss");
    }
    void runStarted(const QDateTime& at) override
    {
        heard << QStringLiteral("start ") + at.toString(u"HH:mm:ss");
    }
    void runEnded(const QDateTime& at) override
    {
        heard << QStringLiteral("end ") + at.toString(u"HH:mm:ss");
    }
    QStringList heard;
};

// A run on a simulated line with a clock the test sets; the line's bytes come
// in through its receive event.
struct Fixture
{
    Fixture()
    {
        run.setClock([this] { return clock; });
        run.setListener(&ear);
        QObject::connect(&run, &DiagRun::logLine, [this](const QString& l) { log << l; });
    }
    void receive(const QByteArray& data)
    {
        line.inject(data);
        Q_EMIT line.charactersReceived();
    }
    bool frameTimerRunning() const
    {
        return run.findChild<QTimer*>(QStringLiteral("timeoutstring"))->isActive();
    }

    SimulatedLine line;
    DiagRun run{line};
    Ear ear;
    QDateTime clock = tenFifteen;
    QStringList log;
};

} // namespace

class TestDiagRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runOnALine();
    void frameLeftOpenAtStop();
    void lineFailure_data();
    void lineFailure();
};

// The port emptied at the start, frames between the start and end lines, and
// the listener told of the run with the same times the lines carry.
void TestDiagRun::runOnALine()
{
    Fixture f;
    f.line.inject(report5); // waiting before the run: not part of it
    QString why;
    QVERIFY(f.run.openLine(why));
    QVERIFY(f.line.isOpen());
    f.run.setRelativeStamps(true);
    f.run.start();
    QVERIFY(f.run.running());
    f.clock = f.clock.addSecs(5);
    f.receive(report5);
    f.clock = f.clock.addSecs(70);
    f.run.stop();
    QVERIFY(!f.run.running());
    QVERIFY(!f.line.isOpen());
    // Bytes after the end are not read.
    f.receive(report5);

    QCOMPARE(f.log, (QStringList{startLine(tenFifteen, formats, 1, 4),
                                 timeText(QTime(0, 0, 5), formats) + QStringLiteral(": ") + info5,
                                 endLine(f.clock, tenFifteen, formats)}));
    QCOMPARE(f.ear.heard, (QStringList{"start 10:15:02", "frame 5 10:15:07", "end 10:16:17"}));

    // Without "Kommandos" no start and end lines; a second stop does nothing.
    f.log.clear();
    f.run.setCommands(false);
    QVERIFY(f.run.openLine(why));
    f.run.start();
    f.run.stop();
    f.run.stop();
    QVERIFY(f.log.isEmpty());

    // A port that will not open says why, and no run begins.
    f.line.openable = {QStringLiteral("COM2")};
    QVERIFY(!f.run.openLine(why));
    QCOMPARE(why, QStringLiteral("COM1 cannot be opened"));
}

// STOP leaves an open frame as it is: its timer still runs out; the next start
// drops it.
void TestDiagRun::frameLeftOpenAtStop()
{
    Fixture f;
    f.run.setCommands(false);
    QString why;
    QVERIFY(f.run.openLine(why));
    f.run.start();
    f.receive(bytes({2}));
    QVERIFY(f.frameTimerRunning());
    f.run.stop();
    QVERIFY(f.frameTimerRunning());
    QCOMPARE(f.run.stream().framePos(), 1);

    QVERIFY(f.run.openLine(why));
    f.run.start();
    QCOMPARE(f.run.stream().framePos(), 0);
    f.run.frameTimeout();
    QCOMPARE(f.log, QStringList{stringTimeoutLine});
}

void TestDiagRun::lineFailure_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("during a run") << true;
    QTest::newRow("no run going on") << false;
}

// A line lost during a run ends it as stop() does, once the line's handler has
// returned; outside a run the failure is only passed on.
void TestDiagRun::lineFailure()
{
    QFETCH(bool, running);
    Fixture f;
    QSignalSpy lost(&f.run, &DiagRun::lineLost);
    QSignalSpy idle(&f.run, &DiagRun::idleLineError);
    QString why;
    QVERIFY(f.run.openLine(why));
    if (running)
        f.run.start();
    f.log.clear();

    Q_EMIT f.line.lineError(QStringLiteral("gone"));
    QVERIFY(f.run.running() == running);
    QCoreApplication::processEvents();

    QVERIFY(!f.run.running());
    QCOMPARE(lost.size(), running ? 1 : 0);
    QCOMPARE(idle.size(), running ? 0 : 1);
    QCOMPARE((running ? lost : idle).at(0).at(0).toString(), QStringLiteral("gone"));
    QCOMPARE(f.log.size(), running ? 1 : 0);
    if (running) {
        QVERIFY(!f.line.isOpen());
        QCOMPARE(f.log[0], endLine(tenFifteen, tenFifteen, formats));
        QCOMPARE(f.ear.heard.last(), QStringLiteral("end 10:15:02"));
    }
}

QTEST_GUILESS_MAIN(TestDiagRun)
#include "tst_diagrun.moc"
