/*
 * Checks the journal of transfers: entries appended to a file in a fresh temporary folder come
 * back through readJournal field by field, and damaged lines or an unwritable path are reported
 * rather than fatal. The rest check the pure functions beside it: filterEntries by day and device
 * kind, and journalEntry, which builds an entry from JournalFacts (profile, image cells, previous
 * image, outcome). Each test gets its own temporary folder from init(), so no row sees a journal
 * left by another. initTestCase fixes the time zone to UTC before any test, since the day filter
 * works in local time.
 */
#include "journal/journal.h"
#include "settings/detectorsettings.h"
#include "settings/radiosettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

// Needed so JournalEntry can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(JournalEntry)

namespace {

// Qt::ISODate keeps the written offset, which roundTrip compares separately from the moment
// itself.
QDateTime at(const char* isoTime)
{
    return QDateTime::fromString(QLatin1String(isoTime), Qt::ISODate);
}

// A minimal successful entry; passing an empty kind gives an entry whose device kind is unknown.
JournalEntry entryAt(const char* isoTime, const QString& kind = QStringLiteral("detector"))
{
    JournalEntry e;
    e.time = at(isoTime);
    e.program = QStringLiteral("rk5ctl");
    e.port = QStringLiteral("COM1");
    e.deviceKind = kind;
    e.outcome = QStringLiteral("ok");
    e.success = true;
    return e;
}

// An unreadable or missing file gives an empty array, so a failed write shows up as zero line ends
// rather than a crash.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Masks to the permission bits so 0600 and 0700 compare exactly; -1 when stat fails, which never
// equals an expected mode.
int modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Append mode creates a missing file, so this also makes the plain file that blocks a folder; a
// short write counts as failure.
bool appendRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Entries are compared as time texts in list order, so a test checks both which entries pass and
// their order.
QStringList timesOf(const QList<JournalEntry>& entries)
{
    QStringList times;
    for (const JournalEntry& e : entries)
        times << journalTimeText(e.time);
    return times;
}

} // namespace

// The journal sits two folders below the temporary root, and neither folder exists beforehand, so
// appendEntry has to create them.
class TestJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void cutLineSkipped_data();
    void cutLineSkipped();
    void unwritableJournal_data();
    void unwritableJournal();
    void filter_data();
    void filter();
    void entryFromFacts();
    void changesInComparisonWords();
    void outcomeWords_data();
    void outcomeWords();

private:
    QString path() const { return dir->filePath(QStringLiteral("share/rk5tools/journal")); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestJournal::initTestCase()
{
    // The dates of --since are local: the filter's cases are written for UTC.
    qputenv("TZ", "UTC");
    // Sets the C runtime's local zone from the changed TZ before any date is converted.
    tzset();
}

void TestJournal::init()
{
    // A new folder per test and per data row, so every journal starts absent.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestJournal::roundTrip_data()
{
    QTest::addColumn<JournalEntry>("entry");

    JournalEntry full = entryAt("2026-12-18T05:17:53+01:00");
    full.programVersion = QStringLiteral("1.0");
    full.devicePath = QStringLiteral("/dev/ttyUSB0");
    full.transfer = JournalTransfer::Verify;
    full.deviceCode = 16;
    full.firmware = QStringLiteral("1.07");
    full.detectorAddress = 5;
    full.outcome = QStringLiteral("verifyFailed");
    // A line end inside a field: the written file must still hold exactly one line.
    full.outcomeText = QStringLiteral("Fehler EEPROM Verify !!!\n2 von 100 Zellen weichen ab");
    full.success = false;
    // A descending pattern instead of zeros, so a cell read back in the wrong place changes the
    // comparison.
    ImageArray cells{};
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = std::uint8_t(255 - i);
    full.cells = cells;
    full.checksum = 200;
    // A space and a non-ASCII letter in the path must survive the encoding.
    full.file = QStringLiteral("/home/monteur/Hallé 2/melder.m01");
    full.previousKnown = true;
    full.changes = QStringList{QStringLiteral("HF-Modul: Frequenzkanal: 3 → 5"),
                               QStringLiteral("Prüfsumme: 7 → 9")};
    QTest::newRow("every field") << full;

    // A half-hour offset west of UTC, so an offset rounded to whole hours or dropped would be
    // caught.
    JournalEntry bare = entryAt("2026-12-18T05:17:53-05:30", QString());
    bare.outcome = QStringLiteral("portFailed");
    bare.success = false;
    QTest::newRow("nothing known, offset west") << bare;
    // Previous image known but no changes, to be told apart from an entry where nothing was known
    // before.
    JournalEntry unchanged = entryAt("2026-06-01T00:00:00+00:00");
    unchanged.previousKnown = true;
    QTest::newRow("UTC, no change") << unchanged;
}

// An entry appended comes back field by field, with its time's offset; the
// line is one line, in a file and folder of the user's alone.
void TestJournal::roundTrip()
{
    QFETCH(JournalEntry, entry);
    const JournalWrite written = appendEntry(entry, path());
    QVERIFY2(written.ok, qPrintable(written.cause));

    const QByteArray bytes = contents(path());
    QCOMPARE(bytes.count('\n'), 1);
    QVERIFY(bytes.endsWith('\n'));
    QCOMPARE(modeOf(path()), 0600);
    QCOMPARE(modeOf(QFileInfo(path()).path()), 0700);

    const JournalRead read = readJournal(path());
    QCOMPARE(read.notes, QStringList());
    QCOMPARE(read.entries.size(), 1);
    const JournalEntry& back = read.entries.constFirst();
    // Compares every field at once through the JSON form; the checks below cover what that form
    // alone might not show.
    QCOMPARE(toJson(back), toJson(entry));
    // QDateTime equality compares the instant only, so the offset needs its own check.
    QCOMPARE(back.time, entry.time);
    QCOMPARE(back.time.offsetFromUtc(), entry.time.offsetFromUtc());
    QCOMPARE(back.cells.has_value(), entry.cells.has_value());
    if (entry.cells)
        QVERIFY(*back.cells == *entry.cells);
    QCOMPARE(back.changes, entry.changes);
    QCOMPARE(back.deviceCode, entry.deviceCode);
}

void TestJournal::cutLineSkipped_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("endedLater"); // the next append's line end makes it an entry
    // No line end after the tail, so whatever appendEntry writes next has to start a new line
    // itself.
    QTest::newRow("cut in the middle") << QByteArray(R"({"time":"2026-12-18T05:1)") << false;
    QTest::newRow("no JSON") << QByteArray("\x01\x02 Müll\n") << false;
    // Differs from the last row only by the missing time, and is rejected where that row becomes
    // an entry.
    QTest::newRow("an object of no entry") << QByteArray(R"({"transfer":"program"})"
                                                         "\n")
                                           << false;
    QTest::newRow("a whole entry without its line end")
        << QByteArray(R"({"time":"2026-12-18T05:01:30+01:00","transfer":"program"})") << true;
}

// A line cut by a crash, or one that is no entry, is skipped with a note; the
// entries around it are read, and the next append starts on a line of its own.
void TestJournal::cutLineSkipped()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, endedLater);
    QVERIFY(appendEntry(entryAt("2026-12-18T05:00:00+01:00"), path()).ok);
    QVERIFY(appendEntry(entryAt("2026-12-18T05:01:00+01:00"), path()).ok);
    QVERIFY(appendRaw(path(), tail));
    const QString note = QStringLiteral("Journal: Zeile 3 unlesbar, übersprungen");

    JournalRead read = readJournal(path());
    QCOMPARE(read.entries.size(), 2);
    QCOMPARE(read.notes, QStringList{note});

    QVERIFY(appendEntry(entryAt("2026-12-18T05:02:00+01:00"), path()).ok);
    read = readJournal(path());
    QStringList times{"2026-12-18T05:00:00+01:00", "2026-12-18T05:01:00+01:00",
                      "2026-12-18T05:02:00+01:00"};
    // The completed tail sits in file order between the second entry and the one appended after
    // it.
    if (endedLater)
        times.insert(2, QStringLiteral("2026-12-18T05:01:30+01:00"));
    QCOMPARE(timesOf(read.entries), times);
    QCOMPARE(read.notes, endedLater ? QStringList() : QStringList{note});
}

void TestJournal::unwritableJournal_data()
{
    // Given as kind:relative path; section takes the part after the colon.
    QTest::addColumn<QString>("blocker"); // made a regular file ("file") or folder ("folder")
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("cause");
    // A file where a folder must be stops root as well as anyone.
    QTest::newRow("a file in place of the folder") << "file:data"
                                                   << "data/rk5tools/journal"
                                                   << "Ein Teil des Pfads ist kein Ordner";
    // mkpath makes the journal's own path a folder, so opening it as a file has to fail.
    QTest::newRow("a folder in place of the journal") << "folder:data/rk5tools/journal"
                                                      << "data/rk5tools/journal"
                                                      << "Ein Ordner, keine Datei";
}

// A journal that cannot be written says why, with the path, and nothing else.
void TestJournal::unwritableJournal()
{
    QFETCH(QString, blocker);
    QFETCH(QString, journal);
    QFETCH(QString, cause);
    const QString blockerPath = dir->filePath(blocker.section(QLatin1Char(':'), 1));
    if (blocker.startsWith(QLatin1String("file")))
        QVERIFY(appendRaw(blockerPath, "x"));
    else
        QVERIFY(QDir().mkpath(blockerPath));

    const JournalWrite written =
        appendEntry(entryAt("2026-12-18T05:00:00+01:00"), dir->filePath(journal));
    QVERIFY(!written.ok);
    // The cause has the form "path: reason", with the full path in the temporary folder.
    QVERIFY2(written.cause.startsWith(dir->path()), qPrintable(written.cause));
    QVERIFY2(written.cause.endsWith(QStringLiteral(": ") + cause), qPrintable(written.cause));
}

void TestJournal::filter_data()
{
    // An empty value leaves filter.since unset.
    QTest::addColumn<QString>("since"); // empty: none
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");
    const QString a = QStringLiteral("2026-12-16T10:00:00+01:00"); // receiver
    // 04:30 on the 18th in UTC, the local time of the test.
    const QString b = QStringLiteral("2026-12-17T23:30:00-05:00");
    const QString c = QStringLiteral("2026-12-18T09:00:00+01:00");
    QTest::newRow("all") << ""
                         << "" << QStringList{a, b, c};
    // Cuts off a (the 16th); b is 04:30 on the 18th in UTC and c 08:00 on the 18th, so both pass.
    QTest::newRow("since a day before") << "2026-12-17"
                                        << "" << QStringList{b, c};
    QTest::newRow("since a day, in local time") << "2026-12-18"
                                                << "" << QStringList{b, c};
    QTest::newRow("since a later day") << "2026-12-19"
                                       << "" << QStringList{};
    QTest::newRow("one kind") << ""
                              << "detector" << QStringList{b, c};
    // Only a is a receiver, and it lies before the 17th, so nothing passes.
    QTest::newRow("kind and day") << "2026-12-17"
                                  << "receiver" << QStringList{};
}

void TestJournal::filter()
{
    QFETCH(QString, since);
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);
    const QList<JournalEntry> entries{
        entryAt("2026-12-16T10:00:00+01:00", QStringLiteral("receiver")),
        entryAt("2026-12-17T23:30:00-05:00"), entryAt("2026-12-18T09:00:00+01:00")};
    JournalFilter filter;
    // An invalid or empty date is never assigned, so filter.since stays without a value.
    if (!since.isEmpty())
        filter.since = QDate::fromString(since, Qt::ISODate);
    filter.deviceKind = kind;
    QCOMPARE(timesOf(filterEntries(entries, filter)), shown);
}

// A detector's programming: kind, code and firmware from the system data, the
// address and checksum from the image; nothing known before, no changes.
void TestJournal::entryFromFacts()
{
    JournalFacts facts;
    facts.profile = &detectorProfile;
    facts.cells[DetectorSettings::addressCell] = 7;
    // Writes the checksum into the profile's checksum cell; the entry's checksum is expected to be
    // read back from that same cell.
    storeChecksum(facts.cells, detectorProfile);
    facts.systemData = SysDataArray{16, 7, 1};
    facts.port = QStringLiteral("COM1");
    facts.devicePath = QStringLiteral("/dev/pts/9");
    facts.file = QStringLiteral("/tmp/m.m01");
    facts.outcome.transfer = Transfer::Programming;
    // No previous image is given, so nothing is known before and no changes are listed.
    const JournalEntry e = journalEntry(facts);
    QCOMPARE(e.deviceKind, QStringLiteral("detector"));
    QCOMPARE(e.deviceCode, std::optional<int>(16));
    QCOMPARE(e.firmware, QStringLiteral("1.07"));
    QCOMPARE(e.detectorAddress, std::optional<int>(7));
    QCOMPARE(e.checksum,
             std::optional<int>(facts.cells[std::size_t(detectorProfile.checksumCell)]));
    QVERIFY(e.success);
    QVERIFY(!e.previousKnown);
    QVERIFY(e.changes.isEmpty());
    QVERIFY(e.time.isValid());
    QCOMPARE(e.devicePath, QStringLiteral("/dev/pts/9"));
}

// What programming changed, in the words of the comparison list.
void TestJournal::changesInComparisonWords()
{
    // The two images differ only in the channel cell and the checksum recomputed after it, so
    // exactly two changes are expected, channel first.
    ImageArray before{};
    before[RadioSettings::channelCell] = 3;
    storeChecksum(before, receiverProfile);
    ImageArray after = before;
    after[RadioSettings::channelCell] = 5;
    storeChecksum(after, receiverProfile);

    JournalFacts facts;
    facts.profile = &receiverProfile;
    facts.cells = after;
    facts.previous = before;
    const JournalEntry e = journalEntry(facts);
    QVERIFY(e.previousKnown);
    const auto checksumOf = [](const ImageArray& image) {
        return QString::number(image[std::size_t(receiverProfile.checksumCell)]);
    };
    QCOMPARE(e.changes,
             (QStringList{
                 QStringLiteral("HF-Modul: Frequenzkanal: 3 → 5"),
                 QStringLiteral("Prüfsumme: %1 → %2").arg(checksumOf(before), checksumOf(after))}));

    // With identical images the change list is empty.
    facts.previous = after;
    QCOMPARE(journalEntry(facts).changes, QStringList());
}

void TestJournal::outcomeWords_data()
{
    // Kind and phase travel as int so their enums need no metatype declaration; they are cast back
    // when fetched.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("given"); // the caller's words; empty: none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("success");
    using K = Outcome::Kind;
    QTest::newRow("programmed") << int(K::Ok) << int(TransferPhase::Verify) << ""
                                << "ok"
                                << "Daten erfolgreich übertragen" << true;
    QTest::newRow("stopped while writing")
        << int(K::Interrupted) << int(TransferPhase::Programming) << ""
        << "interrupted"
        << "Programmierung abgebrochen: das Gerät enthält eine unvollständige Konfiguration !!! "
           "Bitte erneut programmieren"
        << false;
    // Words built from the outcome's port COM3 and cause, both set in the test below.
    QTest::newRow("port with its cause")
        << int(K::PortFailed) << int(TransferPhase::Idle) << ""
        << "portFailed"
        << "!!! Fehler bei Öffnen von COM3 !!!\nKein Gerät" << false;
    // Words given by the caller are taken verbatim instead of the ones derived from the kind.
    QTest::newRow("the caller's words")
        << int(K::VerifyFailed) << int(TransferPhase::Verify)
        << "Fehler EEPROM Verify !!!\n3 von 90 Zellen weichen ab"
        << "verifyFailed"
        << "Fehler EEPROM Verify !!!\n3 von 90 Zellen weichen ab" << false;
}

// The outcome's key, its words as shown and the success flag.
void TestJournal::outcomeWords()
{
    QFETCH(int, kind);
    QFETCH(int, phase);
    QFETCH(QString, given);
    JournalFacts facts;
    facts.profile = &receiverProfile;
    facts.outcome.kind = Outcome::Kind(kind);
    facts.outcome.transfer = Transfer::Programming;
    facts.outcome.phase = TransferPhase(phase);
    facts.outcome.port = QStringLiteral("COM3");
    facts.outcome.cause = QStringLiteral("Kein Gerät");
    // Empty means the words come from the outcome's kind, phase, port and cause.
    facts.outcomeText = given;
    const JournalEntry e = journalEntry(facts);
    // QTEST compares against the named column of the current data row.
    QTEST(e.outcome, "key");
    QTEST(e.outcomeText, "words");
    QTEST(e.success, "success");
}

// No window is created, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
