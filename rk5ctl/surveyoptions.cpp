/*
 * Parses and checks the command lines of listen and survey in two steps. The parse functions run a
 * QCommandLineParser and record what was given, as optional strings and flags. The check functions
 * turn that record into SurveyOptions or ListenOptions, or into a help or refusal result. The two
 * commands share the expect, json, timeline and help options through addOutputOptions,
 * readOutputArguments and outputsOf. Values with a syntax of their own, such as durations,
 * time-scale factors and detector lists, are checked here as well. The commands therefore only
 * receive options that passed these checks.
 */
#include "rk5ctl/surveyoptions.h"

#include "rk5ctl/ctloptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Returned by listenUsage for --help. The default port COM1 and the time-scale range of 1 to
// 100000 that it names are the ones checkListenArguments applies.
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

// Returned by surveyUsage for --help; the options it lists are the ones addOutputOptions
// registers.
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

void addOutputOptions(QCommandLineParser& parser)
{
    // The three file options take a value. -h and --help are one option, so isSet("help") sees
    // either form.
    for (const char* name : {"expect", "json", "timeline"})
        parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("file")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

// The output options; an empty value is refused.
std::optional<SurveyOutputs> outputsOf(const SurveyArguments& given, QString& why)
{
    SurveyOutputs out;
    // Each entry binds a given value to the field it fills, so all three options go through one
    // loop; given and out outlive the loop.
    const struct
    {
        const char* name;
        const std::optional<QString>& value;
        QString& target;
    } files[] = {{"expect", given.expect, out.expectFile},
                 {"json", given.json, out.jsonFile},
                 {"timeline", given.timeline, out.timelineFile}};
    for (const auto& f : files) {
        // An option that is not given leaves its field empty, which means the output is not used.
        // An option given with an empty value, such as --json "", is refused.
        if (!f.value)
            continue;
        f.target = *f.value;
        if (f.target.isEmpty()) {
            why = QStringLiteral("--%1: kein Dateiname angegeben").arg(QLatin1String(f.name));
            return std::nullopt;
        }
    }
    // The suffix test ignores case: "run.SVG" is accepted, and "run.jpg" is refused. The check
    // runs after every value has been read.
    if (!out.timelineFile.isEmpty() &&
        !out.timelineFile.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) &&
        !out.timelineFile.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        why = QStringLiteral("--timeline: der Dateiname endet auf .svg oder .png");
        return std::nullopt;
    }
    return out;
}

void readOutputArguments(const QCommandLineParser& parser, SurveyArguments& given)
{
    given.help = parser.isSet(QStringLiteral("help"));
    // positionalArguments excludes the first list element, which parse takes as the application
    // name.
    given.positional = parser.positionalArguments();
    given.expect = givenValue(parser, QStringLiteral("expect"));
    given.json = givenValue(parser, QStringLiteral("json"));
    given.timeline = givenValue(parser, QStringLiteral("timeline"));
}

// "1-8,12": the detectors listed, or nothing.
std::optional<std::array<bool, Diag::detectorCount + 1>> detectorList(const QString& text)
{
    std::array<bool, Diag::detectorCount + 1> marks;
    marks.fill(false);
    // Numbers and from-to ranges separated by commas, with no blanks. "1-8,12" matches, while "1 -
    // 8" and "3," do not.
    static const QRegularExpression list(QStringLiteral("^\\d+(-\\d+)?(,\\d+(-\\d+)?)*$"));
    if (!list.match(text).hasMatch())
        return std::nullopt;
    for (const QString& part : text.split(u',')) {
        // For "3-7", from is 3 and to is 7; for "12", both are 12. An overlong number gives 0 from
        // toInt and fails the test below.
        const int from = part.section(u'-', 0, 0).toInt();
        const int to = part.contains(u'-') ? part.section(u'-', 1).toInt() : from;
        // One bad part refuses the whole list, for example "0-3", "5-2" or a number above
        // detectorCount.
        if (from < 1 || to > Diag::detectorCount || from > to)
            return std::nullopt;
        // Overlapping parts such as "1-8,5" just set the same marks again.
        for (int n = from; n <= to; ++n)
            marks[std::size_t(n)] = true;
    }
    return marks;
}

} // namespace

std::optional<qint64> parseDuration(const QString& text)
{
    // Hours take up to 4 digits, minutes up to 6 and seconds up to 8. The s is optional, so "120"
    // means 120 seconds and "1h30" means 1 h and 30 s. Every part may be missing, so the empty
    // string matches too, which is why it is tested separately.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,4})h)?(?:(\\d{1,6})m)?(?:(\\d{1,8})s?)?$"));
    const auto m = form.match(text);
    if (text.isEmpty() || !m.hasMatch())
        return std::nullopt;
    // Groups that did not match capture an empty string, which counts as 0. For example, "1h30m"
    // gives (1*60 + 30)*60 + 0 = 5400 s, which is 5,400,000 ms. "0s" gives 0 and is refused.
    const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
                       m.captured(3).toLongLong()) *
                      1000;
    // A QTimer counts at most 24 days.
    if (ms <= 0 || ms > 24LL * 24 * 3600 * 1000)
        return std::nullopt;
    return ms;
}

QString durationRefusal(const QString& given)
{
    return QStringLiteral("--duration: '%1' ist keine Zeit wie 90s, 45m, 8h oder 1h30m (höchstens "
                          "24 Tage)")
        .arg(given);
}

QString listenUsage()
{
    return QString::fromUtf8(listenText);
}

QString surveyUsage()
{
    return QString::fromUtf8(surveyText);
}

SurveyArguments parseSurveyArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode a single-dash word such as -json counts as the long option, not as a bundle
    // of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOutputOptions(parser);
    SurveyArguments given;
    // The command's name is prepended as the application name that parse skips. On failure only
    // unparsable is set, and the check refuses on it before looking at anything else.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl survey")} + arguments)) {
        given.unparsable = parserRefusal(parser);
        return given;
    }
    readOutputArguments(parser, given);
    return given;
}

ListenArguments parseListenArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOutputOptions(parser);
    // These value options may be given or not, so they stay optional. The flags below are only
    // tested with isSet.
    for (const char* name : {"port", "duration", "log", "only-log", "time-scale"})
        parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char* name : {"read-config", "relative", "no-timestamps", "no-errors", "no-infos",
                             "only-changes", "no-digital", "no-analog", "no-commands"})
        parser.addOption(QCommandLineOption(QLatin1String(name)));
    ListenArguments given;
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl listen")} + arguments)) {
        given.unparsable = parserRefusal(parser);
        return given;
    }
    readOutputArguments(parser, given);
    const auto value = [&parser](const char* name) {
        return givenValue(parser, QLatin1String(name));
    };
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    given.port = value("port");
    given.duration = value("duration");
    given.log = value("log");
    given.onlyLog = value("only-log");
    given.timeScale = value("time-scale");
    given.readConfig = isSet("read-config");
    given.relative = isSet("relative");
    given.noTimestamps = isSet("no-timestamps");
    given.noErrors = isSet("no-errors");
    given.noInfos = isSet("no-infos");
    given.onlyChanges = isSet("only-changes");
    given.noDigital = isSet("no-digital");
    given.noAnalog = isSet("no-analog");
    given.noCommands = isSet("no-commands");
    return given;
}

CheckedLine<SurveyOptions> checkSurveyArguments(const SurveyArguments& given)
{
    using Result = CheckedLine<SurveyOptions>;
    // The parser's refusal comes before help. "--help --bogus" is refused, not answered with help.
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(surveyUsage());
    // Exactly one log file, and it must not be empty.
    if (given.positional.size() != 1 || given.positional.front().isEmpty())
        return Result::refuse(QStringLiteral("survey braucht genau eine Log-Datei (LOGFILE)"));
    QString why;
    const auto outputs = outputsOf(given, why);
    if (!outputs)
        return Result::refuse(why);
    return Result::run({given.positional.front(), *outputs});
}

CheckedLine<ListenOptions> checkListenArguments(const ListenArguments& given)
{
    using Result = CheckedLine<ListenOptions>;
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(listenUsage());
    // listen reads no file; the first stray word is named in the refusal.
    if (!given.positional.isEmpty())
        return Result::refuse(
            QStringLiteral("listen nimmt keine Datei: '%1'").arg(given.positional.front()));
    ListenOptions o;
    QString why;
    const auto outputs = outputsOf(given, why);
    if (!outputs)
        return Result::refuse(why);
    o.outputs = *outputs;
    o.readConfig = given.readConfig;
    // The configuration comes either from a file or from the receiver, never from both.
    if (o.readConfig && !o.outputs.expectFile.isEmpty())
        return Result::refuse(QStringLiteral("--expect und --read-config schließen einander aus"));
    // COM1 applies only when --port is absent; an empty value given with --port is refused.
    o.port = given.port.value_or(QStringLiteral("COM1"));
    if (o.port.isEmpty())
        return Result::refuse(QStringLiteral("leerer Portname"));
    // With no --duration, duration stays empty, and the run lasts until it is stopped or the line
    // is lost.
    if (given.duration) {
        o.duration = parseDuration(*given.duration);
        if (!o.duration)
            return Result::refuse(durationRefusal(*given.duration));
    }
    o.logFile = given.log.value_or(QString());
    // An absent --log leaves logFile empty, which means no log. A --log given with an empty value
    // is refused.
    if (given.log && o.logFile.isEmpty())
        return Result::refuse(QStringLiteral("--log: kein Dateiname angegeben"));
    if (given.timeScale) {
        bool ok = false;
        o.timeScale = given.timeScale->toDouble(&ok);
        // The negated range test also refuses a NaN, for which both comparisons are false.
        if (!ok || !(o.timeScale >= 1 && o.timeScale <= 100000))
            return Result::refuse(
                QStringLiteral("--time-scale: '%1' ist kein Faktor von 1 bis 100000")
                    .arg(*given.timeScale));
    }

    // Each "no-" flag turns off one check box of the window; the others keep their defaults.
    o.display.showTime = !given.noTimestamps;
    o.display.showError = !given.noErrors;
    o.display.showData = !given.noInfos;
    o.display.onlyChanges = given.onlyChanges;
    o.display.digital = !given.noDigital;
    o.display.analog = !given.noAnalog;
    // Every detector is marked by default. --only-log replaces the marks with its list and sets
    // the window's "nur 'log'" option.
    o.logMarks.fill(true);
    if (given.onlyLog) {
        o.display.onlyLog = true;
        const auto marks = detectorList(*given.onlyLog);
        if (!marks)
            return Result::refuse(QStringLiteral("--only-log: '%1' ist keine Liste von Meldern "
                                                 "1..32 (z. B. 1-8,12)")
                                      .arg(*given.onlyLog));
        o.logMarks = *marks;
    }
    o.commands = !given.noCommands;
    o.relativeStamps = given.relative;
    return Result::run(o);
}
