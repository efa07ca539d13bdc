/*
 * Runs `rk5ctl check`. parseCheckArguments turns the words after "check" into CheckArguments,
 * checkCheckArguments decides between refusing, showing help and running, and runCheckCommand
 * turns that decision into output and an exit code. checkInstallation loads the paths together
 * with their native bytes, runs the site rules, and prints the findings either as text lines or as
 * one JSON object, ending with the summary. A path that failed to load decides the exit status
 * before any count of Fehler does.
 */
#include "rk5ctl/checkcommand.h"

#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/reporter.h"
#include "sitecheck/siterules.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

// The help that -h prints and checkUsage returns. The raw string ends with a newline, so it is
// printed without adding one.
const char* const checkText =
    R"(Usage: rk5ctl check PATH... [--json]
Checks the configuration files of one installation against each other: one
receiver (.e01), its detectors (.m01) and its output units (.oc1). PATH is a
file or a folder; a folder contributes its .e01, .m01 and .oc1 files (not those
of its subfolders). The files are loaded as the windows load them; a file that
does not load is reported and the others are still checked.

Each finding is one line, "Fehler" (cannot work) or "Hinweis" (works, but
probably not as meant), naming the files and the settings as the forms show
them; Fehler come first. A summary line ends the list.

Rules:
  empfaenger    One installation has exactly one receiver file. None or
                several is a Fehler; the other files are then checked against
                each receiver in turn (without one, only among themselves).
  datei         A path that does not exist, a file of another kind, a folder
                without such files or a file that does not load is a Fehler.
  kanal         Every detector's "Frequenzkanal" equals the receiver's.
  betriebsart   Detector and receiver in the same operating mode; a mismatch
                is only a Hinweis while the receiver has "nur
                Empfangsbetrieb" ticked.
  adresse       Two detector files with the same address are a Fehler, and so
                is an address outside 1..32.
  anwesenheit   A detector missing from the receiver's presence list is a
                Fehler, a Hinweis with "unbekannte Melder erlauben" ticked. A
                detector expected in the list without a file is a Hinweis.
  ueberwachung  With supervision on, a detector's "autom. Meldeintervall" of
                0 or longer than the receiver's tolerance is a Fehler, longer
                than half the tolerance a Hinweis. A detector in
                "Zeitraster-Betrieb" is polled and its interval (greyed in its
                form) is not checked.
  ausgang       Every output in use ("on" ticked) whose source names a detector
                needs that detector's file, its bit in the presence list, an
                input 1..4, and that input active in the detector's file; each
                miss is a Fehler. A source with detector 0 is the error
                indicator setting and needs nothing. Outputs switched off are
                not checked.
  sendeleistung A detector at "-8" dBm is a Hinweis (short range).

Options:
  --json        List the findings as JSON: kind, rule, text, files and
                settings (file, key, name, value) of each; the counts of
                Fehler ("errors"), Hinweise ("notes") and files checked
                ("checked"); the summary line.
  -h, --help    Show this help.

Exit status:
  0   no Fehler (Hinweise may be listed)
  2   bad arguments
  3   a path not found or a file not loadable (the others are still checked)
  10  at least one Fehler
)";

// The bytes of each path as the system passed it: a path is text decoded from
// its argument, which for a name that is not valid text cannot be encoded back.
QList<QByteArray> nativePaths(const QStringList& paths, QList<QByteArray> nativeArguments)
{
    // nativeArguments is a copy, so each matched argument can be erased. Two equal paths thus take
    // two separate arguments in order: for paths "a","a" and arguments "--json","a","a", each "a"
    // gets its own argument.
    QList<QByteArray> native;
    for (const QString& path : paths) {
        const auto given = std::find_if(
            nativeArguments.begin(), nativeArguments.end(),
            [&path](const QByteArray& argument) { return QFile::decodeName(argument) == path; });
        // A path that no argument decodes to is encoded from its text. The result therefore always
        // has one entry per path, in the order of the paths.
        if (given == nativeArguments.end()) {
            native << QFile::encodeName(path);
        } else {
            native << *given;
            nativeArguments.erase(given);
        }
    }
    return native;
}

} // namespace

QString checkUsage()
{
    return QString::fromUtf8(checkText);
}

CheckArguments parseCheckArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode, a word with one dash is read as a long option: "-json" counts as "--json"
    // and "-help" as "--help".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({help, json});
    CheckArguments given;
    // The parser treats its first word as the program's name, so a name is put in front to have
    // every argument parsed. When the parser refuses, only the refusal text is filled in.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl check")} + arguments)) {
        given.unparsable = parserRefusal(parser);
        return given;
    }
    given.help = parser.isSet(help);
    given.paths = parser.positionalArguments();
    given.json = parser.isSet(json);
    return given;
}

CheckedLine<CheckOptions> checkCheckArguments(const CheckArguments& given)
{
    using Result = CheckedLine<CheckOptions>;
    // The order of the checks decides the answer: a parser refusal first, then help, then the path
    // checks. So "check -h" with no PATH shows the help rather than a refusal.
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(checkUsage());
    if (given.paths.isEmpty())
        return Result::refuse(
            QStringLiteral("check braucht mindestens einen PATH (Datei oder Ordner)"));
    // An empty word such as '' is refused as a path, even when other paths are valid.
    if (given.paths.contains(QString()))
        return Result::refuse(QStringLiteral("leerer PATH"));
    return Result::run({given.paths, given.json});
}

int runCheckCommand(const CommandLine& line)
{
    const CheckedLine<CheckOptions> checked =
        checkCheckArguments(parseCheckArguments(line.arguments));
    // The help goes to stdout as a success, and a refusal goes to stderr as bad arguments; in both
    // cases nothing is loaded.
    if (checked.outcome == CheckOutcome::ShowHelp) {
        print(stdout, checked.text);
        return exitCode(ExitStatus::Ok);
    }
    if (checked.outcome == CheckOutcome::Refuse) {
        print(stderr, refusalText(checked.text, QStringLiteral("check")) + QLatin1Char('\n'));
        return exitCode(ExitStatus::BadArguments);
    }
    return checkInstallation(checked.options, line.nativeArguments);
}

int checkInstallation(const CheckOptions& options, const QList<QByteArray>& nativeArguments)
{
    const QStringList& paths = options.paths;
    // Each path comes with its bytes as the system passed them, so loadPaths can open a file whose
    // name does not decode.
    const SiteCheck::Site site = SiteCheck::loadPaths(paths, nativePaths(paths, nativeArguments));
    const std::vector<SiteCheck::Finding> findings = SiteCheck::checkSite(site);
    const int faults = SiteCheck::countOf(findings, SiteCheck::Kind::Fehler);

    if (options.json) {
        QJsonArray list;
        for (const SiteCheck::Finding& f : findings)
            list.append(SiteCheck::findingJson(f));
        // In the JSON object, "checked" counts the loaded site files, and "errors" and "notes"
        // count the findings of each kind.
        const QJsonObject all{
            {QStringLiteral("findings"), list},
            {QStringLiteral("errors"), faults},
            {QStringLiteral("notes"), SiteCheck::countOf(findings, SiteCheck::Kind::Hinweis)},
            {QStringLiteral("checked"), int(site.files.size())},
            {QStringLiteral("summary"), SiteCheck::summaryLine(site, findings)}};
        print(stdout, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)));
    } else {
        QString text;
        for (const SiteCheck::Finding& f : findings)
            text += SiteCheck::findingLine(f) + QLatin1Char('\n');
        text += SiteCheck::summaryLine(site, findings) + QLatin1Char('\n');
        print(stdout, text);
    }
    // A file failure outranks the findings: a site with an unloadable file and some Fehler still
    // gives FileError.
    if (!site.failures.empty())
        return exitCode(ExitStatus::FileError);
    return exitCode(faults > 0 ? ExitStatus::FaultsFound : ExitStatus::Ok);
}
