/*
 * Runs each tool's real main window end to end over its serial line against a simulator process.
 * The tests cover readout, programming with verification, scripted faults, a port that will not
 * open, a line lost mid-transfer, and moving the open port to another COM name. deviceArg and
 * makeWindow map a DeviceProfile pointer to the simulator's --device option and to the matching
 * window class, so data rows carry only the profile. Outcomes are checked through the info label's
 * text and colour, the window's EDATA, VDATA and SDATA arrays, and the beeps and errors recorded
 * by fake. initTestCase must run first so configuration, including the port bindings under
 * rk5tools/ports, stays in the temporary folder.
 */
#include "configvalues/configfile.h"
#include "detector/urk5m.h"
#include "devicelink/serialline.h"
#include "outputunit/urk5oc1.h"
#include "receiver/urk5e.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Lets profile pointers travel through QTest data columns; the helpers below tell profiles apart
// by address.
Q_DECLARE_METATYPE(const DeviceProfile*)

namespace {

// Upper bound in milliseconds for a transfer to reach its expected info text.
constexpr int transferMs = 15000;

// Identity, not content, chooses the name: any profile other than the output unit's and the
// detector's falls back to receiver.
QString deviceArg(const DeviceProfile* profile)
{
    if (profile == &outputUnitProfile)
        return QStringLiteral("outputunit");
    return profile == &detectorProfile ? QStringLiteral("detector") : QStringLiteral("receiver");
}

// The same address-based mapping as deviceArg, choosing the window class; the window then builds
// its start windows and is shown, since tests look up its children by object name.
std::unique_ptr<MainWindowBase> makeWindow(const DeviceProfile* profile)
{
    std::unique_ptr<MainWindowBase> window;
    if (profile == &outputUnitProfile)
        window = std::make_unique<TFRK5EOC1>();
    else if (profile == &detectorProfile)
        window = std::make_unique<TFRK5M>();
    else
        window = std::make_unique<TFRK5E>();
    window->createStartWindows();
    window->show();
    return window;
}

// The image as a fresh window of the tool leaves it after one refresh (derived
// and clamped cells set, version stamped).
ImageArray afterRefresh(const DeviceProfile* profile, const ImageArray& cells)
{
    // A throwaway window for each call, so the expected image never depends on the window under
    // test.
    auto window = makeWindow(profile);
    window->settings().load(cells);
    window->showdata();
    // Only the refreshed EDATA is kept; the window is destroyed on return.
    return window->image.EDATA;
}

} // namespace

// The real programs' windows over a real serial port, against rk5sim on a
// pseudo-terminal bound to COM1 in a temporary configuration folder.
class TestEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readout_data();
    void readout();
    void programmingAndVerify_data();
    void programmingAndVerify();
    void faults_data();
    void faults();
    void portThatCannotBeOpened();
    void lineLostMidTransfer();
    void switchOpenPort();

private:
    QString info(const MainWindowBase& w) const
    {
        return w.findChild<QLabel*>(QStringLiteral("info"))->text();
    }
    // WindowText colour of the info label: the tests expect red after errors and black after a
    // successful programming.
    QColor infoColour(const MainWindowBase& w) const
    {
        return w.findChild<QLabel*>(QStringLiteral("info"))->palette().color(QPalette::WindowText);
    }
    // Clicks a child button found by object name; the lookup result is used unchecked.
    void click(const MainWindowBase& w, const char* name)
    {
        w.findChild<QPushButton*>(QLatin1String(name))->click();
    }
    // Writes cells to a file under the temporary folder and returns its path, or an empty string
    // when the write failed.
    QString writeConfig(const ImageArray& cells, const QString& name);

    QTemporaryDir configHome;
    // Records beeps and error messages; tests drain them with takeBeeps and errors.clear so counts
    // do not carry into later steps.
    FakePlatform fake;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Set before any window exists, so configuration and port bindings resolve under the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

QString TestEndToEnd::writeConfig(const ImageArray& cells, const QString& name)
{
    const QString path = configHome.filePath(name);
    return writeEepromFile(path, cells) ? path : QString();
}

void TestEndToEnd::readout_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    // One row for each of the three profiles: receiver, output unit and detector.
    QTest::newRow("RK5E") << &receiverProfile;
    QTest::newRow("RK5E_DE16") << &outputUnitProfile;
    QTest::newRow("TLWX22") << &detectorProfile;
}

void TestEndToEnd::readout()
{
    QFETCH(const DeviceProfile*, profile);
    // Random cells with a valid checksum, so the readout succeeds and must return exactly these
    // cells, refreshed.
    ImageArray cells = randomImage();
    storeChecksum(cells, *profile);
    const QString file = writeConfig(cells, QStringLiteral("device.cfg"));
    SimProcess sim(
        configHome.path(), QStringLiteral("COM1"),
        {QStringLiteral("--device"), deviceArg(profile), QStringLiteral("--eeprom"), file});
    QVERIFY2(sim.started(), sim.errors().constData());

    auto w = makeWindow(profile);
    click(*w, "LeseButton");
    // Waits for the success text, since the info line changes while the transfer runs.
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich gelesen"), transferMs);
    // The window refreshes what it reads, so the expectation is the image after one refresh, not
    // the raw cells.
    QCOMPARE(w->image.EDATA, afterRefresh(profile, cells));
    // The first system data cell holds the device code for the profile.
    QCOMPARE(int(w->image.SDATA[0]), int(profile->deviceCode));
    const QString listing = w->findChild<QPlainTextEdit*>(QStringLiteral("sysmemo"))->toPlainText();
    // The system listing has one line for each system data cell of the profile.
    QCOMPARE(listing.split(QLatin1Char('\n')).size(), profile->sysDataCount);
    QVERIFY(listing.startsWith(sysListingLine(0, profile->deviceCode)));
    // An enabled read button again marks the transfer as over.
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("LeseButton"))->isEnabled());
    QVERIFY(sim.stop());
}

void TestEndToEnd::programmingAndVerify_data()
{
    // The same three profiles as readout.
    readout_data();
}

void TestEndToEnd::programmingAndVerify()
{
    QFETCH(const DeviceProfile*, profile);
    const QString saved = configHome.filePath(QStringLiteral("saved.cfg"));
    // Removed first, so a file left by an earlier row cannot pass for this row's save.
    QFile::remove(saved);
    SimProcess sim(
        configHome.path(), QStringLiteral("COM1"),
        {QStringLiteral("--device"), deviceArg(profile), QStringLiteral("--save"), saved});
    QVERIFY2(sim.started(), sim.errors().constData());

    auto w = makeWindow(profile);
    // Random settings to program; what the device ends up with is checked against VDATA, not
    // against these cells.
    w->settings().load(randomImage());
    click(*w, "ProgButton");
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich übertragen"), transferMs);
    // Black text marks success, unlike the red of the fault cases.
    QCOMPARE(infoColour(*w), QColor(Qt::black));
    QVERIFY(checksumOk(w->image.VDATA, *profile));
    QVERIFY(sim.stop());

    // After the simulator stops, the file named by --save is read back as the device's image.
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto device = ConfigFile::read(file);
    QVERIFY(device);
    // The first 100 saved cells must match VDATA cell by cell.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(device->cells[i], w->image.VDATA[i]);
    // Takes this row's beeps, so they are not counted in a later test.
    fake.takeBeeps();
}

void TestEndToEnd::faults_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("programming");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    const QString checksumError = QStringLiteral("EEPROM Checksum-Fehler");
    // The four timeout rows (no answer, system data, image and echo) expect one beep each; the
    // checksum, verify and wrong-device rows expect none.
    QTest::newRow("no answer") << &receiverProfile << QStringList{"--never-answer"} << false
                               << timeoutText("read system data", 0) << 1;
    QTest::newRow("system data") << &detectorProfile << QStringList{"--silent-after", "5"} << true
                                 << timeoutText("read system data", 5) << 1;
    QTest::newRow("image") << &receiverProfile << QStringList{"--silent-after", "78"} << false
                           << timeoutText("read config data", 57) << 1;
    QTest::newRow("checksum") << &outputUnitProfile << QStringList{"--bad-checksum"} << false
                              << checksumError << 0;
    QTest::newRow("echo") << &outputUnitProfile << QStringList{"--wrong-echo-at", "40"} << true
                          << timeoutText("write config data", 40) << 1;
    QTest::newRow("verify") << &receiverProfile << QStringList{"--readback-differs-at", "10"}
                            << true << QStringLiteral("Fehler EEPROM Verify !!!") << 0;
    // The simulator reports another device code; the profile's wrong-device text is expected.
    QTest::newRow("other device") << &receiverProfile << QStringList{"--code", "33"} << false
                                  << QString::fromUtf8(receiverProfile.wrongDeviceText) << 0;
    // A detector with its defaults, so the only beep is the firmware warning's.
    QTest::newRow("old firmware") << &detectorProfile
                                  << QStringList{"--firmware", "1.01", "--eeprom", "{defaults}"}
                                  << false << QStringLiteral("Daten erfolgreich gelesen") << 1;
}

void TestEndToEnd::faults()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(QStringList, arguments);
    QFETCH(bool, programming);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    // The {defaults} marker becomes the path of a file holding the profile's default image, with
    // version cells stamped and a valid checksum, which can only be written at run time.
    if (arguments.contains(QStringLiteral("{defaults}"))) {
        ConfigImage defaults;
        setDefaultImage(defaults, *profile);
        stampVersionCells(defaults.EDATA, *profile);
        storeChecksum(defaults.EDATA, *profile);
        arguments.replaceInStrings(QStringLiteral("{defaults}"),
                                   writeConfig(defaults.EDATA, QStringLiteral("defaults.cfg")));
    }
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   QStringList{QStringLiteral("--device"), deviceArg(profile)} + arguments);
    QVERIFY2(sim.started(), sim.errors().constData());
    auto w = makeWindow(profile);
    // Discards beeps from building the window, so only the transfer's beeps are counted.
    fake.takeBeeps();
    const ImageArray before = w->image.EDATA;

    click(*w, programming ? "ProgButton" : "LeseButton");
    // An enabled read button ends the wait whatever the outcome.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QPushButton*>(QStringLiteral("LeseButton"))->isEnabled(),
                             transferMs);
    QCOMPARE(info(*w), expected);
    QCOMPARE(fake.takeBeeps(), beeps);
    // Texts starting with a quote are the quoted step names of timeouts, and must show in red.
    if (expected.startsWith(QLatin1Char('"')))
        QCOMPARE(infoColour(*w), QColor(Qt::red));
    // After a verify failure the image equals its verify copy.
    if (expected.contains(QLatin1String("Verify")))
        QCOMPARE(w->image.EDATA, w->image.VDATA);
    // Rows whose text contains "falsches" must leave the image as the window had it before the
    // click.
    if (expected.contains(QLatin1String("falsches")))
        QCOMPARE(w->image.EDATA, before);
    // The firmware row expects the version panel to be shown.
    if (arguments.contains(QLatin1String("--firmware")))
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("versionspanel"))->isVisible());
    QVERIFY(sim.stop());
}

void TestEndToEnd::portThatCannotBeOpened()
{
    auto w = makeWindow(&receiverProfile);
    // A name that is not a port of this machine, so opening fails before any transfer starts.
    w->RS232().setPortName(QStringLiteral("COM99"));
    click(*w, "LeseButton");
    // The failure is reported synchronously inside click, so no wait is needed.
    QCOMPARE(info(*w), QStringLiteral("!!! Fehler bei Öffnen von COM99 !!!"));
    QCOMPARE(infoColour(*w), QColor(Qt::red));
    QCOMPARE(fake.takeBeeps(), 1);
    // The cause stands under the info line until the next message.
    auto* detail = w->findChild<QLabel*>(QStringLiteral("infodetail"));
    QVERIFY(detail->isVisible());
    QCOMPARE(detail->text(), QStringLiteral("COM99 ist kein Port dieses Rechners"));
    w->findChild<QAction*>(QStringLiteral("Laden1"))->trigger(); // cancelled: a new message
    // Any new message hides the detail line.
    QVERIFY(!detail->isVisible());
}

void TestEndToEnd::lineLostMidTransfer()
{
    // A COM name of its own: the killed simulator cannot remove its binding.
    SimProcess sim(
        configHome.path(), QStringLiteral("COM5"),
        {QStringLiteral("--device"), QStringLiteral("receiver"), QStringLiteral("--pace")});
    QVERIFY(sim.started());
    auto w = makeWindow(&receiverProfile);
    w->RS232().setPortName(QStringLiteral("COM5"));
    fake.takeBeeps();
    click(*w, "LeseButton");
    // Kills the simulator once the info line shows the config data step, so the line disappears in
    // the middle of a transfer.
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("\"read config data\""), transferMs);
    sim.kill();

    // The user is told, and the transfer ends at once as a lost port, its cause
    // under the info line.
    QTRY_VERIFY_WITH_TIMEOUT(!fake.errors.isEmpty(), transferMs);
    QVERIFY2(fake.errors.first().contains(QLatin1String("COM5")), qPrintable(fake.errors.first()));
    QCOMPARE(info(*w), QStringLiteral("!!! Verbindung zu COM5 unterbrochen !!!"));
    auto* detail = w->findChild<QLabel*>(QStringLiteral("infodetail"));
    QVERIFY(detail->isVisible());
    QCOMPARE(detail->text(), fake.errors.first());
    QCOMPARE(infoColour(*w), QColor(Qt::red));
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("LeseButton"))->isEnabled());
    QCOMPARE(fake.takeBeeps(), 1);
    // Cleared so that switchOpenPort, which expects no errors, starts empty.
    fake.errors.clear();

    // The device is gone: the next readout says so at once.
    click(*w, "LeseButton");
    QCOMPARE(info(*w), QStringLiteral("!!! Fehler bei Öffnen von COM5 !!!"));
    fake.takeBeeps();
    // The stale COM5 binding is removed by hand, so no later test finds it.
    QFile::remove(configHome.filePath(QStringLiteral("rk5tools/ports/COM5")));
}

void TestEndToEnd::switchOpenPort()
{
    // Two devices on COM1 and COM2; after a readout on COM1 the port stays open,
    // and choosing COM2 in the port dialog moves the open port at once.
    SimProcess first(configHome.path(), QStringLiteral("COM1"),
                     {QStringLiteral("--device"), QStringLiteral("receiver")});
    // Only the second simulator reports the 868 band, so the final readout proves the data came
    // from COM2.
    SimProcess second(configHome.path(), QStringLiteral("COM2"),
                      {QStringLiteral("--device"), QStringLiteral("receiver"),
                       QStringLiteral("--band"), QStringLiteral("868")});
    QVERIFY(first.started() && second.started());
    auto w = makeWindow(&receiverProfile);
    click(*w, "LeseButton");
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich gelesen"), transferMs);
    // The port stays open after a readout, which is what makes the later switch move an open port.
    QVERIFY(w->RS232().isOpen());

    auto* dialog = w->findChild<QDialog*>(QStringLiteral("FSelectPort"));
    QVERIFY(dialog);
    // Queued before MgetComClick and run once events are processed inside it, this selects COM2 in
    // the port dialog, or rejects the dialog if COM2 is not listed.
    QTimer::singleShot(0, dialog, [dialog] {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LBcom"));
        const auto items = list->findItems(QStringLiteral("COM2"), Qt::MatchExactly);
        if (items.isEmpty()) {
            dialog->reject();
            return;
        }
        list->setCurrentItem(items.first());
    });
    w->MgetComClick();
    // The open port moved at once: it has the new name, is still open, and the status bar and menu
    // text show COM2.
    QCOMPARE(w->RS232().portName(), QStringLiteral("COM2"));
    QVERIFY(w->RS232().isOpen());
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("SB1Panel0"))->text(), QStringLiteral("COM2"));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MgetCom"))->text(),
             QStringLiteral("&COM-Port: COM2"));
    // The switch raised no error.
    QVERIFY(fake.errors.isEmpty());

    click(*w, "LeseButton");
    QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich gelesen"), transferMs);
    // The band label reads 868 MHz, a value only the COM2 simulator reports.
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("freqband"))->text(), QStringLiteral("868 MHz"));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
