#include "ctloptions.h"

#include "devicekinds.h"

#include <QCommandLineParser>
#include <QRegularExpression>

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
  check PATH...   Check one installation's files (receiver, detectors, output
                  units) against each other; rk5ctl check --help lists the rules.
  listen          Listen to the receiver's diagnostic frames as START in the
                  diagnostic window does, until Ctrl+C or --duration, and judge
                  per detector how reliably it was heard; rk5ctl listen --help
                  lists its options.
  survey LOGFILE  The same statistics from a log saved by the diagnostic
                  window; rk5ctl survey --help.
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
  10 check, listen, survey: at least one Fehler found
  11 program: stopped while writing or verifying (program again)
  12 program --series with a range: stopped before every value was programmed,
     no device failed (with a failure: the status of the last one)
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
    static const QRegularExpression quoted(QStringLiteral("'(.*)'"));
    const QString argument = quoted.match(text).captured(1);
    if (text.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("%1 braucht einen Wert").arg(argument);
    if (text.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("%1 nimmt keinen Wert").arg(argument);
    return text;
}

QString refusalText(const QString& why, const QString& command)
{
    if (command.isEmpty())
        return QStringLiteral("rk5ctl: %1\nrk5ctl --help nennt die Befehle und Optionen.").arg(why);
    return QStringLiteral("rk5ctl: %1\nrk5ctl %2 --help nennt %3.")
        .arg(why, command,
             command == QLatin1String("check") ? QStringLiteral("die Regeln und Optionen")
                                               : QStringLiteral("die Optionen"));
}

ParsedCtlOptions parseCtlOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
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
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl")} + arguments))
        return refuse(parserRefusal(parser));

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
        return refuse(QStringLiteral("kein Befehl angegeben"));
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
    else if (command == QLatin1String("ports"))
        o.command = CtlOptions::Command::Ports;
    else if (command == QLatin1String("show"))
        o.command = CtlOptions::Command::Show;
    else if (command == QLatin1String("diff"))
        o.command = CtlOptions::Command::Diff;
    else
        return refuse(QStringLiteral("unbekannter Befehl: %1").arg(command));
    if (o.command == CtlOptions::Command::Show || o.command == CtlOptions::Command::Diff) {
        const bool show = o.command == CtlOptions::Command::Show;
        if (positional.size() > 3 || (show && positional.size() > 2) ||
            (!show && positional.size() < 2))
            return refuse(show ? QStringLiteral("show nimmt höchstens eine Datei")
                               : QStringLiteral("diff braucht Datei A und höchstens eine Datei B"));
        o.file = positional.value(1);
        o.secondFile = positional.value(2);
        if ((positional.size() > 1 && o.file.isEmpty()) ||
            (positional.size() > 2 && o.secondFile.isEmpty()))
            return refuse(QStringLiteral("leerer Dateiname"));
    } else {
        if (takesFile && positional.size() != 2)
            return refuse(QStringLiteral("%1 braucht genau eine Datei").arg(command));
        if (!takesFile && positional.size() != 1)
            return refuse(QStringLiteral("%1 nimmt keine Datei").arg(command));
        if (takesFile) {
            o.file = positional.at(1);
            if (o.file.isEmpty())
                return refuse(QStringLiteral("leerer Dateiname"));
        }
    }

    if (parser.isSet(port)) {
        o.port = parser.value(port);
        if (o.port.isEmpty())
            return refuse(QStringLiteral("leerer Portname"));
    }
    if (parser.isSet(device)) {
        o.device = DeviceKinds::byName(parser.value(device));
        if (!o.device)
            return refuse(
                QStringLiteral("unbekanntes Gerät: %1 (eines von %2)")
                    .arg(parser.value(device), DeviceKinds::names().join(QStringLiteral(", "))));
    }
    o.json = parser.isSet(json);
    if (o.json && o.command != CtlOptions::Command::Info &&
        o.command != CtlOptions::Command::Ports && o.command != CtlOptions::Command::Show &&
        o.command != CtlOptions::Command::Diff)
        return refuse(QStringLiteral("--json gilt nur für info, ports, show und diff"));
    o.sets = parser.values(set);
    if (!o.sets.isEmpty() && o.command != CtlOptions::Command::Program)
        return refuse(QStringLiteral("--set gilt nur für program"));
    o.series = parser.isSet(series);
    if (o.series && o.command != CtlOptions::Command::Program)
        return refuse(QStringLiteral("--series gilt nur für program"));
    o.quiet = parser.isSet(quiet);
    if (o.quiet && o.json)
        return refuse(QStringLiteral("--json verlangt eine Ausgabe, die --quiet unterdrückt"));
    if (o.command == CtlOptions::Command::Ports) {
        // Listing the ports opens none.
        for (const QCommandLineOption* unused : {&port, &device, &trace}) {
            if (parser.isSet(*unused))
                return refuse(
                    QStringLiteral("ports nimmt kein --%1").arg(unused->names().constLast()));
        }
    }
    if (parser.isSet(trace)) {
        o.traceFile = parser.value(trace);
        if (o.traceFile.isEmpty())
            return refuse(QStringLiteral("leerer Name der Trace-Datei"));
    }
    return parsed;
}
