/*
 * Turns the words of a device command into checked options, in two steps that must run in order:
 * parseCtlArguments runs QCommandLineParser and records what was given in CtlArguments, keeping a
 * parse failure as refusal text, and checkCtlArguments then judges that record. The judging looks
 * the command up in commandRules, which fixes each command's number of files and the options it
 * accepts. The result is a refusal, the help text, the version, or options to run. parserRefusal
 * and refusalText word the refusals.
 */
#include "rk5ctl/ctloptions.h"

#include "settings/devicekinds.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <utility>

namespace {

// The help text, returned unchanged by ctlUsage; it also describes commands such as check, journal
// and report that commandRules does not hold.
const char* const usageText =
    R"(Usage: rk5ctl <command> [FILE] [options]
Reads, programs, verifies and resets an RK5E receiver, an RK5E_DE16 output unit
or a TLWX22 detector over a serial port, on the same transfer engine as the
three window programs.

Commands:
  info            Show the device's system data (device code and kind,
                  firmware version, frequency band).
  read FILE       Read the device and save its configuration to FILE, exactly
                  as the window's Datei > Speichern does after a readout. A
                  failed readout writes nothing.
  program FILE    Load FILE, program it into the device and verify it.
  verify FILE     Read the device and compare it with FILE over the cells a
                  verify compares; names every setting that differs, with its
                  cells. A difference only in the version stamp (and the
                  checksum that follows from it) is named and does not fail.
                  program and verify refuse a device of another kind than
                  FILE's (status 6) before anything is written.
  reset           Send the reset request.
  ports           List the serial ports as the port dialog does (COM name,
                  device, adapter and serial number), and the bindings.
  show [FILE]     List the settings of FILE, or of the device without FILE,
                  in the words of the program's form: one "name: value" line
                  each.
  diff A [B]      List the settings that differ between files A and B, or
                  between A as programming would write it and the device.
                  Exit status 0 when none differ, 1 when some do.
  journal         List the programming journal: every programming and verify,
                  of the windows and of rk5ctl, with its outcome; rk5ctl
                  journal --help lists its options.
  check PATH...   Check one installation's files (receiver, detectors, output
                  units) against each other; rk5ctl check --help lists the rules.
  listen          Listen to the receiver's diagnostic frames as START in the
                  diagnostic window does, until Ctrl+C or --duration, and judge
                  per detector how reliably it was heard; rk5ctl listen --help
                  lists its options.
  survey LOGFILE  The same statistics from a log saved by the diagnostic
                  window; rk5ctl survey --help.
  walktest --site FOLDER
                  The walk test: listen while every detector input of the
                  site in FOLDER is triggered, and tick each as it is heard;
                  rk5ctl walktest --help.
  report PATH... -o FILE
                  Write the installation's documentation (PDF or HTML): files,
                  findings, overview tables, which output follows which input,
                  every setting; rk5ctl report --help lists the options.

Options:
  --port PORT       Serial port: a COM name as in the window programs
                    (default COM1) or a device path (/dev/ttyUSB0).
  --device KIND     receiver, outputunit or detector. Default: taken from the
                    device code (or from a file's extension .e01, .oc1, .m01);
                    a device of another kind is refused.
  --json            info, ports: print as JSON; show, diff: print key, name,
                    value and the raw cells as JSON; check: the findings.
  --set KEY=VALUE   program: change one setting before programming, as typing
                    or clicking it on the form would. KEY is the control's name
                    (show --json lists them); VALUE is a number in the field's
                    range, a list item's text, or 1 or 0 for a check box: a
                    value the form would correct is refused (status 2), as is
                    a KEY given twice. Repeatable. With --series one KEY may
                    take a range FROM..TO: the first device gets FROM, the next
                    the following value, up to TO.
  --series          program: after each device wait for the next one (Enter
                    programs it, q or end of input stops), count successes
                    and failures. Status 0 only when every device was
                    programmed (with a range: every value went to a device).
  --trace FILE      Write every byte sent and received to FILE.
  --quiet           Print nothing on success; info then tells by its exit
                    status alone whether the device answered.
  -h, --help        Show this help.
  --version         Show the version.

COM names:
  A COM name opens the device its binding names: a symbolic link
  $XDG_CONFIG_HOME/rk5tools/ports/COMn (default ~/.config/rk5tools/ports/COMn),
  for instance made with
    ln -s /dev/serial/by-id/usb-FTDI_... ~/.config/rk5tools/ports/COM1
  Without a binding: COM1-COM32 = /dev/ttyS0-31, COM33-COM64 = /dev/ttyUSB0-31,
  COM65-COM96 = /dev/ttyACM0-31. More in the manual: man rk5ctl

Exit status:
  0  success
  1  diff: the settings differ
  2  bad arguments
  3  file not loadable or not writable
  4  port cannot be opened
  5  no reply from the device, or a disturbed line
  6  wrong device
  7  echo not confirmed while programming
  8  verify failed (readback or device differs)
  9  checksum error in the image read
  10 check, listen, survey: at least one Fehler found; walktest: an expected
     input not triggered
  11 program: stopped while writing or verifying (program again)
  12 program --series with a range: stopped before every value was programmed,
     no device failed (with a failure: the status of the last one)
)";

// What each device command takes: its files, and the options that apply to it.
struct CommandRules
{
    // Compared with the command word exactly and case-sensitively.
    const char* name;
    CtlOptions::Command command;
    // minFiles and maxFiles bound the positional words after the command: diff takes 1..2, so
    // "diff a" and "diff a b" pass, while "diff" and "diff a b c" get fileAAndB.
    int minFiles;
    int maxFiles;
    // A format whose %1 is filled with the command word as typed.
    const char* wrongFileCount;
    // json, set and series say whether --json, --set and --series are accepted; checkCtlArguments
    // refuses them otherwise.
    bool json;
    bool set;
    bool series;
    bool opensPort; // false: --port, --device and --trace are refused
};

using C = CtlOptions::Command;
// How a wrong number of files is refused; %1: the command's name.
const char* const noFile = "%1 nimmt keine Datei";
const char* const oneFile = "%1 braucht genau eine Datei";
const char* const atMostOneFile = "%1 nimmt höchstens eine Datei";
const char* const fileAAndB = "%1 braucht Datei A und höchstens eine Datei B";

// clang-format off
const CommandRules commandRules[] = {
    // name     command     files  wrong count     json   --set  --series opens port
    {"info",    C::Info,    0, 0,  noFile,         true,  false, false,   true},
    {"read",    C::Read,    1, 1,  oneFile,        false, false, false,   true},
    {"program", C::Program, 1, 1,  oneFile,        false, true,  true,    true},
    {"verify",  C::Verify,  1, 1,  oneFile,        false, false, false,   true},
    {"reset",   C::Reset,   0, 0,  noFile,         false, false, false,   true},
    // Listing the ports opens none.
    {"ports",   C::Ports,   0, 0,  noFile,         true,  false, false,   false},
    {"show",    C::Show,    0, 1,  atMostOneFile,  true,  false, false,   true},
    {"diff",    C::Diff,    1, 2,  fileAAndB,      true,  false, false,   true},
};
// clang-format on

const CommandRules* rulesOf(const QString& command)
{
    // A linear search over the table; the names are distinct, so at most one entry matches.
    for (const CommandRules& rules : commandRules) {
        if (command == QLatin1String(rules.name))
            return &rules;
    }
    // No entry: checkCtlArguments reports the word as an unknown command.
    return nullptr;
}

} // namespace

QString ctlUsage()
{
    return QString::fromUtf8(usageText);
}

// Unknown options take precedence over any other parse error. A name of one character gets one
// dash and a longer one two, so "x" becomes "-x" and "port" "--port"; the wording is singular or
// plural by count.
QString parserRefusal(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList named;
        for (const QString& name : unknown)
            named << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        return (named.size() == 1 ? QStringLiteral("unbekannte Option %1")
                                  : QStringLiteral("unbekannte Optionen %1"))
            .arg(named.join(QStringLiteral(", ")));
    }
    // The parser names the argument in quotes: "Missing value after '--port'."
    const QString text = parser.errorText();
    // Static, so it is compiled once; the greedy capture runs from the first quote to the last, so
    // "Missing value after '--port'." yields "--port", and a text without quotes yields an empty
    // string.
    static const QRegularExpression quoted(QStringLiteral("'(.*)'"));
    const QString argument = quoted.match(text).captured(1);
    // Only these two English parser messages are reworded; any other error text is passed on as it
    // is.
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("%1 braucht einen Wert").arg(argument);
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("%1 nimmt keinen Wert").arg(argument);
    return text;
}

// Two lines: the reason, then a pointer to the help. With no command it points to the general
// help; check's pointer mentions rules as well, since its help lists them.
QString refusalText(const QString& why, const QString& command)
{
    if (command.isEmpty())
        return QStringLiteral("rk5ctl: %1\nrk5ctl --help nennt die Befehle und Optionen.").arg(why);
    return QStringLiteral("rk5ctl: %1\nrk5ctl %2 --help nennt %3.")
        .arg(why, command,
             command == QLatin1String("check") ? QStringLiteral("die Regeln und Optionen")
                                               : QStringLiteral("die Optionen"));
}

// Keeps an absent option (nullopt) apart from one given with an empty value, so that an empty
// --port or --trace can be refused rather than treated as absent.
std::optional<QString> givenValue(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.value(name);
}

std::optional<QString> givenValue(const QCommandLineParser& parser,
                                  const QCommandLineOption& option)
{
    // Looks the option up by its first name.
    return givenValue(parser, option.names().constFirst());
}

CtlArguments parseCtlArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Reads "-port COM1" as the long option --port instead of as a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("kind"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption series(QStringLiteral("series"));
    const QCommandLineOption trace(QStringLiteral("trace"), QString(), QStringLiteral("file"));
    const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("KEY=VALUE"));
    parser.addOptions({help, version, port, device, json, quiet, series, trace, set});
    CtlArguments given;
    // The parser takes the list's first element as the program name, so one is prepended and every
    // word of `arguments` is parsed.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl")} + arguments)) {
        // On failure only unparsable is filled; every other field keeps its default.
        given.unparsable = parserRefusal(parser);
        return given;
    }
    given.help = parser.isSet(help);
    given.version = parser.isSet(version);
    given.positional = parser.positionalArguments();
    given.port = givenValue(parser, port);
    given.device = givenValue(parser, device);
    given.trace = givenValue(parser, trace);
    // Every --set in the order given, repeats included; duplicate keys are not judged here.
    given.sets = parser.values(set);
    given.json = parser.isSet(json);
    given.quiet = parser.isSet(quiet);
    given.series = parser.isSet(series);
    return given;
}

// The order of checks decides which message wins: a parse failure beats --help, and --help beats
// --version, so "--help --version" prints the help and "--help" needs no command.
CheckedCtlOptions checkCtlArguments(const CtlArguments& given)
{
    using Result = CheckedCtlOptions;
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(ctlUsage());
    if (given.version)
        return Result::version();

    const QStringList& positional = given.positional;
    if (positional.isEmpty())
        return Result::refuse(QStringLiteral("kein Befehl angegeben"));
    // The first positional word is the command, the rest are its files.
    const QString command = positional.first();
    const CommandRules* rules = rulesOf(command);
    if (!rules)
        return Result::refuse(QStringLiteral("unbekannter Befehl: %1").arg(command));
    CtlOptions o;
    o.command = rules->command;
    const QStringList files = positional.mid(1);
    // For example "read" alone: 0 files < minFiles 1, so the text becomes "read braucht genau eine
    // Datei".
    if (files.size() < rules->minFiles || files.size() > rules->maxFiles)
        return Result::refuse(QString::fromUtf8(rules->wrongFileCount).arg(command));
    // An empty argument such as "" is refused even where the count fits.
    if (files.contains(QString()))
        return Result::refuse(QStringLiteral("leerer Dateiname"));
    // value() yields an empty string past the end, so file and secondFile stay empty when not
    // given.
    o.file = files.value(0);
    o.secondFile = files.value(1);

    // An absent --port leaves o.port at its default; a given but empty one is refused.
    if (given.port) {
        o.port = *given.port;
        if (o.port.isEmpty())
            return Result::refuse(QStringLiteral("leerer Portname"));
    }
    if (given.device) {
        // byName yields null for an unknown kind; the refusal lists the accepted names.
        o.device = DeviceKinds::byName(*given.device);
        if (!o.device)
            return Result::refuse(
                QStringLiteral("unbekanntes Gerät: %1 (eines von %2)")
                    .arg(*given.device, DeviceKinds::names().join(QStringLiteral(", "))));
    }
    o.json = given.json;
    if (o.json && !rules->json)
        return Result::refuse(QStringLiteral("--json gilt nur für info, ports, show und diff"));
    o.sets = given.sets;
    if (!o.sets.isEmpty() && !rules->set)
        return Result::refuse(QStringLiteral("--set gilt nur für program"));
    o.series = given.series;
    if (o.series && !rules->series)
        return Result::refuse(QStringLiteral("--series gilt nur für program"));
    o.quiet = given.quiet;
    // --json only makes sense with output, and --quiet suppresses it, so the two are refused
    // together.
    if (o.quiet && o.json)
        return Result::refuse(
            QStringLiteral("--json verlangt eine Ausgabe, die --quiet unterdrückt"));
    // For a command that opens no port (ports), --port, --device and --trace are refused whenever
    // given, even with empty values. This runs before the empty-trace check, so "ports --trace ''"
    // is told that ports takes no --trace.
    if (!rules->opensPort) {
        const std::pair<const char*, bool> portOptions[] = {{"port", given.port.has_value()},
                                                            {"device", given.device.has_value()},
                                                            {"trace", given.trace.has_value()}};
        for (const auto& [name, isGiven] : portOptions) {
            if (isGiven)
                return Result::refuse(
                    QStringLiteral("%1 nimmt kein --%2").arg(command, QLatin1String(name)));
        }
    }
    // Reached for ports only when --trace was absent, so a trace file is set only for commands
    // that open a port.
    if (given.trace) {
        o.traceFile = *given.trace;
        if (o.traceFile.isEmpty())
            return Result::refuse(QStringLiteral("leerer Name der Trace-Datei"));
    }
    // Reached only when every check above has passed.
    return Result::run(o);
}
