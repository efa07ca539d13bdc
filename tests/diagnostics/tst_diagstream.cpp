/*
 * Feeds a diagnostic stream byte by byte through a fake window and checks what it logs, which
 * table rows it asks to redraw, how often it flashes the receive indicator, and whether a frame is
 * left open, under many option settings. FakeHost serves as both the control side and the host
 * side. It records every request and supplies a clock the test sets, so time stamps come out
 * fixed. Further tests cover relative and absolute stamps, the start and end lines, and the
 * presence list kept in the records. They also cover the LogLines store, including lines moved to
 * disk, exchanged pieces and snapshots.
 */
#include "diagnostics/diagstream.h"
#include "diagnostics/loglines.h"
#include "settings/receiversettings.h"
#include "tests/support/testdata.h"

#include <QBuffer>
#include <QtTest>

using namespace Diag;

// Registered so DiagOptions can be a data column; rows build it from defaults through with().
Q_DECLARE_METATYPE(DiagOptions)

// An edit of lines that have moved to disk, as the log view makes it: which
// lines go and which come in their place.
struct LogEdit
{
    // Index of the first line the edit touches, counted in the log as it stands before the edit.
    qsizetype at;
    // How many lines go from at onward; zero for a pure insertion.
    qsizetype removed;
    // Lines put in their place, inserted in order starting at at.
    QStringList inserted;
};

Q_DECLARE_METATYPE(LogEdit)

namespace {

// Fixed formats, so expected strings do not depend on the system locale; every fixture installs
// them on its stream.
const TimeFormats fixedFormats{QStringLiteral("HH:mm:ss"), QStringLiteral("dd.MM.yy")};
const QDateTime tenFifteen(QDate(2026, 12, 17), QTime(10, 15, 2));

// The window's side of the stream, recording what the stream asks for.
struct FakeHost : DiagControl, DiagHost
{
    void startFrameTimer() override
    {
        timerRunning = true;
        // Counted so a test can see that later bytes of the same frame do not start the timer
        // again.
        ++timerStarts;
    }
    void stopFrameTimer() override { timerRunning = false; }
    DiagOptions options() const override { return opts; }
    void rxSignal() override { ++flashes; }
    void rowChanged(int detector) override { rows << detector; }
    void logLine(const QString& line) override { log << line; }
    QDateTime now() const override { return clock; }

    // Clears what was recorded but keeps options, clock and timer state, so frames fed beforehand
    // leave no trace in the checks.
    void forget()
    {
        rows.clear();
        log.clear();
        flashes = 0;
        timerStarts = 0;
    }

    DiagOptions opts;
    QDateTime clock = tenFifteen;
    bool timerRunning = false;
    int timerStarts = 0;
    int flashes = 0;
    QList<int> rows;
    QStringList log;
};

struct Fixture
{
    Fixture() { stream.setFormats(fixedFormats); }
    void feed(const QByteArray& data)
    {
        // Each byte goes in through its own receive call; the cast to uint8_t keeps bytes such as
        // 128 or 200 in 128..255 instead of negative char values.
        for (const char b : data)
            stream.receive(std::uint8_t(b));
    }
    FakeHost host;
    // Built after host, which is declared first, and given host twice: once as the control side
    // and once as the host side.
    DiagStream stream{host, host};
};

// Inclusive list; range(9, 32) gives the 24 numbers 9 through 32.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int n = from; n <= to; ++n)
        r << n;
    return r;
}

// Only captureless lambdas convert to this function pointer; the change is applied to
// default-constructed options.
DiagOptions with(void (*change)(DiagOptions&))
{
    DiagOptions o;
    change(o);
    return o;
}

// The log line report5 yields at the fixed clock with default options.
const QString info5 = QStringLiteral("10:15:02: INFO  Melder:05 Data:00000101 a1:128 a2:003");

} // namespace

class TestDiagStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frames_data();
    void frames();
    void unknownDetectorUnderFilters_data();
    void unknownDetectorUnderFilters();
    void frameTimer();
    void stamps_data();
    void stamps();
    void runLines();
    void timeFormatsOfLocale();
    void presenceList();
    void logLines();
    void logLinesEditedOnDisk_data();
    void logLinesEditedOnDisk();
    void logLinesExchangedAndBack_data() { logLinesEditedOnDisk_data(); }
    void logLinesExchangedAndBack();
};

// Each row: frames fed first (their effects forgotten), detectors whose log mark
// is then cleared, the options, the bytes under test, and what they must do.
void TestDiagStream::frames_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<int>>("unmarked");
    QTest::addColumn<DiagOptions>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("flashes");
    // framePos after input; 0 means no frame is left open.
    QTest::addColumn<int>("openAfter");

    const QByteArray report5 = bytes({2, 0, 5, 5, 128, 3, 0});
    const DiagOptions defaults;
    const DiagOptions changesOnly = with([](DiagOptions& o) { o.onlyChanges = true; });

    // The leading bytes produce no line and no row; only the report after them is logged, redraws
    // row 5 and flashes once.
    QTest::newRow("idle junk dropped, then a frame")
        << QByteArray() << QList<int>() << defaults << bytes({0, 7, 200}) + report5
        << QStringList{info5} << QList<int>{5} << 1 << 0;
    QTest::newRow("info frame") << QByteArray() << QList<int>() << defaults
                                << bytes({2, 0, 7, 5, 128, 3, 0})
                                << QStringList{QStringLiteral(
                                       "10:15:02: INFO  Melder:07 Data:00000101 a1:128 a2:003")}
                                << QList<int>{7} << 1 << 0;
    // No row is expected here, yet a line is still logged.
    QTest::newRow("error frame, detector not present before")
        << QByteArray() << QList<int>() << defaults << bytes({1, 1, 0, 0, 0, 64, 0})
        << QStringList{QStringLiteral(
               "10:15:02: (1)- FEHLER MELDER -  00000000 00000000 00000000 01000000")}
        << QList<int>() << 1 << 0;
    QTest::newRow("system reset") << QByteArray() << QList<int>() << defaults
                                  << bytes({3, 1, 1, 2, 0, 0, 0})
                                  << QStringList{QStringLiteral(
                                         "10:15:02:  SYSTEM-INFO RESET  (RK5E-Firmware:1.02)")}
                                  << QList<int>() << 1 << 0;
    QTest::newRow("other system frame without stamp: empty line")
        << QByteArray() << QList<int>() << with([](DiagOptions& o) { o.showTime = false; })
        << bytes({3, 2, 0, 0, 0, 0, 0}) << QStringList{QString()} << QList<int>() << 1 << 0;
    QTest::newRow("same report again, all lines") << report5 << QList<int>() << defaults << report5
                                                  << QStringList{info5} << QList<int>() << 1 << 0;
    // After an identical report, default options log it again, while onlyChanges logs nothing and
    // redraws no row.
    QTest::newRow("same report again, changes only")
        << report5 << QList<int>() << changesOnly << report5 << QStringList() << QList<int>() << 1
        << 0;
    QTest::newRow("new a1, changes with analog")
        << report5 << QList<int>() << changesOnly << bytes({2, 0, 5, 5, 129, 3, 0})
        << QStringList{QStringLiteral("10:15:02: INFO  Melder:05 Data:00000101 a1:129 a2:003")}
        << QList<int>{5} << 1 << 0;
    // With analog off, the changed a1 gives no line, but row 5 is still redrawn because its record
    // was updated.
    QTest::newRow("new a1, changes without analog")
        << report5 << QList<int>() << with([](DiagOptions& o) {
               o.onlyChanges = true;
               o.analog = false;
           })
        << bytes({2, 0, 5, 5, 129, 3, 0}) << QStringList() << QList<int>{5} << 1 << 0;
    QTest::newRow("new inputs, changes without digital")
        << report5 << QList<int>() << with([](DiagOptions& o) {
               o.onlyChanges = true;
               o.digital = false;
           })
        << bytes({2, 0, 5, 4, 128, 3, 0}) << QStringList() << QList<int>{5} << 1 << 0;
    QTest::newRow("error over, detector 32 present before")
        << bytes({2, 0, 32, 0, 0, 0, 0}) << QList<int>() << defaults
        << bytes({1, 0, 128, 0, 0, 0, 0})
        << QStringList{QStringLiteral(
               "10:15:02: (0)- FEHLER vorbei -  10000000 00000000 00000000 00000000")}
        << QList<int>{32} << 1 << 0;
    // Expected rows run from the lowest named detector through 32: detector 1 gives all 32 rows,
    // just as 9 gives 9..32 in the next row.
    QTest::newRow("detector 1 missing rewrites rows 1..32")
        << bytes({2, 0, 1, 0, 0, 0, 0}) << QList<int>() << defaults << bytes({1, 1, 0, 0, 0, 1, 0})
        << QStringList{QStringLiteral(
               "10:15:02: (1)- FEHLER MELDER -  00000000 00000000 00000000 00000001")}
        << range(1, 32) << 1 << 0;
    QTest::newRow("mask bytes name detectors 25, 17 and 9")
        << bytes({2, 0, 25, 0, 0, 0, 0}) + bytes({2, 0, 17, 0, 0, 0, 0}) +
               bytes({2, 0, 9, 0, 0, 0, 0})
        << QList<int>() << with([](DiagOptions& o) { o.showError = false; })
        << bytes({1, 1, 1, 1, 1, 0, 0}) << QStringList() << range(9, 32) << 1 << 0;
    // showError false hides the line only; records, rows and the flash behave as with errors
    // shown.
    QTest::newRow("errors off: records still updated, indicator still flashes")
        << bytes({2, 0, 1, 0, 0, 0, 0}) << QList<int>()
        << with([](DiagOptions& o) { o.showError = false; }) << bytes({1, 1, 0, 0, 0, 1, 0})
        << QStringList() << range(1, 32) << 1 << 0;
    QTest::newRow("infos off") << QByteArray() << QList<int>()
                               << with([](DiagOptions& o) { o.showData = false; }) << report5
                               << QStringList() << QList<int>{5} << 1 << 0;
    // The first frame is not logged because detector 7's mark was cleared; rows expected are 7 for
    // it, 7..32 for the error frame and 5 for report5, and each of the three frames flashes.
    QTest::newRow("log marks only, detector 7 unmarked")
        << QByteArray() << QList<int>{7} << with([](DiagOptions& o) { o.onlyLog = true; })
        << bytes({2, 0, 7, 0, 0, 0, 0}) + bytes({1, 1, 0, 0, 0, 64, 0}) + report5
        << QStringList{QStringLiteral(
                           "10:15:02: (1)- FEHLER MELDER -  00000000 00000000 00000000 01000000"),
                       info5}
        << QList<int>{7,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                      20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 5}
        << 3 << 0;
    // rxSignal false stops the flashes only; the line and the row still appear.
    QTest::newRow("indicator off")
        << QByteArray() << QList<int>() << with([](DiagOptions& o) { o.rxSignal = false; })
        << report5 << QStringList{info5} << QList<int>{5} << 0 << 0;
    // Joined inside a frame: a data value 3 opens a frame that takes in the next
    // frame's start; the stream runs out of step until a gap or a timeout.
    QTest::newRow("joined inside a frame")
        << QByteArray() << QList<int>() << defaults << bytes({128, 3, 0}) + report5
        << QStringList{QStringLiteral("10:15:02: ")} << QList<int>() << 1 << 2;
}

void TestDiagStream::frames()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, unmarked);
    QFETCH(DiagOptions, options);
    QFETCH(QByteArray, input);

    Fixture f;
    // The earlier frames set up the records, such as a detector already present or the last values
    // onlyChanges compares against.
    f.feed(before);
    // Every detector starts marked, so toggling clears the mark.
    for (const int n : unmarked)
        f.stream.records().toggleLogMark(n);
    f.host.forget();
    // Options are set only after before was fed and forgotten, so before is always processed under
    // defaults.
    f.host.opts = options;
    f.feed(input);

    QTEST(f.host.log, "log");
    QTEST(f.host.rows, "rows");
    QTEST(f.host.flashes, "flashes");
    QTEST(f.stream.framePos(), "openAfter");
}

void TestDiagStream::unknownDetectorUnderFilters_data()
{
    QTest::addColumn<int>("detector");
    QTest::addColumn<DiagOptions>("options");
    QTest::addColumn<bool>("logged");

    // Neither 0 nor 40 names a detector in 1..detectorCount, so their reports may be logged but
    // must never touch a record or a row.
    for (const int n : {0, 40}) {
        const QByteArray tag = "detector " + QByteArray::number(n);
        // Only unfiltered options log the line; each filter below drops a report from a detector
        // with no record.
        QTest::newRow(tag + ", all") << n << DiagOptions{} << true;
        QTest::newRow(tag + ", log marks only")
            << n << with([](DiagOptions& o) { o.onlyLog = true; }) << false;
        QTest::newRow(tag + ", changes only")
            << n << with([](DiagOptions& o) { o.onlyChanges = true; }) << false;
        QTest::newRow(tag + ", infos off")
            << n << with([](DiagOptions& o) { o.showData = false; }) << false;
    }
}

void TestDiagStream::unknownDetectorUnderFilters()
{
    QFETCH(int, detector);
    QFETCH(DiagOptions, options);
    QFETCH(bool, logged);

    Fixture f;
    f.host.opts = options;
    // A copy taken before the frame, to prove afterwards that no record from 1 to detectorCount
    // changed.
    DiagRecords before = f.stream.records();
    f.feed(bytes({2, 0, detector, 15, 1, 2, 0}));

    // The detector number is zero-padded to two digits, so 0 reads Melder:00 and 40 reads
    // Melder:40.
    const QString line = QStringLiteral("10:15:02: INFO  Melder:%1 Data:00001111 a1:001 a2:002")
                             .arg(detector, 2, 10, QLatin1Char('0'));
    QCOMPARE(f.host.log, logged ? QStringList{line} : QStringList());
    QVERIFY(f.host.rows.isEmpty());
    for (int n = 1; n <= detectorCount; ++n)
        QCOMPARE(f.stream.records().now(n), before.now(n));
}

void TestDiagStream::frameTimer()
{
    Fixture f;
    // Every filter off: the timeout line is written all the same.
    f.host.opts = {false, false, false, false, true, true, false, false};

    // A lone first byte starts the frame timer and leaves one byte open.
    f.feed(bytes({1}));
    QVERIFY(f.host.timerRunning);
    QCOMPARE(f.stream.framePos(), 1);
    // Calling frameTimeout directly stands for the timer running out: it logs the timeout line,
    // stops the timer and empties the frame.
    f.stream.frameTimeout();
    QCOMPARE(f.host.log, QStringList{stringTimeoutLine});
    QVERIFY(!f.host.timerRunning);
    QCOMPARE(f.stream.framePos(), 0);

    // The second byte stops the timer; a stall after it leaves the frame open,
    // and whatever bytes come next complete it.
    f.host.forget();
    f.host.opts = DiagOptions{};
    f.feed(bytes({2, 0}));
    QVERIFY(!f.host.timerRunning);
    f.feed(bytes({5, 5, 128}));
    // Only one start: byte 2 started the timer after forget, and the bytes after the stall did not
    // start it again.
    QCOMPARE(f.host.timerStarts, 1);
    // Five bytes are held: two before the stall and three after it.
    QCOMPARE(f.stream.framePos(), 5);
    // These two bytes complete the seven-byte frame, which then logs exactly as report5 does.
    f.feed(bytes({3, 0}));
    QCOMPARE(f.host.log, QStringList{info5});

    // A start drops a frame left open.
    f.host.forget();
    f.feed(bytes({2, 0, 5}));
    f.stream.startRun(tenFifteen, false);
    // The leftover bytes of the dropped frame yield no line of their own; only the complete report
    // after them is logged.
    f.feed(bytes({5, 128, 4, 0}) + bytes({2, 0, 5, 5, 128, 3, 0}));
    QCOMPARE(f.host.log, QStringList{info5});
}

void TestDiagStream::stamps_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QDateTime>("frameTime");
    QTest::addColumn<QString>("stamp");

    const QDate day(2026, 12, 17);
    QTest::newRow("absolute") << QDateTime(day, QTime(8, 0)) << false << tenFifteen << "10:15:02";
    // Relative stamps count from the start: 10:15:02 minus 10:00 gives 00:15:02.
    QTest::newRow("relative") << QDateTime(day, QTime(10, 0)) << true << tenFifteen << "00:15:02";
    // 23:59 to 00:01 the next day is two minutes, so the date counts as well as the time of day.
    QTest::newRow("relative across midnight")
        << QDateTime(day, QTime(23, 59)) << true << QDateTime(day.addDays(1), QTime(0, 1))
        << "00:02:00";
    // 25 hours and 5 seconds show as 01:00:05, so the stamp wraps at 24 hours.
    QTest::newRow("relative after a day and more")
        << QDateTime(day, QTime(9, 0)) << true << QDateTime(day.addDays(1), QTime(10, 0, 5))
        << "01:00:05";
    // One second before the start wraps back to 23:59:59 instead of going negative.
    QTest::newRow("clock set back")
        << QDateTime(day, QTime(10, 0)) << true << QDateTime(day, QTime(9, 59, 59)) << "23:59:59";
}

void TestDiagStream::stamps()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, relative);
    QFETCH(QDateTime, frameTime);
    QFETCH(QString, stamp);

    Fixture f;
    f.stream.startRun(start, relative);
    // The clock is set after startRun, so the start comes only from start and the frame's time
    // only from frameTime.
    f.host.clock = frameTime;
    f.feed(bytes({3, 1, 1, 2, 0, 0, 0}));
    QCOMPARE(f.host.log,
             QStringList{stamp + QStringLiteral(":  SYSTEM-INFO RESET  (RK5E-Firmware:1.02)")});
}

void TestDiagStream::runLines()
{
    const QDate day(2026, 12, 17);
    // The last two arguments appear as the version, 1 and 4 giving v1.04.
    QCOMPARE(startLine(tenFifteen, fixedFormats, 1, 4),
             QStringLiteral("  Start: 10:15:02    Datum: 17.12.26   (RK5E.exe v1.04)"));
    // The run spans midnight: 23:50 to 00:10 the next day gives 00:20:00, while the end shows only
    // its clock time.
    QCOMPARE(endLine(QDateTime(day.addDays(1), QTime(0, 10)), QDateTime(day, QTime(23, 50)),
                     fixedFormats),
             QStringLiteral("  Ende:  00:10:00    Diagnose-Dauer(hh:mm:ss): 00:20:00"));
}

void TestDiagStream::timeFormatsOfLocale()
{
    // Qt's long formats end in the time zone, which the log leaves out.
    QCOMPARE(TimeFormats::of(QLocale(QLocale::German, QLocale::Germany)).longTime,
             QStringLiteral("HH:mm:ss"));
    QCOMPARE(TimeFormats::of(QLocale(QLocale::English, QLocale::UnitedStates)).longTime,
             QStringLiteral("h:mm:ss AP"));
    QCOMPARE(TimeFormats::of(QLocale(QLocale::German, QLocale::Germany)).shortDate,
             QStringLiteral("dd.MM.yy"));
}

void TestDiagStream::presenceList()
{
    Fixture f;
    ImageArray image{};
    // Bytes 31 and 36 lie outside the presence list and must come through adoptPresent unchanged.
    image[31] = 0xAA;
    image[32] = 0x03; // detectors 1 and 2 expected
    image[35] = 0x80; // and 32
    image[36] = 0x55;

    // By these values, bit k of byte 32 + b is detector 8b + k + 1: 0x03 in byte 32 gives 1 and 2,
    // and 0x80 in byte 35 gives 32.
    f.stream.records().loadExpected(image);
    QList<int> expected;
    for (int n = 1; n <= detectorCount; ++n)
        if (f.stream.records().now(n).expected)
            expected << n;
    QCOMPARE(expected, (QList<int>{1, 2, 32}));

    // Before any report the list is emptied.
    ImageArray adopted = image;
    // With no report received, bytes 32..35 are all cleared.
    f.stream.records().adoptPresent(adopted);
    QCOMPARE(adopted[32] | adopted[33] | adopted[34] | adopted[35], 0);

    f.feed(bytes({2, 0, 3, 0, 0, 0, 0}) + bytes({2, 0, 17, 0, 0, 0, 0}) +
           bytes({2, 0, 9, 0, 0, 0, 0}) + bytes({1, 1, 0, 0, 1, 0, 0}));
    adopted = image;
    f.stream.records().adoptPresent(adopted);
    // With the same bit order, 4 in byte 32 is detector 3 and 1 in byte 34 is detector 17; 9 is
    // absent, as its " fehlt" cell below shows it missing.
    QCOMPARE((QList<int>{adopted[32], adopted[33], adopted[34], adopted[35]}),
             (QList<int>{4, 0, 1, 0}));
    QCOMPARE(adopted[31], 0xAA);
    QCOMPARE(adopted[36], 0x55);

    QCOMPARE(cellText(f.stream.records().now(3), 2), QStringLiteral("anwesend"));
    QCOMPARE(cellText(f.stream.records().now(9), 2), QStringLiteral(" fehlt"));
    QCOMPARE(cellText(f.stream.records().now(1), 0), QStringLiteral(">"));
    // The label is five characters wide: three spaces, then the number padded to two digits.
    QCOMPARE(detectorLabel(7), QStringLiteral("   07"));
    // Detectors start marked, so this first toggle clears the mark.
    f.stream.records().toggleLogMark(3);
    QCOMPARE(cellText(f.stream.records().now(3), logColumn), QStringLiteral("-"));
    f.stream.records().now(3).logMark = 5; // any value but 0 counts as set
    // A logMark of 5 counts as set, so this toggle clears it again.
    f.stream.records().toggleLogMark(3);
    QCOMPARE(cellText(f.stream.records().now(3), logColumn), QStringLiteral("-"));
}

void TestDiagStream::logLines()
{
    LogLines log;
    log.append(QStringLiteral("first"));
    // An empty line is kept as a line of its own and is written as a bare CRLF.
    log.append(QString());
    log.append(QStringLiteral("Änderung \u20ac"));     // the euro sign has no Latin-1 code
    const QString longLine(3 << 20, QLatin1Char('x')); // larger than a storage block
    log.append(longLine);
    log.append(QStringLiteral("last"));
    log.replace(0, QStringLiteral("typed über"));

    QCOMPARE(log.size(), 5);
    QCOMPARE(log.line(0), QStringLiteral("typed über"));
    // Lines are stored as Latin-1: the euro sign becomes '?' while Ä survives.
    QCOMPARE(log.line(2), QStringLiteral("Änderung ?"));
    QCOMPARE(log.line(3), longLine);
    QCOMPARE(log.line(4), QStringLiteral("last"));

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(log.writeTo(file));
    // Each line, the last one included, ends in CRLF and is written as Latin-1, so ü is byte 0xFC
    // and Ä is 0xC4.
    const QByteArray expected = QByteArray("typed \xfc"
                                           "ber\r\n\r\n\xc4nderung ?\r\n") +
                                longLine.toLatin1() + "\r\nlast\r\n";
    QCOMPARE(file.data(), expected);

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // Writing to a read-only buffer fails; Qt's warning about it is declared as expected so it
    // does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*ReadOnly.*")));
    QVERIFY(!log.writeTo(readOnly));

    log.clear();
    QVERIFY(log.isEmpty());
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    // An empty log writes successfully and produces no bytes, not even a line ending.
    QVERIFY(log.writeTo(empty));
    QVERIFY(empty.data().isEmpty());
}

void TestDiagStream::logLinesEditedOnDisk_data()
{
    QTest::addColumn<LogEdit>("edit");
    // 30 000 lines in segments of 8192: the first three are on disk.
    QTest::newRow("a line changed in the oldest segment") << LogEdit{5, 1, {"changed"}};
    QTest::newRow("lines inserted on disk") << LogEdit{8191, 0, {"a", "b"}};
    QTest::newRow("a range over whole and part segments") << LogEdit{100, 20000, {"joined"}};
    QTest::newRow("everything but the last line") << LogEdit{0, 29999, {}};
    // 29990 lies past the 24576 lines on disk, so this edit touches memory only.
    QTest::newRow("a line in memory") << LogEdit{29990, 1, {"x"}};
}

void TestDiagStream::logLinesEditedOnDisk()
{
    QFETCH(LogEdit, edit);
    LogLines log(64 * 1024);
    QStringList model;
    for (int i = 0; i < 30000; ++i) {
        model << QStringLiteral("line %1").arg(i);
        log.append(model.last());
    }
    QVERIFY(log.linesOnDisk() >= 3 * 8192);

    // log and model take the same steps, so model holds the expected content.
    log.remove(edit.at, edit.removed);
    model.remove(edit.at, edit.removed);
    // Inserting at at + k one line at a time keeps the inserted lines in their given order.
    for (qsizetype k = 0; k < edit.inserted.size(); ++k) {
        log.insert(edit.at + k, edit.inserted[k]);
        model.insert(edit.at + k, edit.inserted[k]);
    }
    // More lines after the edit move the oldest in-memory segments to disk again.
    for (int i = 0; i < 20000; ++i) {
        model << QStringLiteral("more %1").arg(i);
        log.append(model.last());
    }

    // Every line is compared, then the written file: lines joined by CRLF plus one final CRLF, as
    // Latin-1.
    QCOMPARE(log.size(), model.size());
    for (qsizetype i = 0; i < model.size(); ++i)
        if (log.line(i) != model[i])
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i).arg(log.line(i))));
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(log.writeTo(file));
    QCOMPARE(file.data(), (model.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

// An edit as an exchange, and the lines it took out put back after more lines
// arrived and the pieces went to disk: the log is whole again.
void TestDiagStream::logLinesExchangedAndBack()
{
    QFETCH(LogEdit, edit);
    LogLines log(64 * 1024);
    QStringList model;
    for (int i = 0; i < 30000; ++i) {
        model << QStringLiteral("line %1").arg(i);
        log.append(model.last());
    }
    const auto matches = [&log](const QStringList& expected) {
        if (log.size() != expected.size())
            return false;
        for (qsizetype i = 0; i < expected.size(); ++i)
            if (log.line(i) != expected[i])
                return false;
        return true;
    };

    // exchange takes out removed lines, puts inserted in their place and returns a handle to what
    // it took; the test expects a nonzero handle.
    const LogLines::Piece taken = log.exchange(edit.at, edit.removed, edit.inserted);
    QVERIFY(taken != 0);
    QCOMPARE(log.pieceLines(taken), edit.removed);
    QStringList edited = model;
    edited.remove(edit.at, edit.removed);
    for (qsizetype k = 0; k < edit.inserted.size(); ++k)
        edited.insert(edit.at + k, edit.inserted[k]);
    QVERIFY(matches(edited));
    // 20000 more lines push the edited area to disk; after that no piece may keep bytes in memory.
    for (int i = 0; i < 20000; ++i) {
        model << QStringLiteral("more %1").arg(i);
        log.append(model.last());
    }
    QCOMPARE(log.pieceBytesInMemory(), 0);

    // Exchanging the inserted lines for the taken piece restores the original lines, and the
    // returned piece holds the inserted ones, even when there are none.
    const LogLines::Piece back = log.exchange(edit.at, edit.inserted.size(), taken);
    QVERIFY(back != 0);
    QCOMPARE(log.pieceLines(back), edit.inserted.size());
    QVERIFY(matches(model));
    log.dropPiece(back);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(log.writeTo(file));
    // A snapshot stays whole when the log is cleared before it is written.
    const LogLines::Snapshot shot = log.snapshot();
    log.clear();
    QBuffer later;
    later.open(QIODevice::WriteOnly);
    // The snapshot, written after clear, must give the same bytes as the log written before it.
    QVERIFY(shot.writeTo(later));
    QCOMPARE(later.data(), file.data());
    QCOMPARE(file.data(), (model.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

QTEST_GUILESS_MAIN(TestDiagStream)
#include "tst_diagstream.moc"
