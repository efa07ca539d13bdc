/*
 * Turns the command line into a SimOptions value, or into an outcome of help, version or refusal,
 * and finds frame scripts by short name. parseOptions registers each entry of optionTable with
 * QCommandLineParser, then checks the options in a fixed order; the first check that fails returns
 * Refuse with its message, so later options are not looked at. The checks depend on each other:
 * streams require a receiver, --repeat needs --frames, --walk reads --site's value as a folder,
 * and --time-scale and --detectors need a stream. frameScriptFolders and findFrameScript resolve a
 * --frames value as a path or as NAME.frames in the installed folders.
 */
#include "devsim/simoptions.h"

#include "configvalues/codecs.h"
#include "devsim/framefeed.h"
#include "devsim/portbinding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <limits>

namespace {

// The numbers in this text are kept in step with the code by hand: 137 is
// GeneratorFeed::maxFramesPerSecond (9600/70, about 137.14) rounded down, and 1 MiB is
// ScriptFeed::maxScriptBytes.
const QString description =
    QStringLiteral("Plays a receiver, an output unit or a detector of the radio system on a\n"
                   "pseudo-terminal: it answers the tools' request/reply protocol (read system\n"
                   "data byte, read image byte, write image byte with echo, reset request) from\n"
                   "its system data block and its 128-byte EEPROM.\n"
                   "\n"
                   "On start it prints 'rk5sim: <pty path>' and, when bound,\n"
                   "'bound COMn -> <pty path>' to standard output. It runs until SIGINT, SIGTERM\n"
                   "or SIGHUP, then saves the EEPROM (--save) and removes its binding.\n"
                   "Numbers may be decimal or hexadecimal ($21, 0x21).\n"
                   "\n"
                   "As a receiver it can also stream diagnostic frames (--frames, --generate)\n"
                   "to the diagnostic window of RK5E. Each time a tool opens the port, a tool\n"
                   "that sends a request within 100 ms is answered as a device and gets no\n"
                   "frames; one that sends nothing gets the frames from the beginning of the\n"
                   "script. A request stops the frames. What the tool does not read is lost,\n"
                   "as on a real line; nothing else is ever sent.\n"
                   "\n"
                   "A frame script holds one entry per line: byte values to send (a frame, part\n"
                   "of one, or junk), 'wait MS' for a pause, '#' for a comment. For example:\n"
                   "  3 1 1 2 0 0 0        # the receiver was reset, firmware 1.02\n"
                   "  2 0 5 5 128 3 0      # detector 5: inputs d1 and d3, a1 128, a2 3\n"
                   "  wait 100\n"
                   "  1 1 0 0 0 16 0       # detector 5 is missing\n"
                   "  1                    # a type byte alone: the window's string timeout\n"
                   "\n"
                   "A night in minutes: --site 60 --time-scale 480 --detectors 1-8 plays 8\n"
                   "hours of a site (intervals, jitter, a detector silent for 15 minutes,\n"
                   "an error that begins and ends, a reset) in one minute.\n"
                   "\n"
                   "A walk test: --site anlage/ --walk triggers the inputs of the site's\n"
                   "detectors one after another, leaving one out, for rk5ctl walktest.\n"
                   "\n"
                   "A short name finds an installed script: --frames demo plays\n"
                   "/usr/share/rk5tools/frames/demo.frames.\n"
                   "\n"
                   "More in the manual: man rk5sim");

// One row of the help table; a null valueName registers a flag that takes no value, which
// parseOptions then reads with isSet alone.
struct Option
{
    const char* name;
    const char* valueName; // nullptr: a switch
    const char* help;
};

// Rows appear in --help in this order; a name that parseOptions passes to value() or isSet() must
// have a row here, as QCommandLineParser reports an undefined option as unset.
const Option optionTable[] = {
    {"device", "type",
     "Device to play: receiver (code 1, checksum cell 89), outputunit "
     "(code 33, checksum cell 99) or detector (code 16, checksum cell 99). "
     "Default: receiver."},
    {"code", "n",
     "Device code reported in system data byte 0 instead of the type's own "
     "(0..255), to play a device of the wrong kind."},
    {"firmware", "major.minor",
     "Firmware version reported in system data bytes 2 and 1, "
     "e.g. 1.01. Default: 1.02."},
    {"band", "mhz",
     "Frequency band reported in system data byte 5: 434 ('0', the default) "
     "or 868 ('1')."},
    {"eeprom", "file",
     "Load the EEPROM from this configuration file; refused when the file "
     "is not one. Default: all cells 0."},
    {"save", "file",
     "When the simulator ends, write the EEPROM to this file as a "
     "configuration file (port COM1, the simulated firmware)."},
    {"pace", nullptr,
     "Answer like a 9600-baud line: every byte takes 10 bit times, a reply "
     "leaves only after its request has fully arrived."},
    {"latency", "ms",
     "Hold every reply back this many milliseconds (0..1000), like a USB-serial "
     "adapter's latency timer: 16 on an FTDI adapter, 1 in its low-latency mode."},
    {"never-answer", nullptr, "Fault: carry out requests but send no reply at all."},
    {"silent-after", "n", "Fault: stop replying after n replies."},
    {"wrong-echo-at", "cell",
     "Fault: the echo of a write to this cell (0..127) differs from "
     "the value written."},
    {"readback-differs-at", "cell",
     "Fault: reads of this cell (0..127) return a value other "
     "than the one stored."},
    {"bad-checksum", nullptr, "Fault: store a wrong value in the checksum cell at start."},
    {"bind", "COMn",
     "Bind this COM name to the pseudo-terminal: the link "
     "$XDG_CONFIG_HOME/rk5tools/ports/COMn (default ~/.config/...), "
     "removed again at the end. A link left by a simulator that no longer runs is "
     "replaced; any other link is left alone."},
    {"force", nullptr,
     "With --bind: replace a link that rk5sim did not make (a real adapter, plugged in "
     "or not) or that a running simulator holds."},
    {"verbose", nullptr, "Print one line per request to standard error."},
    {"frames", "file",
     "Receiver: stream the diagnostic frames of this script (a regular file of at "
     "most 1 MiB) while a tool listens (see above). A name without a slash that "
     "is no file here is looked up as NAME.frames among the installed scripts (demo)."},
    {"repeat", nullptr, "With --frames: play the script over and over."},
    {"generate", "rate",
     "Receiver: stream made-up diagnostic frames at this many frames per second "
     "(0.1 to 137, the most a 9600-baud line carries): a reset report, then the "
     "detectors' info frames in turn, now and then one detector missing."},
    {"site", "seconds",
     "Receiver: stream the made-up traffic of a site over hours: each detector reports "
     "about every this many seconds (0.1 to 86400), each at its own interval (up to 45 % "
     "longer) with 10 % jitter. In cycles of 100 intervals the last detector is silent from "
     "interval 30 to 45, the first is in error from 60 to 65, and the receiver is reset at "
     "80. With --walk: the folder of the site's configuration files instead."},
    {"walk", nullptr,
     "With --site FOLDER: play a walk test through that site. The receiver takes the "
     "site's .e01 (unless --eeprom); each detector in its presence list reports once, "
     "then one input after the other that the detector's .m01 uses (all four without "
     "one) is switched on and off again, all in well under a minute; the last input is "
     "left out, so rk5ctl walktest names it missing."},
    {"time-scale", "factor",
     "Play the frames this many times faster (1 to 100000): with --site 60 --time-scale 480 "
     "a night of 8 hours passes in one minute (rk5ctl listen --time-scale 480 --duration 1m "
     "then surveys it in the site's time, against the tolerance as programmed)."},
    {"detectors", "list",
     "With --generate or --site (not --walk): the detectors that report, e.g. 1-8,12,17. "
     "Default: 1-8."},
};

} // namespace

ParsedOptions parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(version);
    for (const Option& option : optionTable) {
        QCommandLineOption entry(QLatin1String(option.name), QLatin1String(option.help));
        if (option.valueName)
            entry.setValueName(QLatin1String(option.valueName));
        parser.addOption(entry);
    }

    ParsedOptions result;
    // Returns a copy with outcome Refuse and the message; options filled so far stay in it, and
    // main reads options only after ruling out help, version and Refuse.
    auto refuse = [&result](const QString& why) {
        result.outcome = ParsedOptions::Outcome::Refuse;
        result.text = why;
        return result;
    };
    // parse fails on an unknown option or a missing value, and its error text becomes the refusal.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Help is checked before any value is validated, so -h --code 999 shows help rather than
    // refusing the code.
    if (parser.isSet(help)) {
        result.outcome = ParsedOptions::Outcome::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedOptions::Outcome::ShowVersion;
        return result;
    }
    // No positional arguments are defined, so any bare word, such as a folder given without
    // --site, is refused, naming the first one.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'")
                          .arg(parser.positionalArguments().constFirst()));

    SimOptions& options = result.options;
    // Take C strings so the table rows and the literal names below can be passed directly.
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };

    if (isSet("device")) {
        const QString type = value("device");
        if (type == QLatin1String("receiver"))
            options.type = DeviceSimulator::DeviceType::Receiver;
        else if (type == QLatin1String("outputunit"))
            options.type = DeviceSimulator::DeviceType::OutputUnit;
        else if (type == QLatin1String("detector"))
            options.type = DeviceSimulator::DeviceType::Detector;
        else
            return refuse(QStringLiteral("--device: '%1' is none of receiver, outputunit, "
                                         "detector")
                              .arg(type));
    }
    if (isSet("code")) {
        // A code that is no number or lies outside 0..255 is refused, so the cast below stays in
        // range.
        const auto code = parseInteger(value("code"), 0, 255);
        if (!code)
            return refuse(QStringLiteral("--code: '%1' is no number 0..255").arg(value("code")));
        options.code = static_cast<std::uint8_t>(*code);
    }
    if (isSet("firmware")) {
        // One to three digits each: 1.999 passes the pattern and is refused by the range check;
        // 1.02 gives major 1, minor 2, as toInt drops the leading zero.
        static const QRegularExpression form(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})$"));
        const auto match = form.match(value("firmware"));
        const int major = match.hasMatch() ? match.captured(1).toInt() : -1;
        const int minor = match.hasMatch() ? match.captured(2).toInt() : -1;
        // Both parts are -1 when the pattern does not match, so one test covers bad form and bad
        // range.
        if (major < 0 || major > 255 || minor < 0 || minor > 255)
            return refuse(QStringLiteral("--firmware: '%1' is not MAJOR.MINOR, each 0..255")
                              .arg(value("firmware")));
        options.firmwareMajor = major;
        options.firmwareMinor = minor;
    }
    if (isSet("band")) {
        // The band is stored as the character the device reports in system data byte 5, not as a
        // number.
        if (value("band") == QLatin1String("434"))
            options.band = '0';
        else if (value("band") == QLatin1String("868"))
            options.band = '1';
        else
            return refuse(QStringLiteral("--band: '%1' is neither 434 nor 868").arg(value("band")));
    }

    // Integer options that share the 0..max check, each written through a pointer into options;
    // one that is not given keeps what SimOptions already holds.
    const struct
    {
        const char* name;
        qint64 max;
        int* target;
    } counts[] = {
        {"silent-after", std::numeric_limits<int>::max(), &options.faults.silentAfter},
        {"wrong-echo-at", 127, &options.faults.wrongEchoAt},
        {"readback-differs-at", 127, &options.faults.readbackDiffersAt},
        {"latency", 1000, &options.latencyMs},
    };
    for (const auto& count : counts) {
        if (!isSet(count.name))
            continue;
        // Example: --latency 2000 exceeds its max of 1000 and is refused with "--latency: '2000'
        // is no number 0..1000".
        const auto n = parseInteger(value(count.name), 0, count.max);
        if (!n)
            return refuse(QStringLiteral("--%1: '%2' is no number 0..%3")
                              .arg(QLatin1String(count.name), value(count.name))
                              .arg(count.max));
        *count.target = static_cast<int>(*n);
    }
    // value() of an unset option is empty, so eepromFile and saveFile stay empty unless given.
    options.faults.neverAnswer = isSet("never-answer");
    options.badChecksum = isSet("bad-checksum");
    options.pace = isSet("pace");
    options.verbose = isSet("verbose");
    options.force = isSet("force");
    options.eepromFile = value("eeprom");
    options.saveFile = value("save");
    // An option given with an empty value is refused, since main treats an empty file name as the
    // option being absent.
    if (isSet("eeprom") && options.eepromFile.isEmpty())
        return refuse(QStringLiteral("--eeprom: no file named"));
    if (isSet("save") && options.saveFile.isEmpty())
        return refuse(QStringLiteral("--save: no file named"));
    if (isSet("bind")) {
        options.bindName = value("bind");
        // The same rule PortBinding::bind applies, so a bad name fails before any pseudo-terminal
        // is made.
        if (!PortBinding::isValidName(options.bindName))
            return refuse(QStringLiteral("--bind: invalid COM name '%1' (expected COM1, COM2, "
                                         "...)")
                              .arg(options.bindName));
    }
    if (options.force && !isSet("bind"))
        return refuse(QStringLiteral("--force needs --bind"));

    // At most one of the three streams may be chosen; --walk rides on --site and is not counted
    // separately.
    if (int(isSet("frames")) + int(isSet("generate")) + int(isSet("site")) > 1)
        return refuse(QStringLiteral("--frames, --generate and --site exclude each other"));
    // Checked after --device is read, so --device detector --generate 5 is refused here.
    if ((isSet("frames") || isSet("generate") || isSet("site")) &&
        options.type != DeviceSimulator::DeviceType::Receiver)
        return refuse(QStringLiteral("only a receiver streams diagnostic frames"));
    if (isSet("frames")) {
        if (value("frames").isEmpty())
            return refuse(QStringLiteral("--frames: no file named"));
        const QStringList folders = frameScriptFolders();
        // An empty result means neither a path nor an installed script was found; the message
        // lists the folders searched.
        options.framesFile = findFrameScript(value("frames"), folders);
        if (options.framesFile.isEmpty())
            return refuse(QStringLiteral("--frames: '%1' is no file, nor a frame script in %2")
                              .arg(value("frames"), folders.join(QStringLiteral(", "))));
    }
    options.repeat = isSet("repeat");
    if (options.repeat && !isSet("frames"))
        return refuse(QStringLiteral("--repeat needs --frames"));
    if (isSet("generate")) {
        bool ok = false;
        const double rate = value("generate").toDouble(&ok);
        // The 0.01 slack lets a rate just above the rounded 137 of the help pass: 137.15 is
        // accepted, 137.2 refused.
        if (!ok || rate < 0.1 || rate > GeneratorFeed::maxFramesPerSecond + 0.01)
            return refuse(QStringLiteral("--generate: '%1' is no rate of 0.1 to 137 frames a "
                                         "second")
                              .arg(value("generate")));
        options.generateRate = rate;
    }
    // With --walk, --site names a folder and is never parsed as a number, so siteInterval stays
    // unset.
    if (isSet("walk")) {
        if (!isSet("site") || value("site").isEmpty())
            return refuse(QStringLiteral("--walk needs --site FOLDER"));
        if (isSet("detectors"))
            return refuse(QStringLiteral("--walk takes the detectors from the site's files"));
        options.walkSite = value("site");
    } else if (isSet("site")) {
        bool ok = false;
        const double seconds = value("site").toDouble(&ok);
        if (!ok || seconds < 0.1 || seconds > 86400)
            return refuse(QStringLiteral("--site: '%1' is no interval of 0.1 to 86400 seconds")
                              .arg(value("site")));
        options.siteInterval = seconds;
    }
    if (isSet("time-scale")) {
        // --walk passes this check, because --walk already requires --site to be set.
        if (!isSet("frames") && !isSet("generate") && !isSet("site"))
            return refuse(QStringLiteral("--time-scale needs --frames, --generate or --site"));
        bool ok = false;
        const double factor = value("time-scale").toDouble(&ok);
        // A factor of exactly 1 is allowed; makeFeed then wraps the feed in no ScaledFeed.
        if (!ok || factor < 1 || factor > 100000)
            return refuse(QStringLiteral("--time-scale: '%1' is no factor of 1 to 100000")
                              .arg(value("time-scale")));
        options.timeScale = factor;
    }
    if (isSet("detectors")) {
        // --walk together with --detectors was already refused above, so a --site reaching this
        // point is an interval.
        if (!isSet("generate") && !isSet("site"))
            return refuse(QStringLiteral("--detectors needs --generate or --site"));
        const auto list = GeneratorFeed::parseDetectors(value("detectors"));
        if (!list)
            return refuse(QStringLiteral("--detectors: '%1' is no list of detectors 1..32 "
                                         "(e.g. 1-8,12)")
                              .arg(value("detectors")));
        options.detectors = *list;
    }
    return result;
}

// The folder under the program's own prefix comes first, then each platform data folder once; for
// a program in /usr/bin the first is /usr/share/rk5tools/frames.
QStringList frameScriptFolders()
{
    const QString sub = QStringLiteral("rk5tools/frames");
    QStringList folders{QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/../share/") + sub)};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = QDir::cleanPath(data + u'/' + sub);
        // Without this check a folder would be listed twice when the program's prefix is also a
        // standard data location.
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString findFrameScript(const QString& value, const QStringList& folders)
{
    // A value with a slash, or one naming anything that exists in the working folder, is returned
    // as it is; whether it is a readable regular file is left to the loader.
    if (value.contains(u'/') || QFileInfo::exists(value))
        return value;
    const QString suffix = QStringLiteral(".frames");
    QStringList names{value};
    // "demo" tries demo.frames before demo in each folder, while "demo.frames" tries only itself;
    // folders are searched in order and the first match wins.
    if (!value.endsWith(suffix))
        names.prepend(value + suffix);
    for (const QString& folder : folders) {
        for (const QString& name : std::as_const(names)) {
            const QFileInfo candidate(folder + u'/' + name);
            // isFile skips folders and missing entries, so a folder named like a script is passed
            // over.
            if (candidate.isFile())
                return candidate.filePath();
        }
    }
    // Empty tells parseOptions that nothing was found.
    return {};
}
