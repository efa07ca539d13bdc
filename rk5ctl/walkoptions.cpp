/*
 * Turns the arguments after `walktest` into WalkOptions in two steps. parseWalkArguments only
 * records what the command line gives, keeping each value option as an optional so that an absent
 * option differs from an empty one. checkWalkArguments then judges that record into a refusal, the
 * help text or the options to run with. The checks run in a fixed order: a parser refusal, then
 * --help, then stray positional arguments, then a missing site, an empty port, an unreadable
 * duration and empty file names.
 */
#include "rk5ctl/walkoptions.h"

#include "rk5ctl/ctloptions.h"
#include "rk5ctl/surveyoptions.h"

#include <QCommandLineParser>

namespace {

// The help text that walkUsage decodes as UTF-8 and that checkWalkArguments returns for --help.
const char* const walkText =
    R"(Usage: rk5ctl walktest --site FOLDER [options]
The walk test ("Begehung") after programming: listens on the port to the
receiver's diagnostic frames, as rk5ctl listen does, while the installer walks
the building and triggers every detector input. FOLDER holds the site's
configuration files: the receiver's (.e01, exactly one) names the detectors
expected, each detector's own file (.m01, matched by its address) the digital
inputs it uses; a detector without a file is expected with all four inputs.

An input counts as triggered when its detector reports it changed: its bit
differs from the detector's report before in this run; the first report of a
detector sets the baseline only. A detector heard that the site does not
expect is listed as a Hinweis.

On a terminal the expected inputs are listed and ticked as they are
triggered, with what is still missing; otherwise one line is printed per
trigger. The run ends by itself as soon as every expected input was
triggered, or at the end of --duration, by Ctrl+C, SIGTERM or SIGHUP, or by a
lost line; then the result is printed. Every output path is checked before
the port is opened.

Options:
  --site FOLDER     The site's configuration files (required).
  --port PORT       Serial port (default COM1), as in the other commands.
  --duration TIME   End after TIME: 90s, 45m, 8h, 1h30m or plain seconds.
  --json FILE       Write the record as JSON: the run (start, end, port), per
                    detector and input whether expected and triggered, the
                    first time, the count, a1 and a2; the detectors not
                    expected; the summary with the inputs missing.
  --log FILE        Write the diagnostic log as it goes, as rk5ctl listen --log.
  -h, --help        Show this help.

Exit status:
  0   every expected input triggered
  2   bad arguments
  3   the site unreadable (not exactly one receiver file), or an output not
      writable
  4   the port cannot be opened, or the line was lost during the run
  10  at least one expected input not triggered
)";

} // namespace

QString walkUsage()
{
    return QString::fromUtf8(walkText);
}

WalkArguments parseWalkArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -site behaves like --site instead of being
    // split into one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // Each of these options takes a value and has no parser default, so an option that is absent
    // stays distinguishable from one given an empty value.
    for (const char* name : {"site", "port", "duration", "json", "log"})
        parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    WalkArguments given;
    // The parser treats the first element as the program name, so the command's name fills that
    // slot and every real argument gets parsed.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl walktest")} + arguments)) {
        // On failure only the refusal is filled in; the other fields keep their defaults, and the
        // check returns this refusal before looking at anything else.
        given.unparsable = parserRefusal(parser);
        return given;
    }
    // Reads every value option below the same way, through givenValue.
    const auto value = [&parser](const char* name) {
        return givenValue(parser, QLatin1String(name));
    };
    given.help = parser.isSet(QStringLiteral("help"));
    given.positional = parser.positionalArguments();
    given.site = value("site");
    given.port = value("port");
    given.duration = value("duration");
    given.json = value("json");
    given.log = value("log");
    return given;
}

CheckedLine<WalkOptions> checkWalkArguments(const WalkArguments& given)
{
    using Result = CheckedLine<WalkOptions>;
    // The order of these checks decides which message wins: a parse failure outranks --help, and
    // --help outranks every later refusal, so `walktest --help extra` shows the help.
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(walkUsage());
    if (!given.positional.isEmpty())
        return Result::refuse(QStringLiteral("walktest nimmt keine Datei: '%1' (den Ordner der "
                                             "Anlage nennt --site)")
                                  .arg(given.positional.front()));
    WalkOptions o;
    // An absent --site and `--site ""` are refused with the same message.
    if (!given.site || given.site->isEmpty())
        return Result::refuse(QStringLiteral("walktest braucht --site ORDNER"));
    o.siteFolder = *given.site;
    // An absent --port falls back to COM1, but an explicitly empty one is refused instead of
    // defaulted.
    o.port = given.port.value_or(QStringLiteral("COM1"));
    if (o.port.isEmpty())
        return Result::refuse(QStringLiteral("leerer Portname"));
    // Without --duration the duration stays empty; a duration that is given but unreadable is
    // refused with durationRefusal's text.
    if (given.duration) {
        o.duration = parseDuration(*given.duration);
        if (!o.duration)
            return Result::refuse(durationRefusal(*given.duration));
    }
    // Each row binds a file option to its target in o by reference, so the loop fills jsonFile and
    // logFile in place; an absent option leaves its target empty, which WalkOptions reads as no
    // file.
    const struct
    {
        const char* name;
        const std::optional<QString>& value;
        QString& target;
    } files[] = {{"json", given.json, o.jsonFile}, {"log", given.log, o.logFile}};
    for (const auto& f : files) {
        if (!f.value)
            continue;
        f.target = *f.value;
        // A file option given with an empty value is refused, because an empty target would
        // otherwise silently mean no file.
        if (f.target.isEmpty())
            return Result::refuse(
                QStringLiteral("--%1: kein Dateiname angegeben").arg(QLatin1String(f.name)));
    }
    return Result::run(o);
}
