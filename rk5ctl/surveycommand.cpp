#include "surveycommand.h"

#include "ctloptions.h"
#include "diagrun.h"
#include "exitstatus.h"
#include "linksession.h"
#include "logsurvey.h"
#include "logwriter.h"
#include "portscommand.h"
#include "progressline.h"
#include "qserialportline.h"
#include "quietruntime.h"
#include "reporter.h"
#include "safesavefile.h"
#include "sitefiles.h"
#include "surveyreport.h"
#include "timelinepicture.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const char* const listenText =
    R"(Usage: rk5ctl listen [options]
Listens on the port to the receiver's diagnostic frames, exactly as START in
RK5E's diagnostic window does (same port set-up, frames, log lines, filters and
time stamps), until Ctrl+C, SIGTERM or SIGHUP, the end of --duration, or a lost
line. Each ends the run as STOP does: the end line goes into the log, and the
statistics per detector are printed (and written with --json, --timeline).

The statistics list, for each detector expected or heard: first and last
heard, info frames, the longest silence (the run's start and end count as its
edges) and when it began, error frames naming it and the time in error, how
often d1..d4 changed, a1 and a2 (minimum, maximum, last); for the run its
frames, fragments dropped by the frame timer and receiver resets. Judged
against the receiver's "Empfangstoleranz pro Melder: Toleranz":
  Fehler   an expected detector never heard, or silent longer than it;
  Hinweis  a detector heard but not expected, or silent longer than half of it.
Without --expect or --read-config the presence list and the tolerance are
unknown: the report says so, and no detector is judged against them. The PC's
clock set back during the run is a Hinweis with its time, not a silence.

Every output path (--log, --json, --timeline) is checked before the port is
opened, and the log is written only once the run has begun: a port that will
not open leaves an existing log as it was. A log this run created and could
not write to (a full disk) is removed again; a file that was there is kept.

Options:
  --port PORT         Serial port (default COM1), as in the other commands.
  --duration TIME     End after TIME: 90s, 45m, 8h, 1h30m or plain seconds.
  --expect FILE.e01   The receiver's configuration: its presence list and
                      tolerance.
  --read-config       Read the receiver's configuration before the run (the
                      readout of rk5ctl read) instead of --expect.
  --log FILE          Write the log as it goes, as "save Log-File" writes it
                      (CR LF, Latin-1), flushed at least once a second. Only a
                      regular file or a new name.
  --json FILE         Write the statistics as JSON: the run, one object per
                      detector, the findings, and the timeline's bins (for
                      rk5ctl report --survey).
  --timeline FILE     Draw the timeline: FILE.svg or FILE.png.
  --time-scale N      For rk5sim --time-scale N (1 to 100000): the run's time
                      passes N times faster than the PC's, so the stamps, the
                      silences and the statistics are in the simulated site's
                      time and are judged against the tolerance as programmed.
                      --duration stays the PC's time. Never with a real
                      receiver.
  The window's check boxes, at their defaults unless given:
  --relative          "relativ" time stamps (default "absolut").
  --no-timestamps     "Zeitstempel" off.
  --no-errors         "Fehlermeldungen" off.
  --no-infos          "Melder-Infos" off.
  --only-log LIST     "nur 'log'": only the info lines of LIST (e.g. 1-8,12).
  --only-changes      "nur Änderungen".
  --no-digital        "digitale d1..d4" off.
  --no-analog         "analoge a1,a2" off.
  --no-commands       "Kommandos" off: no start and end line.
  -h, --help          Show this help.

On a terminal, one status line on standard error shows the elapsed time,
frames, detectors heard of those expected and error frames.

Exit status:
  0   no Fehler (Hinweise may be listed)
  2   bad arguments
  3   a file not loadable or not writable
  4   the port cannot be opened, or the line was lost during the run
  5-9 --read-config: the readout failed, as with rk5ctl read
  10  at least one Fehler
)";

const char* const surveyText =
    R"(Usage: rk5ctl survey LOGFILE [options]
Computes the statistics of rk5ctl listen from a log saved by the diagnostic
window (or written by rk5ctl listen --log): see rk5ctl listen --help. The log
needs a start line ("Kommandos"), absolute time stamps ("Zeitstempel",
"absolut"), info and error lines ("Melder-Infos", "Fehlermeldungen"), and must
not be limited to "nur Änderungen"; otherwise the missing option is named. A
log across midnight is read in order, its times rising into the next day; a
time up to an hour earlier than the one before is the PC's clock set back (a
correction, the change from summer time) and is listed as a Hinweis, not as a
silence. Typed notes are skipped; lines no one wrote as text (NUL bytes,
control characters, endless lines) are skipped too and their size is listed as
a Hinweis, as is what else the reader should know about the log (no end line,
several runs, every info differing from the one before). Of several runs in
one log the last is surveyed.

Options:
  --expect FILE.e01   The receiver's configuration: its presence list and
                      tolerance.
  --json FILE         Write the statistics as JSON.
  --timeline FILE     Draw the timeline: FILE.svg or FILE.png.
  -h, --help          Show this help.

Exit status:
  0   no Fehler (Hinweise may be listed)
  2   bad arguments
  3   the log or a file not loadable, or an output not writable
  10  at least one Fehler
)";

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

int refuse(const char* command, const QString& why)
{
    print(stderr, refusalText(why, QLatin1String(command)) + QLatin1Char('\n'));
    return exitCode(ExitStatus::BadArguments);
}

int fail(const QString& why, ExitStatus status)
{
    print(stderr, why + QLatin1Char('\n'));
    return exitCode(status);
}

// "90s", "45m", "8h", "1h30m", "120": milliseconds, or nothing.
std::optional<qint64> parseDuration(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,4})h)?(?:(\\d{1,6})m)?(?:(\\d{1,8})s?)?$"));
    const auto m = form.match(text);
    if (text.isEmpty() || !m.hasMatch())
        return std::nullopt;
    const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
                       m.captured(3).toLongLong()) *
                      1000;
    // A QTimer counts at most 24 days.
    if (ms <= 0 || ms > 24LL * 24 * 3600 * 1000)
        return std::nullopt;
    return ms;
}

// What both commands share: the receiver's configuration and the outputs.
struct SurveyOutputs
{
    QString expectFile;
    QString jsonFile;
    QString timelineFile;
};

// The receiver's configuration file into the statistics; false after reporting.
bool loadExpectation(const QString& path, Survey::Statistics& stats)
{
    const SiteCheck::Site site = SiteCheck::loadPaths({path});
    if (!site.failures.empty()) {
        print(
            stderr,
            QStringLiteral("%1: %2\n").arg(site.failures.front().label, site.failures.front().why));
        return false;
    }
    if (site.files.size() != 1 || site.files.front().kind != DeviceKind::Receiver) {
        print(stderr, QStringLiteral("%1: keine Empfänger-Konfiguration (.e01)\n").arg(path));
        return false;
    }
    stats.setConfiguration(site.files.front().image);
    return true;
}

// A refused output path is reported before the run, not after hours of it, in
// the words the save at the end would find: a save is begun and dropped, which
// leaves the path as it was.
bool checkOutput(const QString& path, const char* what)
{
    if (path.isEmpty())
        return true;
    SafeSaveFile probe(path);
    if (probe.open(QIODevice::WriteOnly))
        return true;
    print(stderr,
          QStringLiteral("%1 %2: %3\n").arg(QLatin1String(what), path, probe.errorString()));
    return false;
}

// Before a run: the expected configuration into the statistics and every output
// path checked. False after reporting.
bool prepare(const SurveyOutputs& out, Survey::Statistics& stats, const QString& logFile = {})
{
    if (!out.expectFile.isEmpty() && !loadExpectation(out.expectFile, stats))
        return false;
    return checkOutput(logFile, "Log") && checkOutput(out.jsonFile, "JSON") &&
           checkOutput(out.timelineFile, "Zeitleiste");
}

// Prints the table and writes JSON and picture. Returns 0, 10, or 3 when an
// output could not be written.
// `notes`: what the reading of a log noted, listed as Hinweise. `timeScale`: the
// run's time passed this many times faster than the PC's.
int finish(const Survey::Statistics& stats, const SurveyOutputs& out, const QStringList& notes = {},
           double timeScale = 1)
{
    const Survey::Snapshot snapshot = stats.snapshot();
    auto findings = Survey::judge(snapshot);
    Survey::addNotes(findings, notes);
    if (timeScale != 1)
        print(stdout, QStringLiteral("Zeitraffer: die Zeit des Laufs verging %1-mal so schnell "
                                     "wie die des PCs (--time-scale); alle Zeiten sind die der "
                                     "Anlage\n")
                          .arg(timeScale));
    print(stdout, Survey::reportText(snapshot, findings));
    bool written = true;
    QString why;
    QJsonObject json = Survey::reportJson(snapshot, findings, stats.timeline());
    if (timeScale != 1) {
        QJsonObject run = json[QStringLiteral("run")].toObject();
        run[QStringLiteral("timeScale")] = timeScale;
        json[QStringLiteral("run")] = run;
    }
    if (!out.jsonFile.isEmpty() &&
        !saveWholeFile(out.jsonFile, QJsonDocument(json).toJson(QJsonDocument::Indented), why)) {
        print(stderr, QStringLiteral("JSON %1: %2\n").arg(out.jsonFile, why));
        written = false;
    }
    if (!out.timelineFile.isEmpty() &&
        !Survey::TimelinePicture(snapshot, stats.timeline()).save(out.timelineFile, why)) {
        print(stderr, QStringLiteral("Zeitleiste %1: %2\n").arg(out.timelineFile, why));
        written = false;
    }
    if (!written)
        return exitCode(ExitStatus::FileError);
    return Survey::exitStatusOf(findings);
}

void addOutputOptions(QCommandLineParser& parser)
{
    for (const char* name : {"expect", "json", "timeline"})
        parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("file")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

// The output options; an empty value is refused.
std::optional<SurveyOutputs> outputsOf(const QCommandLineParser& parser, QString& why)
{
    SurveyOutputs out;
    const struct
    {
        const char* name;
        QString* target;
    } files[] = {
        {"expect", &out.expectFile}, {"json", &out.jsonFile}, {"timeline", &out.timelineFile}};
    for (const auto& f : files) {
        if (!parser.isSet(QLatin1String(f.name)))
            continue;
        *f.target = parser.value(QLatin1String(f.name));
        if (f.target->isEmpty()) {
            why = QStringLiteral("--%1: kein Dateiname angegeben").arg(QLatin1String(f.name));
            return std::nullopt;
        }
    }
    if (!out.timelineFile.isEmpty() &&
        !out.timelineFile.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) &&
        !out.timelineFile.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        why = QStringLiteral("--timeline: der Dateiname endet auf .svg oder .png");
        return std::nullopt;
    }
    return out;
}

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

extern "C" void noteEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
#endif

// The status line on a terminal: rewritten in place, never into a pipe or file.
class StatusLine
{
public:
    bool active() const { return terminal; }
    void show(const Survey::Snapshot& s)
    {
        int heard = 0;
        int expected = 0;
        qint64 errors = 0;
        for (int n = 1; n <= Survey::detectorCount; ++n) {
            const Survey::DetectorStats& d = s.detectors[std::size_t(n)];
            expected += d.expected ? 1 : 0;
            heard += d.heard() && (d.expected || !s.expectationKnown) ? 1 : 0;
            errors += d.errorFrames;
        }
        const QString detectors =
            s.expectationKnown
                ? QStringLiteral("%1 von %2 erwarteten Meldern gehört").arg(heard).arg(expected)
                : QStringLiteral("%1 Melder gehört").arg(heard);
        const QByteArray text = QStringLiteral("%1  %2 Rahmen  %3  %4 Fehlermeldungen")
                                    .arg(Survey::durationText(s.run.end - s.run.start))
                                    .arg(s.run.frames)
                                    .arg(detectors)
                                    .arg(errors)
                                    .toLocal8Bit();
        // Blanks cover what is left of a longer line before.
        const int pad = shown > text.size() ? shown - int(text.size()) : 0;
        std::fprintf(stderr, "\r%s%*s", text.constData(), pad, "");
        std::fflush(stderr);
        shown = int(text.size());
    }
    void clear()
    {
        if (shown == 0)
            return;
        std::fprintf(stderr, "\r%*s\r", shown, "");
        std::fflush(stderr);
        shown = 0;
    }

private:
    bool terminal = isatty(fileno(stderr)) != 0;
    int shown = 0;
};

} // namespace

QString listenUsage()
{
    return QString::fromUtf8(listenText);
}

QString surveyUsage()
{
    return QString::fromUtf8(surveyText);
}

int runSurveyProgram(int argc, char** argv)
{
    // The timeline is painted with QtGui's fonts; no window ever opens.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dropMissingRuntimeFolderWarning();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rk5ctl"));
    const QStringList arguments = app.arguments().mid(2);
    if (app.arguments().value(1) == QLatin1String("listen"))
        return runListenCommand(arguments);
    return runSurveyCommand(arguments);
}

int runSurveyCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOutputOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl survey")} + arguments))
        return refuse("survey", parserRefusal(parser));
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, surveyUsage());
        return exitCode(ExitStatus::Ok);
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1 || files.front().isEmpty())
        return refuse("survey", QStringLiteral("survey braucht genau eine Log-Datei (LOGFILE)"));
    QString why;
    const auto outputs = outputsOf(parser, why);
    if (!outputs)
        return refuse("survey", why);

    Survey::Statistics stats;
    if (!prepare(*outputs, stats))
        return exitCode(ExitStatus::FileError);
    const Survey::LogSurveyOutcome outcome = Survey::surveyLogFile(files.front(), stats);
    if (!outcome.ok)
        return fail(outcome.error, ExitStatus::FileError);
    return finish(stats, *outputs, outcome.notes);
}

int runListenCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOutputOptions(parser);
    for (const char* name : {"port", "duration", "log", "only-log", "time-scale"})
        parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char* name : {"read-config", "relative", "no-timestamps", "no-errors", "no-infos",
                             "only-changes", "no-digital", "no-analog", "no-commands"})
        parser.addOption(QCommandLineOption(QLatin1String(name)));
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl listen")} + arguments))
        return refuse("listen", parserRefusal(parser));
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, listenUsage());
        return exitCode(ExitStatus::Ok);
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse("listen", QStringLiteral("listen nimmt keine Datei: '%1'")
                                    .arg(parser.positionalArguments().front()));
    QString why;
    const auto outputs = outputsOf(parser, why);
    if (!outputs)
        return refuse("listen", why);
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    const bool readConfig = isSet("read-config");
    if (readConfig && !outputs->expectFile.isEmpty())
        return refuse("listen",
                      QStringLiteral("--expect und --read-config schließen einander aus"));
    const QString port = isSet("port") ? value("port") : QStringLiteral("COM1");
    if (port.isEmpty())
        return refuse("listen", QStringLiteral("leerer Portname"));
    std::optional<qint64> duration;
    if (isSet("duration")) {
        duration = parseDuration(value("duration"));
        if (!duration)
            return refuse("listen", QStringLiteral("--duration: '%1' ist keine Zeit wie 90s, 45m, "
                                                   "8h oder 1h30m (höchstens 24 Tage)")
                                        .arg(value("duration")));
    }
    const QString logFile = value("log");
    if (isSet("log") && logFile.isEmpty())
        return refuse("listen", QStringLiteral("--log: kein Dateiname angegeben"));
    double timeScale = 1;
    if (isSet("time-scale")) {
        bool ok = false;
        timeScale = value("time-scale").toDouble(&ok);
        if (!ok || !(timeScale >= 1 && timeScale <= 100000))
            return refuse("listen",
                          QStringLiteral("--time-scale: '%1' ist kein Faktor von 1 bis 100000")
                              .arg(value("time-scale")));
    }

    Diag::DiagOptions options;
    options.showTime = !isSet("no-timestamps");
    options.showError = !isSet("no-errors");
    options.showData = !isSet("no-infos");
    options.onlyChanges = isSet("only-changes");
    options.digital = !isSet("no-digital");
    options.analog = !isSet("no-analog");
    std::array<bool, Diag::detectorCount + 1> marks;
    marks.fill(true);
    if (isSet("only-log")) {
        options.onlyLog = true;
        marks.fill(false);
        static const QRegularExpression list(QStringLiteral("^\\d+(-\\d+)?(,\\d+(-\\d+)?)*$"));
        if (!list.match(value("only-log")).hasMatch())
            return refuse("listen", QStringLiteral("--only-log: '%1' ist keine Liste von Meldern "
                                                   "1..32 (z. B. 1-8,12)")
                                        .arg(value("only-log")));
        for (const QString& part : value("only-log").split(u',')) {
            const int from = part.section(u'-', 0, 0).toInt();
            const int to = part.contains(u'-') ? part.section(u'-', 1).toInt() : from;
            if (from < 1 || to > Diag::detectorCount || from > to)
                return refuse("listen", QStringLiteral("--only-log: '%1' ist keine Liste "
                                                       "von Meldern 1..32 (z. B. 1-8,12)")
                                            .arg(value("only-log")));
            for (int n = from; n <= to; ++n)
                marks[std::size_t(n)] = true;
        }
    }

    Survey::Statistics stats;
    if (!prepare(*outputs, stats, logFile))
        return exitCode(ExitStatus::FileError);

    ProgressLine progress;
    if (readConfig) {
        // The readout of rk5ctl read, on a port of its own that is closed again.
        progress.setEnabled(true);
        const Reporter reporter(progress, false);
        auto* readLine = new QSerialPortLine;
        readLine->setPortName(port);
        LinkSession session(readLine, &receiverProfile, progress);
        const TransferResult result = session.readout();
        progress.clear();
        if (!result.ok()) {
            reporter.failure(result.message);
            if (result.status == ExitStatus::PortError) {
                if (const QString hint = portNameHint(port); !hint.isEmpty())
                    reporter.failure(hint);
            }
            return exitCode(result.status);
        }
        stats.setConfiguration(session.image.EDATA);
    }

    LogWriter log;
    QSerialPortLine line;
    line.setPortName(port);
    DiagRun run(line);
    run.setListener(&stats);
    if (timeScale != 1) {
        // The site's time: from the start on, it passes timeScale times faster.
        run.setClock([timeScale, origin = QDateTime::currentDateTime(),
                      elapsed = std::make_shared<QElapsedTimer>()] {
            if (!elapsed->isValid())
                elapsed->start();
            return origin.addMSecs(qint64(double(elapsed->elapsed()) * timeScale));
        });
    }
    run.setOptions(options);
    run.setCommands(!isSet("no-commands"));
    run.setRelativeStamps(isSet("relative"));
    for (int n = 1; n <= Diag::detectorCount; ++n)
        run.records().now(n).logMark = marks[std::size_t(n)] ? 1 : 0;
    QObject::connect(&run, &DiagRun::logLine, &log, &LogWriter::append);

    QEventLoop loop;
    ExitStatus ending = ExitStatus::Ok;
    QString lostCause;
    QObject::connect(&run, &DiagRun::lineLost, &loop, [&](const QString& cause) {
        ending = ExitStatus::PortError;
        lostCause = cause;
        loop.quit();
    });
    QObject::connect(&log, &LogWriter::failed, &loop, [&](const QString& cause) {
        print(stderr, QStringLiteral("Log %1: %2\n").arg(logFile, cause));
        ending = ExitStatus::FileError;
        loop.quit();
    });

#ifdef Q_OS_UNIX
    // SIGINT, SIGTERM and SIGHUP end the run as STOP does, from the event loop.
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &loop,
                         [&loop] { loop.quit(); });
        struct sigaction action = {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaction(signal, &action, nullptr);
    }
#endif

    // The port first: one that will not open leaves the log as it was.
    if (!run.openLine(why)) {
        print(stderr, QStringLiteral("!!! Fehler bei Öffnen von %1 !!!\n%2\n").arg(port, why));
        if (const QString hint = portNameHint(port); !hint.isEmpty())
            print(stderr, hint + QLatin1Char('\n'));
        return exitCode(ExitStatus::PortError);
    }
    if (!logFile.isEmpty() && !log.open(logFile, why)) {
        line.close();
        return fail(QStringLiteral("Log %1: %2").arg(logFile, why), ExitStatus::FileError);
    }
    run.start();
    QTimer endTimer;
    endTimer.setSingleShot(true);
    // A coarse timer may end an 8-hour run minutes early.
    endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&endTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (duration)
        endTimer.start(int(*duration));
    StatusLine status;
    QTimer statusTimer;
    statusTimer.setInterval(1000);
    QObject::connect(&statusTimer, &QTimer::timeout, &loop,
                     [&] { status.show(stats.snapshot(run.now().toMSecsSinceEpoch())); });
    if (status.active())
        statusTimer.start();

    loop.exec();

    statusTimer.stop();
    status.clear();
    run.stop();
    log.close();
    if (!lostCause.isEmpty())
        print(stderr,
              QStringLiteral("!!! Verbindung zu %1 verloren !!!\n%2\n").arg(port, lostCause));
#ifdef Q_OS_UNIX
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
#endif
    const int judged = finish(stats, *outputs, {}, timeScale);
    if (ending != ExitStatus::Ok)
        return exitCode(ending);
    return judged;
}
