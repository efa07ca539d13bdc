#pragma once

#include "journal/journalfile.h"
#include "rk5ctl/commandline.h"

#include <QString>
#include <QStringList>
#include <optional>

// `rk5ctl journal`: lists the programming journal.

// The journal command's line as given, before any check.
struct JournalArguments
{
    QString unparsable; // the parser's refusal
    bool help = false;
    QStringList positional;
    std::optional<QString> since;
    std::optional<QString> kind;
    bool json = false;
};

struct JournalOptions
{
    JournalFilter filter;
    bool json = false;
};

JournalArguments parseJournalArguments(const QStringList& arguments);
CheckedLine<JournalOptions> checkJournalArguments(const JournalArguments& arguments);
// Lists the entries of the journal at `path` that pass the filter, oldest
// first. Returns the exit status.
int listJournal(const JournalOptions& options, const QString& path);

// The entry: the words after "journal" parsed, checked and run.
int runJournalCommand(const CommandLine& line);

QString journalUsage();
