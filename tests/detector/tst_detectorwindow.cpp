/*
 * Tests the detector form on its own, through a ToolWindow, with a FakePlatform that counts beeps
 * and answers file dialogs. init builds and shows a new window for each test and data row, then
 * drains any beeps from its start; cleanup destroys it again. setCells changes image cells without
 * a refresh, while showdata refreshes the form and writes back the derived cells. Most checks
 * compare the whole image with an expected copy, so any stray cell change fails the test. Entries
 * are typed as real key events and committed by Enter, Tab, clicks or a menu command.
 */
#include "configvalues/configfile.h"
#include "frame/editfield.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using CellValues = QList<QPair<int, int>>;

// The detector's form: what it shows of the image and what the user's entries store.
class TestDetectorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void defaultForm();
    void refreshWritesOnlyDerivedCells();
    void refreshShowsCells();
    void addressZeroBeepsOnEveryRefresh();
    void entries_data();
    void entries();
    void boxes_data();
    void boxes();
    void modeButtons();
    void powerList();
    void handSetRepeatIntervalResetByAddress();
    void menuCommandDoesNotCommit();
    void layout();

private:
    // Looks up a named control of the tool window, typed as an EditField unless another type is
    // given.
    template <class T = EditField> T* control(const char* name) const
    {
        return tool->control<T>(name);
    }
    QString text(const char* name) const { return control(name)->text(); }
    // A reference to the live image, so it reflects every later change.
    const ImageArray& cells() const { return tool->window->image.EDATA; }
    // Changes cells of the window's image, as a file load would; no refresh.
    void setCells(const CellValues& values) const { ::setCells(*tool->window, values); }
    // Focus is checked first so the key clicks reach this field. The entry stays pending until a
    // test commits it.
    void type(const char* name, const QString& text) const
    {
        EditField* field = control(name);
        field->setFocus();
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, text);
    }

    FakePlatform fake;
    std::unique_ptr<ToolWindow> tool;
};

void TestDetectorWindow::init()
{
    tool = std::make_unique<ToolWindow>(Tool::Detector);
    tool->window->show();
    QVERIFY(QTest::qWaitForWindowActive(tool->window.get()));
    // Beeps made while the window starts are drained, so every test counts only its own.
    fake.takeBeeps();
}

void TestDetectorWindow::cleanup()
{
    tool.reset();
}

void TestDetectorWindow::defaultForm()
{
    QCOMPARE(text("SAdresse"), QStringLiteral("  1"));
    QCOMPARE(text("HFkanal"), QStringLiteral(" 0"));
    QCOMPARE(control<QComboBox>("HFpower")->currentText(), QStringLiteral("10"));
    QCOMPARE(text("Testzyklus"), QStringLiteral("    0"));
    QCOMPARE(text("Tantwort"), QStringLiteral("    1"));
    QCOMPARE(text("Twdh"), QStringLiteral("    0"));
    QCOMPARE(text("TwdhAnzahl"), QStringLiteral("  3"));
    for (const char* name :
         {"Puls1", "Puls2", "Puls3", "Puls4", "halt1", "halt2", "halt3", "halt4"})
        QCOMPARE(text(name), QStringLiteral("  0"));
    for (auto* box : control<QGroupBox>("GBdigital")->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QVERIFY(control<QRadioButton>("RBereignis")->isChecked());
    QVERIFY(!control<QRadioButton>("RBzeitraster")->isChecked());
    QVERIFY(control("Testzyklus")->isEnabled());
    QVERIFY(!control("Tantwort")->isEnabled());
    QVERIFY(!control<QGroupBox>("GBanalog")->isEnabled());
    QCOMPARE(tool->text("freqband"), QStringLiteral("- no data -"));

    // Defaults, version and the wait time of address 1.
    ImageArray expected{};
    // Address 1 gives the wait time 48 x 1 - 47 = 1 in cell 21, and power index 3 shows as 10.
    expected[10] = 1;
    expected[17] = 3;
    expected[25] = 3;
    expected[21] = 1;
    expected[97] = 5;
    expected[98] = 1;
    QCOMPARE(cells(), expected);

    // Empty strings pin controls that have no tooltip at all.
    const QList<QPair<const char*, const char*>> hints{
        {"Testzyklus", "maximale Funkpause (Angabe in 1..65535 Sekunden; 0=deaktiviert)"},
        {"SAdresse", "Eigene Adresse 1..32"},
        {"HFkanal", "HF-Kanal"},
        {"CBdig2", "digitalen Eingang aktivieren"},
        {"Puls3", "minimal erforderliche Pulsdauer"},
        {"halt4", "minimale Haltezeit (intern)"},
        {"CBnoH1", "für LowPegel keine interne Haltezeit generieren"},
        {"CBret2", "Haltzeit retriggerbar einstellen"},
        {"Twdh", ""},
        {"RBereignis", ""}};
    for (const auto& [name, hint] : hints)
        QCOMPARE(control<QWidget>(name)->toolTip(), QString::fromUtf8(hint));
    QCOMPARE(control<QCheckBox>("CBdig3")->text(), QStringLiteral("dig. Eingang 3"));
    QCOMPARE(control<QCheckBox>("CBret4")->text(), QStringLiteral("  "));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::refreshWritesOnlyDerivedCells()
{
    // A refresh changes only the power index (limited), the wait time and the
    // version cells, however many click rules the changed boxes raise; a second
    // refresh changes nothing.
    for (int round = 0; round < 20; ++round) {
        // Each round loads a random image, so addresses, power indexes and box bits vary from
        // round to round.
        const ImageArray before = randomImage();
        tool->window->settings().load(before);
        tool->window->showdata();
        ImageArray expected = before;
        // Any power index above 3 is limited to 3.
        expected[17] = std::min<std::uint8_t>(before[17], 3);
        // Address a gives 48a - 47, floored at 0 for address 0. For example, address 32 gives
        // 1489, which is 5 x 256 + 209.
        const int wait = std::max(0, 48 * before[10] - 47);
        expected[21] = std::uint8_t(wait % 256);
        expected[22] = std::uint8_t(wait / 256);
        expected[97] = 5;
        expected[98] = 1;
        QCOMPARE(cells(), expected);
        // A second refresh of the refreshed image must change nothing.
        tool->window->showdata();
        QCOMPARE(cells(), expected);
    }
    // Random images with address 0 beep, so the beeps are drained here rather than counted.
    fake.takeBeeps();
}

void TestDetectorWindow::refreshShowsCells()
{
    // Cell 11 = 1 selects the time grid. Cell 10 = 32 gives a wait time of 1489 (209, 5), and
    // cells 19 and 20 give 12345. 0xF5 ticks inputs 1 and 3 and keeps its upper bits, while 0x81
    // ticks CBret1 and CBnoH4.
    setCells({{11, 1}, {17, 200}, {10, 32}, {19, 0x39}, {20, 0x30}, {32, 0xF5}, {41, 0x81}});
    tool->window->showdata();
    QVERIFY(control<QRadioButton>("RBzeitraster")->isChecked());
    QVERIFY(!control("Testzyklus")->isEnabled());
    QCOMPARE(control<QComboBox>("HFpower")->currentText(), QStringLiteral("10"));
    QCOMPARE(int(cells()[17]), 3);
    QCOMPARE(text("Tantwort"), QStringLiteral(" 1489"));
    QCOMPARE(int(cells()[21]), 209);
    QCOMPARE(int(cells()[22]), 5);
    QCOMPARE(text("Testzyklus"), QStringLiteral("12345"));
    QCOMPARE(int(cells()[32]), 0xF5);
    QCOMPARE(int(cells()[41]), 0x81);
    QStringList ticked;
    for (auto* box : control<QGroupBox>("GBdigital")->findChildren<QCheckBox*>())
        if (box->isChecked())
            ticked << box->objectName();
    ticked.sort();
    QCOMPARE(ticked, (QStringList{"CBdig1", "CBdig3", "CBnoH4", "CBret1"}));

    // Bits 1..7 of the mode cell are not shown and survive the mode rules.
    setCells({{11, 254}});
    tool->window->showdata();
    QVERIFY(control<QRadioButton>("RBereignis")->isChecked());
    QVERIFY(control("Testzyklus")->isEnabled());
    control<QCheckBox>("CBdig2")->click();
    QCOMPARE(int(cells()[11]), 254);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::addressZeroBeepsOnEveryRefresh()
{
    // Address 0 is shown and kept as it is, the wait time stays 0, and every refresh beeps again.
    setCells({{10, 0}});
    for (int i = 0; i < 3; ++i) {
        tool->window->showdata();
        QCOMPARE(fake.takeBeeps(), 1);
        QCOMPARE(text("Tantwort"), QStringLiteral("    0"));
        QCOMPARE(int(cells()[21]), 0);
        QCOMPARE(int(cells()[22]), 0);
        QCOMPARE(text("SAdresse"), QStringLiteral("  0"));
    }
}

void TestDetectorWindow::entries_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<CellValues>("changed");
    QTest::addColumn<QStringList>("shown"); // "field=text"
    QTest::addColumn<int>("beeps");
    // Committing an address also sets the repeat interval 17 x address + 200,
    // and the refresh derives the wait time 48 x address - 47.
    QTest::newRow("address 0") << QByteArray("SAdresse") << "0" << true
                               << CellValues{{23, 217}, {24, 0}}
                               << QStringList{"SAdresse=  1", "Twdh=  217"} << 0;
    // 40 is limited to 32, giving a wait time of 1489 (209, 5), a repeat interval of 744 (232, 2),
    // and one beep.
    QTest::newRow("address 40") << QByteArray("SAdresse") << "40" << false
                                << CellValues{{10, 32}, {21, 209}, {22, 5}, {23, 232}, {24, 2}}
                                << QStringList{"SAdresse= 32", "Tantwort= 1489", "Twdh=  744"} << 1;
    QTest::newRow("address letters")
        << QByteArray("SAdresse") << "ab" << true << CellValues{{23, 217}, {24, 0}}
        << QStringList{"SAdresse=  1"} << 1;
    QTest::newRow("address 5") << QByteArray("SAdresse") << "5" << false
                               << CellValues{{10, 5}, {21, 193}, {22, 0}, {23, 29}, {24, 1}}
                               << QStringList{"SAdresse=  5", "Tantwort=  193", "Twdh=  285"} << 0;
    // Anything above 65535 is stored as 65535 (255, 255) with a beep; 600 gives 88 and 2.
    QTest::newRow("interval 70000")
        << QByteArray("Testzyklus") << "70000" << true << CellValues{{19, 255}, {20, 255}}
        << QStringList{"Testzyklus=65535"} << 1;
    QTest::newRow("interval 600") << QByteArray("Testzyklus") << "600" << false
                                  << CellValues{{19, 88}, {20, 2}}
                                  << QStringList{"Testzyklus=  600"} << 0;
    // 999 is 3 x 256 + 231. Entering the repeat interval directly leaves the address alone.
    QTest::newRow("repeat interval")
        << QByteArray("Twdh") << "999" << true << CellValues{{23, 231}, {24, 3}}
        << QStringList{"Twdh=  999"} << 0;
    QTest::newRow("repeat count") << QByteArray("TwdhAnzahl") << "-1" << false
                                  << CellValues{{25, 0}} << QStringList{"TwdhAnzahl=  0"} << 1;
    // Channels above 9 become 9 with a beep, whether the value is in range or typed past the
    // field's width.
    QTest::newRow("channel 12") << QByteArray("HFkanal") << "12" << true << CellValues{{16, 9}}
                                << QStringList{"HFkanal= 9"} << 1;
    QTest::newRow("channel typed beyond its width")
        << QByteArray("HFkanal") << "345" << true << CellValues{{16, 9}}
        << QStringList{"HFkanal= 9"} << 1;
    // Puls2 is cell 34, and 256 is limited to 255.
    QTest::newRow("pulse 256") << QByteArray("Puls2") << "256" << false << CellValues{{34, 255}}
                               << QStringList{"Puls2=255"} << 1;
    QTest::newRow("pulse 7") << QByteArray("Puls4") << "7" << true << CellValues{{36, 7}}
                             << QStringList{"Puls4=  7"} << 0;
    QTest::newRow("hold 42") << QByteArray("halt1") << "42" << false << CellValues{{37, 42}}
                             << QStringList{"halt1= 42"} << 0;
    // Letters become 0, replacing the 77 that entries sets beforehand, and cause one beep.
    QTest::newRow("hold letters") << QByteArray("halt3") << "x" << true << CellValues{{39, 0}}
                                  << QStringList{"halt3=  0"} << 1;
}

void TestDetectorWindow::entries()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(CellValues, changed);
    QFETCH(QStringList, shown);
    QFETCH(int, beeps);
    setCells({{39, 77}}); // so that the hold field entry shows its change
    tool->window->showdata();
    const ImageArray before = cells();

    type(field.constData(), typed);
    EditField* edit = control(field.constData());
    if (byEnter) {
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter leaves the corrected value selected, ready to be typed over.
        QCOMPARE(edit->selectedText(), edit->text());
    } else {
        // Tab commits by leaving the field, so focus must have moved on.
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(!edit->hasFocus());
    }

    ImageArray expected = before;
    // Only the listed cells may differ from the image as it was before the entry.
    for (const auto& [cell, value] : changed)
        expected[std::size_t(cell)] = std::uint8_t(value);
    QCOMPARE(cells(), expected);
    for (const QString& s : shown) {
        const QStringList parts = s.split(QLatin1Char('='));
        // Each pair is split at '=' into a field name and its exact padded text.
        QCOMPARE(text(parts[0].toLatin1().constData()), parts[1]);
    }
    QCOMPARE(fake.takeBeeps(), beeps);
}

void TestDetectorWindow::boxes_data()
{
    // Box n of CBdig sets bit n-1 of cell 32, CBret sets bit n-1 of cell 41, and CBnoH sets bit
    // n+3 of cell 41; for example, CBnoH2 is 0x20.
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("mask");
    for (int n = 1; n <= 4; ++n) {
        const int bit = 1 << (n - 1);
        QTest::addRow("CBdig%d", n) << QByteArray("CBdig") + QByteArray::number(n) << 32 << bit;
        QTest::addRow("CBret%d", n) << QByteArray("CBret") + QByteArray::number(n) << 41 << bit;
        QTest::addRow("CBnoH%d", n)
            << QByteArray("CBnoH") + QByteArray::number(n) << 41 << (bit << 4);
    }
}

void TestDetectorWindow::boxes()
{
    QFETCH(QByteArray, box);
    QFETCH(int, cell);
    QFETCH(int, mask);
    auto* cb = control<QCheckBox>(box.constData());
    // Starting from no bits, from all other bits and from a mixed pattern shows that a click sets
    // and clears only the box's own bit.
    for (const int start : {0x00, 0xFF & ~mask, 0x5A & ~mask}) {
        setCells({{cell, start}});
        tool->window->showdata();
        const ImageArray before = cells();
        QTest::mouseClick(cb, Qt::LeftButton);
        QVERIFY(cb->isChecked());
        ImageArray expected = before;
        expected[std::size_t(cell)] = std::uint8_t(start | mask);
        QCOMPARE(cells(), expected);
        QTest::mouseClick(cb, Qt::LeftButton);
        QVERIFY(!cb->isChecked());
        QCOMPARE(cells(), before);
    }
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::modeButtons()
{
    // 0x54 has bit 0 clear (event mode); selecting the time grid makes it 0x55 and disables the
    // interval field.
    setCells({{11, 0x54}});
    tool->window->showdata();
    QTest::mouseClick(control<QRadioButton>("RBzeitraster"), Qt::LeftButton);
    QCOMPARE(int(cells()[11]), 0x55);
    QVERIFY(!control("Testzyklus")->isEnabled());
    QTest::mouseClick(control<QRadioButton>("RBereignis"), Qt::LeftButton);
    QCOMPARE(int(cells()[11]), 0x54);
    QVERIFY(control("Testzyklus")->isEnabled());

    // An entry pending in the interval field stays uncommitted when a readout
    // selects the time grid and so disables the field under the cursor.
    type("Testzyklus", QStringLiteral("77"));
    setCells({{11, 0x01}});
    tool->window->showdata();
    // The 77 is dropped: cell 19 stays 0 and the field shows the value that was read.
    QCOMPARE(int(cells()[19]), 0);
    QCOMPARE(text("Testzyklus"), QStringLiteral("    0"));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::powerList()
{
    auto* power = control<QComboBox>("HFpower");
    // The box has four items: index 2 shows " 4" and index 3 shows "10".
    QCOMPARE(power->count(), 4);
    QCOMPARE(power->itemText(2), QStringLiteral(" 4"));
    power->setFocus();
    // Key Up moves from index 3 to 2 and stores the new index at once.
    QTest::keyClick(power, Qt::Key_Up);
    QCOMPARE(int(cells()[17]), 2);
    QCOMPARE(power->currentText(), QStringLiteral(" 4"));

    // Typed text is taken when the box is left: "-2" whole, not "-" on the way.
    auto* channel = control("HFkanal");
    // With this tab order, Tab leaves the power box for the channel field, and leaving the box
    // commits the typed text.
    QWidget::setTabOrder(power, channel);
    power->lineEdit()->selectAll();
    QTest::keyClicks(power, QStringLiteral("-2"));
    QCOMPARE(int(cells()[17]), 2);
    QTest::keyClick(power, Qt::Key_Tab);
    QCOMPARE(int(cells()[17]), 1);

    // Typed text that matches no item: 255, limited to 3 by the refresh, and
    // the correction beep.
    power->setFocus();
    power->lineEdit()->selectAll();
    QTest::keyClicks(power, QStringLiteral("5"));
    QTest::keyClick(power, Qt::Key_Return);
    // 5 matches no item, so 255 is stored and the refresh limits it to 3.
    QCOMPARE(int(cells()[17]), 3);
    QCOMPARE(power->currentText(), QStringLiteral("10"));
    QCOMPARE(power->currentIndex(), 3);
    QCOMPARE(fake.takeBeeps(), 1);
}

void TestDetectorWindow::handSetRepeatIntervalResetByAddress()
{
    setCells({{10, 4}});
    tool->window->showdata();
    type("Twdh", QStringLiteral("1000"));
    QTest::keyClick(control("Twdh"), Qt::Key_Return);
    QCOMPARE(cells()[23] + 256 * cells()[24], 1000);

    // Passing through the address field commits it unchanged: 17 x 4 + 200.
    control("SAdresse")->setFocus();
    QTest::keyClick(control("SAdresse"), Qt::Key_Tab);
    QCOMPARE(int(cells()[10]), 4);
    // The address entry sets 17 x 4 + 200 = 268, replacing the hand-set 1000 even though the
    // address itself did not change.
    QCOMPARE(cells()[23] + 256 * cells()[24], 268);
    QCOMPARE(text("Twdh"), QStringLiteral("  268"));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::menuCommandDoesNotCommit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.m01"));
    // The fake answers the save dialog with this path.
    fake.fileAnswers << path;
    type("Puls1", QStringLiteral("7"));

    // The menu takes the keyboard without a commit; saving confirms the typed
    // value first, as Enter would, and saves what the form shows.
    auto* datei = control<QMenu>("MDatei");
    datei->popup(tool->window->mapToGlobal(QPoint(10, 10)));
    // QTRY waits until the popup is actually shown.
    QTRY_VERIFY(datei->isVisible());
    // The typed 7 is still uncommitted while the menu holds the keyboard.
    QCOMPARE(int(cells()[33]), 0);
    control<QAction>("Speichern1")->trigger();
    datei->close();

    // Cell 33 is Puls1.
    QCOMPARE(int(cells()[33]), 7);
    QCOMPARE(text("Puls1"), QStringLiteral("  7"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto saved = ConfigFile::read(file);
    QVERIFY(saved);
    // The saved file holds the confirmed value, not the value from before the entry.
    QCOMPARE(int(saved->cells[33]), 7);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestDetectorWindow::layout()
{
    auto* panel = control<QWidget>("Panel2");
    const QRect inPanel = panel->contentsRect();
    // Geometry of a named group box in the panel's coordinates.
    auto group = [this](const char* name) { return control<QGroupBox>(name)->geometry(); };
    const QRect basic = group("GBgrund"), radio = group("GBhf"), digital = group("GBdigital"),
                analog = group("GBanalog");
    // Two rows: basic settings left of the radio module, inputs below them.
    QVERIFY(basic.right() < radio.left() && digital.right() < analog.left());
    QVERIFY(basic.bottom() < digital.top() && radio.bottom() < analog.top());
    QVERIFY(basic.width() > radio.width());
    for (const QRect& r : {basic, radio, digital, analog})
        QVERIFY(inPanel.contains(r));
    // Below the panel: the firmware warning over the gauge row.
    QVERIFY(panel->geometry().bottom() < control<QWidget>("versionspanel")->geometry().top());
    QCOMPARE(control<QWidget>("freqband")->parentWidget(), control<QWidget>("GBhf"));

    // Every control lies whole inside its group, every caption shown whole.
    for (auto* g : panel->findChildren<QGroupBox*>()) {
        // Each group title must be narrower than its box, with 16 pixels to spare.
        QVERIFY(g->fontMetrics().horizontalAdvance(g->title()) < g->width() - 16);
        for (auto* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString what = g->objectName() + QLatin1Char('/') + w->objectName();
            QVERIFY2(
                g->rect().contains(w->geometry()),
                qPrintable(what + QDebug::toString(w->geometry()) + w->metaObject()->className()));
            // Labels must show their whole text, and buttons must be at least as wide as their
            // size hint.
            if (auto* l = qobject_cast<QLabel*>(w))
                QVERIFY2(textFits(l), qPrintable(what + l->text()));
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(what));
        }
    }
    // Each field has room for its widest value.
    for (auto [name, widest] : {std::pair{"SAdresse", "255"}, std::pair{"Testzyklus", "65535"},
                                std::pair{"Tantwort", "12193"}, std::pair{"Twdh", "65535"},
                                std::pair{"TwdhAnzahl", "255"}, std::pair{"HFkanal", "255"},
                                std::pair{"Puls1", "255"}, std::pair{"halt4", "255"}}) {
        // The widest value is the longest text a field's range can produce; Tantwort's comes from
        // address 255, since 48 x 255 - 47 = 12193.
        EditField* e = control(name);
        // The text must fit with 6 pixels to spare.
        QVERIFY2(e->fontMetrics().horizontalAdvance(QLatin1String(widest)) <= e->width() - 6, name);
    }
}

QTEST_MAIN(TestDetectorWindow)
#include "tst_detectorwindow.moc"
