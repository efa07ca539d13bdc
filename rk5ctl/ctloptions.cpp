#include "ctloptions.h"

#include "devicekinds.h"

#include <QCommandLineParser>

namespace {

const char* const usageText =
    R"(Usage: rk5ctl <command> [FILE] [options]
Reads, programs, verifies and resets an RK5E receiver, an RK5E_DE16 output unit
or a TLWX22 detector over a serial port, on the same transfer engine as the
three window programs.

Commands:
  info            Show the device's system data (device code and kind,
                  firmware version, frequency band).
  read FILE       Read the device and save its configuration to FILE, exactly
                  as the window's Datei > Speichern does after a readout.
  program FILE    Load FILE, program it into the device and verify it.
  verify FILE     Read the device and compare it with FILE over the cells a
                  verify compares; lists every cell that differs.
  reset           Send the reset request.
  check PATH...   Check one installation's files (receiver, detectors, output
                  units) against each other; rk5ctl check --help lists the rules.

Options:
  --port COMn       Serial port (default COM1; see the README for binding a
                    COM name to a device on Linux).
  --device KIND     receiver, outputunit or detector. Default: taken from the
                    device code; a device of another kind is refused.
  --json            info: print the system data as JSON.
  --series          program: after each device wait for the next one (Enter
                    programs it, q or end of input stops), count successes
                    and failures.
  --trace FILE      Write every byte sent and received to FILE.
  --quiet           Print nothing on success.
  -h, --help        Show this help.
  --version         Show the version.

Exit status:
  0  success
  2  bad arguments
  3  file not loadable or not writable
  4  port cannot be opened
  5  no reply from the device
  6  wrong device
  7  echo not confirmed while programming
  8  verify failed (readback or device differs)
  9  checksum error in the image read
  10 check: at least one Fehler found
)";

ParsedCtlOptions refuse(const QString& why)
{
    ParsedCtlOptions parsed;
    parsed.outcome = ParsedCtlOptions::Outcome::Refuse;
    parsed.text = why;
    return parsed;
}

} // namespace

QString ctlUsage()
{
    return QString::fromUtf8(usageText);
}

ParsedCtlOptions parseCtlOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COMn"));
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("kind"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption series(QStringLiteral("series"));
    const QCommandLineOption trace(QStringLiteral("trace"), QString(), QStringLiteral("file"));
    parser.addOptions({help, version, port, device, json, quiet, series, trace});
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl")} + arguments))
        return refuse(parser.errorText());

    ParsedCtlOptions parsed;
    if (parser.isSet(help)) {
        parsed.outcome = ParsedCtlOptions::Outcome::ShowHelp;
        parsed.text = ctlUsage();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.outcome = ParsedCtlOptions::Outcome::ShowVersion;
        return parsed;
    }

    CtlOptions& o = parsed.options;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(QStringLiteral("no command given"));
    const QString command = positional.first();
    const bool takesFile = command == QLatin1String("read") ||
                           command == QLatin1String("program") ||
                           command == QLatin1String("verify");
    if (command == QLatin1String("info"))
        o.command = CtlOptions::Command::Info;
    else if (command == QLatin1String("read"))
        o.command = CtlOptions::Command::Read;
    else if (command == QLatin1String("program"))
        o.command = CtlOptions::Command::Program;
    else if (command == QLatin1String("verify"))
        o.command = CtlOptions::Command::Verify;
    else if (command == QLatin1String("reset"))
        o.command = CtlOptions::Command::Reset;
    else
        return refuse(QStringLiteral("unknown command: %1").arg(command));
    if (takesFile && positional.size() != 2)
        return refuse(QStringLiteral("%1 needs exactly one FILE").arg(command));
    if (!takesFile && positional.size() != 1)
        return refuse(QStringLiteral("%1 takes no FILE").arg(command));
    if (takesFile) {
        o.file = positional.at(1);
        if (o.file.isEmpty())
            return refuse(QStringLiteral("empty FILE"));
    }

    if (parser.isSet(port)) {
        o.port = parser.value(port);
        if (o.port.isEmpty())
            return refuse(QStringLiteral("empty port name"));
    }
    if (parser.isSet(device)) {
        o.device = DeviceKinds::byName(parser.value(device));
        if (!o.device)
            return refuse(
                QStringLiteral("unknown device: %1 (one of %2)")
                    .arg(parser.value(device), DeviceKinds::names().join(QStringLiteral(", "))));
    }
    o.json = parser.isSet(json);
    if (o.json && o.command != CtlOptions::Command::Info)
        return refuse(QStringLiteral("--json belongs to info"));
    o.series = parser.isSet(series);
    if (o.series && o.command != CtlOptions::Command::Program)
        return refuse(QStringLiteral("--series belongs to program"));
    o.quiet = parser.isSet(quiet);
    if (parser.isSet(trace)) {
        o.traceFile = parser.value(trace);
        if (o.traceFile.isEmpty())
            return refuse(QStringLiteral("empty trace file name"));
    }
    return parsed;
}
