/*
 * Runs the rk5ctl listen and survey commands as child processes against rk5sim and checks their
 * exit codes, their standard output and error, and the log, JSON and picture files they leave.
 * rk5sim plays frames into COM1 from a script that each test writes into the temporary config
 * folder. initTestCase exports that folder as XDG_CONFIG_HOME before any test runs. One test also
 * drives the receiver's diagnosis window in this process, so that the command's log can be
 * compared with the window's log once times and dates are masked. Other tests end runs with a
 * signal, a killed simulator, a held port or a zero file size limit, and check what stays on disk.
 */
#include "configvalues/safesavefile.h"
#include "receiver/logview.h"
#include "receiver/udiagnose.h"
#include "receiver/urk5e.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/diagscript.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/simprocess.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

namespace {

// The upper bound, in milliseconds, for each wait on frames arriving, a log growing or a child
// finishing. The QTRY macros poll until this bound and then fail.
constexpr int arrivalMs = 10000;

// The diagnostic script and an error that begins and ends.
const QByteArray script = diagScript + "1 0 0 0 0 4 0\n";
// One line for each line of the shared diagnostic script, plus the appended error line. The window
// test waits for one more log line than this count.
const int scriptLines = int(diagScriptLines.size()) + 1;

// Times of day and dates differ between two runs; the rest of a line may not.
QStringList withoutTimes(QStringList lines)
{
    // The pattern is static, so it compiles once for all calls. Any hh:mm:ss in a line becomes T,
    // so "  Start: 22:00:00" becomes "  Start: T".
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    // The greedy .* runs to the last "   (" in the line, so the night header "Datum: 17.12.26
    // (RK5E.exe v1.04)" becomes "Datum: D   (RK5E.exe v1.04)".
    static const QRegularExpression date(QStringLiteral("Datum: .*   \\("));
    for (QString& line : lines)
        line.replace(time, QStringLiteral("T")).replace(date, QStringLiteral("Datum: D   ("));
    return lines;
}

// Reads the file as Latin-1 and splits it on CRLF. A file that cannot be opened and an empty file
// both give an empty list, which the polling waits count as zero lines.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(file.readAll());
    // Only one trailing CRLF is dropped, so split gives no empty last element: "a\r\nb\r\n" gives
    // {"a", "b"}.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

// Returns the top-level object of the file. A missing file, or one that does not hold a JSON
// object, gives an empty object, and each lookup in it is then undefined.
QJsonObject jsonFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// rk5ctl listen and survey against rk5sim on a pseudo-terminal bound to COM1.
class TestCtlListen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusals_data();
    void refusals();
    void logMatchesWindowAndSurveyMatchesRun();
    void plantedDropOutIsAFehler();
    void signalEndsRunAsStop();
    void lostLineExits4();
    void portRefusedLeavesTheLogAsItWas_data();
    void portRefusedLeavesTheLogAsItWas();
    void outputsCheckedBeforeTheRun_data();
    void outputsCheckedBeforeTheRun();
    void fullDiskRemovesOnlyWhatTheRunCreated_data();
    void fullDiskRemovesOnlyWhatTheRunCreated();
    void nightInMinutesShowsTheSilence();

private:
    QString writeScript(const QString& name, const QByteArray& text);
    // Runs the binary whose path is fixed at build time by RK5CTL_PATH, passing the temporary
    // folder. The tests compare the status, out and err of the result.
    CtlRun ctl(const QStringList& arguments)
    {
        return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
    }
    // Every file the tests name resolves inside configHome, so each run's files go away with the
    // QTemporaryDir.
    QString path(const char* name) const { return configHome.filePath(QLatin1String(name)); }

    // Created with the test object, and kept for every test of the case.
    QTemporaryDir configHome;
    FakePlatform fake;
};

// The variable is set in this process, so the window built in-process reads its configuration from
// the temporary folder too.
void TestCtlListen::initTestCase()
{
    QVERIFY(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
}

QString TestCtlListen::writeScript(const QString& name, const QByteArray& text)
{
    return writeFileIn(configHome.path(), name, text);
}

// Each row gives the arguments, the expected exit code and a part of standard error. The rows use
// 2 for a command line refused on its own, 3 for an output that cannot be written, and 4 for a
// port that cannot be opened.
void TestCtlListen::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("duration of nothing")
        << QStringList{"listen", "--duration", "0s"} << 2 << "--duration";
    QTest::newRow("duration not a time")
        << QStringList{"listen", "--duration", "8 hours"} << 2 << "--duration";
    QTest::newRow("expect and read-config")
        << QStringList{"listen", "--expect", "a.e01", "--read-config"} << 2
        << "schließen einander aus";
    QTest::newRow("picture of another kind")
        << QStringList{"survey", "x.log", "--timeline", "x.gif"} << 2 << ".svg oder .png";
    QTest::newRow("survey without a log") << QStringList{"survey"} << 2 << "LOGFILE";
    QTest::newRow("log into a folder")
        << QStringList{"listen", "--duration", "1s", "--log", "/tmp"} << 3 << "Ordner";
    // The argument "FIFO" is a marker that refusals replaces with the path of a named pipe in
    // configHome.
    QTest::newRow("log into a FIFO") << QStringList{"listen", "--log", "FIFO"} << 3 << "FIFO";
    QTest::newRow("expectation of a detector")
        << QStringList{"listen", "--expect", "/nonexistent/x.m01"} << 3 << "x.m01";
    QTest::newRow("no port") << QStringList{"listen", "--port", "COM77"} << 4
                             << "Fehler bei Öffnen von COM77";
}

void TestCtlListen::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The pipe is made by the first row that gets here and then kept, because mkfifo fails on an
    // existing path.
    const QString fifo = path("listen.fifo");
    if (!QFile::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Only an argument that is exactly "FIFO" is replaced; arguments that merely contain the word
    // stay as they are.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FIFO$")), fifo);
    const CtlRun run = ctl(arguments);
    QCOMPARE(run.status, status);
    // This is a substring check, so each message column needs only a telling part, such as the
    // option's name.
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

// The same frames give the window's log line for line, and the survey of the
// window's saved log gives the figures of the live run.
void TestCtlListen::logMatchesWindowAndSurveyMatchesRun()
{
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"), writeScript(QStringLiteral("s.frames"), script)});
    QVERIFY2(sim.started(), sim.errors().constData());

    // The fake platform's clock is set to the present before the window is built.
    fake.clock = QDateTime::currentDateTime();
    TFRK5E window;
    window.createStartWindows();
    window.show();
    // The diagnosis window is opened through its menu action, and its log and buttons are found by
    // object name. A renamed object makes findChild return null.
    window.findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger();
    auto* diag = window.findChild<TFdiagnose*>(QStringLiteral("Fdiagnose"));
    auto* log = diag->findChild<LogView*>(QStringLiteral("Mdata"));
    diag->findChild<QPushButton*>(QStringLiteral("ButStart"))->click();
    // The wait ends when all scriptLines frame lines and one more line are in the window's log.
    QTRY_COMPARE_WITH_TIMEOUT(log->lines().size(), 1 + scriptLines, arrivalMs);
    QTest::qWait(300);
    diag->findChild<QPushButton*>(QStringLiteral("ButStop"))->click();
    diag->close();
    QStringList windowLines;
    for (qsizetype i = 0; i < log->lines().size(); ++i)
        windowLines << log->lines().line(i);
    // The window's log is written to a file, so that survey reads exactly the lines the window
    // showed.
    QFile saved(path("window.log"));
    QVERIFY(saved.open(QIODevice::WriteOnly));
    QVERIFY(log->lines().writeTo(saved));
    saved.close();

    // Listen runs for two seconds and writes a log and a JSON file. With times and dates masked,
    // its log must equal the window's lines.
    const CtlRun run = ctl(
        {"listen", "--duration", "2s", "--log", path("listen.log"), "--json", path("listen.json")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains(QStringLiteral("Lauf: ")));
    const QStringList listenLines = fileLines(path("listen.log"));
    QCOMPARE(withoutTimes(listenLines), withoutTimes(windowLines));

    const CtlRun surveyed = ctl({"survey", path("window.log"), "--json", path("window.json")});
    QCOMPARE(surveyed.status, 0);
    const QJsonObject live = jsonFile(path("listen.json"));
    const QJsonObject fromLog = jsonFile(path("window.json"));
    // Only these three run figures are compared between the live run and the survey of the
    // window's log.
    for (const char* key : {"frames", "fragmentsDropped", "resets"})
        QCOMPARE(fromLog["run"].toObject()[QLatin1String(key)],
                 live["run"].toObject()[QLatin1String(key)]);
    const QJsonArray a = live["detectors"].toArray();
    const QJsonArray b = fromLog["detectors"].toArray();
    QCOMPARE(b.size(), a.size());
    QCOMPARE(a.size(), 3); // 3, 5 and 17 heard
    // Detectors are compared by index, so both outputs must list them in the same order.
    for (qsizetype i = 0; i < a.size(); ++i)
        for (const char* key : {"detector", "infoFrames", "errorFrames", "inputChanges", "a1"})
            QCOMPARE(b[i].toObject()[QLatin1String(key)], a[i].toObject()[QLatin1String(key)]);
}

// Detector 5 silent longer than the receiver's tolerance of one second.
void TestCtlListen::plantedDropOutIsAFehler()
{
    // All cells start at zero, so only the cells set here carry an expectation.
    std::array<std::uint8_t, 128> cells{};
    cells[32] = 0x10; // detector 5 expected
    cells[36] = 1;    // one
    cells[37] = 1;    // second
    const QString e01 = path("site.e01");
    QVERIFY(writeEepromFile(e01, cells));
    // Detector 5 sends with a short wait and then a long one. Only the long gap may be reported,
    // within the four-second run.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("drop.frames"), "2 0 5 0 1 1 0\n"
                                                               "wait 300\n"
                                                               "2 0 5 0 1 1 0\n"
                                                               "wait 2500\n"
                                                               "2 0 5 0 1 1 0\n")});
    QVERIFY2(sim.started(), sim.errors().constData());
    const CtlRun run = ctl({"listen", "--duration", "4s", "--expect", e01, "--timeline",
                            path("drop.svg"), "--json", path("drop.json")});
    // Status 10 marks a run that found errors; the night test expects it too.
    QCOMPARE(run.status, 10);
    QVERIFY2(run.out.contains(QStringLiteral("Fehler: Melder 5 war 00:00:02 lang nicht zu hören")),
             qPrintable(run.out));
    QCOMPARE(jsonFile(path("drop.json"))["errors"].toInt(), 1);
    QFile svg(path("drop.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // The SVG timeline marks the gap with an element of class gap that carries the detector
    // number.
    QVERIFY(svg.readAll().contains("class=\"gap\" data-detector=\"5\""));
}

void TestCtlListen::signalEndsRunAsStop()
{
    // With --repeat, the simulator keeps sending the one frame, so a run ends only when the test
    // ends it.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("r.frames"), "2 0 5 5 128 3 0\nwait 100\n"),
                    QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());
    // Each of the three signals must end the run like a stop: a normal exit with code 0, a closing
    // "Ende" line in the log, and the "Lauf: " summary on standard output.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Each signal gets its own log, named by the signal's number, so one pass never reads
        // lines left by an earlier pass.
        const QString logFile = configHome.filePath(QStringLiteral("signal%1.log").arg(signal));
        std::unique_ptr<QProcess> process(
            startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), {"listen", "--log", logFile}));
        QVERIFY(process->waitForStarted());
        // Written as it goes: the lines are in the file while the run goes on.
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(logFile).size() >= 3, arrivalMs);
        ::kill(pid_t(process->processId()), signal);
        QVERIFY(process->waitForFinished(arrivalMs));
        // NormalExit shows that the process handled the signal and returned, rather than being
        // terminated by it.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QVERIFY(fileLines(logFile).constLast().startsWith(QStringLiteral("  Ende:  ")));
        QVERIFY(process->readAllStandardOutput().contains("Lauf: "));
    }
}

void TestCtlListen::lostLineExits4()
{
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("l.frames"), "2 0 5 5 128 3 0\nwait 100\n"),
                    QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());
    const QString logFile = path("lost.log");
    std::unique_ptr<QProcess> process(
        startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), {"listen", "--log", logFile}));
    QTRY_VERIFY_WITH_TIMEOUT(fileLines(logFile).size() >= 3, arrivalMs);
    // Killing the simulator takes away the far end of COM1 while listen is reading. Listen must
    // still report the lost line, exit with 4, print the summary and close the log with "Ende".
    sim.kill();
    QVERIFY(process->waitForFinished(arrivalMs));
    QCOMPARE(process->exitCode(), 4);
    QVERIFY(QString::fromUtf8(process->readAllStandardError())
                .contains(QStringLiteral("!!! Verbindung zu COM1 verloren !!!")));
    QVERIFY(process->readAllStandardOutput().contains("Lauf: "));
    QVERIFY(fileLines(logFile).constLast().startsWith(QStringLiteral("  Ende:  ")));
}

void TestCtlListen::portRefusedLeavesTheLogAsItWas_data()
{
    QTest::addColumn<bool>("held"); // another listen holds COM1; else no such port
    QTest::newRow("no port") << false;
    QTest::newRow("port held by another run") << true;
}

// Yesterday's log stays as it was when the port cannot be opened.
void TestCtlListen::portRefusedLeavesTheLogAsItWas()
{
    QFETCH(bool, held);
    const QString old = path("yesterday.log");
    // The old log holds one CRLF line. After the refused run, the file must hold exactly these
    // bytes.
    const QByteArray night = "  Start: 22:00:00    Datum: 17.12.26   (RK5E.exe v1.04)\r\n";
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(night);
    file.close();
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<QProcess> holder;
    // In the held case, a first listen takes COM1. The test waits for two of its log lines, so the
    // port is surely taken before the second run tries to open it.
    if (held) {
        sim = std::make_unique<SimProcess>(
            configHome.path(), QStringLiteral("COM1"),
            QStringList{QStringLiteral("--frames"),
                        writeScript(QStringLiteral("h.frames"), "2 0 5 5 128 3 0\nwait 100\n"),
                        QStringLiteral("--repeat")});
        QVERIFY2(sim->started(), sim->errors().constData());
        const QString first = path("holder.log");
        holder.reset(
            startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), {"listen", "--log", first}));
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(first).size() >= 2, arrivalMs);
    }
    // No simulator in these tests provides COM77, so in the other case the port simply does not
    // exist.
    const CtlRun run = ctl({"listen", "--port", held ? "COM1" : "COM77", "--log", old});
    // The holder is ended with SIGINT before the checks; the signal test shows that SIGINT ends a
    // run as a stop.
    if (holder) {
        ::kill(pid_t(holder->processId()), SIGINT);
        QVERIFY(holder->waitForFinished(arrivalMs));
    }
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains(QStringLiteral("Fehler bei Öffnen von")), qPrintable(run.err));
    // The same QFile object is opened again, now read-only, after it was closed.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), night);
}

void TestCtlListen::outputsCheckedBeforeTheRun_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("json") << "--json"
                          << "JSON"
                          << "s.json";
    QTest::newRow("timeline") << "--timeline"
                              << "Zeitleiste"
                              << "s.png";
    QTest::newRow("log") << "--log"
                         << "Log"
                         << "s.log";
}

// An output into a folder that does not exist is refused before the port is
// opened, in the words the save after the run would find.
void TestCtlListen::outputsCheckedBeforeTheRun()
{
    QFETCH(QString, option);
    QFETCH(QString, label);
    QFETCH(QString, name);
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("o.frames"), "2 0 5 5 128 3 0\nwait 100\n"),
                    QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());
    // The folder is never created, so any save into it fails.
    const QString target = path("no-such-folder/") + name;
    QString after;
    // saveWholeFile is called only to learn its exact error text for this path. Listen must refuse
    // with the same text, after the label and the path.
    QVERIFY(!saveWholeFile(target, "x", after));
    const CtlRun run = ctl({"listen", "--duration", "3s", option, target});
    QCOMPARE(run.status, 3);
    // This is an exact comparison, so standard error must be this one line and nothing more.
    QCOMPARE(run.err, QStringLiteral("%1 %2: %3\n").arg(label, target, after));
    // No "Lauf: " summary means the run never started.
    QVERIFY2(!run.out.contains(QStringLiteral("Lauf: ")), qPrintable(run.out));
}

void TestCtlListen::fullDiskRemovesOnlyWhatTheRunCreated_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new log") << false;
    QTest::newRow("log that was there") << true;
}

// A disk that takes no byte: the run ends with the cause, exit 3; a log the run
// created is gone, one that was there before stays.
void TestCtlListen::fullDiskRemovesOnlyWhatTheRunCreated()
{
    QFETCH(bool, existing);
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--frames"),
                    writeScript(QStringLiteral("f.frames"), "2 0 5 5 128 3 0\nwait 100\n"),
                    QStringLiteral("--repeat")});
    QVERIFY2(sim.started(), sim.errors().constData());
    // Each row uses its own file name. remove clears a file left by an earlier run of the test, so
    // the "new log" row really starts with no file.
    const QString logFile = path(existing ? "full-old.log" : "full-new.log");
    QFile::remove(logFile);
    if (existing) {
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an old run\r\n");
    }
    // The port is opened (its lock file written) before the log is created;
    // from then on the disk takes no byte.
    std::unique_ptr<QProcess> process;
    {
        // The child needs SIGXFSZ ignored because a write past RLIMIT_FSIZE would otherwise
        // terminate it with that signal, instead of failing with an error it can report.
        const FileSizeLimit unlimited(RLIM_INFINITY); // SIGXFSZ ignored, as the child inherits
        process.reset(startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(),
                               {"listen", "--duration", "20s", "--log", logFile}));
        QVERIFY(process->waitForStarted());
    }
    // The wait ends once the log exists with length zero. In the old-log row, that means listen
    // has already emptied the twelve bytes written above; only then is the limit lowered.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logFile) && QFileInfo(logFile).size() == 0, arrivalMs);
    rlimit full{0, 0};
    // prlimit sets the running child's soft and hard limits to zero bytes, so its next write to
    // the log fails.
    QCOMPARE(::prlimit(pid_t(process->processId()), RLIMIT_FSIZE, &full, nullptr), 0);
    QVERIFY(process->waitForFinished(arrivalMs));
    QCOMPARE(process->exitCode(), 3);
    QVERIFY(QString::fromUtf8(process->readAllStandardError())
                .startsWith(QStringLiteral("Log %1: ").arg(logFile)));
    // A log the run created must be gone, while a log that was there before must still exist as a
    // file.
    QCOMPARE(QFile::exists(logFile), existing);
}

// rk5sim plays a night of a site 480 times faster; listen with the same factor
// sees it in the site's time: detector 8's 15 minutes of silence exceed the
// receiver's tolerance as programmed.
void TestCtlListen::nightInMinutesShowsTheSilence()
{
    // The simulator plays site 60 at 480 times real speed, with detectors 1 to 8.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--site"), QStringLiteral("60"), QStringLiteral("--time-scale"),
                    QStringLiteral("480"), QStringLiteral("--detectors"), QStringLiteral("1-8")});
    QVERIFY2(sim.started(), sim.errors().constData());
    // Listen gets the same factor, so its durations are in site time. --read-config is used here
    // instead of --expect, and the refusals rows show that the two cannot be combined.
    const CtlRun run = ctl({"listen", "--duration", "8s", "--time-scale", "480", "--read-config",
                            "--json", path("night.json")});
    QCOMPARE(run.status, 10);
    // In hh:mm:ss form, the prefix "00:1" matches any silence of ten to nineteen minutes, such as
    // the 15 minutes of detector 8.
    QVERIFY2(run.out.contains(QStringLiteral("Fehler: Melder 8 war 00:1")), qPrintable(run.out));
    QVERIFY2(!run.out.contains(QStringLiteral("Fehler: Melder 1 ")), qPrintable(run.out));
    const QJsonObject json = jsonFile(path("night.json"));
    // Eight wall-clock seconds at factor 480 make 3840 site seconds, the lower bound checked here.
    QVERIFY(json["run"].toObject()["seconds"].toDouble() >= 8 * 480);
    QCOMPARE(json["run"].toObject()["timeScale"].toDouble(), 480.0);
}

QTEST_MAIN(TestCtlListen)
#include "tst_rk5ctllisten.moc"
