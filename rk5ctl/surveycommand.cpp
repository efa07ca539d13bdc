/*
 * Runs the listen and survey commands. Each entry point parses and checks its words, then prints
 * help or a refusal, or hands the checked options on. Both paths fill one Survey::Statistics.
 * Survey fills it from a saved log. Listen fills it from a live diagnostic run on a ListenLoop,
 * and with --read-config it first reads the receiver's configuration. Both paths end in finish,
 * which judges a snapshot, prints the report and writes the JSON and the timeline. prepare runs
 * first, so a bad configuration file or output path stops the command before any log is read or
 * any port is opened.
 */
#include "rk5ctl/surveycommand.h"

#include "configvalues/safesavefile.h"
#include "diagnostics/diagrun.h"
#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/linksession.h"
#include "rk5ctl/listenloop.h"
#include "rk5ctl/portscommand.h"
#include "rk5ctl/progressline.h"
#include "rk5ctl/reporter.h"
#include "sitecheck/sitefiles.h"
#include "survey/logsurvey.h"
#include "survey/surveyreport.h"
#include "survey/timelinepicture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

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

// The receiver's configuration file into the statistics; false after reporting.
bool loadExpectation(const QString& path, Survey::Statistics& stats)
{
    // Of the failures loadPaths collects, only the first is printed.
    const SiteCheck::Site site = SiteCheck::loadPaths({path});
    if (!site.failures.empty()) {
        print(
            stderr,
            QStringLiteral("%1: %2\n").arg(site.failures.front().label, site.failures.front().why));
        return false;
    }
    // Exactly one file of receiver kind is accepted; a path that yields several files, or a file
    // of any other kind, is refused.
    if (site.files.size() != 1 || site.files.front().kind != DeviceKind::Receiver) {
        print(stderr, QStringLiteral("%1: keine Empfänger-Konfiguration (.e01)\n").arg(path));
        return false;
    }
    stats.setConfiguration(site.files.front().image);
    return true;
}

// Before a run: the expected configuration into the statistics and every output
// path checked. False after reporting.
bool prepare(const SurveyOutputs& out, Survey::Statistics& stats, const QString& logFile = {})
{
    // With no --expect the statistics get no configuration. The three output checks stop at the
    // first one that fails, and that check reports for itself.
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
    // The factor goes into the JSON's run object. toObject gives a copy, so the object is taken
    // out, changed and written back.
    if (timeScale != 1) {
        QJsonObject run = json[QStringLiteral("run")].toObject();
        run[QStringLiteral("timeScale")] = timeScale;
        json[QStringLiteral("run")] = run;
    }
    // Both outputs are attempted even when the first one fails, and why is reused for each
    // message.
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
    // A failed write outranks the findings: the exit is FileError even when Fehler were found.
    if (!written)
        return exitCode(ExitStatus::FileError);
    return Survey::exitStatusOf(findings);
}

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
        // Detectors are indexed from 1 to detectorCount, and the loop skips index 0.
        for (int n = 1; n <= Survey::detectorCount; ++n) {
            const Survey::DetectorStats& d = s.detectors[std::size_t(n)];
            expected += d.expected ? 1 : 0;
            // An unexpected detector counts only while no expectation is known. For example, if 1
            // to 4 are expected and 2, 3 and 7 are heard, the line reads "2 von 4 erwarteten
            // Meldern gehört".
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
        // \r returns to the line's start, and %*s prints pad blanks. For example, if 40 characters
        // were shown before and 35 are shown now, 5 blanks erase the old tail.
        std::fprintf(stderr, "\r%s%*s", text.constData(), pad, "");
        std::fflush(stderr);
        // shown is the text's length only. Trailing blanks are blank anyway, so the next show or
        // clear needs no more than this.
        shown = int(text.size());
    }
    void clear()
    {
        if (shown == 0)
            return;
        // Blanks over the whole last line, then \r again, so the report that follows starts at the
        // left edge of a clean line.
        std::fprintf(stderr, "\r%*s\r", shown, "");
        std::fflush(stderr);
        shown = 0;
    }

private:
    // Decided once, when the object is constructed. show writes even when stderr is not a
    // terminal, so listenOnPort starts the timer only when active is true.
    bool terminal = isatty(fileno(stderr)) != 0;
    int shown = 0;
};

// A line that runs nothing prints its help or its refusal: the exit status.
// Nothing for a line to run.
template <typename Options>
std::optional<int> endUnrun(const char* command, const CheckedLine<Options>& checked)
{
    // Help goes to stdout with exit Ok. A refusal goes to stderr through refuse with exit
    // BadArguments. Anything else returns nothing, and the caller runs the command.
    if (checked.outcome == CheckOutcome::ShowHelp) {
        print(stdout, checked.text);
        return exitCode(ExitStatus::Ok);
    }
    if (checked.outcome == CheckOutcome::Refuse)
        return refuse(command, checked.text);
    return std::nullopt;
}

} // namespace

int runSurveyCommand(const CommandLine& line)
{
    const CheckedLine<SurveyOptions> checked =
        checkSurveyArguments(parseSurveyArguments(line.arguments));
    if (const auto status = endUnrun("survey", checked))
        return *status;
    return surveyLog(checked.options);
}

int runListenCommand(const CommandLine& line)
{
    const CheckedLine<ListenOptions> checked =
        checkListenArguments(parseListenArguments(line.arguments));
    if (const auto status = endUnrun("listen", checked))
        return *status;
    return listenOnPort(checked.options);
}

int surveyLog(const SurveyOptions& options)
{
    Survey::Statistics stats;
    if (!prepare(options.outputs, stats))
        return exitCode(ExitStatus::FileError);
    // surveyLogFile fills stats itself; its notes reach finish, which lists them as Hinweise.
    const Survey::LogSurveyOutcome outcome = Survey::surveyLogFile(options.logFile, stats);
    if (!outcome.ok)
        return fail(outcome.error, ExitStatus::FileError);
    return finish(stats, options.outputs, outcome.notes);
}

int listenOnPort(const ListenOptions& options)
{
    const QString& port = options.port;
    const QString& logFile = options.logFile;
    Survey::Statistics stats;
    if (!prepare(options.outputs, stats, logFile))
        return exitCode(ExitStatus::FileError);

    ProgressLine progress;
    // The readout comes before the ListenLoop opens the same port. The session lives only in this
    // block, so it is gone before listening starts.
    if (options.readConfig) {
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
            // The port-name hint is added only when the port itself failed, not when the readout
            // failed.
            if (result.status == ExitStatus::PortError) {
                if (const QString hint = portNameHint(port); !hint.isEmpty())
                    reporter.failure(hint);
            }
            return exitCode(result.status);
        }
        // The configuration that was read plays the part of --expect; checkListenArguments refuses
        // both together.
        stats.setConfiguration(session.image.EDATA);
    }

    ListenLoop listening(port);
    DiagRun& run = listening.run();
    run.setListener(&stats);
    // The origin is the PC's clock when setClock is called. The timer starts on the first call, so
    // the first stamp equals the origin. For example, with a factor of 60, 2 s of PC time later
    // the clock reads origin + 120 s. The shared_ptr lets the const lambda start the timer.
    if (const double timeScale = options.timeScale; timeScale != 1) {
        // The site's time: from the start on, it passes timeScale times faster.
        run.setClock([timeScale, origin = QDateTime::currentDateTime(),
                      elapsed = std::make_shared<QElapsedTimer>()] {
            if (!elapsed->isValid())
                elapsed->start();
            return origin.addMSecs(qint64(double(elapsed->elapsed()) * timeScale));
        });
    }
    run.setOptions(options.display);
    run.setCommands(options.commands);
    run.setRelativeStamps(options.relativeStamps);
    // Every detector's mark is set. Without --only-log, logMarks is all true, so every mark is 1.
    for (int n = 1; n <= Diag::detectorCount; ++n)
        run.records().now(n).logMark = options.logMarks[std::size_t(n)] ? 1 : 0;

    ExitStatus refused = ExitStatus::Ok;
    // begin fills refused with the status to exit with when it fails.
    if (!listening.begin(logFile, options.duration, refused))
        return exitCode(refused);
    StatusLine status;
    QTimer statusTimer;
    statusTimer.setInterval(1000);
    QObject::connect(&statusTimer, &QTimer::timeout, &listening.loop(),
                     [&] { status.show(stats.snapshot(run.now().toMSecsSinceEpoch())); });
    if (status.active())
        statusTimer.start();

    listening.exec();

    // The status line is stopped and erased before the report, so no refresh lands inside the
    // printed table.
    statusTimer.stop();
    status.clear();
    const ExitStatus ending = listening.end();
    // finish runs even after a lost line, so the statistics are still printed. After that, a run
    // that did not end Ok decides the exit status over the findings.
    const int judged = finish(stats, options.outputs, {}, options.timeScale);
    if (ending != ExitStatus::Ok)
        return exitCode(ending);
    return judged;
}
