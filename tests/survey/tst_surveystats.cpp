/*
 * Tests the Statistics gathered from diagnostic frames and what is built from them: the findings
 * of judge, the text and JSON reports, the SVG and painted timeline, and a saved JSON survey read
 * back. play() turns a short script of timed events into bytes. They pass through a DiagStream,
 * whose host clock the script sets, into the Statistics as its listener, and play() returns the
 * snapshot. valueOf reads named figures from that snapshot, so table rows can state expectations
 * as key=value pairs. The JSON tests write a survey with reportJson and check that readSurveyJson
 * restores the same report and picture, and refuses altered documents with a named reason.
 */
#include "diagnostics/diagstream.h"
#include "survey/surveyjson.h"
#include "survey/surveyreport.h"
#include "survey/surveystats.h"
#include "survey/timelinepicture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace Survey;

namespace {

// 22:00, far from midnight.
const QDateTime evening(QDate(2026, 12, 17), QTime(22, 0, 0));
// One minute before midnight, for runs that cross into the next day.
const QDateTime beforeMidnight(QDate(2026, 12, 17), QTime(23, 59, 0));

// The window's side of the stream, with a clock the script sets.
struct ScriptHost : DiagControl, DiagHost
{
    // The stream's callbacks are ignored; only the frames it hands to the listener matter, and
    // play() calls frameTimeout itself.
    void startFrameTimer() override {}
    void stopFrameTimer() override {}
    Diag::DiagOptions options() const override { return {}; }
    void rxSignal() override {}
    void rowChanged(int) override {}
    void logLine(const QString&) override {}
    QDateTime now() const override { return clock; }
    QDateTime clock;
};

// Plays a script through the diagnostic stream into the statistics. One entry
// per ';': "SECONDS what", what being
//   start | end | reset | frag (a type byte the frame timer drops)
//   iN [INPUTS A1 A2]        an info frame of detector N
//   e1 N... / e0 N...        an error begins / is over for detectors N...
Snapshot play(Statistics& stats, const QDateTime& base, const QString& script)
{
    ScriptHost host;
    DiagStream stream(host, host);
    stream.setListener(&stats);
    // Feeds the values one byte at a time, as they would arrive on the line.
    const auto send = [&stream](std::initializer_list<int> values) {
        for (const int v : values)
            stream.receive(std::uint8_t(v));
    };
    // Entries run in order, and empty pieces such as one after a trailing ';' are skipped. Seconds
    // need not rise, which lets a script set the clock back.
    for (const QString& entry : script.split(u';', Qt::SkipEmptyParts)) {
        // simplified trims and collapses spaces, so a split on one space gives clean words: w[0]
        // the seconds, w[1] the event, the rest its numbers.
        const QStringList w = entry.simplified().split(u' ');
        host.clock = base.addSecs(w[0].toLongLong());
        const QString what = w.value(1);
        const qint64 at = host.clock.toMSecsSinceEpoch();
        // "start" begins the stream's run and starts the statistics at the same instant.
        if (what == u"start") {
            stream.startRun(host.clock, false);
            stats.start(at);
        } else if (what == u"end") {
            // "end" only ends the statistics; the stream gets no call.
            stats.end(at);
        } else if (what == u"reset") {
            send({3, 1, 1, 2, 0, 0, 0});
        } else if (what == u"frag") {
            // One type byte, then a frame timeout, so the stream drops the incomplete frame.
            send({2});
            stream.frameTimeout();
        } else if (what.startsWith(u'i')) {
            // An info frame: type 2, 0, the detector, inputs (default 0), a1 (default 100), a2
            // (default 200), 0. For example "4 i2 9 100" sends {2, 0, 2, 9, 100, 200, 0}.
            send({2, 0, what.mid(1).toInt(), w.value(2, QStringLiteral("0")).toInt(),
                  w.value(3, QStringLiteral("100")).toInt(),
                  w.value(4, QStringLiteral("200")).toInt(), 0});
        } else if (what.startsWith(u'e')) {
            // Detector d sets bit (d-1)%8 of masks[5-(d-1)/8]. Detectors 1 to 8 fall in masks[5],
            // 9 to 16 in masks[4], 17 to 24 in masks[3] and 25 to 32 in masks[2]. For example
            // detector 3 sets value 4 in masks[5]; masks[0] and masks[1] are never sent.
            int masks[6] = {};
            for (const QString& n : w.mid(2)) {
                const int d = n.toInt();
                masks[5 - (d - 1) / 8] |= 1 << ((d - 1) % 8);
            }
            // An error frame: type 1, the digit after 'e' (1 begins, 0 ends), the masks from the
            // highest detectors to the lowest, then 0.
            send({1, what.mid(1).toInt(), masks[2], masks[3], masks[4], masks[5], 0});
        }
    }
    return stats.snapshot();
}

// Whole seconds from base to a snapshot time, truncated toward zero.
QString secondsFrom(const QDateTime& base, Msecs at)
{
    return QString::number((at - base.toMSecsSinceEpoch()) / 1000);
}

// What a key of the expectations names, read from the snapshot.
QString valueOf(const Snapshot& s, const QDateTime& base, const QString& key)
{
    // judge runs for every key, though only "exit" and "findings" use its result.
    const auto findings = judge(s);
    if (key == u"frames")
        return QString::number(s.run.frames);
    if (key == u"frags")
        return QString::number(s.run.fragmentsDropped);
    if (key == u"resets")
        return QString::number(s.run.resets);
    if (key == u"length")
        return QString::number((s.run.end - s.run.start) / 1000);
    if (key == u"exit")
        return QString::number(exitStatusOf(findings));
    if (key == u"findings") {
        QStringList list;
        static const QRegularExpression number(QStringLiteral("Melder (\\d+)"));
        // Each finding becomes its kind's first letter and the number after "Melder " in its text,
        // as in F5 or H9. A finding with no such number gives the letter alone, as the clock
        // step's H does.
        for (const auto& f : findings)
            list << SiteCheck::kindText(f.kind).left(1) + number.match(f.text).captured(1);
        return list.join(u',');
    }
    const QStringList parts = key.split(u'.');
    // Other keys look like "d5.gap": the digits after 'd' pick the detector slot.
    const DetectorStats& d = s.detectors[std::size_t(parts[0].mid(1).toInt())];
    const QString field = parts.value(1);
    if (field == u"infos")
        return QString::number(d.infoFrames);
    if (field == u"gap")
        return QString::number(d.longestGap / 1000) + u'@' + secondsFrom(base, d.longestGapStart);
    if (field == u"first")
        return secondsFrom(base, d.firstHeard);
    if (field == u"last")
        return secondsFrom(base, d.lastHeard);
    if (field == u"errors")
        return QString::number(d.errorFrames) + u'/' + QString::number(d.timeInError / 1000);
    if (field == u"changes")
        return QString::number(d.inputChanges);
    // a1 as minimum-maximum-last.
    if (field == u"a1")
        return QStringLiteral("%1-%2-%3").arg(d.a1Min).arg(d.a1Max).arg(d.a1Last);
    // Any other field gives "?", which no expectation equals, so a misspelt key fails.
    return QStringLiteral("?");
}

} // namespace

class tst_SurveyStats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statistics_data();
    void statistics();
    void memoryStaysFlat();
    void reportNamesEveryListedDetector();
    void timelineShowsRowsErrorsAndGaps();
    void timelinePngHasRedAndShading();
    void jsonReadsBackTheSameSurvey_data();
    void jsonReadsBackTheSameSurvey();
    void jsonRefusesWhatNoSurveyWrites_data();
    void jsonRefusesWhatNoSurveyWrites();
};

void tst_SurveyStats::statistics_data()
{
    QTest::addColumn<QDateTime>("base");
    QTest::addColumn<QString>("expected"); // detectors, "" for no list known
    QTest::addColumn<int>("tolerance");    // seconds, 0 for no supervision
    QTest::addColumn<QString>("script");
    // key=value, ' ' between; findings as F or H and the detector, ',' between
    QTest::addColumn<QString>("facts");

    // Frames at 10, 60, 190 and 200 with the end at 220. The longest gap is 130 s from 60, under
    // half the 300 s tolerance, so there is no finding.
    QTest::newRow("longest gap between two frames")
        << evening << "5" << 300 << "0 start; 10 i5; 60 i5; 190 i5; 200 i5; 220 end"
        << "d5.infos=4 d5.gap=130@60 d5.first=10 d5.last=200 findings= exit=0";
    // A 150 s gap with a 200 s tolerance is over half but not over the whole: a Hinweis with exit
    // 0.
    QTest::newRow("gap over half the tolerance is a Hinweis")
        << evening << "5" << 200 << "0 start; 10 i5; 160 i5; 170 end"
        << "d5.gap=150@10 findings=H5 exit=0";
    // The same gap against a 100 s tolerance is a Fehler with exit status 10.
    QTest::newRow("gap over the tolerance is a Fehler")
        << evening << "5" << 100 << "0 start; 10 i5; 160 i5; 170 end"
        << "d5.gap=150@10 findings=F5 exit=10";
    // Detector 5's silence from 50 s to the end at 405 s counts as 355 s. Detector 6's longest gap
    // runs from 60 s to 400 s.
    QTest::newRow("silence until the end counts as a gap")
        << evening << "5 6" << 100 << "0 start; 5 i5; 5 i6; 50 i5; 60 i6; 400 i6; 405 end"
        << "d5.gap=355@50 d6.gap=340@60 findings=F5,F6 exit=10";
    // Detector 3 is in error 10–40 and 100–130 s: 60 s over the 4 error frames naming it. Detector
    // 4 is in error 10–130 s: 120 s over 2 frames. Two infos and four error frames make 6 frames.
    QTest::newRow("error spans begin and end")
        << evening << "3 4" << 0
        << "0 start; 1 i3; 1 i4; 10 e1 3 4; 40 e0 3; 100 e1 3; 130 e0 3 4; 200 end"
        << "d3.errors=4/60 d4.errors=2/120 frames=6 findings= exit=0";
    // The error open from 50 s still counts to the end at 150 s, 100 s in all. The repeated begin
    // at 80 s counts as a frame but does not restart the span.
    QTest::newRow("an error still open at the end counts to the end")
        << evening << "3" << 0 << "0 start; 1 i3; 50 e1 3; 80 e1 3; 150 end"
        << "d3.errors=2/100";
    // Detector 9 is not on the list: a Hinweis, and its frame still counts.
    QTest::newRow("unexpected detector is a Hinweis")
        << evening << "1" << 600 << "0 start; 1 i1; 2 i9; 3 i1; 4 end"
        << "d9.infos=1 findings=H9 exit=0";
    // An empty `expected` leaves setExpected uncalled.
    QTest::newRow("no presence list: nobody is unexpected")
        << evening << "" << 0 << "0 start; 1 i1; 2 i9; 4 end"
        << "findings= exit=0";
    // With a tolerance of 0 there is no supervision, yet detector 2, never heard, is a Fehler with
    // a gap covering the whole run.
    QTest::newRow("expected detector never heard")
        << evening << "1 2" << 0 << "0 start; 1 i1; 30 i1; 40 end"
        << "d2.infos=0 d2.gap=40@0 findings=F2 exit=10";
    // Reset frames count among frames: 2 resets and 2 infos make 4.
    QTest::newRow("receiver reset")
        << evening << "1" << 0 << "0 start; 0 reset; 1 i1; 50 reset; 51 i1; 60 end"
        << "resets=2 frames=4 d1.infos=2";
    // Dropped fragments are counted apart and not as frames.
    QTest::newRow("fragment dropped by the frame timer")
        << evening << "1" << 0 << "0 start; 1 i1; 2 frag; 3 frag; 4 i1; 5 end"
        << "frags=2 frames=2 d1.infos=2";
    // Inputs 0, 1, 1 and 9 change twice. a1 is at least 80, at most 120 and last 100.
    QTest::newRow("inputs and analog values")
        << evening << "2" << 0 << "0 start; 1 i2 0 90; 2 i2 1 120; 3 i2 1 80; 4 i2 9 100; 5 end"
        << "d2.changes=2 d2.a1=80-120-100";
    // Frames at 23:59:30, 00:00:30 and 00:04:30. The 240 s gap from 90 s is over half the 300 s
    // tolerance: a Hinweis.
    QTest::newRow("run across midnight")
        << beforeMidnight << "7" << 300 << "0 start; 30 i7; 90 i7; 330 i7; 360 end"
        << "d7.first=30 d7.last=330 d7.gap=240@90 findings=H7 exit=0";
    // Second 40 after 100 means the clock went back 60 s. The expected last frame (130) and length
    // (140) show the later times moved 60 s on. The lone H is the clock-step note, with no
    // detector.
    QTest::newRow("clock set back during the run is no silence")
        << evening << "5" << 300 << "0 start; 10 i5; 100 i5; 40 i5; 70 i5; 80 end"
        << "d5.gap=90@10 d5.last=130 length=140 frames=4 findings=H exit=0";
    // Frames before start and after end are not counted.
    QTest::newRow("frames outside a run are not counted")
        << evening << "1" << 0 << "0 i1; 5 start; 6 i1; 7 end; 8 i1"
        << "d1.infos=1 frames=1";
}

void tst_SurveyStats::statistics()
{
    QFETCH(QDateTime, base);
    QFETCH(QString, expected);
    QFETCH(int, tolerance);
    QFETCH(QString, script);
    QFETCH(QString, facts);

    Statistics stats;
    // Only a non-empty list is set; otherwise Statistics keeps its default, under which nobody is
    // unexpected.
    if (!expected.isEmpty()) {
        std::array<bool, detectorCount + 1> list{};
        for (const QString& n : expected.split(u' '))
            list[std::size_t(n.toInt())] = true;
        stats.setExpected(list);
    }
    // 0 in the table means no tolerance at all (nullopt), not a tolerance of zero seconds.
    stats.setTolerance(tolerance > 0 ? std::optional<qint64>(tolerance) : std::nullopt);
    const Snapshot s = play(stats, base, script);
    // Each "key=value" fact is checked on its own. An empty value, as in "findings=", expects an
    // empty result.
    for (const QString& fact : facts.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = fact.section(u'=', 0, 0);
        const QString want = fact.section(u'=', 1);
        const QString got = valueOf(s, base, key);
        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("%1: got %2, want %3").arg(key, got, want)));
    }
}

void tst_SurveyStats::memoryStaysFlat()
{
    // A day of frames: the timeline's bins widen, nothing grows per frame.
    Statistics stats;
    stats.setExpected(std::array<bool, detectorCount + 1>{false, true});
    stats.setTolerance(60);
    const Msecs start = evening.toMSecsSinceEpoch();
    stats.start(start);
    // An info frame of detector 1, sent every 30 s for 24 hours: 2880 frames.
    const Diag::Frame info{2, 0, 1, 0, 10, 20, 0};
    const Msecs day = 24LL * 3600 * 1000;
    for (Msecs t = 0; t < day; t += 30000)
        stats.frame(info, start + t);
    stats.end(start + day);
    const Timeline& bins = stats.timeline();
    // The fixed number of bins must together cover the whole day.
    QVERIFY(bins.binWidth() * Timeline::binCount >= day);
    qint64 counted = 0;
    // The bin counts for detector 1 must add up to its info frames, so none is lost to wider bins.
    for (int b = 0; b < Timeline::binCount; ++b)
        counted += bins.count(1, b);
    QCOMPARE(counted, stats.snapshot().detectors[1].infoFrames);
}

void tst_SurveyStats::reportNamesEveryListedDetector()
{
    Statistics stats;
    std::array<bool, detectorCount + 1> list{};
    // Detectors 4 and 12 are expected; the script also hears detector 20.
    list[4] = list[12] = true;
    stats.setExpected(list);
    stats.setTolerance(100);
    const Snapshot s = play(stats, evening, "0 start; 2 i4; 3 i20; 50 i4; 60 end");
    const auto findings = judge(s);
    const QString text = reportText(s, findings);
    QVERIFY(
        text.contains(QStringLiteral("Fehler: Melder 12 wird erwartet, wurde aber nie gehört")));
    QVERIFY(text.contains(QStringLiteral("Hinweis: Melder 20 wurde gehört")));
    QVERIFY(text.contains(QStringLiteral("3 Melder ausgewertet: 1 Fehler, 1 Hinweis")));
    const QJsonObject json = reportJson(s, findings);
    const QJsonArray detectors = json[QStringLiteral("detectors")].toArray();
    // Three detectors are listed: 4, 12 and 20, with 4 and 12 first.
    QCOMPARE(detectors.size(), 3);
    QCOMPARE(detectors[0].toObject()[QStringLiteral("detector")].toInt(), 4);
    QCOMPARE(detectors[0].toObject()[QStringLiteral("infoFrames")].toInt(), 2);
    // Detector 4 is heard at 2 s and 50 s, a 48 s gap.
    QCOMPARE(detectors[0].toObject()[QStringLiteral("longestGapSeconds")].toDouble(), 48.0);
    QCOMPARE(detectors[1].toObject()[QStringLiteral("heard")].toBool(), false);
    // Two frames of detector 4 and one of detector 20.
    QCOMPARE(json[QStringLiteral("run")].toObject()[QStringLiteral("frames")].toInt(), 3);
    QCOMPARE(json[QStringLiteral("errors")].toInt(), 1);
}

// The SVG's elements: rows in order (expected first), red where errors were,
// shading where a silence exceeded the tolerance, never-heard labelled.
void tst_SurveyStats::timelineShowsRowsErrorsAndGaps()
{
    Statistics stats;
    std::array<bool, detectorCount + 1> list{};
    list[2] = list[5] = list[8] = true;
    stats.setExpected(list);
    stats.setTolerance(600);
    // Detector 17 is heard once, at 5 s, and is not expected.
    QString script = QStringLiteral("0 start; 5 i17; ");
    // Detector 2 reports every 60 s from 10 s. Detector 5 reports a second later except between
    // 1000 and 2500, so its silence runs from 971 s (t = 970) to 2531 s (t = 2530).
    for (int t = 10; t < 3600; t += 60) {
        script += QStringLiteral("%1 i2; ").arg(t);
        if (t < 1000 || t > 2500)
            script += QStringLiteral("%1 i5; ").arg(t + 1);
        // The error of detector 2 opens at 1200 s and closes at 1500 s. It is added at t = 1150
        // and t = 1450 so the script's times keep rising.
        if (t == 1150)
            script += QStringLiteral("1200 e1 2; ");
        if (t == 1450)
            script += QStringLiteral("1500 e0 2; ");
    }
    script += QStringLiteral("3600 end");
    const Snapshot s = play(stats, evening, script);
    const TimelinePicture picture(s, stats.timeline());
    // Expected detectors come in number order, then the unexpected one.
    QCOMPARE(picture.rows(), (std::vector<int>{2, 5, 8, 17}));

    const QString svg = QString::fromUtf8(picture.svg());
    // Captures the element name, class, optional detector, x, optional width (after a y) and the
    // text up to the next tag.
    static const QRegularExpression element(
        QStringLiteral("<(rect|text) class=\"(\\w+)\"(?: data-detector=\"(\\d+)\")? x=\"(\\d+)\""
                       "(?: y=\"\\d+\" width=\"(\\d+)\")?[^>]*>([^<]*)"));
    QMap<QString, QList<QList<int>>> spans; // "gap5" -> [x, width]
    QStringList texts;
    for (auto it = element.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        // Rects are keyed by class plus detector, as in error2; texts become class, detector, ':'
        // and the content.
        if (m.captured(1) == u"rect")
            spans[m.captured(2) + m.captured(3)]
                << QList<int>{m.captured(4).toInt(), m.captured(5).toInt()};
        else
            texts << m.captured(2) + m.captured(3) + u':' + m.captured(6);
    }
    QVERIFY(texts.contains(QStringLiteral("unexpected17:Melder 17 (?)")));
    QVERIFY(texts.contains(QStringLiteral("missing8:nie gehört")));
    QVERIFY(texts.contains(QStringLiteral("label2:Melder 02")));
    // Detector 2: red from 20 to 25 minutes, no shading.
    QCOMPARE(spans.value(QStringLiteral("error2")).size(), 1);
    const QList<int> red = spans[QStringLiteral("error2")].first();
    // Both edges of the red span lie within 2 px of 1200 s and 1500 s.
    QVERIFY(qAbs(red[0] - picture.xOf(evening.addSecs(1200).toMSecsSinceEpoch())) <= 2);
    QVERIFY(qAbs(red[0] + red[1] - picture.xOf(evening.addSecs(1500).toMSecsSinceEpoch())) <= 2);
    QVERIFY(!spans.contains(QStringLiteral("gap2")));
    QVERIFY(!spans.contains(QStringLiteral("error5")));
    // Detector 5 was silent from 971 s to 2531 s; 8 all along.
    QCOMPARE(spans.value(QStringLiteral("gap5")).size(), 1);
    const QList<int> shade = spans[QStringLiteral("gap5")].first();
    // The shading edges may be 3 px off 971 s and 2531 s.
    QVERIFY(qAbs(shade[0] - picture.xOf(evening.addSecs(971).toMSecsSinceEpoch())) <= 3);
    QVERIFY(qAbs(shade[0] + shade[1] - picture.xOf(evening.addSecs(2531).toMSecsSinceEpoch())) <=
            3);
    // Detector 8, never heard, is shaded along its row and has no tick.
    QVERIFY(spans.contains(QStringLiteral("gap8")));
    QVERIFY(!spans.contains(QStringLiteral("tick8")));
    QVERIFY(spans.value(QStringLiteral("tick2")).size() >= 1);
}

// The painted picture: the same shapes in pixels.
void tst_SurveyStats::timelinePngHasRedAndShading()
{
    Statistics stats;
    std::array<bool, detectorCount + 1> list{};
    list[1] = list[3] = true;
    stats.setExpected(list);
    // With a 60 s tolerance, detector 3's silence of 35–200 s and detector 1's of 95–210 s exceed
    // it; detector 1's 5–30 s does not.
    stats.setTolerance(60);
    const Snapshot s = play(stats, evening,
                            "0 start; 5 i1; 5 i3; 30 i1; 35 i3; 60 e1 1; 90 e0 1; 95 i1; 200 i3;"
                            " 210 i1; 240 end");
    const TimelinePicture picture(s, stats.timeline());
    const QImage image = picture.image();
    QCOMPARE(image.size(), QSize(TimelinePicture::width, picture.height()));
    // The colour at the centre of the detector's row, at that second's x.
    const auto pixel = [&](int detector, int second) {
        const QRect row = picture.rowRect(detector);
        return image.pixelColor(picture.xOf(evening.addSecs(second).toMSecsSinceEpoch()),
                                row.center().y());
    };
    const QColor red = TimelinePicture::colourOf(TimelinePicture::Role::Error);
    const QColor grey = TimelinePicture::colourOf(TimelinePicture::Role::Gap);
    const QColor row = TimelinePicture::colourOf(TimelinePicture::Role::Row);
    // Detector 1 is in error from 60 s to 90 s.
    QCOMPARE(pixel(1, 75), red);
    QCOMPARE(pixel(3, 75), grey); // 35 s to 200 s silent, tolerance 60 s
    // Before its silence, detector 3's row has its plain colour.
    QCOMPARE(pixel(3, 20), row);
    QCOMPARE(pixel(1, 150), grey); // 95 to 210
    QCOMPARE(pixel(1, 20), row);
}

// What the JSON holds gives the same table, findings and picture again, to
// the millisecond: an ended run, and one saved while it goes on with an error
// and a silence still open.
void tst_SurveyStats::jsonReadsBackTheSameSurvey_data()
{
    QTest::addColumn<bool>("ended");
    QTest::newRow("ended") << true;
    QTest::newRow("running") << false;
}

void tst_SurveyStats::jsonReadsBackTheSameSurvey()
{
    QFETCH(bool, ended);
    Statistics stats;
    std::array<bool, detectorCount + 1> list{};
    list[1] = list[3] = list[6] = true;
    stats.setExpected(list);
    stats.setTolerance(60);
    // The extra 437 ms mean the read-back must keep milliseconds, not just seconds.
    const QDateTime base = evening.addMSecs(437);
    // The script has no end. Detector 3's error from 250 s stays open, detector 6 is never heard,
    // and detector 20 is unexpected.
    play(stats, base,
         "0 start; 5 i1 3 17 40; 5 i3; 30 i1 1 18 41; 35 i3; 60 e1 1 3; 90 e0 1; 95 i1;"
         " 200 i3; 210 i1; 215 i20; 230 frag; 235 reset; 250 e1 3");
    if (ended)
        stats.end(base.addSecs(400).toMSecsSinceEpoch());
    // The snapshot as of 400.25 s after base, 250 ms after the end in the ended row.
    const Snapshot s = stats.snapshot(base.addMSecs(400250).toMSecsSinceEpoch());
    const auto findings = judge(s);
    // The timeline goes into the JSON too, so the picture can be rebuilt from it.
    const QByteArray json = QJsonDocument(reportJson(s, findings, stats.timeline())).toJson();

    QString error;
    const auto stored = readSurveyJson(json, error);
    QVERIFY2(stored, qPrintable(error));
    QVERIFY(stored->timeline);
    // Text and SVG are compared whole, so any lost figure or bin shows.
    QCOMPARE(reportText(stored->snapshot, stored->findings), reportText(s, findings));
    QCOMPARE(TimelinePicture(stored->snapshot, *stored->timeline).svg(),
             TimelinePicture(s, stats.timeline()).svg());
    // An error still open is kept only while the run goes on.
    QCOMPARE(stored->snapshot.detectors[3].errorSince.has_value(), !ended);
}

void tst_SurveyStats::jsonRefusesWhatNoSurveyWrites_data()
{
    // A small good survey: detector 1 heard at 5 s, detector 2 at 30 s, no expected list.
    Statistics stats;
    stats.setTolerance(60);
    const Snapshot s = play(stats, evening, "0 start; 5 i1; 30 i2; 60 end");
    const QJsonObject good = reportJson(s, judge(s), stats.timeline());
    // Returns a copy of `good` with the value at a dotted path replaced. Numeric keys index arrays
    // and other keys name object members; each level is copied, changed and put back into its
    // parent.
    const auto with = [&good](const QString& path, const QJsonValue& value) {
        // "detectors.0.detector": the value at that path replaced.
        const std::function<QJsonValue(QJsonValue, QStringList)> set =
            [&set, &value](QJsonValue at, QStringList keys) -> QJsonValue {
            if (keys.isEmpty())
                return value;
            const QString key = keys.takeFirst();
            if (at.isArray()) {
                QJsonArray a = at.toArray();
                a[key.toInt()] = set(a[key.toInt()], keys);
                return a;
            }
            QJsonObject o = at.toObject();
            o[key] = set(o[key], keys);
            return o;
        };
        return QJsonDocument(set(good, path.split(u'.')).toObject()).toJson();
    };
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("why");
    // Cut off inside the object.
    QTest::newRow("not JSON") << QByteArray("{\"run\": ") << "kein gültiges JSON";
    // The parser's error must be given in German, with the character position.
    QTest::newRow("not JSON, in German")
        << QByteArray("{\"run\": tru}") << "kein gültiges JSON (ungültiger Wert bei Zeichen";
    QTest::newRow("another JSON") << QByteArray("{\"files\": []}") << "keine Empfangsstatistik";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "keine Empfangsstatistik";
    QTest::newRow("detector 33") << with("detectors.1.detector", 33) << "\"detector\"";
    // The second entry takes the first entry's number.
    QTest::newRow("detector twice") << with("detectors.1.detector", 1) << "zweimal";
    QTest::newRow("negative frames") << with("run.frames", -4) << "\"frames\"";
    QTest::newRow("a time that is none") << with("run.start", "gestern") << "\"start\"";
    QTest::newRow("a finding of no kind")
        << with("findings", QJsonArray{QJsonObject{{"kind", "Warnung"}, {"text", "x"}}})
        << "weder Fehler noch Hinweis";
    // More bins than any survey writes.
    QTest::newRow("too many bins") << with("timeline.bins", 2000) << "\"bins\"";
    QTest::newRow("counts short") << with("timeline.detectors.0.counts", QJsonArray{1})
                                  << "Zeitleiste von Melder 1";
    // A bin width no survey writes.
    QTest::newRow("odd bin width") << with("timeline.binMilliseconds", 150) << "Breite";
    QTest::newRow("a mark no survey sets")
        << with("timeline.detectors.1.marks.3", 9) << "Zeitleiste von Melder 2";
}

void tst_SurveyStats::jsonRefusesWhatNoSurveyWrites()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, why);
    QString error;
    // Reading must fail, and the error must contain the row's reason.
    QVERIFY(!readSurveyJson(json, error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

QTEST_MAIN(tst_SurveyStats)
#include "tst_surveystats.moc"
