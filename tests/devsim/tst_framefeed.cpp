/*
 * Exercises the feeds that produce timed diagnostic frames: ScriptFeed parsed from text,
 * GeneratorFeed with random info and error frames, SiteFeed with its ScaledFeed copy over two long
 * cycles, and WalkFeed for a walk test. Each feed hands out steps, each a pause plus the bytes to
 * send. A finite feed ends by returning an empty step and replays from its beginning after
 * restart. The steps are fed into the reception statistics and the walk record to check what a
 * listener concludes: report counts, gaps, time in error and missing walk inputs.
 */
#include "devsim/framefeed.h"
#include "survey/surveystats.h"
#include "tests/support/testdata.h"
#include "walktest/walkrecord.h"

#include <QtTest>

using namespace std::chrono;

class TestFrameFeed : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void script();
    void badScripts_data();
    void badScripts();
    void generator();
    void siteOverHours();
    void detectorLists_data();
    void detectorLists();
    void walkLeavesTheLastInputOut_data();
    void walkLeavesTheLastInputOut();
};

void TestFrameFeed::script()
{
    // On a bad script, parse returns null and fills error; comment lines and blank lines are
    // skipped.
    QString error;
    auto feed = ScriptFeed::parse(QStringLiteral("# comment\n"
                                                 "wait 100\n"
                                                 "2 0 5 5 128 3 0   # a report\n"
                                                 "\n"
                                                 "wait 20\n"
                                                 "wait 5\n"
                                                 "$FF,0x10 , 7\n"
                                                 "1\n"
                                                 "wait 300\n"),
                                  false, error);
    QVERIFY2(feed, qPrintable(error));
    // Consecutive waits add up, so 20 + 5 gives 25 ms before the next line. $FF and 0x10 are hex
    // bytes, and commas and spaces both separate values. A line with no wait before it comes with
    // pause 0, and a trailing wait becomes a last step with no bytes so that its 300 ms is kept.
    const QList<std::pair<milliseconds, QByteArray>> expected{
        {milliseconds(100), bytes({2, 0, 5, 5, 128, 3, 0})},
        {milliseconds(25), bytes({255, 16, 7})},
        {milliseconds(0), bytes({1})},
        {milliseconds(300), QByteArray()}};
    // After restart, the second round must replay the same four steps and then end again.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [pause, sent] : expected) {
            const auto step = feed->next();
            QVERIFY(step);
            QCOMPARE(duration_cast<milliseconds>(step->pause), pause);
            QCOMPARE(step->bytes, sent);
        }
        QVERIFY(!feed->next());
        feed->restart();
    }

    // With the repeat flag set, a one-line script never ends: each next() returns its bytes again.
    auto repeating = ScriptFeed::parse(QStringLiteral("1 2 3"), true, error);
    QVERIFY(repeating);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(repeating->next()->bytes, bytes({1, 2, 3}));
}

void TestFrameFeed::badScripts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("byte beyond 255") << "2 0 5\n2 0 256"
                                     << "line 2: '256' is no byte value 0..255";
    QTest::newRow("negative byte") << "-1"
                                   << "line 1: '-1' is no byte value 0..255";
    QTest::newRow("word") << "frame 1 2"
                          << "line 1: 'frame' is no byte value 0..255";
    // A wait must carry a number of milliseconds from 0 to 3600000, that is, up to one hour.
    QTest::newRow("wait without time")
        << "wait"
        << "line 1: 'wait' needs a number of milliseconds 0..3600000";
    QTest::newRow("wait too long") << "wait 3600001"
                                   << "line 1: 'wait' needs a number of milliseconds 0..3600000";
    // A script of only comments and blank lines is refused because it sends nothing.
    QTest::newRow("nothing to send") << "# only\n\n"
                                     << "the script sends nothing";
}

void TestFrameFeed::badScripts()
{
    QFETCH(QString, text);
    QString error;
    QVERIFY(!ScriptFeed::parse(text, false, error));
    // QTEST compares the filled error with the row's error column.
    QTEST(error, "error");
}

void TestFrameFeed::generator()
{
    // Detectors 3, 9 and 30 are listed, at the highest frame rate. The 400 steps are a first frame
    // with pause 0, then 399 frames 7291 µs apart, each 7 bytes long.
    GeneratorFeed feed(GeneratorFeed::maxFramesPerSecond, {3, 9, 30});
    QList<QByteArray> frames;
    for (int i = 0; i < 400; ++i) {
        const auto step = feed.next();
        QVERIFY(step);
        QCOMPARE(step->bytes.size(), 7);
        QCOMPARE(step->pause, i == 0 ? microseconds(0) : microseconds(7291));
        frames << step->bytes;
    }
    QCOMPARE(frames.first(), bytes({3, 1, 1, 2, 0, 0, 0}));

    // Info frames only of the listed detectors; error frames name one of them
    // that drops out, then the same one's error is over.
    int missing = 0;
    int dropouts = 0;
    for (const QByteArray& f : frames.mid(1)) {
        // Kind 2 is an info frame: byte 2 names a listed detector, never the one currently dropped
        // out, and byte 3 has its high nibble clear.
        if (f[0] == 2) {
            QVERIFY(QList<int>({3, 9, 30}).contains(int(f[2])));
            QVERIFY(int(f[2]) != missing);
            QVERIFY((std::uint8_t(f[3]) & 0xF0) == 0);
            continue;
        }
        // Any other frame must be kind 1, an error frame, whose byte 1 is 1 when a dropout starts
        // and 0 when it ends.
        QCOMPARE(int(f[0]), 1);
        QCOMPARE(int(f[1]), missing == 0 ? 1 : 0);
        // Bytes 2 to 5 form a big-endian 32-bit mask with one bit per detector. Detector 30 is bit
        // 29, so byte 2 is 0x20; detector 9 is bit 8, so byte 4 is 1.
        const quint32 mask = std::uint8_t(f[5]) | std::uint8_t(f[4]) << 8 |
                             std::uint8_t(f[3]) << 16 | quint32(std::uint8_t(f[2])) << 24;
        QCOMPARE(qPopulationCount(mask), 1);
        const int detector = qCountTrailingZeroBits(mask) + 1;
        QVERIFY(QList<int>({3, 9, 30}).contains(detector));
        // Starts and ends must pair up on the same detector, and the 399 frames give five such
        // dropouts.
        if (missing == 0) {
            missing = detector;
            ++dropouts;
        } else {
            QCOMPARE(detector, missing);
            missing = 0;
        }
    }
    QCOMPARE(dropouts, 5);

    // Each listener gets the same traffic.
    feed.restart();
    for (const QByteArray& f : frames)
        QCOMPARE(feed.next()->bytes, f);

    // At two frames a second, the pause after the first frame is 500000 µs.
    GeneratorFeed slow(2, {1});
    slow.next();
    QCOMPARE(slow.next()->pause, microseconds(500000));
}

// Two cycles of a site, 60 s apart, through the reception statistics: every
// detector at its own interval, the last one silent 15 intervals each cycle,
// the first one 5 intervals in error, a reset per cycle; scaled, the same
// frames come with pauses 480 times shorter.
void TestFrameFeed::siteOverHours()
{
    // The last detector, 9, is the one that goes silent.
    const QList<int> detectors{2, 3, 4, 5, 9};
    SiteFeed feed(seconds(60), detectors);
    // A second SiteFeed passed through ScaledFeed with a factor of 480 must match the first one
    // step for step.
    ScaledFeed scaled(std::make_unique<SiteFeed>(seconds(60), detectors), 480);
    Survey::Statistics stats;
    stats.start(0);
    qint64 at = 0; // ms
    qint64 micros = 0;
    // One cycle is 100 intervals of 60 s, or 6000000 ms; the loop runs until time passes two
    // cycles.
    const qint64 cycle = 100 * 60 * 1000;
    while (at < 2 * cycle) {
        const auto step = feed.next();
        const auto fast = scaled.next();
        QVERIFY(step && fast);
        QCOMPARE(fast->bytes, step->bytes);
        // Scaled pauses are the originals divided by 480, with under 480 µs of rounding allowed
        // once multiplied back.
        QVERIFY(qAbs(fast->pause.count() * 480 - step->pause.count()) < 480);
        // Time is summed in microseconds and converted to milliseconds only for the statistics, so
        // short pauses are not lost to rounding.
        micros += step->pause.count();
        at = micros / 1000;
        // Steps with no bytes only advance time.
        if (!step->bytes.isEmpty()) {
            Diag::Frame frame;
            std::copy(step->bytes.begin(), step->bytes.end(), frame.begin());
            stats.frame(frame, at);
        }
    }
    stats.end(at);
    const Survey::Snapshot s = stats.snapshot();
    QCOMPARE(s.run.resets, 3);
    // Detector 2 spends 5 intervals of 60 s in error each cycle, 2 × 300000 = 600000 ms in all.
    // One start frame and one end frame per cycle give 4 error frames.
    QCOMPARE(s.detectors[2].timeInError, 2 * 5 * 60 * 1000);
    QCOMPARE(s.detectors[2].errorFrames, 4);
    for (qsizetype i = 0; i < detectors.size(); ++i) {
        const Survey::DetectorStats& d = s.detectors[std::size_t(detectors[i])];
        // By index, intervals cycle through 60, 69, 78 and 87 s. Detector 3 at 69 s should give
        // about 12000 / 69 ≈ 174 reports over the run.
        const double interval = 60.0 * (1.0 + 0.15 * double(i % 4));
        const double reports = double(2 * cycle) / 1000.0 / interval;
        if (i + 1 < detectors.size()) {
            // Jitter of 10 %: no silence much beyond one interval.
            QVERIFY(qAbs(double(d.infoFrames) - reports) < 0.05 * reports + 2);
            // Detector 3's longest gap, for example, must stay under 69 × 1.1 = 75.9 s, that is,
            // 75901 ms.
            QVERIFY(d.longestGap < qint64(interval * 1.1 * 1000) + 1);
        } else {
            // Silent from interval 30 to 45 of each cycle.
            QVERIFY(d.longestGap > 14 * 60 * 1000 && d.longestGap < 17 * 60 * 1000);
            // The gap's start, taken within its cycle and measured in 60 s intervals, must fall
            // near interval 30.
            const double phase = double(d.longestGapStart % cycle) / 60000.0;
            QVERIFY2(phase > 28 && phase < 31, qPrintable(QString::number(phase)));
        }
    }
}

void TestFrameFeed::detectorLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("detectors"); // empty: refused
    // Parts are single numbers or ranges joined by commas, spaces are allowed, and a detector
    // named twice appears once.
    QTest::newRow("range and singles") << "1-3,12, 17" << QList<int>{1, 2, 3, 12, 17};
    QTest::newRow("overlap counted once") << "5-6,6,5" << QList<int>{5, 6};
    QTest::newRow("all") << "1-32" << [] {
        QList<int> all;
        for (int n = 1; n <= 32; ++n)
            all << n;
        return all;
    }();
    // A number outside 1 to 32, a reversed range, an empty part or a second dash refuses the whole
    // list.
    QTest::newRow("beyond 32") << "30-33" << QList<int>();
    QTest::newRow("zero") << "0" << QList<int>();
    QTest::newRow("backwards") << "8-1" << QList<int>();
    QTest::newRow("empty part") << "1,,2" << QList<int>();
    QTest::newRow("two dashes") << "1-2-3" << QList<int>();
}

void TestFrameFeed::detectorLists()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, detectors);
    const auto parsed = GeneratorFeed::parseDetectors(text);
    // A refused list gives an empty optional, compared here as an empty list.
    QCOMPARE(parsed.value_or(QList<int>()), detectors);
}

void TestFrameFeed::walkLeavesTheLastInputOut_data()
{
    QTest::addColumn<int>("inputs"); // of detectors 1, 2, ..., four each; then input 4 of 32
    QTest::newRow("a small site") << 2;
    // 124 inputs fill detectors 1 to 31 with four inputs each.
    QTest::newRow("every input of 31 detectors") << 124;
}

// Every input the walk triggers is heard as a change by the walk test, the last
// one is missing, and the whole walk takes well under a minute.
void TestFrameFeed::walkLeavesTheLastInputOut()
{
    QFETCH(int, inputs);
    Walk::Plan plan;
    QList<WalkFeed::Input> walked;
    for (int i = 0; i < inputs; ++i) {
        // Input i goes to detector i / 4 + 1 as input i % 4 + 1, so i = 5 gives detector 2, input
        // 2.
        const int detector = i / 4 + 1;
        // A new planned detector starts at every fourth input, and the inputs after it mark it in
        // place through back().
        if (i % 4 == 0)
            plan.detectors.push_back({detector, QStringLiteral("m.m01"), {}});
        plan.detectors.back().inputs[std::size_t(i % 4 + 1)] = true;
        walked.push_back({detector, i % 4 + 1});
    }
    // Detector 32 plans only input 4 and is walked last; that last walked input is the one the
    // feed leaves out.
    plan.detectors.push_back({32, QString(), {false, false, false, false, true}});
    walked.push_back({32, 4});
    QList<int> detectors;
    for (const Walk::PlannedDetector& d : plan.detectors)
        detectors << d.address;

    // The pace comes from the number of walked inputs, and the walk must still finish in under 30
    // s even with 125 of them.
    WalkFeed feed(detectors, walked, WalkFeed::paceFor(walked.size()));
    Walk::WalkRecord record(plan);
    const QDateTime start = QDateTime::currentDateTime();
    record.runStarted(start);
    microseconds at{0};
    for (int round = 0; round < 2; ++round) {
        // Each step's byte 2 is the detector and byte 3 the input state, stamped with the running
        // sum of pauses.
        while (const auto step = feed.next()) {
            at += step->pause;
            QCOMPARE(step->bytes.size(), 7);
            QCOMPARE(step->bytes[0], char(Diag::InfoFrame));
            record.report(step->bytes[2], std::uint8_t(step->bytes[3]), 0, 0,
                          start.addMSecs(duration_cast<milliseconds>(at).count()));
        }
        QVERIFY(at < seconds(30));
        // Every walked input except the last counts as triggered, and only detector 32, input 4 is
        // missing.
        QCOMPARE(record.triggeredInputs(), inputs);
        QCOMPARE(record.missing().size(), 1);
        QCOMPARE(record.missing()[0].detector, 32);
        QCOMPARE(record.missing()[0].input, 4);
        // A new listener gets the walk from its beginning.
        feed.restart();
        // runStarted starts the record afresh, so the second round is judged on its own.
        record.runStarted(start);
        at = {};
    }
}

QTEST_GUILESS_MAIN(TestFrameFeed)
#include "tst_framefeed.moc"
