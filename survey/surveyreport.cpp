/*
 * Turns a Snapshot into findings, text, a status and JSON. judge derives findings from the
 * detectors listedDetectors selects and from the recorded clock steps. addNotes adds a log's
 * notes, and exitStatusOf maps the findings to a process status. reportText builds a fixed-width
 * table from runLines, detectorCells and summaryText, while reportJson writes the structure that
 * readSurveyJson reads back. The three-argument reportJson adds per-bin counts and marks and
 * millisecond stamps. Every moment is shown in local time through QDateTime::fromMSecsSinceEpoch.
 */
#include "survey/surveyreport.h"

#include <QJsonArray>
#include <QStringList>

namespace Survey {

namespace {

QString number(int n)
{
    // Two digits, zero-padded: 7 becomes "07".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString clockText(Msecs at)
{
    // Time of day only, without the date, for the table columns.
    return QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("HH:mm:ss"));
}

QString isoText(Msecs at)
{
    // ISODate drops milliseconds, so the plain JSON keeps moments to the second. The timeline form
    // writes ISODateWithMs where that precision matters.
    return QDateTime::fromMSecsSinceEpoch(at).toString(Qt::ISODate);
}

QString counted(qint64 n, const char* one, const char* many)
{
    // The singular is chosen only for exactly 1: counted(0, "Bruchstück", "Bruchstücke") gives "0
    // Bruchstücke".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// The tolerance in seconds and, when longer, in its own unit.
QString toleranceText(qint64 seconds)
{
    return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

std::vector<int> listedDetectors(const Snapshot& s)
{
    std::vector<int> list;
    // Detectors run from 1 to detectorCount in ascending order. One neither expected nor heard is
    // left out of the judgment, the table and the JSON alike.
    for (int n = 1; n <= detectorCount; ++n) {
        const DetectorStats& d = s.detectors[std::size_t(n)];
        if (d.expected || d.heard())
            list.push_back(n);
    }
    return list;
}

std::vector<SiteCheck::Finding> judge(const Snapshot& s)
{
    using SiteCheck::Kind;
    std::vector<SiteCheck::Finding> findings;
    const auto add = [&findings](Kind kind, const QString& text) {
        // Every finding from here carries the rule "empfang" and leaves its last two fields empty.
        findings.push_back({kind, QStringLiteral("empfang"), text, {}, {}});
    };
    for (const int n : listedDetectors(s)) {
        const DetectorStats& d = s.detectors[std::size_t(n)];
        // A detector never heard has no gap worth judging, so after this error the loop moves to
        // the next one.
        if (d.expected && !d.heard()) {
            add(Kind::Fehler,
                QStringLiteral("Melder %1 wird erwartet, wurde aber nie gehört").arg(n));
            continue;
        }
        // Only when the receiver's expectation list is known is an unlisted but heard detector
        // noted; its gap is then not judged.
        if (s.expectationKnown && !d.expected) {
            add(Kind::Hinweis, QStringLiteral("Melder %1 wurde gehört, steht aber nicht in der "
                                              "Anwesenheitsliste des Empfängers")
                                   .arg(n));
            continue;
        }
        // Without a tolerance, gaps are not judged at all.
        if (!s.toleranceSeconds)
            continue;
        const Msecs tolerance = *s.toleranceSeconds * 1000;
        const QString gap = QStringLiteral("Melder %1 war %2 lang nicht zu hören (ab %3)")
                                .arg(n)
                                .arg(durationText(d.longestGap), dateTimeText(d.longestGapStart));
        // With a tolerance of 60 s (60000 ms), a 70 s gap is an error and a 40 s gap a note, since
        // 80000 > 60000. A 30 s gap gives nothing, since 60000 is not greater than 60000.
        if (d.longestGap > tolerance)
            add(Kind::Fehler, gap + QStringLiteral(", länger als der Empfänger toleriert (%1)")
                                        .arg(toleranceText(*s.toleranceSeconds)));
        else if (2 * d.longestGap > tolerance)
            add(Kind::Hinweis,
                gap + QStringLiteral(", mehr als die halbe Toleranz des Empfängers (%1): schon "
                                     "eine verlorene Meldung mehr löst Alarm aus")
                          .arg(toleranceText(*s.toleranceSeconds)));
    }
    for (const ClockStep& step : s.clockSteps)
        add(Kind::Hinweis,
            QStringLiteral(
                "Die Uhr des PCs ging am %1 um mindestens %2 zurück (Zeitumstellung oder "
                "Korrektur der Uhr, keine Funkpause); die Zeiten danach sind "
                "fortlaufend weitergezählt")
                .arg(dateTimeText(step.at), durationText(step.back)));
    // clockStepCount may exceed the stored steps; the rest are summed into one note. A count of 7
    // with 5 stored gives "noch 2-mal".
    if (s.clockStepCount > qint64(s.clockSteps.size()))
        add(Kind::Hinweis, QStringLiteral("Die Uhr des PCs ging noch %1-mal zurück")
                               .arg(s.clockStepCount - qint64(s.clockSteps.size())));
    SiteCheck::sortFindings(findings);
    return findings;
}

void addNotes(std::vector<SiteCheck::Finding>& findings, const QStringList& notes)
{
    for (const QString& note : notes)
        findings.push_back({SiteCheck::Kind::Hinweis, QStringLiteral("log"), note, {}, {}});
    SiteCheck::sortFindings(findings);
}

int exitStatusOf(const std::vector<SiteCheck::Finding>& findings)
{
    // A single Fehler gives faultsFoundStatus; notes alone give 0.
    return SiteCheck::countOf(findings, SiteCheck::Kind::Fehler) > 0 ? faultsFoundStatus : 0;
}

QString durationText(Msecs span)
{
    // A negative span is shown as zero, milliseconds are cut off, and hours do not wrap. 90061500
    // ms gives 90061 s, shown as "25:01:01".
    const qint64 seconds = std::max<qint64>(span, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString dateTimeText(Msecs at)
{
    return QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QStringList runLines(const Snapshot& s)
{
    QStringList lines;
    lines << QStringLiteral("Lauf: %1 bis %2 (%3), %4, %5 vom Rahmen-Timer verworfen, %6")
                 .arg(dateTimeText(s.run.start), dateTimeText(s.run.end),
                      durationText(s.run.end - s.run.start),
                      counted(s.run.frames, "Rahmen", "Rahmen"),
                      counted(s.run.fragmentsDropped, "Bruchstück", "Bruchstücke"),
                      counted(s.run.resets, "Empfänger-Reset", "Empfänger-Resets"));
    // An unset tolerance covers both an unknown one and a receiver that checks none.
    lines << (s.toleranceSeconds
                  ? QStringLiteral("Empfangstoleranz pro Melder (Empfänger): %1")
                        .arg(toleranceText(*s.toleranceSeconds))
                  : QStringLiteral("Empfangstoleranz pro Melder (Empfänger): unbekannt oder "
                                   "keine Prüfung"));
    if (!s.expectationKnown)
        lines << QStringLiteral("Anwesenheitsliste des Empfängers: unbekannt; kein Melder wird "
                                "an ihr gemessen");
    return lines;
}

QStringList tableHeader()
{
    // Same order as detectorCells; reportText takes those cells by position, so both lists must
    // change together.
    return {QStringLiteral("Melder"),          QStringLiteral("erw."),
            QStringLiteral("gehört"),          QStringLiteral("zuerst"),
            QStringLiteral("zuletzt"),         QStringLiteral("Infos"),
            QStringLiteral("längste Lücke"),   QStringLiteral("ab"),
            QStringLiteral("Fehler"),          QStringLiteral("in Fehler"),
            QStringLiteral("d-Wechsel"),       QStringLiteral("a1 min-max letzt"),
            QStringLiteral("a2 min-max letzt")};
}

QStringList detectorCells(const Snapshot& s, int n)
{
    const DetectorStats& d = s.detectors[std::size_t(n)];
    const auto yes = [](bool b) { return b ? QStringLiteral("ja") : QStringLiteral("nein"); };
    // A never-heard detector gets empty analog cells. Values are three digits: min 5, max 200,
    // last 37 give "005-200 037".
    const auto analog = [&d](int min, int max, int last) {
        return d.heard() ? QStringLiteral("%1-%2 %3")
                               .arg(min, 3, 10, QLatin1Char('0'))
                               .arg(max, 3, 10, QLatin1Char('0'))
                               .arg(last, 3, 10, QLatin1Char('0'))
                         : QString();
    };
    // First and last heard are dashed for a silent detector. The gap start is formatted either
    // way.
    return {number(n),
            yes(d.expected),
            yes(d.heard()),
            d.heard() ? clockText(d.firstHeard) : QStringLiteral("--:--:--"),
            d.heard() ? clockText(d.lastHeard) : QStringLiteral("--:--:--"),
            QString::number(d.infoFrames),
            durationText(d.longestGap),
            clockText(d.longestGapStart),
            QString::number(d.errorFrames),
            durationText(d.timeInError),
            QString::number(d.inputChanges),
            analog(d.a1Min, d.a1Max, d.a1Last),
            analog(d.a2Min, d.a2Max, d.a2Last)};
}

QString reportText(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings)
{
    QStringList lines = runLines(s);
    lines << QString();
    // The column widths here match the padding applied to each row below.
    lines << QStringLiteral("Melder erw. gehört   zuerst   zuletzt     Infos  längste Lücke ab"
                            "        Fehler  in Fehler  d-Wechsel  a1 min-max letzt  a2 min-max "
                            "letzt");
    for (const int n : listedDetectors(s)) {
        const QStringList c = detectorCells(s, n);
        // Cells 11 and 12 are both empty for a silent detector, so the two analog columns are
        // joined only when there is something to show.
        const QString analog = c[11].isEmpty() ? QString() : c[11] + QStringLiteral("    ") + c[12];
        // The first arg call fills %1..%9, and the second fills the lowest placeholders left,
        // %10..%12. trimmed removes the trailing blanks of empty analog cells, and the indent is
        // put back afterwards.
        lines << QStringLiteral("  %1   %2  %3  %4  %5  %6  %7 %8  %9  %10  %11  %12")
                     .arg(c[0], c[1].leftJustified(4), c[2].leftJustified(4), c[3], c[4],
                          c[5].rightJustified(8), c[6].rightJustified(9), c[7],
                          c[8].rightJustified(6))
                     .arg(c[9].rightJustified(9), c[10].rightJustified(9), analog)
                     .trimmed()
                     .prepend(QStringLiteral("  "));
    }
    if (listedDetectors(s).empty())
        lines << QStringLiteral("  (kein Melder erwartet oder gehört)");
    lines << QString();
    for (const SiteCheck::Finding& f : findings)
        lines << SiteCheck::findingLine(f);
    lines << summaryText(s, findings);
    // Findings come after a blank line, then the summary, and the text ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString summaryText(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings)
{
    // For example "3 Melder ausgewertet: 1 Fehler, 0 Hinweise".
    return QStringLiteral("%1 ausgewertet: %2, %3")
        .arg(
            counted(qint64(listedDetectors(s).size()), "Melder", "Melder"),
            counted(SiteCheck::countOf(findings, SiteCheck::Kind::Fehler), "Fehler", "Fehler"),
            counted(SiteCheck::countOf(findings, SiteCheck::Kind::Hinweis), "Hinweis", "Hinweise"));
}

QJsonObject reportJson(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings)
{
    // readSurveyJson ignores "end" and derives it from "start" plus "seconds", which is written
    // with its fraction of a second.
    QJsonObject run{{QStringLiteral("start"), isoText(s.run.start)},
                    {QStringLiteral("end"), isoText(s.run.end)},
                    {QStringLiteral("seconds"), double(s.run.end - s.run.start) / 1000.0},
                    {QStringLiteral("frames"), double(s.run.frames)},
                    {QStringLiteral("fragmentsDropped"), double(s.run.fragmentsDropped)},
                    {QStringLiteral("resets"), double(s.run.resets)},
                    {QStringLiteral("ended"), s.run.ended}};
    // null stands for an unset tolerance, which the reader restores as unset.
    run[QStringLiteral("toleranceSeconds")] =
        s.toleranceSeconds ? QJsonValue(double(*s.toleranceSeconds)) : QJsonValue();
    run[QStringLiteral("expectationKnown")] = s.expectationKnown;
    QJsonArray list;
    for (const int n : listedDetectors(s)) {
        const DetectorStats& d = s.detectors[std::size_t(n)];
        QJsonObject o{{QStringLiteral("detector"), n},
                      {QStringLiteral("expected"), d.expected},
                      {QStringLiteral("heard"), d.heard()},
                      {QStringLiteral("infoFrames"), double(d.infoFrames)},
                      {QStringLiteral("longestGapSeconds"), double(d.longestGap) / 1000.0},
                      {QStringLiteral("longestGapStart"), isoText(d.longestGapStart)},
                      {QStringLiteral("errorFrames"), double(d.errorFrames)},
                      {QStringLiteral("secondsInError"), double(d.timeInError) / 1000.0},
                      {QStringLiteral("inErrorAtEnd"), d.errorSince.has_value()},
                      {QStringLiteral("inputChanges"), double(d.inputChanges)}};
        if (d.heard()) {
            o[QStringLiteral("firstHeard")] = isoText(d.firstHeard);
            o[QStringLiteral("lastHeard")] = isoText(d.lastHeard);
            o[QStringLiteral("a1")] = QJsonObject{{QStringLiteral("min"), d.a1Min},
                                                  {QStringLiteral("max"), d.a1Max},
                                                  {QStringLiteral("last"), d.a1Last}};
            o[QStringLiteral("a2")] = QJsonObject{{QStringLiteral("min"), d.a2Min},
                                                  {QStringLiteral("max"), d.a2Max},
                                                  {QStringLiteral("last"), d.a2Last}};
        } else {
            // A silent detector gets explicit nulls and no a1/a2, which the reader expects.
            o[QStringLiteral("firstHeard")] = QJsonValue();
            o[QStringLiteral("lastHeard")] = QJsonValue();
        }
        list.append(o);
    }
    QJsonArray judged;
    for (const SiteCheck::Finding& f : findings)
        judged.append(SiteCheck::findingJson(f));
    // "errors" and "notes" are totals for readers of the file; readSurveyJson does not read them.
    return QJsonObject{
        {QStringLiteral("run"), run},
        {QStringLiteral("detectors"), list},
        {QStringLiteral("findings"), judged},
        {QStringLiteral("errors"), SiteCheck::countOf(findings, SiteCheck::Kind::Fehler)},
        {QStringLiteral("notes"), SiteCheck::countOf(findings, SiteCheck::Kind::Hinweis)}};
}

QJsonObject reportJson(const Snapshot& s, const std::vector<SiteCheck::Finding>& findings,
                       const Timeline& timeline)
{
    QJsonObject json = reportJson(s, findings);
    // toArray returns a copy, so the changed entries are written back into `json` after the loop.
    QJsonArray listed = json[QStringLiteral("detectors")].toArray();
    // Only bins up to the run's end are written, and the reader requires every row to have exactly
    // this count.
    const int bins = timeline.binsUpTo(s.run.end);
    QJsonArray rows;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        QJsonObject o = listed[i].toObject();
        const int n = o[QStringLiteral("detector")].toInt();
        const DetectorStats& d = s.detectors[std::size_t(n)];
        // Only this form stores the start of error, to the millisecond; without it the reader
        // falls back to inErrorAtEnd.
        o[QStringLiteral("errorSince")] =
            d.errorSince
                ? QJsonValue(
                      QDateTime::fromMSecsSinceEpoch(*d.errorSince).toString(Qt::ISODateWithMs))
                : QJsonValue();
        // QJsonArray hands out entries by value, so the changed object must be put back.
        listed[i] = o;
        QJsonArray counts;
        QJsonArray marks;
        for (int b = 0; b < bins; ++b) {
            counts.append(double(timeline.count(n, b)));
            marks.append(int(timeline.flags(n, b)));
        }
        // The silence since then is drawn from this moment: to the millisecond.
        rows.append(QJsonObject{{QStringLiteral("detector"), n},
                                {QStringLiteral("lastHeard"),
                                 d.heard() ? QJsonValue(QDateTime::fromMSecsSinceEpoch(d.lastHeard)
                                                            .toString(Qt::ISODateWithMs))
                                           : QJsonValue()},
                                {QStringLiteral("counts"), counts},
                                {QStringLiteral("marks"), marks}});
    }
    json[QStringLiteral("detectors")] = listed;
    // The reader requires the origin within a second of the run's start and then takes it as the
    // exact start.
    json[QStringLiteral("timeline")] =
        QJsonObject{{QStringLiteral("origin"),
                     QDateTime::fromMSecsSinceEpoch(timeline.origin()).toString(Qt::ISODateWithMs)},
                    {QStringLiteral("binMilliseconds"), double(timeline.binWidth())},
                    {QStringLiteral("bins"), bins},
                    {QStringLiteral("detectors"), rows}};
    return json;
}

} // namespace Survey
