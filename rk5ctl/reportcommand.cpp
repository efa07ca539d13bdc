/*
 * Runs the report command in three stages. The words are parsed into ReportArguments without
 * judging them. They are then checked into ReportOptions, a refusal or help. Last, writeReport
 * loads the paths, checks the site, builds the document with an optional survey section and writes
 * it. Help and refusals are settled before any file is read. Inputs that fail to load and an
 * unreadable survey do not stop the document; they become messages and an error status only after
 * the write has succeeded.
 */
#include "rk5ctl/reportcommand.h"

#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/reporter.h"
#include "sitecheck/siterules.h"
#include "sitereport/reportrender.h"
#include "sitereport/surveysection.h"
#include "survey/surveyjson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

const char* const reportText =
    R"(Usage: rk5ctl report PATH... -o FILE.pdf|FILE.html [--title TITLE]
                    [--survey SURVEY.json]
Writes the documentation of one installation for its handover, in German: a
title block (site, date, rk5tools version, every file with its device kind and
stored checksum), the findings of rk5ctl check in its words, overview tables of
the receiver, the detectors and the output units, a cross-reference of each
detector input and the outputs that follow it (an active input no output
follows, and an output following an input no detector drives, highlighted),
and every file's settings as rk5ctl show lists them. PATH is a file or a
folder, as for rk5ctl check.

With --survey, a reception survey follows the cross-reference: the statistics
that rk5ctl listen or survey wrote with --json (the run's figures, the table
per detector in their words, the survey's Fehler and Hinweise) and its
timeline picture, as wide as the page.

The PDF is laid out for A4 with a header line (site and date), page numbers,
tables repeating their heading on each page, and its fonts embedded. The HTML
is the same document as one self-contained file. FILE is written in full or
not at all, and only onto a regular file or a new name.

Options:
  -o FILE       The document to write; .pdf or .html (.htm) decides the format.
  --title TITLE The site's name (default: the name of the first PATH's folder).
  --survey FILE The statistics of a reception survey, as rk5ctl listen --json
                or rk5ctl survey --json wrote them.
  -h, --help    Show this help.

Exit status:
  0   the document is written
  2   bad arguments
  3   a path not found or a file not loadable (the document is still written,
      listing it as not loadable), the --survey file not readable or not a
      survey's statistics (the document is still written, saying so), or FILE
      cannot be written
)";

} // namespace

QString reportUsage()
{
    return QString::fromUtf8(reportText);
}

ReportArguments parseReportArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With long options for single-dash words, -title is taken as --title rather than as the
    // letters t, i, t, l, e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption output(QStringLiteral("o"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption title(QStringLiteral("title"), QString(), QStringLiteral("TITLE"));
    const QCommandLineOption survey(QStringLiteral("survey"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, output, title, survey});
    ReportArguments given;
    // The parser skips its first entry as the program name, so one is put in front of the given
    // words.
    if (!parser.parse(QStringList{QStringLiteral("rk5ctl report")} + arguments)) {
        given.unparsable = parserRefusal(parser);
        return given;
    }
    given.help = parser.isSet(help);
    given.paths = parser.positionalArguments();
    // Every -o and --survey value is kept, so the check can refuse a repeated one instead of
    // quietly picking one.
    given.outputs = parser.values(output);
    given.title = givenValue(parser, title);
    given.surveys = parser.values(survey);
    return given;
}

CheckedLine<ReportOptions> checkReportArguments(const ReportArguments& given)
{
    using Result = CheckedLine<ReportOptions>;
    // Order matters. A parse error wins over --help, and --help wins over every missing argument,
    // so "rk5ctl report -h" works without PATH or -o.
    if (!given.unparsable.isEmpty())
        return Result::refuse(given.unparsable);
    if (given.help)
        return Result::help(reportUsage());
    // Of several -o the last counts, as with every option that takes a value.
    const QString file = given.outputs.isEmpty() ? QString() : given.outputs.constLast();
    // The suffix is compared lower-cased, so Report.PDF counts as pdf. A name without a dot has an
    // empty suffix and is refused at the format check below.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (given.paths.isEmpty())
        return Result::refuse(
            QStringLiteral("report braucht mindestens einen PATH (Datei oder Ordner)"));
    // An empty word given on the command line would otherwise reach the loader as a path.
    if (given.paths.contains(QString()))
        return Result::refuse(QStringLiteral("leerer PATH"));
    if (file.isEmpty())
        return Result::refuse(QStringLiteral("report braucht -o FILE.pdf oder -o FILE.html"));
    if (given.outputs.size() > 1)
        return Result::refuse(QStringLiteral("-o ist mehrfach angegeben"));
    if (given.surveys.size() > 1)
        return Result::refuse(QStringLiteral("--survey ist mehrfach angegeben"));
    // "--survey=" with nothing after the sign yields one empty value; left through, it would
    // silently mean no survey at all.
    if (given.surveys.size() == 1 && given.surveys.front().isEmpty())
        return Result::refuse(QStringLiteral("--survey: kein Dateiname angegeben"));
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") &&
        suffix != QLatin1String("htm"))
        return Result::refuse(
            QStringLiteral("%1: der Name des Dokuments endet auf .pdf oder .html").arg(file));
    // value(0) is an empty string when no --survey was given, which writeReport reads as no
    // survey. The title is trimmed, so a title of only blanks falls back to the folder name.
    return Result::run(
        {given.paths, file, given.title.value_or(QString()).trimmed(), given.surveys.value(0)});
}

// Help goes to standard output with the Ok status. A refusal goes to standard error, framed by
// refusalText with the command's name, with the bad-arguments status.
int runReportCommand(const CommandLine& line)
{
    const CheckedLine<ReportOptions> checked =
        checkReportArguments(parseReportArguments(line.arguments));
    if (checked.outcome == CheckOutcome::ShowHelp) {
        print(stdout, checked.text);
        return exitCode(ExitStatus::Ok);
    }
    if (checked.outcome == CheckOutcome::Refuse) {
        print(stderr, refusalText(checked.text, QStringLiteral("report")) + QLatin1Char('\n'));
        return exitCode(ExitStatus::BadArguments);
    }
    return writeReport(checked.options, QCoreApplication::applicationVersion());
}

int writeReport(const ReportOptions& options, const QString& version)
{
    const QStringList& paths = options.paths;
    const QString& file = options.file;
    // Loading does not stop at a path that fails. Failures are collected in site.failures and
    // reported only after the document is written.
    const SiteCheck::Site site = SiteCheck::loadPaths(paths);
    const std::vector<SiteCheck::Finding> findings = SiteCheck::checkSite(site);
    const QString name = options.title.isEmpty() ? SiteReport::defaultTitle(paths) : options.title;
    // A survey that cannot be read leaves its place in the document saying so.
    const QString& surveyFile = options.surveyFile;
    QString surveyError;
    // stored is empty both when no survey was given and when reading failed; surveyError tells the
    // two cases apart.
    std::optional<Survey::StoredSurvey> stored;
    if (!surveyFile.isEmpty())
        stored = Survey::readSurveyFile(surveyFile, surveyError);
    // Handed to buildDocument, which decides where the section goes. It adds the survey, a note
    // that the survey could not be read, or nothing when no --survey was given.
    const auto surveyPart = [&](SiteReport::Document& doc) {
        if (stored)
            SiteReport::surveySection(doc, *stored, surveyFile);
        else if (!surveyFile.isEmpty())
            SiteReport::unreadableSurveySection(doc, surveyFile, surveyError);
    };
    const SiteReport::Document doc = SiteReport::buildDocument(
        site, findings, {name, QDate::currentDate(), version}, surveyPart);
    QString why;
    // When the write fails, only that failure is reported: load and survey messages are skipped
    // and the status is FileError.
    if (!SiteReport::writeDocument(doc, file, why)) {
        print(stderr,
              QStringLiteral("rk5ctl: %1 kann nicht geschrieben werden: %2\n").arg(file, why));
        return exitCode(ExitStatus::FileError);
    }
    for (const SiteCheck::LoadFailure& f : site.failures)
        print(stderr, QStringLiteral("rk5ctl: %1: %2\n").arg(f.label, f.why));
    if (!surveyError.isEmpty())
        print(stderr,
              QStringLiteral("rk5ctl: Empfangsstatistik %1: %2\n").arg(surveyFile, surveyError));
    print(stdout,
          QStringLiteral("%1 geschrieben: %2\n").arg(file, SiteCheck::summaryLine(site, findings)));
    // Example: a written document with one unloadable file still ends with FileError. That file is
    // listed on standard error, and the summary line is still printed on standard output.
    return exitCode(site.failures.empty() && surveyError.isEmpty() ? ExitStatus::Ok
                                                                   : ExitStatus::FileError);
}
