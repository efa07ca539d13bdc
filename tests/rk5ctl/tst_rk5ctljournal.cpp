/*
 * Checks the journal that rk5ctl keeps for program and verify by driving the rk5ctl binary against
 * rk5sim or a DirtyPty, then reading the journal back through rk5ctl journal --json. initTestCase
 * writes one detector configuration file and works out the image that programming should store,
 * with DeviceKinds::applyRefresh applied and the checksum stored. Before every case, init removes
 * the data folder, so each case sees only the entries its own transfer left. The journal helper
 * returns an empty array when the listing fails, and the entry-count checks then report it.
 */
#include "devicelink/configimage.h"
#include "settings/devicekinds.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/dirtypty.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// rk5ctl's journal: program and verify against rk5sim each leave one entry with
// their outcome, whatever it is; a journal that cannot be written leaves the
// transfer's status alone; rk5ctl journal lists the entries.
class TestRk5ctlJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void transferLeavesEntry_data();
    void transferLeavesEntry();
    void cutShortProgrammingRecorded();
    void unwritableJournalKeepsStatus();
    void listingInWords();

private:
    // Runs rk5ctl with configHome as its configuration home, so bindings and the journal stay
    // under the temporary folder.
    CtlRun ctl(const QStringList& arguments)
    {
        return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
    }
    // Binds the simulator as COM1 in configHome; the caller must keep the returned process alive
    // for the whole transfer.
    std::unique_ptr<SimProcess> startSim(const QStringList& arguments)
    {
        return std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM1"), arguments);
    }
    // The journal's entries as rk5ctl journal --json lists them.
    QJsonArray journal();

    QTemporaryDir configHome;
    QString file;        // a detector's configuration file
    // The journal's cells and checksum fields are compared against this image, not against the raw
    // cells in the file.
    ImageArray expected; // the file as programming writes it
};

void TestRk5ctlJournal::initTestCase()
{
    QVERIFY(configHome.isValid());
    ImageArray cells = randomImage();
    cells[17] = 1; // a valid power
    file = configHome.filePath(QStringLiteral("melder.m01"));
    QVERIFY(writeEepromFile(file, cells));
    expected = cells;
    // Applied only to the expected copy; the file on disk keeps the raw cells, so the entry's
    // cells match only if programming makes the same derivation.
    DeviceKinds::applyRefresh(detectorProfile, expected);
    storeChecksum(expected, detectorProfile);
}

void TestRk5ctlJournal::init()
{
    // Each case starts with no journal.
    const QString data = ctlDataHome(configHome.path());
    // Both removals are needed because the path may be a plain file left by
    // unwritableJournalKeepsStatus or a folder; each call does nothing to the other kind.
    QFile::remove(data);
    QDir(data).removeRecursively();
}

QJsonArray TestRk5ctlJournal::journal()
{
    const CtlRun run = ctl({"journal", "--json"});
    // A failed listing gives an empty array rather than failing here; callers catch it through the
    // entry count.
    if (run.status != 0)
        return {};
    return QJsonDocument::fromJson(run.out.toUtf8()).array();
}

void TestRk5ctlJournal::transferLeavesEntry_data()
{
    QTest::addColumn<QStringList>("simArguments"); // empty: no simulator
    QTest::addColumn<QStringList>("arguments");    // FILE: the detector's file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("outcome");
    // The device's image differs from the file in cell 30 (verify).
    QTest::addColumn<bool>("deviceDiffers");

    const QStringList detector{"--device", "detector"};
    const QStringList program{"program", "FILE"};
    QTest::newRow("programmed") << detector << program << 0 << "program"
                                << "ok" << false;
    // With --never-answer the simulator stays silent, and the row expects status 5 and the outcome
    // noReply.
    QTest::newRow("no reply") << (detector + QStringList{"--never-answer"}) << program << 5
                              << "program"
                              << "noReply" << false;
    // The simulator is given --wrong-echo-at 20, and the row expects status 7 and the outcome
    // echoRefused.
    QTest::newRow("echo refused while writing")
        << (detector + QStringList{"--wrong-echo-at", "20"}) << program << 7 << "program"
        << "echoRefused" << false;
    // No simulator and an unbound COM99: an entry must still be written, with port COM99.
    QTest::newRow("no device on the port")
        << QStringList{} << QStringList{"program", "FILE", "--port", "COM99"} << 4 << "program"
        << "portFailed" << false;
    // --eeprom DEVICE makes the simulator hold the device file written in the test, so verify
    // compares the detector file against it.
    QTest::newRow("verified") << (detector + QStringList{"--eeprom", "DEVICE"})
                              << QStringList{"verify", "FILE"} << 0 << "verify"
                              << "ok" << false;
    QTest::newRow("verify finds a difference") << (detector + QStringList{"--eeprom", "DEVICE"})
                                               << QStringList{"verify", "FILE"} << 8 << "verify"
                                               << "verifyFailed" << true;
}

// One entry per transfer, with its outcome and the words rk5ctl showed; verify
// knows what the device held (its own readout) and names what differs.
void TestRk5ctlJournal::transferLeavesEntry()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, deviceDiffers);
    // The device starts as the expected image, so verify finds no difference unless deviceDiffers
    // is set.
    ImageArray device = expected;
    if (deviceDiffers) {
        // Raising cell 30 by one (wrapping 255 to 0 through the uint8_t cast) and then storing the
        // checksum again leaves cell 30 as the only cell that differs.
        device[30] = std::uint8_t(device[30] + 1);
        storeChecksum(device, detectorProfile);
    }
    const QString deviceFile = configHome.filePath(QStringLiteral("device.m01"));
    QVERIFY(writeEepromFile(deviceFile, device));
    simArguments.replaceInStrings(QStringLiteral("DEVICE"), deviceFile);
    arguments.replaceInStrings(QStringLiteral("FILE"), file);
    std::unique_ptr<SimProcess> sim;
    // An empty simArguments means no simulator at all, as in the unbound-port row.
    if (!simArguments.isEmpty()) {
        sim = startSim(simArguments);
        QVERIFY2(sim->started(), sim->errors().constData());
    }

    const CtlRun run = ctl(arguments);
    QVERIFY2(run.status == status, qPrintable(run.err));
    // This is the text unwritableJournalKeepsStatus expects; it must not appear while the data
    // folder is writable.
    QVERIFY2(!run.err.contains(QLatin1String("Journaleintrag fehlt")), qPrintable(run.err));

    const QJsonArray entries = journal();
    // init cleared the journal, so exactly one entry means this transfer wrote one, and only one.
    QCOMPARE(entries.size(), 1);
    const QJsonObject e = entries.first().toObject();
    QTEST(e.value("transfer").toString(), "transfer");
    QTEST(e.value("outcome").toString(), "outcome");
    QCOMPARE(e.value("success").toBool(), status == 0);
    // The words are those rk5ctl showed.
    const QString words = e.value("outcomeText").toString();
    // Only the first line of outcomeText has to appear as a whole line of rk5ctl's standard error.
    QVERIFY2(!words.isEmpty() && run.err.split('\n').contains(words.section('\n', 0, 0)),
             qPrintable(words));
    QCOMPARE(e.value("device").toString(), QStringLiteral("detector"));
    QCOMPARE(e.value("file").toString(), file);
    QCOMPARE(e.value("port").toString(), arguments.contains("COM99") ? "COM99" : "COM1");
    // All 128 cells of the expected image as lowercase hex; cells 0x01 and 0xab, for example, give
    // "01ab".
    const QByteArray hex(reinterpret_cast<const char*>(expected.data()), 128);
    QCOMPARE(e.value("cells").toString(), QString::fromLatin1(hex.toHex()));
    QCOMPARE(e.value("checksum").toInt(), int(expected[std::size_t(detectorProfile.checksumCell)]));
    // Device code and pty are checked only when a simulator answered; with no reply or no port,
    // rk5ctl had nothing to learn them from.
    if (sim && !simArguments.contains("--never-answer")) {
        QCOMPARE(e.value("deviceCode").toInt(), int(detectorProfile.deviceCode));
        QCOMPARE(e.value("devicePath").toString(), sim->pty());
    }

    const bool verify = arguments.first() == QLatin1String("verify");
    // Only verify reads the device, so only its entry may claim to know what the device held
    // before.
    QCOMPARE(e.value("previousKnown").toBool(), verify);
    const QJsonArray changes = e.value("changes").toArray();
    // The change names cell 30 with the device's value before the arrow and the file's value after
    // it.
    if (deviceDiffers)
        QVERIFY(changes.contains(
            QStringLiteral("Zelle 30: %1 → %2").arg(device[30]).arg(expected[30])));
    else
        QVERIFY(changes.isEmpty());
}

// The line lost half way through writing: the entry says the device holds an
// unfinished configuration, as rk5ctl did.
void TestRk5ctlJournal::cutShortProgrammingRecorded()
{
    ImageArray cells = randomImage();
    cells[17] = 2; // a valid power
    const QString receiverFile = configHome.filePath(QStringLiteral("empfaenger.e01"));
    QVERIFY(writeEepromFile(receiverFile, cells));
    // A DirtyPty receiver replaces rk5sim here because it can hang up after a set number of
    // replies.
    DirtyPty line(DeviceSimulator::DeviceType::Receiver);
    DirtyPty::Faults faults;
    faults.hangUpAfterReplies = 21 + 33; // the system data, then 33 cells written
    QString error;
    QVERIFY2(line.start(faults, error), qPrintable(error));
    // Bound by hand as COM2, so the entry's text must name COM2.
    const QString binding = configHome.filePath(QStringLiteral("rk5tools/ports/COM2"));
    QVERIFY(QDir().mkpath(QFileInfo(binding).path()));
    QVERIFY(QFile::link(line.path(), binding));

    const CtlRun run = ctl({"program", receiverFile, "--port", "COM2"});
    // The binding is removed right after the run, before any check can end the case early, so
    // later cases never find a COM2 link to a closed pty.
    QFile::remove(binding);
    QVERIFY2(run.status == 4, qPrintable(run.err));
    const QJsonArray entries = journal();
    QCOMPARE(entries.size(), 1);
    const QJsonObject e = entries.first().toObject();
    QCOMPARE(e.value("outcome").toString(), QStringLiteral("lineLost"));
    QCOMPARE(e.value("success").toBool(), false);
    QCOMPARE(e.value("device").toString(), QStringLiteral("receiver"));
    // The outcome text must begin with the same two messages that rk5ctl prints for a programming
    // cut short.
    QVERIFY2(e.value("outcomeText")
                 .toString()
                 .startsWith(QStringLiteral("!!! Verbindung zu COM2 unterbrochen !!!  "
                                            "Programmierung abgebrochen: das Gerät enthält eine "
                                            "unvollständige Konfiguration")),
             qPrintable(e.value("outcomeText").toString()));
}

// A journal that cannot be written is named on standard error; the
// programming's status and message stay as they are.
void TestRk5ctlJournal::unwritableJournalKeepsStatus()
{
    // A file in place of the data folder: no user, root included, writes below it.
    QFile blocker(ctlDataHome(configHome.path()));
    // An empty file is enough; with it in place, nothing can be created at that path or below it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto sim = startSim({"--device", "detector"});
    QVERIFY2(sim->started(), sim->errors().constData());

    const CtlRun run = ctl({"program", file});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.err.trimmed().split(QLatin1Char('\n'));
    // The first line of standard error is the transfer's own result, unchanged; the journal
    // complaint comes after it.
    QCOMPARE(lines.value(0), QStringLiteral("Daten erfolgreich übertragen"));
    QVERIFY2(
        lines.value(1).startsWith(QStringLiteral("Journaleintrag fehlt: ") + blocker.fileName()),
        qPrintable(run.err));
    // The line ends with the cause: a part of the path is not a folder.
    QVERIFY2(lines.value(1).endsWith(QStringLiteral("Ein Teil des Pfads ist kein Ordner")),
             qPrintable(run.err));
}

// rk5ctl journal in words, and its filters on the command line.
void TestRk5ctlJournal::listingInWords()
{
    auto sim = startSim({"--device", "detector"});
    QVERIFY2(sim->started(), sim->errors().constData());
    // One successful programming leaves exactly one entry to list.
    QCOMPARE(ctl({"program", file}).status, 0);

    const CtlRun words = ctl({"journal"});
    QCOMPARE(words.status, 0);
    const QStringList lines = words.out.split(QLatin1Char('\n'));
    // An ISO timestamp with offset, then the transfer, the device kind and the port, with the pty
    // in parentheses; the pty is escaped because it goes into a pattern.
    static const QRegularExpression head(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d "
                       "Programmierung Melder an COM1 \\(%1\\)$")
            .arg(QRegularExpression::escape(sim->pty())));
    QVERIFY2(head.match(lines.value(0)).hasMatch(), qPrintable(words.out));
    QCOMPARE(lines.value(1), QStringLiteral("  Ergebnis: Daten erfolgreich übertragen"));
    QVERIFY2(words.out.contains(QStringLiteral("\n  Datei: ") + file + QLatin1Char('\n')),
             qPrintable(words.out));

    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // No entry is dated tomorrow, so --since leaves nothing: status 0, empty output, and "Keine
    // Einträge" on standard error.
    const CtlRun later = ctl({"journal", "--since", tomorrow});
    QCOMPARE(later.status, 0);
    QCOMPARE(later.out, QString());
    QCOMPARE(later.err, QStringLiteral("Keine Einträge\n"));
    const CtlRun otherKind = ctl({"journal", "--kind", "receiver", "--json"});
    QCOMPARE(otherKind.status, 0);
    // The only entry is a detector's, so filtering by receiver leaves an empty array.
    QCOMPARE(QJsonDocument::fromJson(otherKind.out.toUtf8()).array().size(), 0);
    const CtlRun today = ctl(
        {"journal", "--kind", "detector", "--since", QDate::currentDate().toString(Qt::ISODate)});
    // Filters that match the one entry must give output identical to the unfiltered listing.
    QCOMPARE(today.out, words.out);
}

QTEST_GUILESS_MAIN(TestRk5ctlJournal)
#include "tst_rk5ctljournal.moc"
