/*
 * Exercises the walk test end to end: planning from a site folder, counting triggers in a
 * WalkRecord, the observer and its text lines, feeding the record from a DiagRun over a simulated
 * line, and the JSON export. The helpers in the anonymous namespace turn plans and records into
 * short strings, so each data row can state its expected result in one compact line. smallPlan
 * gives the record tests a fixed plan with seven expected inputs, so they do not depend on the
 * site fixture. The trigger tests time each report one second after the previous one, counted from
 * the run start `nine`.
 */
#include "diagnostics/diagrun.h"
#include "tests/support/simulatedline.h"
#include "tests/support/sitefolder.h"
#include "walktest/walkjson.h"
#include "walktest/walkplan.h"
#include "walktest/walkrecord.h"
#include "walktest/walktext.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QtTest>

using namespace Walk;

namespace {

// Run start shared by the tests; report times are written as nine.addSecs(n), so expected times
// read as seconds into the run.
const QDateTime nine(QDate(2026, 12, 18), QTime(9, 0, 0));

// "1:12 3:1234-" : detector 1 expects inputs 1 and 2 from its file, detector 3
// all four without one.
QString planText(const Plan& plan)
{
    QStringList parts;
    for (const PlannedDetector& d : plan.detectors) {
        QString part = QString::number(d.address) + QLatin1Char(':');
        // Index 0 of inputs is unused, so digits run from 1 to inputCount.
        for (int k = 1; k <= inputCount; ++k)
            if (d.inputs[std::size_t(k)])
                part += QString::number(k);
        // The '-' marks a detector planned without its own file, which is then expected on all
        // four inputs.
        if (d.withoutFile())
            part += QLatin1Char('-');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Detectors 1 (inputs 1, 2) and 2 (input 3 only) with files, 4 without one.
Plan smallPlan()
{
    // Index 0 of each inputs array stays false; the three detectors expect 2 + 1 + 4 = 7 inputs,
    // the total behind "von 7" and the JSON summary below.
    Plan plan;
    plan.detectors.push_back({1, QStringLiteral("m1.m01"), {false, true, true, false, false}});
    plan.detectors.push_back({2, QStringLiteral("m2.m01"), {false, false, false, true, false}});
    // An empty file name is the no-file case, which gives a null file and the note in the JSON
    // export.
    plan.detectors.push_back({4, QString(), {false, true, true, true, true}});
    return plan;
}

// "1.1=2 7.1=1": the count of each input triggered, by detector and input.
QString countsText(const WalkRecord& record)
{
    QStringList parts;
    // Inputs with a zero count are left out, so a record without triggers gives an empty string.
    for (const auto& [address, r] : record.detectors())
        for (int k = 1; k <= inputCount; ++k)
            if (r.inputs[std::size_t(k)].count > 0)
                parts << QStringLiteral("%1.%2=%3")
                             .arg(address)
                             .arg(k)
                             .arg(r.inputs[std::size_t(k)].count);
    return parts.join(QLatin1Char(' '));
}

// Each expected input not yet triggered, as "detector.input", in the order WalkRecord::missing
// returns them.
QString missingText(const WalkRecord& record)
{
    QStringList parts;
    for (const MissingInput& m : record.missing())
        parts << QStringLiteral("%1.%2").arg(m.detector).arg(m.input);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestWalkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plan_data();
    void plan();
    void unreadableSite_data();
    void unreadableSite();
    void triggers_data();
    void triggers();
    void firstTriggerKeepsTimeAndAnalogValues();
    void fedByTheDiagnosticRun();
    void json();
};

void TestWalkTest::plan_data()
{
    // SiteFolder applies each edit to its fixture site before planning; an empty list plans the
    // fixture as it is.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("plan");
    // The fixture's receiver expects detectors 1 to 3, each with a file of its own.
    QTest::newRow("fixture") << QStringList{} << "1:12 2:1 3:1";
    QTest::newRow("inputs switched on in the file")
        << QStringList{"melder02.m01:32=12"} << "1:12 2:34 3:1";
    // With detector 3's file gone it stays in the plan, expected on all four inputs and marked
    // '-'.
    QTest::newRow("detector without a file") << QStringList{"-melder03.m01"} << "1:12 2:1 3:1234-";
    // After this receiver edit detector 2 is no longer planned although its file remains: planOf
    // only visits addresses in the presence list, so a file alone adds nothing.
    QTest::newRow("file of a detector not in the presence list")
        << QStringList{"empfaenger.e01:32=5"} << "1:12 3:1";
    // The plan is unchanged because planOf picks each file by the address stored in it, never by
    // the file name.
    QTest::newRow("matched by address, not by name")
        << QStringList{"melder02.m01:10=3", "melder03.m01:10=2"} << "1:12 2:1 3:1";
    // Detector 3 loses its file and falls back to all four inputs; the file's new address is not
    // in the presence list and adds nothing.
    QTest::newRow("file with another address")
        << QStringList{"melder03.m01:10=9"} << "1:12 2:1 3:1234-";
}

void TestWalkTest::plan()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, plan);
    const SiteFolder folder(edits);
    QString why;
    // planOfFolder returns nothing on failure and puts the reason in why, which QVERIFY2 prints.
    const auto planned = planOfFolder(folder.path(), why);
    QVERIFY2(planned, qPrintable(why));
    QCOMPARE(planText(*planned), plan);
    // The fixture's one receiver file is named in the plan.
    QCOMPARE(planned->receiverFile, QStringLiteral("empfaenger.e01"));
}

void TestWalkTest::unreadableSite_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QString>("why");
    QTest::newRow("no receiver") << QStringList{"-empfaenger.e01"} << false
                                 << "keine Empfänger-Datei (.e01)";
    QTest::newRow("two receivers") << QStringList{"+empfaenger.e01>zweiter.e01"} << false
                                   << "2 Empfänger-Dateien (.e01), erwartet genau eine";
    // For a folder that cannot be listed, the reason is the listing failure's label and text
    // without the folder prefix, and it must contain "/weg: ".
    QTest::newRow("no folder") << QStringList{} << true << "/weg: ";
}

void TestWalkTest::unreadableSite()
{
    QFETCH(QStringList, edits);
    QFETCH(bool, missingFolder);
    QFETCH(QString, why);
    const SiteFolder folder(edits);
    QString reason;
    // missingFolder asks for a path named "weg" under the fixture folder instead of the folder
    // itself.
    const QString path = missingFolder ? folder.path(QStringLiteral("weg")) : folder.path();
    QVERIFY(!planOfFolder(path, reason));
    // Only a part is compared, since for a listable folder planOfFolder puts the folder path in
    // front of planOf's text.
    QVERIFY2(reason.contains(why), qPrintable(reason));
}

void TestWalkTest::triggers_data()
{
    // Reports "detector:inputs", inputs as bits (1 = input 1, 4 = input 3).
    QTest::addColumn<QString>("reports");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QList<int>>("unexpected");

    // All seven expected inputs of smallPlan: the missing list while nothing has been triggered.
    const QString none = QStringLiteral("1.1 1.2 2.3 4.1 4.2 4.3 4.4");
    // Each detector's first report only sets its baseline bits, so nothing counts.
    QTest::newRow("first report sets the baseline only") << "1:3 2:4"
                                                         << "" << none << QList<int>{};
    QTest::newRow("a change triggers") << "1:0 1:1"
                                       << "1.1=1"
                                       << "1.2 2.3 4.1 4.2 4.3 4.4" << QList<int>{};
    // 0 to 1 and 1 to 0 are both changes; the repeated 1 is not, giving a count of 2.
    QTest::newRow("back again counts again") << "1:0 1:1 1:1 1:0"
                                             << "1.1=2"
                                             << "1.2 2.3 4.1 4.2 4.3 4.4" << QList<int>{};
    // Bits 0b01 then 0b10: the XOR is 0b11, so inputs 1 and 2 each count once.
    QTest::newRow("two inputs in one report") << "1:1 1:2"
                                              << "1.1=1 1.2=1"
                                              << "2.3 4.1 4.2 4.3 4.4" << QList<int>{};
    // The baseline is per detector: 1:0 sets detector 1's, the first 2:1 sets detector 2's, and
    // the second 2:1 changes nothing.
    QTest::newRow("another detector's report is no baseline") << "1:0 2:1 2:1"
                                                              << "" << none << QList<int>{};
    // Detector 2 expects only input 3; its input 1 is counted, yet neither the triggered sum nor
    // the missing list changes.
    QTest::newRow("an input not expected is counted, not missing")
        << "2:0 2:1"
        << "2.1=1" << none << QList<int>{};
    // 15 = 0b1111 flips all four bits of detector 4; detectors 1 and 2 reach their expected inputs
    // the same way, so nothing is missing.
    QTest::newRow("detector without a file: all four")
        << "4:0 4:15 1:0 1:3 2:0 2:4"
        << "1.1=1 1.2=1 2.3=1 4.1=1 4.2=1 4.3=1 4.4=1"
        << "" << QList<int>{};
    // 8 = 0b1000 flips bit 3, counted as input 4 of detector 7; detector 9 sends only a baseline,
    // yet is unexpected because it was heard.
    QTest::newRow("detector not expected is a Hinweis") << "7:0 7:8 9:1"
                                                        << "7.4=1" << none << QList<int>{7, 9};
    // 240 = 0xf0 sets only bits above the fourth; report masks them off, so no change is seen.
    QTest::newRow("bits beyond the four inputs are ignored") << "1:0 1:240"
                                                             << "" << none << QList<int>{};
}

void TestWalkTest::triggers()
{
    QFETCH(QString, reports);
    QFETCH(QString, counts);
    QFETCH(QString, missing);
    QFETCH(QList<int>, unexpected);
    // A fresh record per row; runStarted resets it and sets the run start.
    WalkRecord record(smallPlan());
    record.runStarted(nine);
    QDateTime at = nine;
    for (const QString& report : reports.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first report comes at nine + 1 s, each next one a second later.
        at = at.addSecs(1);
        // "d:b" is split into the detector address and its input bits; both analog values are 0.
        record.report(report.section(u':', 0, 0).toInt(),
                      std::uint8_t(report.section(u':', 1).toInt()), 0, 0, at);
    }
    QCOMPARE(countsText(record), counts);
    QCOMPARE(missingText(record), missing);
    QCOMPARE(record.unexpected(), unexpected);
    // complete() holds exactly when no expected input is missing.
    QCOMPARE(record.complete(), missing.isEmpty());
    // Only expected inputs count as triggered, so in every row triggered plus missing equals the
    // seven expected.
    QCOMPARE(record.triggeredInputs() + record.missing().size(), record.expectedInputs());
}

// The first change keeps its time and values; later ones only count. The
// observer hears each change once, and a detector not expected when first heard.
void TestWalkTest::firstTriggerKeepsTimeAndAnalogValues()
{
    WalkRecord record(smallPlan());
    QList<Trigger> heard;
    // The observer is set before runStarted; resetting the records leaves it in place, so the
    // reports below still reach heard.
    record.setObserver([&heard](const Trigger& t) { heard << t; });
    record.runStarted(nine);
    // Baseline at +1 s; the report at +2 s sets input 1, its first trigger, with analog values 11
    // and 21.
    record.report(1, 0, 10, 20, nine.addSecs(1));
    record.report(1, 1, 11, 21, nine.addSecs(2));
    // At +3 s input 1 clears again, a second trigger that keeps the first time and values; +4 s
    // repeats the bits and is no change.
    record.report(1, 0, 12, 22, nine.addSecs(3));
    record.report(1, 0, 13, 23, nine.addSecs(4));
    // Detector 8 is not planned: its first report is told once with input 0, and its repeat is no
    // change.
    record.report(8, 0, 0, 0, nine.addSecs(5));
    record.report(8, 0, 0, 0, nine.addSecs(6));
    const InputRecord& input = record.detectors().at(1).inputs[1];
    QCOMPARE(input.first, nine.addSecs(2));
    QCOMPARE(input.count, 2);
    QCOMPARE(input.a1, 11u);
    QCOMPARE(input.a2, 21u);
    // Three calls: input 1 at +2 s and +3 s, and detector 8 when first heard.
    QCOMPARE(heard.size(), 3);
    QVERIFY(heard[0].first && heard[0].detector == 1 && heard[0].input == 1);
    QVERIFY(!heard[1].first && heard[1].at == nine.addSecs(3));
    QVERIFY(heard[2].detector == 8 && heard[2].input == 0);
    // The first trigger's line carries the progress against the seven expected inputs; the
    // repeat's line carries its count instead.
    QCOMPARE(triggerLine(record, heard[0]),
             QStringLiteral("09:00:02  Melder 1 Eingang 1 ausgelöst, 1 von 7"));
    QCOMPARE(triggerLine(record, heard[1]),
             QStringLiteral("09:00:03  Melder 1 Eingang 1 ausgelöst (2. Mal)"));
    QVERIFY(triggerLine(record, heard[2]).contains(QStringLiteral("Hinweis: Melder 8")));
}

// As the run's listener: info frames go through the records into the walk; a
// new run starts without the baseline of the one before.
void TestWalkTest::fedByTheDiagnosticRun()
{
    SimulatedLine line;
    DiagRun run(line);
    QDateTime clock = nine;
    // The run stamps what it hears with this clock, so advancing clock sets the time of the
    // trigger that follows.
    run.setClock([&clock] { return clock; });
    WalkRecord record(smallPlan());
    // The record hears the run's start, stop and frames; stop sets its runEnd to the clock, as
    // checked below.
    run.setListener(&record);
    // Injects the bytes into the simulated line and signals their arrival the way received
    // characters would be.
    const auto receive = [&line](std::initializer_list<int> frame) {
        QByteArray data;
        for (const int b : frame)
            data += char(b);
        line.inject(data);
        Q_EMIT line.charactersReceived();
    };
    QString why;
    QVERIFY(run.openLine(why));
    run.start();
    // The first frame from detector 2 is its baseline; the next, three seconds later, differs in
    // one byte and counts input 3 once.
    receive({2, 0, 2, 0, 7, 8, 0});
    clock = clock.addSecs(3);
    receive({2, 0, 2, 4, 7, 8, 0});
    receive({1, 1, 0, 0, 0, 2, 0}); // an error frame naming detector 2 changes nothing
    QCOMPARE(countsText(record), QStringLiteral("2.3=1"));
    QCOMPARE(record.detectors().at(2).inputs[3].first, nine.addSecs(3));
    run.stop();
    QCOMPARE(record.runEnd(), clock);

    QVERIFY(run.openLine(why));
    run.start();
    // Without the reset at the new run's start, this frame would differ from the last bits of the
    // run before, which had input 3 set, and would count again.
    receive({2, 0, 2, 0, 7, 8, 0}); // the baseline of the new run
    QCOMPARE(countsText(record), QString());
    run.stop();
}

void TestWalkTest::json()
{
    Plan plan = smallPlan();
    plan.receiverFile = QStringLiteral("empfaenger.e01");
    // smallPlan leaves receiverFile empty; it is set here because walkJson writes it as the site.
    WalkRecord record(plan);
    // A site an hour east of UTC.
    record.runStarted(QDateTime(nine.date(), nine.time(), QTimeZone(3600)));
    // Detector 1's baseline, then bits 2 set input 2 with analog values 33 and 44; detector 6 is
    // not planned.
    record.report(1, 0, 0, 0, nine.addSecs(1));
    record.report(1, 2, 33, 44, nine.addSecs(2));
    record.report(6, 0, 0, 0, nine.addSecs(3));
    record.runEnded(nine.addSecs(60));
    const QJsonObject json = walkJson(record, QStringLiteral("COM3"));

    const QJsonObject run = json[QStringLiteral("run")].toObject();
    QCOMPARE(run[QStringLiteral("port")].toString(), QStringLiteral("COM3"));
    // The wall clock with its offset.
    QCOMPARE(run[QStringLiteral("start")].toString(), QStringLiteral("2026-12-18T09:00:00+01:00"));

    const QJsonArray detectors = json[QStringLiteral("detectors")].toArray();
    // Only the three planned detectors; detector 6 goes to the unexpected array instead.
    QCOMPARE(detectors.size(), 3);
    // Index 1 of the inputs array is input 2, because the array starts at input 1.
    const QJsonObject second =
        detectors[0].toObject()[QStringLiteral("inputs")].toArray()[1].toObject();
    QCOMPARE(second[QStringLiteral("expected")].toBool(), true);
    QCOMPARE(second[QStringLiteral("triggered")].toBool(), true);
    QCOMPARE(second[QStringLiteral("count")].toInt(), 1);
    QCOMPARE(second[QStringLiteral("a1")].toInt(), 33);
    QCOMPARE(second[QStringLiteral("a2")].toInt(), 44);
    // The time is read back as a moment, so it compares equal to nine + 2 s whatever offset the
    // text carries.
    QCOMPARE(QDateTime::fromString(second[QStringLiteral("first")].toString(), Qt::ISODate),
             nine.addSecs(2));
    // Detector 4 has no file: a null file plus the note text.
    QVERIFY(detectors[2].toObject()[QStringLiteral("file")].isNull());
    QCOMPARE(detectors[2].toObject()[QStringLiteral("note")].toString(), withoutFileText());

    const QJsonArray unexpected = json[QStringLiteral("unexpected")].toArray();
    QCOMPARE(unexpected.size(), 1);
    QCOMPARE(unexpected[0].toObject()[QStringLiteral("detector")].toInt(), 6);

    const QJsonObject summary = json[QStringLiteral("summary")].toObject();
    // 7 expected, 1 triggered, 6 missing; the first missing is detector 1 input 1, whose bit never
    // changed after the baseline.
    QCOMPARE(summary[QStringLiteral("expectedInputs")].toInt(), 7);
    QCOMPARE(summary[QStringLiteral("triggered")].toInt(), 1);
    QCOMPARE(summary[QStringLiteral("missing")].toInt(), 6);
    QCOMPARE(summary[QStringLiteral("missingInputs")]
                 .toArray()[0]
                 .toObject()[QStringLiteral("name")]
                 .toString(),
             QStringLiteral("Melder 1 Eingang 1"));
}

QTEST_GUILESS_MAIN(TestWalkTest)
#include "tst_walktest.moc"
