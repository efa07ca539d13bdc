/*
 * Implements `rk5ctl journal` in three stages. parseJournalArguments records what the line gives
 * without judging it. checkJournalArguments turns that into help, a refusal or checked
 * JournalOptions. listJournal reads the journal file, filters its entries and prints them as JSON
 * or as text blocks. runJournalCommand chains the three stages and maps each outcome to an exit
 * status.
 */
#include "rk5ctl/journalcommand.h"

#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/reporter.h"
#include "settings/devicekinds.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>

namespace {

// Printed verbatim as the help; its exit status list has to agree with the statuses the code below
// returns: Ok, BadArguments and FileError.
const char* const journalText =
    R"(Usage: rk5ctl journal [--since DATE] [--kind KIND] [--json]
Lists the programming journal: every programming and verify of the window
programs and of rk5ctl, failed and stopped ones included, oldest first. Each
entry names its time, program, port, device, outcome, file, the cells written
and their checksum, and what programming changed where the program knew what
the device held before.
The journal is $XDG_DATA_HOME/rk5tools/journal (default
~/.local/share/rk5tools/journal), one JSON object per line. A line that cannot
be read (cut short by a crash) is named on standard error and skipped.

Options:
  --since DATE  Only entries of DATE (YYYY-MM-DD, local time) and later.
  --kind KIND   Only entries of one device: receiver, outputunit or detector.
  --json        Print the entries as a JSON array of objects, as the journal
                holds them.
  -h, --help    Show this help.

Exit status:
  0  success (also when no entry is listed)
  2  bad arguments
  3  the journal cannot be read
)";

} // namespace

QString journalUsage()
{
    return QString::fromUtf8(journalText);
}

JournalArguments parseJournalArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // In this mode a single-dash word such as -json is read as the long option, not as a bundle of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption since(QStringLiteral("since"), QString(), QStringLiteral("date"));
    const QCommandLineOption kind(QStringLiteral("kind"), QString(), QStringLiteral("kind"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, since, kind, json});
    JournalArguments given;
    // QCommandLineParser takes the first word as the program name, so a name is put in front;
    // without it the first real argument would be swallowed.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl journal")} + arguments)) {
        // On a parse failure only `unparsable` is filled, and the check refuses on it before
        // looking at any other field.
        given.unparsable = parserRefusal(parser);
        return given;
    }
    given.help = parser.isSet(help);
    given.positional = parser.positionalArguments();
    given.since = givenValue(parser, since);
    given.kind = givenValue(parser, kind);
    given.json = parser.isSet(json);
    return given;
}

CheckedLine<JournalOptions> checkJournalArguments(const JournalArguments& given)
{
    using Result = CheckedLine<JournalOptions>;
    // The order matters: a line that failed to parse is refused even when it also asks for help,
    // and help wins over every later refusal.
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(journalUsage());
    if (!given.positional.isEmpty())
        return Result::refuse(QStringLiteral("journal nimmt keine Datei"));
    JournalOptions o;
    if (given.since) {
        // Both tests are needed. The pattern demands exactly four, two and two digits, and isValid
        // rejects a well-formed but impossible day, such as a thirteenth month.
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QDate date = QDate::fromString(*given.since, Qt::ISODate);
        if (!isoDate.match(*given.since).hasMatch() || !date.isValid())
            return Result::refuse(
                QStringLiteral("--since braucht ein Datum JJJJ-MM-TT: %1").arg(*given.since));
        o.filter.since = date;
    }
    if (given.kind) {
        // byName yields null for an unknown name; the refusal lists every accepted name from
        // DeviceKinds::names.
        if (!DeviceKinds::byName(*given.kind))
            return Result::refuse(
                QStringLiteral("unbekanntes Gerät: %1 (eines von %2)")
                    .arg(*given.kind, DeviceKinds::names().join(QStringLiteral(", "))));
        o.filter.deviceKind = *given.kind;
    }
    o.json = given.json;
    return Result::run(o);
}

int listJournal(const JournalOptions& options, const QString& path)
{
    const JournalRead read = readJournal(path);
    // A failure concerns the whole journal and gives status 3. The notes name single unreadable
    // lines, which are printed and skipped without changing the status.
    if (!read.failure.isEmpty()) {
        print(stderr, QStringLiteral("Journal kann nicht gelesen werden: %1\n").arg(read.failure));
        return exitCode(ExitStatus::FileError);
    }
    for (const QString& note : read.notes)
        print(stderr, note + QLatin1Char('\n'));
    const QList<JournalEntry> shown = filterEntries(read.entries, options.filter);
    // In JSON mode no matching entry still prints an empty array on stdout with status 0. Text
    // mode instead writes "Keine Einträge" to stderr and nothing to stdout.
    if (options.json) {
        QJsonArray list;
        for (const JournalEntry& e : shown)
            list.append(toJson(e));
        print(stdout, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
        return exitCode(ExitStatus::Ok);
    }
    if (shown.isEmpty()) {
        print(stderr, QStringLiteral("Keine Einträge\n"));
        return exitCode(ExitStatus::Ok);
    }
    QStringList blocks;
    for (const JournalEntry& e : shown)
        blocks << entryWords(e).join(QLatin1Char('\n'));
    print(stdout, blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n'));
    return exitCode(ExitStatus::Ok);
}

int runJournalCommand(const CommandLine& line)
{
    const CheckedLine<JournalOptions> checked =
        checkJournalArguments(parseJournalArguments(line.arguments));
    if (checked.outcome == CheckOutcome::ShowHelp) {
        print(stdout, checked.text);
        return exitCode(ExitStatus::Ok);
    }
    if (checked.outcome == CheckOutcome::Refuse) {
        // The refusal names the journal's own help rather than rk5ctl's.
        print(stderr, refusalText(checked.text, QStringLiteral("journal")) + QLatin1Char('\n'));
        return exitCode(ExitStatus::BadArguments);
    }
    return listJournal(checked.options, journalPath());
}
