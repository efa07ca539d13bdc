/*
 * Tests that surveying a saved diagnostic log gives the statistics a live run would have, and how
 * the survey refuses, survives or annotates unusual logs. Logs are built as CRLF-joined Latin-1
 * lines in one of three ways: WindowRun collects what a DiagStream writes, clockLog writes a run
 * whose PC clock steps back, or a test writes them by hand. survey() feeds them through a QBuffer
 * into surveyLog with the same fixed time formats the stream used. Each test then checks the
 * outcome's ok flag, error or notes, the Statistics snapshot, and the findings judge derives from
 * it.
 */
#include "diagnostics/diaglog.h"
#include "diagnostics/diagstream.h"
#include "survey/logsurvey.h"
#include "survey/surveyreport.h"

#include <QBuffer>
#include <QtTest>

using namespace Survey;

namespace {

// The stream writing the log and the survey reading it share these formats. start() and clockLog
// use the same HH:mm:ss and dd.MM.yy patterns, so their stamps parse back alike.
const Diag::TimeFormats formats{QStringLiteral("HH:mm:ss"), QStringLiteral("dd.MM.yy")};
// Two minutes before midnight, so the 300-second run of sameStatisticsAsTheLiveRun ends at
// 00:03:00 on the next day.
const QDateTime evening(QDate(2026, 12, 17), QTime(23, 58, 0));

// Ends the last line with CRLF too, as in a log file, and converts the whole text to Latin-1
// bytes.
QByteArray crlf(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The lines a window run writes for frames at the given seconds after START:
// stamps, start and end line as the diagnostic stream makes them.
struct WindowRun : DiagControl, DiagHost
{
    // The timer and signal hooks do nothing. Tests call frameTimeout themselves where a fragment
    // must be dropped.
    void startFrameTimer() override {}
    void stopFrameTimer() override {}
    Diag::DiagOptions options() const override { return opts; }
    void rxSignal() override {}
    void rowChanged(int) override {}
    // Lines the stream logs are appended in order after any line the test added, so `lines` holds
    // the log as the window would write it.
    void logLine(const QString& line) override { lines << line; }
    // The stream stamps its lines with this clock, which the test sets before each frame.
    QDateTime now() const override { return clock; }

    // Left at its default value; no test here changes it.
    Diag::DiagOptions opts;
    QDateTime clock;
    QStringList lines;
};

// The bytes are copied because QBuffer needs a non-const array to point at. Opened read-only, the
// buffer is read by surveyLog as a file would be.
LogSurveyOutcome survey(const QByteArray& log, Statistics& stats)
{
    QByteArray copy = log;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return surveyLog(buffer, stats, formats);
}

// A start line as the window writes it, dated 17.12.26 like `evening`; the time defaults to that
// of `evening`.
QString start(const QString& time = QStringLiteral("23:58:00"))
{
    return QStringLiteral("  Start: %1    Datum: 17.12.26   (RK5E.exe v1.04)").arg(time);
}

} // namespace

class tst_LogSurvey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameStatisticsAsTheLiveRun();
    void refusals_data();
    void refusals();
    void hostileInputEndsCleanly_data();
    void hostileInputEndsCleanly();
    void clockSetBackIsNoSilence_data();
    void clockSetBackIsNoSilence();
    void notes_data();
    void notes();
};

namespace {

// A complete log of detectors 1..3, one info line a second in turn, from
// `from` for `minutes` of real time; at real minute `stepAt` the PC's clock
// goes back by `back` seconds.
QByteArray clockLog(const QDateTime& from, int minutes, int stepAt, int back)
{
    // Maps a real second to its wall-clock time: from minute `stepAt` on, every stamp lies `back`
    // seconds earlier. For example, a 10:00 start with stepAt 60 and back 2 reads 10:59:59 at real
    // second 3599 and 10:59:58 at real second 3600.
    const auto wall = [&](int second) {
        return from.addSecs(second - (second >= stepAt * 60 ? back : 0));
    };
    // The start line carries the run's own date and time, so the survey can place the time-only
    // stamps on a day.
    QStringList lines{QStringLiteral("  Start: %1    Datum: %2   (RK5E.exe v1.04)")
                          .arg(from.toString(QStringLiteral("HH:mm:ss")),
                               from.toString(QStringLiteral("dd.MM.yy")))};
    // One info line per real second from 1 to minutes*60-1. Detectors rotate 2, 3, 1 through 1 +
    // second % 3, so each one is heard every three seconds.
    for (int second = 1; second < minutes * 60; ++second)
        lines << QStringLiteral("%1: INFO  Melder:0%2 Data:00000001 a1:090 a2:200")
                     .arg(wall(second).toString(QStringLiteral("HH:mm:ss")))
                     .arg(1 + second % 3);
    // The end line is stamped at real second minutes*60, with the step applied; its duration field
    // stays zero.
    lines << QStringLiteral("  Ende:  %1    Diagnose-Dauer(hh:mm:ss): 00:00:00")
                 .arg(wall(minutes * 60).toString(QStringLiteral("HH:mm:ss")));
    return crlf(lines);
}

} // namespace

// The frames of a run across midnight, given live to one statistics and written
// as the window's log, then read back into another: the same figures.
void tst_LogSurvey::sameStatisticsAsTheLiveRun()
{
    // `live` gets frames straight from the stream as its listener; `fromLog` later gets the same
    // frames read from the written log. Both use a 60 s tolerance.
    Statistics live;
    live.setTolerance(60);
    WindowRun window;
    // The stream writes log lines to `window` and hands decoded frames to `live`.
    DiagStream stream(window, window);
    stream.setFormats(formats);
    stream.setListener(&live);
    // Sets the clock to `seconds` after evening and feeds the bytes one at a time, so every line
    // the frame produces carries that stamp.
    const auto at = [&](int seconds, std::initializer_list<int> bytes) {
        window.clock = evening.addSecs(seconds);
        for (const int b : bytes)
            stream.receive(std::uint8_t(b));
    };
    window.clock = evening;
    // The start line is written by hand before startRun, so the log opens with it as a window
    // run's log does.
    window.lines << Diag::startLine(evening, formats, 1, 4);
    stream.startRun(evening, false);
    // `live` starts at the instant the start line names, so run.start can match the one read from
    // the log.
    live.start(evening.toMSecsSinceEpoch());
    // The same bytes play() in tst_surveystats sends as a receiver reset.
    at(0, {3, 1, 1, 2, 0, 0, 0});
    for (int t = 1; t < 300; ++t) {
        // Every seventh second from 1, detector 4 (third byte) reports with inputs t % 3 and a1 of
        // 50 + t % 11. Detector 9 reports too except between 100 and 200 s, so it is last heard at
        // 99 s and next at 204 s, a 105 s silence.
        if (t % 7 == 1) {
            at(t, {2, 0, 4, t % 3, 50 + t % 11, 9, 0});
            if (t < 100 || t > 200)
                at(t, {2, 0, 9, 1, 7, 8, 0});
        }
        // An error frame whose mask bit marks detector 9 begins at 120 s and ends at 170 s, 50 s
        // in error.
        if (t == 120)
            at(t, {1, 1, 0, 0, 1, 0, 0});
        // A line the stream did not write. The survey must pass over it without changing any
        // figure.
        if (t == 122)
            window.lines << QStringLiteral("a note typed into the log");
        // A lone type byte cut off by the frame timeout: the fragment that fragmentsDropped must
        // count.
        if (t == 125) {
            at(t, {2});
            stream.frameTimeout();
        }
        if (t == 170)
            at(t, {1, 0, 0, 0, 1, 0, 0});
    }
    // The end is at 300 s, which is 00:03:00 on the next day. The end line and live.end use the
    // same instant.
    window.clock = evening.addSecs(300);
    window.lines << Diag::endLine(window.clock, evening, formats);
    live.end(window.clock.toMSecsSinceEpoch());

    Statistics fromLog;
    fromLog.setTolerance(60);
    const LogSurveyOutcome outcome = survey(crlf(window.lines), fromLog);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const Snapshot a = live.snapshot();
    const Snapshot b = fromLog.snapshot();
    QCOMPARE(b.run.start, a.run.start);
    QCOMPARE(b.run.end, a.run.end);
    QCOMPARE(b.run.frames, a.run.frames);
    QCOMPARE(b.run.resets, a.run.resets);
    QCOMPARE(b.run.fragmentsDropped, 1);
    // Detector slots are indexed 1 to detectorCount; slot 0 is not compared.
    for (int n = 1; n <= detectorCount; ++n) {
        const DetectorStats& x = a.detectors[std::size_t(n)];
        const DetectorStats& y = b.detectors[std::size_t(n)];
        QCOMPARE(y.infoFrames, x.infoFrames);
        QCOMPARE(y.firstHeard, x.firstHeard);
        QCOMPARE(y.lastHeard, x.lastHeard);
        QCOMPARE(y.longestGap, x.longestGap);
        QCOMPARE(y.errorFrames, x.errorFrames);
        QCOMPARE(y.timeInError, x.timeInError);
        QCOMPARE(y.inputChanges, x.inputChanges);
        QCOMPARE(y.a1Max, x.a1Max);
    }
    QCOMPARE(b.detectors[9].timeInError, 50 * 1000);
    // Detector 9 was silent from 99 s to 204 s, longer than 100 s.
    QVERIFY(b.detectors[9].longestGap > 100 * 1000);
    QCOMPARE(judge(b).size(), std::size_t(1)); // detector 9 silent too long
}

// Each row is a log and the text its refusal must contain; an empty `missing` means the survey
// must succeed.
void tst_LogSurvey::refusals_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("missing"); // the option named, empty when the log is surveyed

    const QString info = QStringLiteral("INFO  Melder:03 Data:00000001 a1:090 a2:200");
    const QString error =
        QStringLiteral("(1)- FEHLER MELDER -  00000000 00000000 00000000 00000100");
    const QString end = QStringLiteral("  Ende:  23:59:00    Diagnose-Dauer(hh:mm:ss): 00:01:00");
    // Start, a stamped info line, a stamped error line and the end: a log the survey accepts.
    QTest::newRow("complete") << QStringList{start(), "23:58:01: " + info, "23:58:02: " + error,
                                             end}
                              << QString();
    // Without the start line, the error must name the "Kommandos" option.
    QTest::newRow("no start line")
        << QStringList{"23:58:01: " + info, "23:58:02: " + error} << "\"Kommandos\"";
    QTest::newRow("no stamps") << QStringList{start(), info, error, end} << "\"Zeitstempel\"";
    // Stamps counting from zero instead of the clock time.
    QTest::newRow("relative stamps")
        << QStringList{start(), "00:00:01: " + info, "00:00:02: " + error, end} << "\"absolut\"";
    QTest::newRow("no info lines")
        << QStringList{start(), "23:58:02: " + error, end} << "\"Melder-Infos\"";
    // Sixty info lines of detector 3, one a second, with a1 alternating 100 and 101. Every line
    // then differs from the one before, as in a log of changes only.
    QStringList changes{start()};
    for (int i = 0; i < 60; ++i)
        changes << QStringLiteral("23:58:%1: INFO  Melder:03 Data:00000001 a1:%2 a2:200")
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(100 + i % 2, 3, 10, QLatin1Char('0'));
    QTest::newRow("changes only") << changes << "\"nur Änderungen\"";
    // Inserting a copy of the line at index 30 just before it makes two equal consecutive lines,
    // enough for the survey to accept the log.
    changes.insert(30, changes.at(30));
    QTest::newRow("one repeated line: not changes only") << changes << QString();
    // Zero bytes; refusals passes an empty array for it.
    QTest::newRow("empty") << QStringList{} << "leer";
}

void tst_LogSurvey::refusals()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, missing);
    Statistics stats;
    // An empty list becomes an empty byte array, because crlf would still return one CRLF.
    const LogSurveyOutcome outcome = survey(lines.isEmpty() ? QByteArray() : crlf(lines), stats);
    QCOMPARE(outcome.ok, missing.isEmpty());
    if (!missing.isEmpty())
        QVERIFY2(outcome.error.contains(missing), qPrintable(outcome.error));
}

// Each row is damaged input and the number of detector 3 info frames the survey must still take.
// Only the statistics are checked, not the outcome.
void tst_LogSurvey::hostileInputEndsCleanly_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<qint64>("infos"); // info frames of detector 3 taken

    const QByteArray head = crlf({start()});
    const QByteArray info = "23:58:01: INFO  Melder:03 Data:00000001 a1:090 a2:200\r\n";
    // The third info line is cut after 30 bytes, before its end, and is not taken.
    QTest::newRow("truncated inside a line") << head + info + info.left(30) << qint64(1);
    // A megabyte of 'x' with no line end until its CRLF, then one good info line that must still
    // count.
    QTest::newRow("a line of a megabyte")
        << head + QByteArray(1 << 20, 'x') + "\r\n" + info << qint64(1);
    // The explicit length 13 keeps the embedded NUL. Both info lines around the binary bytes
    // count.
    QTest::newRow("binary between lines")
        << head + info + QByteArray("\0\xff\x01\x02\r\r\n\x1b[2J\r\n", 13) + info << qint64(2);
    // None of the four bad lines (detector 99, a non-hex data digit, an impossible time, error
    // number 300) adds a detector 3 info; only the last line does.
    QTest::newRow("numbers out of range")
        << head +
               "23:58:01: INFO  Melder:99 Data:00000001 a1:999 a2:200\r\n"
               "23:58:01: INFO  Melder:03 Data:0000000x a1:001 a2:200\r\n"
               "99:99:99: INFO  Melder:03 Data:00000001 a1:001 a2:200\r\n"
               "23:58:01: (300)- FEHLER vorbei -  00000000\r\n" +
               info
        << qint64(1);
    // With the start date unreadable, no line is taken, not even the good info line.
    QTest::newRow("start line with a broken date")
        << QByteArray("  Start: 23:58:00    Datum: 99.99.99   (RK5E.exe v1.04)\r\n") + info
        << qint64(0);
}

void tst_LogSurvey::hostileInputEndsCleanly()
{
    QFETCH(QByteArray, log);
    QFETCH(qint64, infos);
    Statistics stats;
    survey(log, stats);
    QCOMPARE(stats.snapshot().detectors[3].infoFrames, infos);
}

void tst_LogSurvey::clockSetBackIsNoSilence_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("stepAt");   // real minute of the step
    QTest::addColumn<int>("back");     // seconds
    QTest::addColumn<QString>("note"); // the Hinweis, empty for none

    // A line a second: a step back by N seconds shows as N - 1.
    const QDate day(2026, 11, 18);
    // Starting at 10:00 and going back 2 s at minute 60: the stamps run 10:59:59, then 10:59:58,
    // which shows as 1 s.
    QTest::newRow("a correction of 2 s")
        << QDateTime(day, QTime(10, 0)) << 60 << 2
        << "Die Uhr des PCs ging am 18.11.2026 10:59:59 um mindestens 00:00:01 zurück";
    // Starting at 01:30 and going back an hour at minute 90: 02:59:59 is followed by 02:00:00,
    // which shows as 00:59:59.
    QTest::newRow("summer time ends")
        << QDateTime(day, QTime(1, 30)) << 90 << 3600
        << "Die Uhr des PCs ging am 18.11.2026 02:59:59 um mindestens 00:59:59 zurück";
    // Starting at 23:30 and going back 600 s at minute 35: 00:04:59 on the 19th is followed by
    // 23:55:00. This must read as a step back of 00:09:59, not as almost a day forward.
    QTest::newRow("set back across midnight")
        << QDateTime(day, QTime(23, 30)) << 35 << 600
        << "Die Uhr des PCs ging am 19.11.2026 00:04:59 um mindestens 00:09:59 zurück";
    // No step, back 0. The two-hour run from 23:00 passes 00:00:00 into the next day, and that
    // gives no Hinweis.
    QTest::newRow("midnight is the next day")
        << QDateTime(day, QTime(23, 0)) << 0 << 0 << QString();
}

// A two-hour run whose clock goes back: two hours long, nobody silent, the
// step a Hinweis with its time.
void tst_LogSurvey::clockSetBackIsNoSilence()
{
    QFETCH(QDateTime, from);
    QFETCH(int, stepAt);
    QFETCH(int, back);
    QFETCH(QString, note);
    Statistics stats;
    // Detectors 1 to 3 are expected; slot 0 is unused.
    stats.setExpected(std::array<bool, detectorCount + 1>{false, true, true, true});
    // A tolerance well above the 3 s between reports, so the clock step is the only finding
    // possible.
    stats.setTolerance(540);
    // Two hours of real time.
    const LogSurveyOutcome outcome = survey(clockLog(from, 120, stepAt, back), stats);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const Snapshot s = stats.snapshot();
    // The run may seem shorter by up to the step plus 2 s, but never longer than the real two
    // hours.
    QVERIFY2(s.run.end - s.run.start <= 2 * 3600 * 1000 &&
                 s.run.end - s.run.start >= 2 * 3600 * 1000 - back * 1000 - 2000,
             qPrintable(durationText(s.run.end - s.run.start)));
    // Each detector is heard every 3 s, so the step must not show as a longer silence.
    for (int n = 1; n <= 3; ++n)
        QVERIFY(s.detectors[std::size_t(n)].longestGap <= 3000);
    const auto findings = judge(s);
    QCOMPARE(exitStatusOf(findings), 0);
    QCOMPARE(findings.size(), std::size_t(note.isEmpty() ? 0 : 1));
    if (!note.isEmpty()) {
        QCOMPARE(findings.front().kind, SiteCheck::Kind::Hinweis);
        QVERIFY2(findings.front().text.startsWith(note), qPrintable(findings.front().text));
    }
}

// Each row is a log the survey accepts and the text one of its notes must contain.
void tst_LogSurvey::notes_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("note");

    const QByteArray head = crlf({start()});
    // A closing error line and the end line, shared by the rows.
    const QByteArray end = "23:59:00: (1)- FEHLER MELDER -  00000000 00000000 00000000 00000100\r\n"
                           "  Ende:  23:59:30    Diagnose-Dauer(hh:mm:ss): 00:01:30\r\n";
    // Three detectors whose analog values change with every report.
    QStringList noisy;
    // Ninety lines over 23:58:00 to 23:58:59, three per two seconds, with detectors 1 to 3 in
    // turn. a1 and a2 step by 37 and 101 modulo 256, so each report differs from the previous one.
    for (int i = 0; i < 90; ++i)
        noisy << QStringLiteral("23:58:%1: INFO  Melder:0%2 Data:00000001 a1:%3 a2:%4")
                     .arg(i * 2 / 3, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 3)
                     .arg((i * 37) % 256, 3, 10, QLatin1Char('0'))
                     .arg((i * 101 + 7) % 256, 3, 10, QLatin1Char('0'));
    QTest::newRow("analog values change with every report")
        << head + crlf(noisy) + end << "Keine Melder-Info gleicht der vorigen";
    const QByteArray info = "23:58:01: INFO  Melder:03 Data:00000001 a1:090 a2:200\r\n";
    QTest::newRow("NUL bytes after the start line")
        << head + QByteArray(100000, '\0') + "\r\n" + info + end
        << "100.002 Bytes ohne lesbaren Inhalt übersprungen (1 Zeile, die erste in Zeile 2)";
    QTest::newRow("NUL bytes to the end")
        << head + info + end + QByteArray(3000, '\0') + "\r\n" + QByteArray(200000, '\0')
        << "203.002 Bytes ohne lesbaren Inhalt übersprungen (2 Zeilen, die erste in Zeile 5)";
}

// What the reader should know of a log that is surveyed: a Hinweis.
void tst_LogSurvey::notes()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, note);
    Statistics stats;
    const LogSurveyOutcome outcome = survey(log, stats);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // Notes are joined with '|' so the row's text may match inside any one of them.
    QVERIFY2(outcome.notes.join(u'|').contains(note), qPrintable(outcome.notes.join(u'|')));
    std::vector<SiteCheck::Finding> findings;
    // The notes become findings, and the first must be of kind Hinweis.
    addNotes(findings, outcome.notes);
    QCOMPARE(findings.front().kind, SiteCheck::Kind::Hinweis);
}

QTEST_MAIN(tst_LogSurvey)
#include "tst_logsurvey.moc"
