/*
 * Tests rk5ctl walktest against an rk5sim on COM1, configured through a temporary configuration
 * folder and a site fixture. The simulator either replays a frame script written into that folder
 * or walks the site by itself. Each test checks rk5ctl's exit status, its console lines, and the
 * JSON record it writes. initTestCase must run first, so that both programs use the temporary
 * folder.
 */
#include "tests/support/ctlrunner.h"
#include "tests/support/simprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Limit in milliseconds for waits on log growth and on process exit.
constexpr int arrivalMs = 10000;

// The fixture site expects detector 1 with inputs 1 and 2, detectors 2 and 3
// with input 1. Each detector's first report is its baseline.
const QByteArray baselines = "2 0 1 0 10 20 0\n"
                             "2 0 2 0 10 20 0\n"
                             "2 0 3 0 10 20 0\n"
                             "wait 100\n";
// Triggers detector 1 inputs 1 and 2 and detector 2 input 1, with detector 9, outside the site,
// reported in between. The frame "2 0 1 3 12 22 0" is where the a1 value 12, checked in walk,
// comes from.
const QByteArray walkToTwo = "2 0 1 1 11 21 0\n"
                             "wait 100\n"
                             "2 0 9 0 1 1 0\n" // not expected
                             "2 0 1 3 12 22 0\n"
                             "wait 100\n"
                             "2 0 2 1 13 23 0\n"
                             "wait 100\n";
// The frame for detector 3, the fourth expected input; without it one input stays missing.
const QByteArray lastInput = "2 0 3 1 14 24 0\n"
                             "wait 100\n";

QJsonObject jsonFile(const QString& path)
{
    // If the file is missing or does not parse, the result is an empty object, and lookups on it
    // yield values that fail the checks.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// rk5ctl walktest against rk5sim on a pseudo-terminal bound to COM1.
class TestCtlWalkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusals_data();
    void refusals();
    void walk_data();
    void walk();
    void endedDuringTheWalk_data();
    void endedDuringTheWalk();
    void simulatedWalkLeavesOneOut();

private:
    QString writeScript(const QString& name, const QByteArray& text);
    CtlRun ctl(const QStringList& arguments)
    {
        return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
    }
    // Full path of a file in the temporary configuration folder.
    QString path(const char* name) const { return configHome.filePath(QLatin1String(name)); }

    QTemporaryDir configHome;
    // Path of the site folder fixture, given at build time.
    const QString site = QStringLiteral(SITE_FIXTURE);
};

void TestCtlWalkTest::initTestCase()
{
    QVERIFY(configHome.isValid());
    // QFile::encodeName gives the path in the file system's encoding.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
}

QString TestCtlWalkTest::writeScript(const QString& name, const QByteArray& text)
{
    // Returns the path of the written script, which is handed to the simulator as --frames.
    return writeFileIn(configHome.path(), name, text);
}

void TestCtlWalkTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("no site") << QStringList{"walktest"} << 2 << "--site";
    QTest::newRow("a file named") << QStringList{"walktest", "x.e01", "--site", "SITE"} << 2
                                  << "nimmt keine Datei";
    QTest::newRow("duration not a time")
        << QStringList{"walktest", "--site", "SITE", "--duration", "soon"} << 2 << "--duration";
    // A folder that cannot be read as a site gives status 3; a missing port gives 4.
    QTest::newRow("folder without a receiver")
        << QStringList{"walktest", "--site", "/nonexistent"} << 3 << "Anlage nicht lesbar";
    QTest::newRow("JSON into no folder")
        << QStringList{"walktest", "--site", "SITE", "--json", "/nonexistent/w.json"} << 3
        << "JSON /nonexistent/w.json";
    QTest::newRow("no port") << QStringList{"walktest", "--site", "SITE", "--port", "COM77"} << 4
                             << "Fehler bei Öffnen von COM77";
}

void TestCtlWalkTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The anchored pattern replaces only arguments that are exactly "SITE", not paths that contain
    // the word.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^SITE$")), site);
    const CtlRun run = ctl(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestCtlWalkTest::walk_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("missing");
    // The last wait keeps the simulator running, so the run ending early comes from rk5ctl seeing
    // every input.
    QTest::newRow("every input triggered ends by itself")
        << baselines + walkToTwo + lastInput + "wait 30000\n"
        << 0 << "";
    // Without lastInput, detector 3 input 1 never triggers and the run lasts the full duration,
    // status 10.
    QTest::newRow("one missing at the end of the duration")
        << baselines + walkToTwo << 10 << "Melder 3 Eingang 1";
}

void TestCtlWalkTest::walk()
{
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QString, missing);
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"), writeScript(QStringLiteral("w.frames"), script)});
    QVERIFY2(sim.started(), sim.errors().constData());
    const QString json = path("walk.json");
    // An old record is removed first, so the checks read this run's JSON.
    QFile::remove(json);
    QElapsedTimer took;
    took.start();
    const CtlRun run = ctl({"walktest", "--site", site, "--duration", "4s", "--json", json});
    QCOMPARE(run.status, status);
    // Complete: long before the duration; otherwise not before it.
    QVERIFY2(status == 0 ? took.elapsed() < 3500 : took.elapsed() >= 4000,
             qPrintable(QString::number(took.elapsed())));
    // Not on a terminal: one line per trigger.
    QVERIFY2(run.out.contains(QStringLiteral("Melder 1 Eingang 2 ausgelöst, 2 von 4")),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("Hinweis: Melder 9 gehört")));

    const QJsonObject summary = jsonFile(json)["summary"].toObject();
    QCOMPARE(summary["expectedInputs"].toInt(), 4);
    QCOMPARE(summary["triggered"].toInt(), missing.isEmpty() ? 4 : 3);
    const QJsonArray named = summary["missingInputs"].toArray();
    QCOMPARE(named.size(), missing.isEmpty() ? 0 : 1);
    if (!missing.isEmpty())
        QCOMPARE(named[0].toObject()["name"].toString(), missing);
    const QJsonObject first = jsonFile(json)["detectors"].toArray()[0].toObject();
    // The second input of the first detector keeps the a1 value of the report that triggered it.
    QCOMPARE(first["inputs"].toArray()[1].toObject()["a1"].toInt(), 12);
    QCOMPARE(jsonFile(json)["unexpected"].toArray()[0].toObject()["detector"].toInt(), 9);
}

void TestCtlWalkTest::endedDuringTheWalk_data()
{
    // Status 4 when the line is lost, 10 for SIGTERM with inputs still missing.
    QTest::addColumn<bool>("lineLost"); // the simulator killed; else SIGTERM to rk5ctl
    QTest::addColumn<int>("status");
    QTest::newRow("lost line") << true << 4;
    QTest::newRow("SIGTERM with inputs missing") << false << 10;
}

void TestCtlWalkTest::endedDuringTheWalk()
{
    QFETCH(bool, lineLost);
    QFETCH(int, status);
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("r.frames"), "2 0 1 0 10 20 0\nwait 100\n"),
                    QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());
    const QString logFile = path(lineLost ? "lost.log" : "term.log");
    const QString json = path(lineLost ? "lost.json" : "term.json");
    std::unique_ptr<QProcess> process(
        startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(),
                 {"walktest", "--site", site, "--log", logFile, "--json", json}));
    QVERIFY(process->waitForStarted());
    // A log of more than 200 bytes shows the walk is under way before it is ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(logFile).size() > 200, arrivalMs);
    if (lineLost)
        sim.kill();
    else
        ::kill(pid_t(process->processId()), SIGTERM);
    QVERIFY(process->waitForFinished(arrivalMs));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), status);
    if (lineLost)
        QVERIFY(QString::fromUtf8(process->readAllStandardError())
                    .contains(QStringLiteral("!!! Verbindung zu COM1 verloren !!!")));
    // The record is written however the run ended.
    QCOMPARE(jsonFile(json)["summary"].toObject()["missing"].toInt(), 4);
    QVERIFY(!jsonFile(json)["run"].toObject()["end"].isNull());
}

// rk5sim walks the same site and leaves its last input out: the walk test
// names that one, and the receiver holds the site's presence list.
void TestCtlWalkTest::simulatedWalkLeavesOneOut()
{
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--site"), site, QStringLiteral("--walk")});
    QVERIFY2(sim.started(), sim.errors().constData());
    const QString json = path("simulated.json");
    // The simulator leaves one input out, so the run ends at the 6 s duration with status 10.
    const CtlRun run = ctl({"walktest", "--site", site, "--duration", "6s", "--json", json});
    QCOMPARE(run.status, 10);
    const QJsonObject summary = jsonFile(json)["summary"].toObject();
    QCOMPARE(summary["triggered"].toInt(), 3);
    QCOMPARE(summary["missingInputs"].toArray()[0].toObject()["name"].toString(),
             QStringLiteral("Melder 3 Eingang 1"));
    QVERIFY(jsonFile(json)["unexpected"].toArray().isEmpty());

    // show reads the receiver over COM1; its presence list expects detector 3, although that
    // detector never triggered.
    const CtlRun shown = ctl({"show", "--port", "COM1"});
    QCOMPARE(shown.status, 0);
    QVERIFY2(shown.out.contains(QStringLiteral("Anwesenheitsliste: Melder 3: erwartet")),
             qPrintable(shown.out));
}

QTEST_GUILESS_MAIN(TestCtlWalkTest)
#include "tst_rk5ctlwalktest.moc"
