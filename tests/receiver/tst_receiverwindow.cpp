/*
 * Tests the receiver form in both directions. In refresh, loaded cells must appear in the
 * controls, while the refresh writes back only derived or repaired cells. In editing, clicks,
 * typed text and list choices must change exactly the expected cells. Each test builds a
 * ShownReceiver, loads some cells and compares the whole image with an expected copy, so any stray
 * write fails. fake counts beeps and supplies the file path that the save command writes to inside
 * the temporary folder.
 */
#include "frame/editfield.h"
#include "settings/devicekinds.h"
#include "settings/receiversettings.h"
#include "tests/receiver/receiverwindow.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/focusoutwatch.h"
#include "tests/support/testdata.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>

namespace RS = ReceiverSettings;

// The receiver's form: refresh from the image and the editing rules.
class TestReceiverWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refresh_data();
    void refresh();
    void unitQuirk_data();
    void unitQuirk();
    void refreshAfterRefreshChangesNothing();
    void presenceBoxes_data();
    void presenceBoxes();
    void optionRules_data();
    void optionRules();
    void unitButtons_data();
    void unitButtons();
    void fieldCommits_data();
    void fieldCommits();
    void leavingAFieldCommitsBeforeTheNextControl();
    void menuCommandDoesNotCommit();
    void powerChoice();
    void multiplier();

private:
    FakePlatform fake;
    QTemporaryDir dir;
};

void TestReceiverWindow::refresh_data()
{
    // Each CellList pair is a cell index and the byte to put there.
    QTest::addColumn<CellList>("cells");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("texts"); // name, text, name, text ...
    // The expected image is the loaded cells plus these cells; any other change fails.
    QTest::addColumn<CellList>("changed");  // cells the refresh writes
    const QStringList plain{"RBereignis", "RBoff"};
    // Power values past the last item are clamped, so 200 becomes 3 and shows "10". The value 2 is
    // an item and stays, shown as " 4".
    QTest::newRow("power 200 clamped")
        << CellList{{17, 200}} << plain << QStringList{"HFpower", "10"} << CellList{{17, 3}};
    QTest::newRow("power 2") << CellList{{17, 2}} << plain << QStringList{"HFpower", " 4"}
                             << CellList{};
    // The channel sets the delay in cell 13 as channel × 3 in a byte: 9 → 27, 11 → 33, and 100 →
    // 300 − 256 = 44. In the "channel 11" row the preloaded 99 is overwritten.
    QTest::newRow("channel 9") << CellList{{16, 9}} << plain
                               << QStringList{"HFkanal", " 9", "Lzdelay", "27"}
                               << CellList{{13, 27}};
    QTest::newRow("channel 11") << CellList{{16, 11}, {13, 99}} << plain
                                << QStringList{"HFkanal", "11", "Lzdelay", "33"}
                                << CellList{{13, 33}};
    QTest::newRow("channel 100") << CellList{{16, 100}} << plain
                                 << QStringList{"HFkanal", "100", "Lzdelay", "44"}
                                 << CellList{{13, 44}};
    // In cell 11, bit value 1 selects Zeitraster-Betrieb, 2 allows unknown detectors and 4 means
    // receive-only. The value 7 sets all three, while 248 sets none of them, so event-driven
    // operation shows.
    QTest::newRow("cell 11 = 7") << CellList{{11, 7}}
                                 << QStringList{"RBzeitraster", "CBfremd", "CBmonitor", "RBoff"}
                                 << QStringList{} << CellList{};
    QTest::newRow("cell 11 = 248") << CellList{{11, 248}} << plain << QStringList{} << CellList{};
    // Presence bits run from cell 32 bit 0 for detector 1 to cell 35 bit 7 for detector 32;
    // detector 9 is cell 33 bit 0 and detector 24 is cell 34 bit 7.
    QTest::newRow("presence 1, 0, 0, 128")
        << CellList{{32, 1}, {33, 0}, {34, 0}, {35, 128}}
        << QStringList{"CB1", "CB32", "RBereignis", "RBoff"} << QStringList{} << CellList{};
    QTest::newRow("presence 9 and 24")
        << CellList{{33, 1}, {34, 128}} << QStringList{"CB9", "CB24", "RBereignis", "RBoff"}
        << QStringList{} << CellList{};
    QTest::newRow("timeout 0, raster 255")
        << CellList{{36, 0}, {12, 255}} << plain << QStringList{"timeout", "  0", "raster", "255"}
        << CellList{};
    // Cell 37 codes 1, 2 and 4 select seconds, minutes and hours.
    QTest::newRow("unit 1") << CellList{{37, 1}} << QStringList{"RBereignis", "RBsec"}
                            << QStringList{} << CellList{};
    QTest::newRow("unit 2") << CellList{{37, 2}} << QStringList{"RBereignis", "RBmin"}
                            << QStringList{} << CellList{};
    QTest::newRow("unit 4") << CellList{{37, 4}} << QStringList{"RBereignis", "RBstd"}
                            << QStringList{} << CellList{};
}

void TestReceiverWindow::refresh()
{
    QFETCH(CellList, cells);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, texts);
    QFETCH(CellList, changed);
    ShownReceiver t;
    ImageArray expected = t.cells();
    // The refresh's own writes are applied after the loaded values, so they win where both name a
    // cell, as cell 13 does in "channel 11".
    for (const auto& [cell, value] : cells + changed)
        expected[std::size_t(cell)] = std::uint8_t(value);
    t.load(cells);

    QCOMPARE(checkedNames(t), sorted(checked));
    const bool receiveOnly = checked.contains(QLatin1String("CBmonitor"));
    // Receive-only mode disables both operating-mode buttons.
    QCOMPARE(t.control<QWidget>("RBereignis")->isEnabled(), !receiveOnly);
    QCOMPARE(t.control<QWidget>("RBzeitraster")->isEnabled(), !receiveOnly);
    // texts holds name and text pairs; the condition i + 1 < size skips a trailing name that has
    // no text.
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2) {
        QWidget* w = t.control<QWidget>(qPrintable(texts[i]));
        QString shown;
        // The control kind decides where its shown text is read from.
        if (auto* box = qobject_cast<ChoiceBox*>(w))
            shown = box->currentText();
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            shown = field->text();
        else
            shown = qobject_cast<QLabel*>(w)->text();
        QCOMPARE(shown, texts[i + 1]);
    }
    QCOMPARE(t.cells(), expected);
    // A refresh must not beep, even when it repairs a value.
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestReceiverWindow::unitQuirk_data()
{
    // shownBefore is the unit code already on the form before the new image is shown.
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("stored");
    // A code other than 1, 2 or 4 shows "- keine Prüfung -". It is stored as 0 if another unit was
    // shown before, and kept as it is if no unit was shown. Valid codes are kept in either case.
    QTest::newRow("3 read while Sekunden shown") << 1 << 3 << 0;
    QTest::newRow("255 read while Stunden shown") << 4 << 255 << 0;
    QTest::newRow("3 read while keine Prüfung shown") << 0 << 3 << 3;
    QTest::newRow("8 read while keine Prüfung shown") << 0 << 8 << 8;
    QTest::newRow("2 read while Sekunden shown") << 1 << 2 << 2;
}

void TestReceiverWindow::unitQuirk()
{
    QFETCH(int, shownBefore);
    QFETCH(int, code);
    QFETCH(int, stored);
    ShownReceiver t;
    // Loading first sets which unit button is checked before the image under test arrives.
    t.load({{37, shownBefore}});
    ImageArray expected = randomImage();
    // applyRefresh brings the random image's other cells to what the refresh writes, so only cell
    // 37 is left to differ.
    DeviceKinds::applyRefresh(receiverProfile, expected);
    expected[37] = std::uint8_t(code);
    t.setCells(expected);
    t.window->showdata();
    expected[37] = std::uint8_t(stored);
    QCOMPARE(t.cells(), expected);
    const char* shown = "RBoff";
    // Codes 1, 2 and 4 map to their buttons; any other code must leave RBoff checked.
    if (code == 1 || code == 2 || code == 4)
        shown = code == 1 ? "RBsec" : code == 2 ? "RBmin" : "RBstd";
    QVERIFY(t.control<QRadioButton>(shown)->isChecked());
}

void TestReceiverWindow::refreshAfterRefreshChangesNothing()
{
    // Every control changes state in the first refresh of each round; the rules
    // it raises write back what was shown, so a second refresh finds nothing to do.
    ShownReceiver t;
    for (int round = 0; round < 40; ++round) {
        ImageArray cells = randomImage();
        // Odd rounds use the bitwise complement of the random image, so both set and clear bits
        // are exercised.
        if (round % 2)
            for (auto& cell : cells)
                cell = std::uint8_t(~cell);
        // The unit shown before this round decides whether an unknown unit code is reset to 0, the
        // same rule unitQuirk checks.
        const std::uint8_t unitBefore = t.cells()[37];
        t.setCells(cells);
        t.window->showdata();

        ImageArray expected = cells;
        DeviceKinds::applyRefresh(receiverProfile, expected);
        if (RS::unitShown(cells[37]) == RS::Unit::None &&
            RS::unitShown(unitBefore) != RS::Unit::None)
            expected[37] = 0;
        QCOMPARE(t.cells(), expected);
        // Each presence box must match RS::isExpected for its detector.
        for (int n = 1; n <= 32; ++n)
            QCOMPARE(t.control<QCheckBox>(qPrintable(QStringLiteral("CB%1").arg(n)))->isChecked(),
                     RS::isExpected(cells, n));

        // A second refresh of the same image must write nothing further.
        t.window->showdata();
        QCOMPARE(t.cells(), expected);
    }
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestReceiverWindow::presenceBoxes_data()
{
    QTest::addColumn<int>("detector");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Detector 12 is cell 33 bit 3 (0x08), 25 is cell 35 bit 0, 1 is cell 32 bit 0 and 32 is cell
    // 35 bit 7. The other bits stay as they were, so 0x80 becomes 0x81.
    QTest::newRow("tick Melder 12") << 12 << 0x00 << 0x08;
    QTest::newRow("untick Melder 25") << 25 << 0xFF << 0xFE;
    QTest::newRow("tick Melder 1") << 1 << 0x80 << 0x81;
    QTest::newRow("tick Melder 32") << 32 << 0x7F << 0xFF;
}

void TestReceiverWindow::presenceBoxes()
{
    QFETCH(int, detector);
    QFETCH(int, before);
    QFETCH(int, after);
    ShownReceiver t;
    // presenceBit gives the cell that holds the detector's bit, so each row loads only that cell.
    const int cell = RS::presenceBit(detector).cell;
    t.load({{cell, before}});
    ImageArray expected = t.cells();
    expected[std::size_t(cell)] = std::uint8_t(after);
    t.clickInto(qPrintable(QStringLiteral("CB%1").arg(detector)));
    QCOMPARE(t.cells(), expected);
}

void TestReceiverWindow::optionRules_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Each click changes a single bit of cell 11: 0x00 → 0x04 sets receive-only, 0xFD → 0xF9
    // clears it, 0xF8 → 0xFA allows unknown detectors, 0xFA → 0xFB selects Zeitraster and 0x0B →
    // 0x0A selects event-driven.
    QTest::newRow("tick nur Empfangsbetrieb") << "CBmonitor" << 0x00 << 0x04;
    QTest::newRow("untick nur Empfangsbetrieb") << "CBmonitor" << 0xFD << 0xF9;
    QTest::newRow("tick unbekannte Melder") << "CBfremd" << 0xF8 << 0xFA;
    QTest::newRow("untick unbekannte Melder") << "CBfremd" << 0xFF << 0xFD;
    QTest::newRow("Zeitraster-Betrieb") << "RBzeitraster" << 0xFA << 0xFB;
    QTest::newRow("ereignisgesteuerter Betrieb") << "RBereignis" << 0x0B << 0x0A;
}

void TestReceiverWindow::optionRules()
{
    QFETCH(QString, control);
    QFETCH(int, before);
    QFETCH(int, after);
    ShownReceiver t;
    t.load({{11, before}});
    ImageArray expected = t.cells();
    expected[11] = std::uint8_t(after);
    t.clickInto(qPrintable(control));
    QCOMPARE(t.cells(), expected);
    // Bit 2 of cell 11 means receive-only, and the mode buttons follow it after each click.
    const bool receiveOnly = after & 4;
    QCOMPARE(t.control<QWidget>("RBereignis")->isEnabled(), !receiveOnly);
    QCOMPARE(t.control<QWidget>("RBzeitraster")->isEnabled(), !receiveOnly);
    QCOMPARE(t.control<QCheckBox>("CBmonitor")->isChecked(), receiveOnly);
    QCOMPARE(t.control<QRadioButton>("RBzeitraster")->isChecked(), bool(after & 1));
}

void TestReceiverWindow::unitButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("stored");
    // Each unit button stores its code in cell 37 whatever was there before: 4 for hours, 1 for
    // seconds, 2 for minutes and 0 for none.
    QTest::newRow("Stunden") << "RBstd" << 0 << 4;
    QTest::newRow("Sekunden") << "RBsec" << 3 << 1;
    QTest::newRow("Minuten") << "RBmin" << 4 << 2;
    QTest::newRow("keine Prüfung") << "RBoff" << 1 << 0;
}

void TestReceiverWindow::unitButtons()
{
    QFETCH(QString, button);
    QFETCH(int, before);
    QFETCH(int, stored);
    ShownReceiver t;
    // 0x55 sets bits 0, 2, 4 and 6 of cell 32, so CB1, CB3, CB5 and CB7 are checked and must stay
    // checked after the unit click.
    t.load({{16, 5}, {32, 0x55}, {37, before}});
    ImageArray expected = t.cells();
    expected[37] = std::uint8_t(stored);
    t.clickInto(qPrintable(button));
    QCOMPARE(t.cells(), expected);
    QCOMPARE(checkedNames(t), sorted({button, "RBereignis", "CB1", "CB3", "CB5", "CB7"}));
}

void TestReceiverWindow::fieldCommits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key"); // that ends the input: Tab moves the focus on
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    // Out-of-range input is corrected on commit. Timeout 1 becomes 2 silently, 300 becomes 255
    // with a beep, and text that is not a number gives 2 with a beep. Raster 0 becomes 1, and
    // channel 12 becomes 11 with a beep.
    QTest::newRow("timeout 1") << "timeout"
                               << "1" << int(Qt::Key_Tab) << 36 << 2 << "  2" << 0;
    QTest::newRow("timeout 300") << "timeout"
                                 << "300" << int(Qt::Key_Tab) << 36 << 255 << "255" << 1;
    QTest::newRow("timeout abc") << "timeout"
                                 << "abc" << int(Qt::Key_Return) << 36 << 2 << "  2" << 1;
    QTest::newRow("raster 0") << "raster"
                              << "0" << int(Qt::Key_Tab) << 12 << 1 << "  1" << 0;
    QTest::newRow("raster 3") << "raster"
                              << "3" << int(Qt::Key_Enter) << 12 << 3 << "  3" << 0;
    QTest::newRow("HFkanal 12") << "HFkanal"
                                << "12" << int(Qt::Key_Tab) << 16 << 11 << "11" << 1;
    QTest::newRow("HFkanal 0") << "HFkanal"
                               << "0" << int(Qt::Key_Tab) << 16 << 0 << " 0" << 0;
    QTest::newRow("HFkanal 5 Enter") << "HFkanal"
                                     << "5" << int(Qt::Key_Return) << 16 << 5 << " 5" << 0;
}

void TestReceiverWindow::fieldCommits()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, cell);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    ShownReceiver t;
    // These starting values differ from every expected result, so a commit that does not happen is
    // noticed.
    t.load({{12, 50}, {16, 9}, {36, 100}});
    ImageArray expected = t.cells();
    expected[std::size_t(cell)] = std::uint8_t(stored);
    // A changed channel also changes the derived cell 13, so the expected image goes through the
    // refresh too.
    DeviceKinds::applyRefresh(receiverProfile, expected);

    auto* f = t.control<EditField>(qPrintable(field));
    t.clickInto(qPrintable(field));
    QVERIFY(f->hasSelectedText());
    QCOMPARE(f->selectedText(), f->text()); // typing replaces the whole text
    QTest::keyClicks(f, typed);
    // Typing alone commits nothing: the cell keeps its loaded value until the ending key.
    QCOMPARE(t.cells()[std::size_t(cell)], std::uint8_t(cell == 12 ? 50 : cell == 16 ? 9 : 100));
    QTest::keyClick(f, Qt::Key(key));
    QCOMPARE(t.cells(), expected);
    QCOMPARE(f->text(), shown);
    QCOMPARE(fake.takeBeeps(), beeps);
    // Tab commits and moves the focus away; Return and Enter commit and keep the focus.
    if (key == Qt::Key_Tab) {
        QVERIFY(!f->hasFocus());
    } else {
        // Enter keeps the focus and selects the shown value, ready to be replaced.
        QVERIFY(f->hasFocus());
        QCOMPARE(f->selectedText(), shown);
    }
}

void TestReceiverWindow::leavingAFieldCommitsBeforeTheNextControl()
{
    ShownReceiver t;
    t.load({{16, 9}, {32, 0}});
    t.type("HFkanal", QStringLiteral("7"));
    t.clickInto("CB1"); // the focus leaves the field on the press, the box toggles on release
    // The field commits when it loses focus on the press, so cell 16 = 7 and cell 13 = 7 × 3 = 21
    // are set before CB1 sets cell 32 to 1 on release.
    QCOMPARE(int(t.cells()[16]), 7);
    QCOMPARE(int(t.cells()[13]), 21);
    QCOMPARE(int(t.cells()[32]), 1);
    // The committed value is shown padded to two characters.
    QCOMPARE(t.control<EditField>("HFkanal")->text(), QStringLiteral(" 7"));
}

void TestReceiverWindow::menuCommandDoesNotCommit()
{
    ShownReceiver t;
    t.load({{36, 100}});
    const ImageArray before = t.cells();
    t.type("timeout", QStringLiteral("42"));

    // The menu opens and takes the keyboard without committing the typed text;
    // its command then confirms it as Enter would and saves what the user sees.
    FocusOutWatch focusOut(t.control<QWidget>("timeout"));
    QMenu* menu = t.window->menuBar()->findChild<QMenu*>(QStringLiteral("MDatei"));
    menu->popup(t.window->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(focusOut.reasons, QList<Qt::FocusReason>{Qt::PopupFocusReason});
    QCOMPARE(t.control<EditField>("timeout")->text(), QStringLiteral("42"));
    QCOMPARE(t.cells(), before);
    const QString file = dir.filePath(QStringLiteral("pending.e01"));
    // The fake platform hands this path to the save command instead of asking the user.
    fake.fileAnswers << file;
    t.control<QAction>("Speichern1")->trigger();
    menu->close();

    // The save command commits the pending 42 first, so it reaches both the image and the file.
    QCOMPARE(int(t.cells()[36]), 42);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file's line at index 36 holds cell 36's value.
    QCOMPARE(saved.readAll().split('\n').at(36).trimmed(), QByteArray("42"));
    // After the commit the field shows the value padded to three characters.
    QCOMPARE(t.control<EditField>("timeout")->text(), QStringLiteral(" 42"));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestReceiverWindow::powerChoice()
{
    ShownReceiver t;
    t.load({{17, 1}});
    ImageArray expected = t.cells();
    auto* box = t.control<ChoiceBox>("HFpower");
    // Cell 17 = 1 shows the second item, "-2".
    QCOMPARE(box->currentText(), QStringLiteral("-2"));

    // A choice from the list.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    // Clicking item index 2 stores 2 and shows " 4".
    const QPoint item = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    expected[17] = 2;
    QCOMPARE(t.cells(), expected);
    QCOMPARE(box->currentText(), QStringLiteral(" 4"));

    // Typed text counts on Enter: "-8" is taken whole, not as "-" on the way.
    box->setFocus();
    box->lineEdit()->selectAll();
    // Typing alone changes nothing; on Return, "-8" is read as a whole and stores its item index,
    // 0.
    QTest::keyClicks(box, QStringLiteral("-8"));
    QCOMPARE(t.cells(), expected);
    QTest::keyClick(box, Qt::Key_Return);
    expected[17] = 0;
    QCOMPARE(t.cells(), expected);

    // No item: 255 for a moment, shown as "10", with the correction beep.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    expected[17] = 3;
    QCOMPARE(t.cells(), expected);
    QCOMPARE(box->currentText(), QStringLiteral("10"));
    // Index 3 is the last item, "10".
    QCOMPARE(box->currentIndex(), 3);
    QCOMPARE(fake.takeBeeps(), 1);
}

void TestReceiverWindow::multiplier()
{
    // The hidden multiplier field's commit rewrites its text plainly; the refresh
    // derives the channel delay from it.
    ShownReceiver t;
    t.load({{16, 100}});
    auto* zusmul = t.control<EditField>("zusmul");
    // zusmulExit is called directly because a hidden field cannot take focus from the user.
    auto* window = static_cast<TFRK5E*>(t.window.get());
    zusmul->setText(QStringLiteral("  4"));
    window->zusmulExit();
    // The commit drops the leading spaces from the text.
    QCOMPARE(zusmul->text(), QStringLiteral("4"));
    // Cell 13 holds multiplier × channel in a byte: 4 × 100 = 400, which wraps to 144.
    QCOMPARE(int(t.cells()[13]), 400 % 256);
    QCOMPARE(t.text("Lzdelay"), QString::number(400 % 256));
    zusmul->setText(QStringLiteral("300"));
    window->zusmulExit();
    // 300 exceeds a byte and becomes 255 with one beep; cell 13 then holds 255 × 100 = 25500,
    // which wraps to 156.
    QCOMPARE(zusmul->text(), QStringLiteral("255"));
    QCOMPARE(int(t.cells()[13]), (255 * 100) % 256);
    QCOMPARE(fake.takeBeeps(), 1);
}

QTEST_MAIN(TestReceiverWindow)
#include "tst_receiverwindow.moc"
