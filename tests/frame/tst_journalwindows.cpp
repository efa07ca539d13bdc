/*
 * Checks the journal that the tool windows append to. XDG_CONFIG_HOME is set once in initTestCase,
 * and init gives each test a fresh XDG_DATA_HOME, so every test starts without a journal. Each
 * test starts a SimProcess on COM1 with an EEPROM file made by writeConfig, drives a window
 * through its buttons and actions, then reads the journal back with readJournal and compares its
 * entries. journalCannotBeWritten moves the data folder below a regular file, and journalDialog
 * writes entries directly with appendEntry before opening the dialog.
 */
#include "journal/journal.h"
#include "settings/devicekinds.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound for one serial transfer against the simulator, used by every QTRY wait in this test
// case.
constexpr int transferMs = 15000;

QString kindArg(Tool tool)
{
    // The simulator's --device argument and the expected journal deviceKind both come from this
    // one name, so they cannot drift apart.
    return DeviceKinds::nameOf(profileOf(tool));
}

} // namespace

// The windows' programming journal: the entry every programming and comparison
// leaves, what a journal that cannot be written does to the window, and
// Datei > "Journal…".
class TestJournalWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void programming_data();
    void programming();
    void comparison();
    void journalCannotBeWritten();
    void journalDialog();

private:
    // Follows dataHome, which init replaces before each test, so every test looks at its own
    // journal.
    QString journal() const { return dataHome->filePath(QStringLiteral("rk5tools/journal")); }
    // Parses the whole journal again on each call, so a call made after a transfer sees every
    // entry written up to then.
    QList<JournalEntry> entries() const { return readJournal(journal()).entries; }
    QString info(const MainWindowBase& w) const
    {
        // The window's status line; a journal entry's outcomeText is expected to begin with it.
        return w.findChild<QLabel*>(QStringLiteral("info"))->text();
    }
    void click(const MainWindowBase& w, const char* name) const
    {
        w.findChild<QPushButton*>(QLatin1String(name))->click();
    }
    // A configuration file of the tool's with `cells`, and its path.
    QString writeConfig(Tool tool, const ImageArray& cells, const QString& name) const
    {
        // Works on a copy, so the caller's cells stay as given; storeChecksum then writes the tool
        // profile's checksum into the copy.
        ImageArray sound = cells;
        storeChecksum(sound, profileOf(tool));
        const QString path = configHome.filePath(name);
        // An empty path means the file could not be written.
        return writeEepromFile(path, sound) ? path : QString();
    }
    std::unique_ptr<MainWindowBase> window(Tool tool) const
    {
        auto w = makeToolWindow(tool);
        w->show();
        return w;
    }

    // Holds the configuration files and the simulator's setup, and is exported as XDG_CONFIG_HOME
    // for the whole test case.
    QTemporaryDir configHome;
    // Held through a pointer so that init can replace it, removing the previous test's folder and
    // journal.
    std::unique_ptr<QTemporaryDir> dataHome;
    // Collects beeps; tests that may beep drain them with takeBeeps at the end.
    FakePlatform fake;
};

void TestJournalWindows::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Set before any window or simulator is made, so all of them read the same configuration
    // folder.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

void TestJournalWindows::init()
{
    // Every test starts with a journal of its own, not made yet.
    dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid());
    // Windows made after this point write their journal below the new folder, which is why each
    // test creates its own window.
    qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
}

void TestJournalWindows::programming_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<QString>("outcome");
    // Rows: a plain programming; one after a readout, so the window knows the device's cells
    // beforehand; a simulator that never answers; and one that sends a wrong echo at 40. The last
    // column is the outcome code the entry must carry.
    QTest::newRow("programmed") << Tool::Receiver << QStringList() << false << "ok";
    QTest::newRow("after a readout") << Tool::Detector << QStringList() << true << "ok";
    QTest::newRow("no reply") << Tool::OutputUnit << QStringList{"--never-answer"} << false
                              << "noReply";
    QTest::newRow("echo refused")
        << Tool::Receiver << QStringList{"--wrong-echo-at", "40"} << false << "echoRefused";
}

void TestJournalWindows::programming()
{
    QFETCH(Tool, tool);
    QFETCH(QStringList, simArguments);
    QFETCH(bool, readFirst);
    QFETCH(QString, outcome);
    // The simulator's EEPROM starts from a random image, so it differs from the one programmed
    // later.
    const QString device = writeConfig(tool, randomImage(), QStringLiteral("device.cfg"));
    // The row's simulator arguments come first, followed by the device kind and the EEPROM file.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   simArguments + QStringList{QStringLiteral("--device"), kindArg(tool),
                                              QStringLiteral("--eeprom"), device});
    QVERIFY2(sim.started(), sim.errors().constData());

    auto w = window(tool);
    if (readFirst) {
        // A readout makes the later programming entry set previousKnown and list changes, as
        // checked below.
        click(*w, "LeseButton");
        QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich gelesen"),
                                  transferMs);
    }
    const QString file = writeConfig(tool, randomImage(), QStringLiteral("new.cfg"));
    w->loadFile(file);
    click(*w, "ProgButton");
    // The test waits for the button to be enabled again rather than for a message, so the same
    // wait also covers the failing rows.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QPushButton*>(QStringLiteral("ProgButton"))->isEnabled(),
                             transferMs);

    // One entry, for the programming alone: a readout leaves none.
    const QList<JournalEntry> written = entries();
    QCOMPARE(written.size(), 1);
    const JournalEntry& e = written.first();
    QCOMPARE(e.transfer, JournalTransfer::Program);
    QCOMPARE(e.outcome, outcome);
    // success is true only when the outcome is ok.
    QCOMPARE(e.success, outcome == QLatin1String("ok"));
    // startsWith leaves room for the entry to add detail after the text of the status line.
    QVERIFY2(e.outcomeText.startsWith(info(*w)), qPrintable(e.outcomeText));
    QCOMPARE(e.program, QLatin1String(profileOf(tool).programName));
    QCOMPARE(e.deviceKind, kindArg(tool));
    QCOMPARE(e.port, QStringLiteral("COM1"));
    QCOMPARE(e.file, QFileInfo(file).absoluteFilePath());
    // Only the row that never got an answer lacks a device code; the wrong-echo row still has one.
    QCOMPARE(e.deviceCode.has_value(), outcome != QLatin1String("noReply"));
    QCOMPARE(e.previousKnown, readFirst);
    // Changes are listed only when the previous cells are known, which happens only after the
    // readout.
    QCOMPARE(!e.changes.isEmpty(), readFirst);
    QVERIFY(e.cells);
    // The entry records the cells that were sent, which are the window's EDATA after loading the
    // file.
    QCOMPARE(*e.cells, w->image.EDATA);
    // Drains the beeps of the failing rows so they don't carry into later tests.
    fake.takeBeeps();
}

void TestJournalWindows::comparison()
{
    // The comparison is the windows' verify: where the device differs from the
    // form, and so it counts as failed; a programming after it knows what it changed.
    const Tool tool = Tool::OutputUnit;
    const QString device = writeConfig(tool, randomImage(), QStringLiteral("device.cfg"));
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), kindArg(tool), QStringLiteral("--eeprom"), device});
    QVERIFY2(sim.started(), sim.errors().constData());
    auto w = window(tool);
    w->loadFile(writeConfig(tool, randomImage(), QStringLiteral("new.cfg")));
    // MVergleich compares the device with the form; both hold independent random images, so the
    // comparison finds differences.
    w->findChild<QAction*>(QStringLiteral("MVergleich"))->trigger();
    QDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = w->findChild<QDialog*>(QStringLiteral("CompareDialog"))),
                             transferMs);
    // Dismissing the dialog lets the programming run next; the verify entry is still expected.
    dialog->reject();
    click(*w, "ProgButton");
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich übertragen"),
                              transferMs);

    const QList<JournalEntry> written = entries();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0].transfer, JournalTransfer::Verify);
    QCOMPARE(written[0].outcome, QStringLiteral("verifyFailed"));
    QVERIFY(written[0].outcomeText.startsWith(QStringLiteral("Vergleich mit dem Gerät: ")));
    QVERIFY(written[0].previousKnown);
    QVERIFY(!written[0].changes.isEmpty());
    QCOMPARE(written[1].transfer, JournalTransfer::Program);
    QVERIFY(written[1].previousKnown);
    // The programming after the verify reports the same differences, because the verify already
    // read the device's cells.
    QCOMPARE(written[1].changes, written[0].changes);
    fake.takeBeeps();
}

void TestJournalWindows::journalCannotBeWritten()
{
    // The data folder lies below a regular file: the journal's folder cannot be made.
    QFile blocker(dataHome->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/data")));
    const Tool tool = Tool::OutputUnit;
    // No EEPROM file is given and no file is loaded, so the window programs its start-up image.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), kindArg(tool)});
    QVERIFY2(sim.started(), sim.errors().constData());

    auto w = window(tool);
    click(*w, "ProgButton");
    // The transfer itself still succeeds; only writing the journal fails.
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich übertragen"),
                              transferMs);
    const auto* note = w->findChild<QLabel*>(QStringLiteral("infodetail"));
    // The missing entry is reported through a visible red detail label whose tooltip starts with
    // "Journaleintrag fehlt: ".
    QVERIFY(note->isVisible());
    QVERIFY2(note->toolTip().startsWith(QStringLiteral("Journaleintrag fehlt: ")),
             qPrintable(note->toolTip()));
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(Qt::red));
    fake.takeBeeps();
}

void TestJournalWindows::journalDialog()
{
    // Entries of two kinds and a line that is none: the receiver's window
    // lists its own, oldest first, and says what it skipped.
    JournalEntry first;
    first.time = QDateTime::currentDateTime();
    first.program = QStringLiteral("RK5E");
    first.port = QStringLiteral("COM1");
    first.deviceKind = QStringLiteral("receiver");
    first.outcome = QStringLiteral("ok");
    first.outcomeText = QStringLiteral("Daten erfolgreich übertragen");
    // other has a different device kind, so it belongs to the detector's window and not to the
    // receiver's.
    JournalEntry other = first;
    other.deviceKind = QStringLiteral("detector");
    other.port = QStringLiteral("COM7");
    // second differs from first only in its port, so the dialog's two listed entries can be told
    // apart.
    JournalEntry second = first;
    second.port = QStringLiteral("COM2");
    // Appended in order first, other, second; each append must succeed before the stray line is
    // added.
    for (const JournalEntry& e : {first, other, second})
        QVERIFY(appendEntry(e, journal()).ok);
    QFile file(journal());
    QVERIFY(file.open(QIODevice::Append));
    // A fourth line that is not an entry; the notes label must name it as "Zeile 4".
    file.write("no entry\n");
    file.close();

    // ToolWindow supplies the control lookup used below, unlike the window helper.
    ToolWindow t(Tool::Receiver);
    t.window->show();
    t.control<QAction>("MJournal")->trigger();
    auto* dialog = t.window->findChild<QDialog*>(QStringLiteral("JournalDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Journal"));
    const QString shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("entries"))->toPlainText();
    // The expected text is the words of first, an empty line, then the words of second; the
    // detector's entry and the stray line are left out.
    QCOMPARE(shown, (entryWords(first) + QStringList{QString()} + entryWords(second))
                        .join(QLatin1Char('\n')));
    QVERIFY(dialog->findChild<QPlainTextEdit*>(QStringLiteral("entries"))->isReadOnly());
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("notes"))->text().contains(
        QStringLiteral("Zeile 4")));
    QTRY_VERIFY(dialog->isVisible());
    // Escape closes the dialog. The lookup by name below expects the dialog to be deleted, not
    // only hidden.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!t.window->findChild<QDialog*>(QStringLiteral("JournalDialog")));
}

QTEST_MAIN(TestJournalWindows)
#include "tst_journalwindows.moc"
