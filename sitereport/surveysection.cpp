/*
 * Appends a reception survey's section to a Document. The section holds the source file, the run's
 * lines, and one table row per listed detector with the cells behind findings highlighted. After
 * the table come the findings themselves, a summary and the timeline picture.
 * unreadableSurveySection instead puts one marked line under the same heading when the file could
 * not be read, so the section keeps its place and title either way.
 */
#include "sitereport/surveysection.h"

#include "survey/surveyreport.h"
#include "survey/timelinepicture.h"

namespace SiteReport {

namespace {

// Shared by both functions, so readable and unreadable surveys head their section alike.
const QString heading = QStringLiteral("Empfangsstatistik");

// The picture at twice its size, sharp in print.
constexpr qreal printScale = 2;

} // namespace

void surveySection(Document& doc, const Survey::StoredSurvey& survey, const QString& file)
{
    const Survey::Snapshot& s = survey.snapshot;
    doc.heading(heading);
    doc.line(QStringLiteral("Aus der Datei %1.").arg(file));
    for (const QString& line : Survey::runLines(s))
        doc.line(line);

    const std::vector<int> listed = Survey::listedDetectors(s);
    if (listed.empty()) {
        doc.line(QStringLiteral("Kein Melder erwartet oder gehört."));
    } else {
        // Thirteen columns: a smaller font keeps each cell on one line.
        Table t{Survey::tableHeader(), {7, 5, 7, 8, 8, 6, 8, 8, 7, 8, 8, 10, 10}, {}, 6.5};
        // The widths given for the table add up to 100 percent across its thirteen columns.
        for (const int n : listed) {
            const Survey::DetectorStats& d = s.detectors[std::size_t(n)];
            std::vector<Cell> row;
            for (const QString& text : Survey::detectorCells(s, n))
                row.push_back({text, false});
            // What the findings are about: a detector not expected, one never
            // heard, a silence beyond the tolerance.
            row[1].marked = s.expectationKnown && !d.expected;
            // A detector that is expected but never heard gets its third cell marked.
            row[2].marked = d.expected && !d.heard();
            // Marked only when a tolerance is set; the gap is counted in milliseconds, so a 60 s
            // tolerance marks gaps above 60000.
            row[6].marked = s.toleranceSeconds && d.longestGap > *s.toleranceSeconds * 1000;
            t.rows.push_back(std::move(row));
        }
        doc.table(std::move(t));
    }

    if (survey.findings.empty())
        doc.line(QStringLiteral("Die Empfangsstatistik ergab keine Fehler und keine Hinweise."));
    for (const SiteCheck::Finding& f : survey.findings)
        doc.line(SiteCheck::findingLine(f), f.kind == SiteCheck::Kind::Fehler);
    doc.line(Survey::summaryText(s, survey.findings));

    doc.subheading(QStringLiteral("Zeitleiste"));
    // A survey without a timeline gets an explanatory line in the picture's place.
    if (survey.timeline)
        doc.picture(Survey::TimelinePicture(s, *survey.timeline).image(printScale),
                    QStringLiteral("Zeitleiste des Empfangs je Melder"));
    else
        doc.line(QStringLiteral("Die Datei enthält keine Zeitleiste (von einer früheren Version "
                                "geschrieben); rk5ctl listen oder survey mit --json schreibt sie "
                                "mit."));
}

void unreadableSurveySection(Document& doc, const QString& file, const QString& why)
{
    doc.heading(heading);
    doc.line(
        QStringLiteral("Die Empfangsstatistik %1 konnte nicht gelesen werden: %2.").arg(file, why),
        true);
}

} // namespace SiteReport
