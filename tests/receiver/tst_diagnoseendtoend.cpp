/*
 * End-to-end tests of the diagnostic window over a real serial port, fed by a simulator process
 * that plays a frame script on COM1. Each test writes its script into a temporary configuration
 * directory, starts the simulator there, opens the diagnostic window through the main window's
 * menu action and drives it with its START and STOP buttons. The first test checks that the
 * script's lines reach the log and the presence table, and that frames sent while stopped are
 * lost. The second kills the simulator mid-run and checks that the run ends with a red message in
 * the info line and no error box.
 */
#include "devicelink/serialline.h"
#include "receiver/logview.h"
#include "receiver/presencegrid.h"
#include "receiver/udiagnose.h"
#include "receiver/urk5e.h"
#include "tests/support/diagscript.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simprocess.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Generous: the test waits for what the simulator sends in about half a second.
constexpr int arrivalMs = 10000;

// The frame script handed to the simulator and the log lines one pass of it must produce.
const QByteArray& script = diagScript;
const QStringList& scriptLines = diagScriptLines;

} // namespace

// RK5E's diagnostic window on a real serial port, with rk5sim streaming a frame
// script on a pseudo-terminal bound to COM1.
class TestDiagnoseEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scriptReachesLogAndTable();
    void lostLineEndsRun();

private:
    QTemporaryDir configHome;
    FakePlatform fake;
};

void TestDiagnoseEndToEnd::initTestCase()
{
    QVERIFY(configHome.isValid());
    // This must run before any window exists, so the windows' settings and the simulator, which
    // gets the same path, share this directory and not the user's configuration.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

void TestDiagnoseEndToEnd::scriptReachesLogAndTable()
{
    const QString scriptFile = configHome.filePath(QStringLiteral("e2e.frames"));
    QFile file(scriptFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    // Without --repeat the simulator plays the script once per opening of the port.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"), scriptFile});
    QVERIFY2(sim.started(), sim.errors().constData());

    TFRK5E window;
    window.createStartWindows();
    ImageArray cells = window.image.EDATA;
    // Index 32 marks detector 5 as expected, so only row 5 shows ">" in its first column below.
    cells[32] = 0x10; // detector 5 expected
    window.settings().load(cells);
    window.show();
    window.findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger();
    auto* diag = window.findChild<TFdiagnose*>(QStringLiteral("Fdiagnose"));
    const auto control = [diag](const char* name) {
        return diag->findChild<QWidget*>(QLatin1String(name));
    };
    // With time stamps and commands off, each log line is exactly one script line, independent of
    // the clock.
    qobject_cast<QCheckBox*>(control("CBshowtime"))->setChecked(false);
    qobject_cast<QCheckBox*>(control("CBcommand"))->setChecked(false);
    auto* log = qobject_cast<LogView*>(control("Mdata"));
    const auto logLines = [log] {
        QStringList lines;
        for (qsizetype i = 0; i < log->lines().size(); ++i)
            lines << log->lines().line(i);
        return lines;
    };

    qobject_cast<QPushButton*>(control("ButStart"))->click();
    QCOMPARE(qobject_cast<QLabel*>(control("info"))->text(),
             QStringLiteral("Daten werden eingelesen an COM1"));
    // Polls until the whole script has arrived; an exact comparison also rejects extra or
    // duplicated lines.
    QTRY_COMPARE_WITH_TIMEOUT(logLines(), scriptLines, arrivalMs);

    auto* grid = qobject_cast<PresenceGrid*>(control("Tanwesend"));
    const auto row = [grid](int n) {
        QStringList texts;
        // Ten columns per row, from the marker to the last field.
        for (int column = 0; column < 10; ++column)
            texts << grid->cell(column, n);
        return texts;
    };
    QCOMPARE(row(3), (QStringList{"", "   03", " fehlt", "1", "0", "0", "0", "090", "200", "*"}));
    QCOMPARE(row(5),
             (QStringList{">", "   05", "anwesend", "1", "0", "1", "0", "128", "003", "*"}));
    QCOMPARE(row(17),
             (QStringList{"", "   17", "anwesend", "1", "0", "0", "1", "066", "064", "*"}));
    QCOMPARE(row(4), (QStringList{"", "   04", " fehlt", "0", "0", "0", "0", "000", "000", "*"}));

    // STOP closes the port; the receiver's frames are lost until the next START,
    // when the simulator plays its script again.
    qobject_cast<QPushButton*>(control("ButStop"))->click();
    // Far longer than the half second a pass takes, so any frame still getting through while
    // stopped would show up in the log.
    QTest::qWait(2500);
    QCOMPARE(logLines(), scriptLines);
    qobject_cast<QPushButton*>(control("ButStart"))->click();
    // The second pass is appended to the first: START does not clear the log.
    QTRY_COMPARE_WITH_TIMEOUT(logLines(), scriptLines + scriptLines, arrivalMs);
    qobject_cast<QPushButton*>(control("ButExit"))->click();
    QVERIFY(!diag->isVisible());
    QVERIFY(!diag->RS232().isOpen());
}

void TestDiagnoseEndToEnd::lostLineEndsRun()
{
    const QString scriptFile = configHome.filePath(QStringLiteral("lost.frames"));
    QFile file(scriptFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("2 0 5 5 128 3 0\n");
    file.close();
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"), scriptFile, QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());

    TFRK5E window;
    window.createStartWindows();
    window.show();
    window.findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger();
    auto* diag = window.findChild<TFdiagnose*>(QStringLiteral("Fdiagnose"));
    auto* log = diag->findChild<LogView*>(QStringLiteral("Mdata"));
    auto* start = diag->findChild<QPushButton*>(QStringLiteral("ButStart"));
    auto* stop = diag->findChild<QPushButton*>(QStringLiteral("ButStop"));
    auto* info = diag->findChild<QLabel*>(QStringLiteral("info"));
    auto* detail = diag->findChild<QLabel*>(QStringLiteral("infodetail"));
    start->click();
    QVERIFY(stop->isEnabled());
    // Lets the run start receiving before the line is lost.
    QTest::qWait(200);

    // The simulator goes away as a pulled adapter does: the run ends as STOP
    // ends it, and the info line says in red that the line was lost, and why.
    sim.kill();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), arrivalMs);
    QVERIFY(!stop->isEnabled());
    QVERIFY(!diag->RS232().isOpen());
    // The run is closed in the log as STOP closes it, with an end line last.
    QVERIFY(log->lines().line(log->lines().size() - 1).startsWith(QStringLiteral("  Ende:  ")));
    QCOMPARE(info->text(), QStringLiteral("!!! Verbindung zu COM1 verloren !!!"));
    QCOMPARE(info->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(detail->isVisible());
    QVERIFY(detail->toolTip().contains(QStringLiteral("COM1")));
    // The info line tells it; no box on top of that.
    QVERIFY(fake.errors.isEmpty());
    diag->close();
}

QTEST_MAIN(TestDiagnoseEndToEnd)
#include "tst_diagnoseendtoend.moc"
