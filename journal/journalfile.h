#pragma once

#include "journal/journalentry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The user's journal: $XDG_DATA_HOME/rk5tools/journal (default
// ~/.local/share/rk5tools/journal), one JSON object per line.
QString journalPath();

// Whether an entry went into the journal, and why not.
struct JournalWrite
{
    bool ok = false;
    QString cause; // German, with the path: "/home/x/.local/...: Zugriff verweigert ..."
};

// Appends the entry as one line in one write, then syncs it to the disk. A
// line cut short before (a crash in the middle of a write) is ended first, so
// this entry stays readable. The folder is made (0700) and the file (0600) as
// needed.
JournalWrite appendEntry(const JournalEntry& entry, const QString& path = journalPath());

// What reading a journal found: its entries in the file's order (oldest first),
// a note for each line that is no entry, and why the file could not be read.
// A journal not made yet is empty, not a failure.
struct JournalRead
{
    QList<JournalEntry> entries;
    QStringList notes; // "Journal: Zeile 7 unlesbar, übersprungen"
    QString failure;   // empty when it was read
};
JournalRead readJournal(const QString& path = journalPath());

// Which entries a listing shows.
struct JournalFilter
{
    std::optional<QDate> since; // on or after this local date
    QString deviceKind;         // "detector"; empty for every kind
};
QList<JournalEntry> filterEntries(const QList<JournalEntry>& entries, const JournalFilter& filter);
