#pragma once

#include "sitecheck/sitefindings.h"
#include "survey/surveystats.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

// The statistics of a run judged against the receiver's supervision, and put
// in words: a table, the findings in the site check's terms, and JSON.
namespace Survey {

// The detectors a report lists: those expected or heard, in number order.
std::vector<int> listedDetectors(const Snapshot& s);

// Fehler: an expected detector never heard, or silent longer than the
// tolerance. Hinweis: a detector heard but not expected, or silent longer than
// half the tolerance. Fehler come first.
std::vector<SiteCheck::Finding> judge(const Snapshot& s);

// What the reading of a log noted, added to the findings as Hinweise.
void addNotes(std::vector<SiteCheck::Finding>& findings, const QStringList& notes);

// The exit status the findings give: 0, or 10 with a Fehler.
int exitStatusOf(const std::vector<SiteCheck::Finding>& findings);
inline constexpr int faultsFoundStatus = 10;

// "01:02:03", hours beyond 24 as they are ("26:00:00").
QString durationText(Msecs span);
// "17.12.2026 22:00:05"
QString dateTimeText(Msecs at);

// The run's lines: start, end, length, frames, fragments, resets; the
// tolerance; the presence list when it is not known.
QStringList runLines(const Snapshot& s);
// The table's column names and one listed detector's cells, as the report
// prints them.
QStringList tableHeader();
QStringList detectorCells(const Snapshot& s, int n);
// "3 Melder ausgewertet: 1 Fehler, 1 Hinweis"
QString summaryText(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings);

// The run, one line per listed detector, the findings and a summary line.
QString reportText(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings);
// {"run": {...}, "detectors": [{...}, ...], "findings": [...], "errors", "notes"}
QJsonObject reportJson(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings);
// The same with what the timeline picture needs to be drawn again from the
// file: "timeline": {"origin", "binMilliseconds", "bins", "detectors": [{"detector",
// "lastHeard", "counts", "marks"}]} (marks: 1 error, 2 silent beyond the tolerance), and
// each detector's "errorSince" while an error is open.
QJsonObject reportJson(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings,
                       const Timeline& timeline);

} // namespace Survey
