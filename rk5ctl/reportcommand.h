#pragma once

#include "rk5ctl/commandline.h"

#include <QStringList>
#include <optional>

// `rk5ctl report PATH... -o FILE`: the site documentation of one installation.
// It needs fonts, so it runs under a QGuiApplication.

// The report's command line as given, before any check.
struct ReportArguments
{
    QString unparsable; // the parser's refusal
    bool help = false;
    QStringList paths;
    QStringList outputs; // every -o, in order
    std::optional<QString> title;
    QStringList surveys; // every --survey
};

struct ReportOptions
{
    QStringList paths;
    QString file;       // the document, .pdf or .html
    QString title;      // trimmed; empty: from the first path's folder
    QString surveyFile; // empty: none
};

ReportArguments parseReportArguments(const QStringList& arguments);
CheckedLine<ReportOptions> checkReportArguments(const ReportArguments& arguments);
// Writes the document, stamped with `version`. Returns the exit status.
int writeReport(const ReportOptions& options, const QString& version);

// The entry: the words after "report" parsed, checked and run with the
// application's version. Returns the exit status.
int runReportCommand(const CommandLine& line);

QString reportUsage();
