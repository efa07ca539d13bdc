/*
 * Drives the receiver tool's compare-with-device menu command against a simulator serving a chosen
 * EEPROM image. It checks the dialog of differences, the info line, and that the form's image is
 * left alone. Each test writes the image through startSim, builds a receiver window and may edit
 * its settings, then calls compare. compare triggers the menu action and treats the read button
 * being enabled again as the transfer's end. initTestCase must run first, because every file and
 * binding the tests use lives in its temporary folder. Differences are read back as text rows
 * through rows, with checksums computed the same way the tool computes them.
 */
#include "frame/comparedialog.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QLineEdit>

#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound in milliseconds for one transfer; compare gives up and returns null when the read
// button is not enabled again within it.
constexpr int transferMs = 15000;

// The label named info is where the tool reports the outcome of each transfer or comparison.
QString info(const MainWindowBase& w)
{
    return w.findChild<QLabel*>(QStringLiteral("info"))->text();
}

// Flattens the first three columns of each row into one string joined by '|', for example
// "HF-Modul: Frequenzkanal|5|0", so a whole list can be checked with one QCOMPARE.
QStringList rows(const QTableWidget& table)
{
    QStringList lines;
    for (int r = 0; r < table.rowCount(); ++r)
        lines << table.item(r, 0)->text() + QLatin1Char('|') + table.item(r, 1)->text() +
                     QLatin1Char('|') + table.item(r, 2)->text();
    return lines;
}

} // namespace

// Kommunikation > "Mit Gerät vergleichen…" against rk5sim on a pseudo-terminal
// bound to COM1 in a temporary configuration folder.
class TestCompareWithDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listsDifferencesAndLeavesTheFormAlone();
    void failuresShowNoList_data();
    void failuresShowNoList();
    void checksumFaultIsNamedWithTheList();

private:
    // Writes the image to eeprom.cfg and starts the simulator on COM1 with it plus any extra
    // options.
    std::unique_ptr<SimProcess> startSim(const ImageArray& eeprom, const QStringList& more = {});
    CompareDialog* compare(MainWindowBase& window);

    // Shared by all tests: the configuration root set in initTestCase and the folder holding
    // eeprom.cfg, which each startSim overwrites.
    QTemporaryDir configHome;
    FakePlatform fake;
};

void TestCompareWithDevice::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Set before any window exists, so configuration lookups that follow XDG_CONFIG_HOME land in
    // the temporary folder rather than the user's.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

std::unique_ptr<SimProcess> TestCompareWithDevice::startSim(const ImageArray& eeprom,
                                                            const QStringList& more)
{
    const QString file = configHome.filePath(QStringLiteral("eeprom.cfg"));
    // A failed write yields a null pointer instead of a simulator without its image, which is why
    // callers test sim before started().
    if (!writeEepromFile(file, eeprom))
        return {};
    return std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM1"),
                                        QStringList{"--eeprom", file} + more);
}

// Runs the menu item and waits for the transfer's end; the dialog, if any.
CompareDialog* TestCompareWithDevice::compare(MainWindowBase& window)
{
    // The action named MVergleich starts the comparison; the device is read while the test waits
    // below.
    window.findChild<QAction*>(QStringLiteral("MVergleich"))->trigger();
    const auto finished = [&] {
        return window.findChild<QPushButton*>(QStringLiteral("LeseButton"))->isEnabled();
    };
    // On timeout no dialog is looked up, so a hung transfer reads the same as a failed one: null.
    if (!QTest::qWaitFor(finished, transferMs))
        return nullptr;
    // Lets queued events run, so a dialog created at the transfer's end is in place before
    // findChild.
    QCoreApplication::processEvents();
    return window.findChild<CompareDialog*>();
}

void TestCompareWithDevice::listsDifferencesAndLeavesTheFormAlone()
{
    // The device holds what this tool programmed; the form then changed three
    // settings (and with the channel the derived delay).
    const ImageArray device = [] {
        // The device holds exactly what a fresh receiver window leaves after one refresh of a
        // default-constructed image.
        ImageArray cells = afterRefresh(Tool::Receiver, ImageArray{});
        // A checksum matching the receiver profile, so the simulator serves a consistent image.
        storeChecksum(cells, receiverProfile);
        return cells;
    }();
    auto sim = startSim(device);
    QVERIFY2(sim && sim->started(), sim ? sim->errors().constData() : "");
    auto window = makeToolWindow(Tool::Receiver);
    // Form and device start equal, so only the edits below can differ.
    window->settings().load(device);
    // Three settings change, yet five rows are expected: the channel also moves the derived delay,
    // and the checksum differs too.
    for (const auto& [key, value] :
         {std::pair{"HFkanal", "5"}, {"CB5", "1"}, {"timeoutUnit", "RBmin"}})
        QVERIFY(window->settings().apply(QLatin1String(key), QLatin1String(value)).result ==
                SettingEdit::Result::Stored);
    // showdata refreshes the image from the settings, filling derived cells such as the delay,
    // before the snapshot is taken.
    window->showdata();
    const ConfigImage before = window->image;
    ImageArray form = before.EDATA;
    // The form's checksum is computed on a copy only, so the expected checksum row can name it;
    // the window never sees this copy.
    storeChecksum(form, receiverProfile);

    CompareDialog* dialog = compare(*window);
    // On failure the message is the info line, which tells why no dialog appeared.
    QVERIFY2(dialog, qPrintable(info(*window)));
    // The form was not replaced: the info line says a comparison is shown.
    QCOMPARE(info(*window), QStringLiteral("Vergleich mit dem Gerät angezeigt"));
    QVERIFY(dialog->takeButton()->isEnabled());
    // The list opens whole: every value and every row in view, within the screen.
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("differences"));
    QTRY_VERIFY(dialog->isVisible());
    // boundedTo leaves the size unchanged only when the dialog fits the screen's available area in
    // both width and height.
    QVERIFY(dialog->screen()->availableGeometry().size().boundedTo(dialog->size()) ==
            dialog->size());
    // A maximum of 0 on both scroll bars means every column and row is visible without scrolling.
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(table->verticalScrollBar()->maximum(), 0);
    // Each row gives the form's value, then the device's; the checksum row builds both from the
    // stored cells.
    QCOMPARE(rows(*table),
             (QStringList{
                 QStringLiteral("Anwesenheitsliste: Melder 5|erwartet|nicht erwartet"),
                 QStringLiteral("HF-Modul: Frequenzkanal|5|0"),
                 QStringLiteral("Geräte-Grundeinstellung: Kanal-Zeitdelay|15 ms|0 ms"),
                 QStringLiteral("Empfangstoleranz pro Melder: Einheit|Minuten|- keine Prüfung -"),
                 QStringLiteral("Prüfsumme|%1|%2")
                     .arg(form[receiverProfile.checksumCell])
                     .arg(device[receiverProfile.checksumCell]),
             }));
    QCOMPARE(window->image.EDATA, before.EDATA);
    QCOMPARE(window->image.VDATA, before.VDATA);
    // The field still shows the edited channel, with the leading space the form uses for display.
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("HFkanal"))->text(),
             QStringLiteral(" 5"));

    // Closing changes nothing, and the info line says what the comparison found;
    // taking the device over is a readout's end.
    dialog->closeButton()->click();
    QCOMPARE(window->image.EDATA, before.EDATA);
    QCOMPARE(info(*window), QStringLiteral("Vergleich mit dem Gerät: 5 Unterschiede"));
    // A second comparison, this time to take the device's values over.
    dialog = compare(*window);
    QVERIFY(dialog);
    dialog->takeButton()->click();
    // Taking over has the effect of a readout: the image equals the device image as the tool
    // refreshes it.
    QCOMPARE(window->image.EDATA, afterRefresh(Tool::Receiver, device));
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("HFkanal"))->text(),
             QStringLiteral(" 0"));

    // Form and device now agree.
    QTRY_VERIFY(!window->findChild<CompareDialog*>());
    dialog = compare(*window);
    QVERIFY(dialog);
    // With no differences the dialog shows no table, only the label named none, and Take stays
    // disabled.
    QVERIFY(!dialog->findChild<QTableWidget*>());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("none"))->text(),
             QStringLiteral("Keine Unterschiede"));
    QVERIFY(!dialog->takeButton()->isEnabled());
    dialog->closeButton()->click();
    QCOMPARE(info(*window), QStringLiteral("Vergleich mit dem Gerät: keine Unterschiede"));
}

void TestCompareWithDevice::failuresShowNoList_data()
{
    // Each row pairs extra simulator options with the exact info text expected when the comparison
    // fails.
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong device") << QStringList{"--device", "detector"}
                                  << QString::fromUtf8(receiverProfile.wrongDeviceText);
    // The simulator stops answering partway through, so the info line names the failed step and
    // the byte.
    QTest::newRow("timeout") << QStringList{"--silent-after", "30"}
                             << QStringLiteral(
                                    "\"read config data\"  Übertragungsfehler bei Byte 9");
}

void TestCompareWithDevice::failuresShowNoList()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QString, message);
    // A random image, since no list is ever built from it.
    auto sim = startSim(randomImage(), simArguments);
    QVERIFY2(sim && sim->started(), sim ? sim->errors().constData() : "");
    auto window = makeToolWindow(Tool::Receiver);
    const ImageArray before = window->image.EDATA;
    // After the transfer ends, no dialog may exist.
    QVERIFY(!compare(*window));
    QCOMPARE(info(*window), message);
    // A failed comparison leaves the form's image as it was.
    QCOMPARE(window->image.EDATA, before);
}

// A device whose stored checksum is wrong: the list of differences as usual,
// the fault named above it and on the info line, in place of a readout's words.
void TestCompareWithDevice::checksumFaultIsNamedWithTheList()
{
    const ImageArray device = [] {
        ImageArray cells = afterRefresh(Tool::Receiver, ImageArray{});
        storeChecksum(cells, receiverProfile);
        return cells;
    }();
    // With --bad-checksum only the form's side of the checksum row is predicted; the device's
    // value is read from the list itself.
    auto sim = startSim(device, {"--bad-checksum"});
    QVERIFY2(sim && sim->started(), sim ? sim->errors().constData() : "");
    auto window = makeToolWindow(Tool::Receiver);
    window->settings().load(device);
    // Only the channel changes, giving the channel and delay rows plus the checksum row.
    QVERIFY(window->settings().apply(QStringLiteral("HFkanal"), QStringLiteral("5")).result ==
            SettingEdit::Result::Stored);
    window->showdata();
    const ImageArray before = window->image.EDATA;
    ImageArray form = before;
    storeChecksum(form, receiverProfile);
    const QString fault = QStringLiteral("EEPROM Checksum-Fehler im Gerät");
    // Colour of the info line's text, which stays red while the fault is reported.
    const auto infoColour = [&window] {
        return window->findChild<QLabel*>(QStringLiteral("info"))
            ->palette()
            .color(QPalette::WindowText);
    };

    CompareDialog* dialog = compare(*window);
    QVERIFY2(dialog, qPrintable(info(*window)));
    // The label named fault, above the list, names the checksum error.
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("fault"))->text(), fault);
    const QStringList listed =
        rows(*dialog->findChild<QTableWidget*>(QStringLiteral("differences")));
    QCOMPARE(listed.mid(0, 2),
             (QStringList{QStringLiteral("HF-Modul: Frequenzkanal|5|0"),
                          QStringLiteral("Geräte-Grundeinstellung: Kanal-Zeitdelay|15 ms|0 ms")}));
    QCOMPARE(listed.size(), 3);
    // Only the form's checksum is known beforehand; the text after the second '|' comes from the
    // simulator.
    QVERIFY2(listed[2].startsWith(
                 QStringLiteral("Prüfsumme|%1|").arg(form[receiverProfile.checksumCell])),
             qPrintable(listed[2]));
    // While the dialog is open, the info line joins the comparison notice and the fault with " -
    // ".
    QCOMPARE(info(*window), QStringLiteral("Vergleich mit dem Gerät angezeigt - ") + fault);
    QCOMPARE(infoColour(), QColor(Qt::red));
    QCOMPARE(window->image.EDATA, before);

    dialog->closeButton()->click();
    QCOMPARE(info(*window), QStringLiteral("Vergleich mit dem Gerät: 3 Unterschiede - ") + fault);
    QCOMPARE(infoColour(), QColor(Qt::red));
    QCOMPARE(window->image.EDATA, before);

    // Taken over, the form holds the faulty image: the readout's words.
    QTRY_VERIFY(!window->findChild<CompareDialog*>());
    dialog = compare(*window);
    QVERIFY(dialog);
    dialog->takeButton()->click();
    // section 2 is the third '|'-separated field, the device's checksum; after the take, the
    // form's checksum cell holds that very value.
    QCOMPARE(window->image.EDATA[receiverProfile.checksumCell],
             std::uint8_t(listed[2].section(QLatin1Char('|'), 2).toInt()));
    // Holding the faulty image, the info line reports only the checksum error, as a readout would,
    // without the comparison's words.
    QCOMPARE(info(*window), QStringLiteral("EEPROM Checksum-Fehler"));
    QCOMPARE(infoColour(), QColor(Qt::red));
}

QTEST_MAIN(TestCompareWithDevice)
#include "tst_comparewithdevice.moc"
