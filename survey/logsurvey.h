#pragma once

#include "diagnostics/diaglog.h"
#include "survey/surveystats.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// The reception statistics of a saved diagnostic log: its start line, frame
// lines and end line read back into frames with their times and fed to the
// statistics, as the live run fed them. The log must carry absolute time
// stamps, info and error lines, and must not be filtered to changes only;
// otherwise the outcome names the option that was missing. Typed notes are
// skipped; times rise across midnight.
namespace Survey {

struct LogSurveyOutcome
{
    bool ok = false;
    QString error;     // why the log cannot be surveyed, in German
    QStringList notes; // what the reader of the result should know
    qint64 lines = 0;
};

// Reads `in` to its end into `stats` (whose expectation and tolerance are set
// beforehand). `formats` are those the log's stamps were written in.
LogSurveyOutcome
surveyLog(QIODevice& in, Statistics& stats,
          const Diag::TimeFormats& formats = Diag::TimeFormats::of(QLocale::system()));
// The same for a file; only a regular file is read.
LogSurveyOutcome surveyLogFile(const QString& path, Statistics& stats);

} // namespace Survey
