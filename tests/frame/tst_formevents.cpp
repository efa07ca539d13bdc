#include "configvalues/configfile.h"
#include "frame/comparedialog.h"
#include "frame/editfield.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/toolwindows.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using CellList = QList<QPair<int, int>>;
Q_DECLARE_METATYPE(std::function<void(const ToolWindow&)>)

namespace {

// Presses Enter (the press only) in the modal dialog that opens next, as a user
// confirming it would; the release is the test's to send.
void pressEnterInNextDialog()
{
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // On the dialog's button, where Enter goes down and closes it.
        if (auto* button = dialog->findChild<QPushButton*>())
            button->setFocus();
        QTest::keyPress(dialog->focusWidget(), Qt::Key_Return);
    });
}

// File dialogs as real dialogs that close on an Enter press, answering from the
// list as the fake does.
class DialogPlatform : public FakePlatform
{
public:
    QString chooseFile(QWidget* parent, const FileDialogSettings& settings) override
    {
        QDialog dialog(parent);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        pressEnterInNextDialog();
        dialog.exec();
        return FakePlatform::chooseFile(parent, settings);
    }
};

ImageArray withCells(ImageArray image, const CellList& values)
{
    for (const auto& [cell, value] : values)
        image[std::size_t(cell)] = std::uint8_t(value);
    return image;
}

// The device's EEPROM holds a consistent image: its checksum cell is the sum of
// the cells before it.
bool consistent(const DeviceSimulator& device)
{
    const int cell = DeviceSimulator::checksumCellOf(device.type());
    return device.eeprom[std::size_t(cell)] == device.checksum();
}

} // namespace

// The forms under real key presses and releases, real mouse clicks and wheel
// turns, with dialogs, menus, refreshes and transfers in between: a setting
// changes only when the user changes it.
class TestFormEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enterReleaseAfterDialog_data();
    void enterReleaseAfterDialog();
    void enterReleaseAfterMenuCommand();
    void commandConfirmsTypedValue_data();
    void commandConfirmsTypedValue();
    void refreshDisablingFocusedControl_data();
    void refreshDisablingFocusedControl();
    void longTextShownFromStart_data();
    void longTextShownFromStart();
    void formRestsDuringTransfer_data();
    void formRestsDuringTransfer();
    void wheelNeedsFocusedPowerBox_data();
    void wheelNeedsFocusedPowerBox();
    void deviceTakenOverAsReadoutEnds_data();
    void deviceTakenOverAsReadoutEnds();
    void wheelGivesNoFocus_data();
    void wheelGivesNoFocus();

private:
    static std::unique_ptr<ToolWindow> shown(Tool tool)
    {
        auto t = std::make_unique<ToolWindow>(tool);
        t->window->show();
        if (!QTest::qWaitForWindowActive(t->window.get()))
            qFatal("window not active");
        return t;
    }
    // The names of the settings form's controls that take input now.
    static QStringList enabledControls(const ToolWindow& t)
    {
        QStringList names;
        for (QWidget* w : t.control<QWidget>("Panel2")->findChildren<QWidget*>())
            if (w->isEnabled() && w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty())
                names << w->objectName();
        names.sort();
        return names;
    }
    static void clickInto(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }

    DialogPlatform fake;
    QTemporaryDir dir;
};

void TestFormEvents::enterReleaseAfterDialog_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("command");
    QTest::addColumn<CellList>("cells"); // in the window, and in the file loaded
    // Cell 36 = 0 would commit as 2, cell 16 = 200 as 11 with a beep; an address
    // commit resets the repeat interval 4368 (cells 23/24) to 17 x 5 + 200.
    const CellList receiver{{36, 0}, {16, 200}};
    const CellList detector{{10, 5}, {23, 0x10}, {24, 0x11}};
    QTest::newRow("RK5E max. Rückmeldezeitraum, Laden") << Tool::Receiver << "timeout"
                                                        << "Laden1" << receiver;
    QTest::newRow("RK5E HFkanal, Laden") << Tool::Receiver << "HFkanal"
                                         << "Laden1" << receiver;
    QTest::newRow("TLWX22 Adresse, Laden") << Tool::Detector << "SAdresse"
                                           << "Laden1" << detector;
    QTest::newRow("TLWX22 Adresse, Speichern") << Tool::Detector << "SAdresse"
                                               << "Speichern1" << detector;
    QTest::newRow("TLWX22 Adresse, COM-Port") << Tool::Detector << "SAdresse"
                                              << "MgetCom" << detector;
}

// The Enter that confirms a dialog goes down in the dialog and comes up in the
// field that has the focus again: the field did not see the press and does not
// commit.
void TestFormEvents::enterReleaseAfterDialog()
{
    QFETCH(Tool, tool);
    QFETCH(QString, field);
    QFETCH(QString, command);
    QFETCH(CellList, cells);
    auto t = shown(tool);
    t->window->settings().load(withCells(t->window->image.EDATA, cells));
    t->window->showdata();
    const QString file =
        dir.filePath(QStringLiteral("dialog.") + QLatin1String(profileOf(tool).fileExtension));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigFile::encode(ConfigFile::buildLines(
            t->window->image.EDATA, QStringLiteral("COM1"), QStringLiteral("0.00"),
            profileOf(tool).versionMajor, profileOf(tool).versionMinor)));
    }
    fake.fileAnswers = {file};
    auto* edit = t->control<EditField>(qPrintable(field));
    clickInto(edit);
    fake.takeBeeps();

    if (command == QLatin1String("MgetCom"))
        pressEnterInNextDialog();
    t->control<QAction>(qPrintable(command))->trigger();
    const ImageArray before = t->window->image.EDATA;
    QVERIFY(!QApplication::activeModalWidget());
    t->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t->window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyRelease(edit, Qt::Key_Return);

    QCOMPARE(t->window->image.EDATA, before);
    QCOMPARE(fake.takeBeeps(), 0);
}

// "42" typed and left pending, then Daten senden chosen with Enter in the menu:
// the command confirms 42 before it sends anything, and the Enter's release does
// not commit again in the middle of the programming. The device ends with 42
// under a matching checksum.
void TestFormEvents::enterReleaseAfterMenuCommand()
{
    auto t = shown(Tool::Receiver);
    setCells(*t->window, {{36, 100}});
    t->window->showdata();
    auto* timeout = t->control<EditField>("timeout");
    clickInto(timeout);
    QTest::keyClicks(timeout, QStringLiteral("42"));

    auto* menu = t->control<QMenu>("MKommunikation");
    menu->popup(t->window->mapToGlobal(QPoint(60, 10)));
    QTRY_VERIFY(menu->isVisible());
    menu->setActiveAction(t->control<QAction>("Datensenden1"));
    QTest::keyPress(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_VERIFY(t->control<QPushButton>("ProgButton")->isEnabled());
    QCOMPARE(t->text("info"), QStringLiteral("Daten erfolgreich übertragen"));
    QCOMPARE(int(t->line->device.eeprom[36]), 42);
    QVERIFY(consistent(t->line->device));
    QCOMPARE(timeout->text(), QStringLiteral(" 42"));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestFormEvents::commandConfirmsTypedValue_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command"); // the menu item, chosen from the open menu
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("TLWX22 Frequenzkanal, Daten senden") << Tool::Detector << "HFkanal"
                                                        << "5"
                                                        << "Datensenden1" << -1 << -1 << " 5" << 0;
    QTest::newRow("RK5E timeout 300 corrected, Daten senden")
        << Tool::Receiver << "timeout"
        << "300"
        << "Datensenden1" << 36 << 255 << "255" << 1;
    QTest::newRow("RK5E timeout, Speichern") << Tool::Receiver << "timeout"
                                             << "42"
                                             << "Speichern1" << 36 << 42 << " 42" << 0;
    QTest::newRow("RK5E_DE16 Q3, Mit Gerät vergleichen") << Tool::OutputUnit << "Q3"
                                                         << "5.2"
                                                         << "MVergleich" << 18 << 5 << " 5.2" << 0;
}

// A value typed and neither confirmed with Enter nor left, then a command from
// the menu: the command works on what the user sees. The value is confirmed as
// Enter would confirm it, a corrected one with its beep, before anything is
// sent, saved or compared.
void TestFormEvents::commandConfirmsTypedValue()
{
    QFETCH(Tool, tool);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(int, cell);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    auto t = this->shown(tool);
    const QString saved = dir.filePath(QStringLiteral("form.cfg"));
    fake.fileAnswers = {saved};
    auto* edit = t->window->findChild<EditField*>(field);
    QVERIFY(edit);
    clickInto(edit);
    QTest::keyClicks(edit, typed);
    const ImageArray before = t->window->image.EDATA;

    auto* action = t->window->findChild<QAction*>(command);
    QVERIFY(action);
    auto* menu = qobject_cast<QMenu*>(action->parent());
    QVERIFY(menu);
    menu->popup(t->window->mapToGlobal(QPoint(60, 10)));
    QTRY_VERIFY(menu->isVisible());
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_VERIFY(!t->window->transferLink().busy());
    QCOMPARE(fake.takeBeeps(), beeps);

    QCOMPARE(edit->text(), shown);
    QVERIFY(t->window->image.EDATA != before);
    if (cell >= 0)
        QCOMPARE(int(t->window->image.EDATA[std::size_t(cell)]), stored);
    if (command == QLatin1String("Datensenden1")) {
        QCOMPARE(t->text("info"), QStringLiteral("Daten erfolgreich übertragen"));
        QCOMPARE(ImageArray(t->line->device.eeprom), t->window->image.EDATA);
    } else if (command == QLatin1String("Speichern1")) {
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<ConfigFile::Content> content = ConfigFile::read(file);
        QVERIFY(content);
        QCOMPARE(int(content->cells[std::size_t(cell)]), stored);
    } else {
        auto* dialog = t->window->findChild<CompareDialog*>();
        QTRY_VERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->takeButton()->isEnabled());
        dialog->closeButton()->click();
    }
}

void TestFormEvents::refreshDisablingFocusedControl_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<CellList>("cells");  // the refresh shows these, disabling `focused`
    QTest::addColumn<QString>("clicked"); // the user's next click
    QTest::newRow("TLWX22 Meldeintervall, time grid")
        << Tool::Detector << "Testzyklus" << CellList{{11, 1}, {10, 5}, {23, 0x10}, {24, 0x11}}
        << "HFkanal";
    QTest::newRow("RK5E Zeitraster-Betrieb, receive only")
        << Tool::Receiver << "RBzeitraster" << CellList{{11, 5}, {12, 7}} << "timeout";
    QTest::newRow("RK5E_DE16 B box, F off")
        << Tool::OutputUnit << "CBF3" << CellList{{53, 4}, {50, 9}} << "ResetTest";
}

// A refresh that disables the focused control puts the focus where nothing
// commits, not into the next field of the chain, whose commit the user's next
// click would then make.
void TestFormEvents::refreshDisablingFocusedControl()
{
    QFETCH(Tool, tool);
    QFETCH(QString, focused);
    QFETCH(CellList, cells);
    QFETCH(QString, clicked);
    auto t = shown(tool);
    QWidget* control = t->control<QWidget>(qPrintable(focused));
    control->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);

    t->window->settings().load(withCells(t->window->image.EDATA, cells));
    t->window->showdata();
    QVERIFY(!control->isEnabled());
    QCOMPARE(QApplication::focusWidget(), t->window->centralWidget());

    const ImageArray shownImage = t->window->image.EDATA;
    clickInto(t->control<QWidget>(qPrintable(clicked)));
    QCOMPARE(t->window->image.EDATA, shownImage);
}

void TestFormEvents::longTextShownFromStart_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("field");
    QTest::addColumn<CellList>("cells");
    QTest::addColumn<QString>("text");
    QTest::newRow("RK5E_DE16 125.3")
        << Tool::OutputUnit << "Q2" << CellList{{17, 125}, {33, 3}} << "125.3";
    QTest::newRow("RK5E_DE16 200.7")
        << Tool::OutputUnit << "Q2" << CellList{{17, 200}, {33, 7}} << "200.7";
    QTest::newRow("RK5E_DE16 3.100")
        << Tool::OutputUnit << "Q16" << CellList{{31, 3}, {47, 100}} << "3.100";
    QTest::newRow("RK5E HFkanal 200")
        << Tool::Receiver << "HFkanal" << CellList{{16, 200}} << "200";
    QTest::newRow("TLWX22 HFkanal 200")
        << Tool::Detector << "HFkanal" << CellList{{16, 200}} << "200";
    QTest::newRow("TLWX22 Twdh 65535")
        << Tool::Detector << "Twdh" << CellList{{23, 255}, {24, 255}} << "65535";
}

// A text longer than its field shows its beginning: after a refresh (also one
// that sets the same text again), while the field has the focus with its text
// selected, and after the focus has left without a change.
void TestFormEvents::longTextShownFromStart()
{
    QFETCH(Tool, tool);
    QFETCH(QString, field);
    QFETCH(CellList, cells);
    QFETCH(QString, text);
    auto t = shown(tool);
    auto* edit = t->control<EditField>(qPrintable(field));
    t->window->settings().load(withCells(t->window->image.EDATA, cells));
    t->window->showdata();
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->cursorPosition(), 0);
    t->window->showdata();
    QCOMPARE(edit->cursorPosition(), 0);

    clickInto(edit);
    QCOMPARE(edit->selectedText(), text);
    QCOMPARE(edit->cursorPosition(), 0);
    // Leaving for a menu and coming back is not leaving the field.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &out);
    QCOMPARE(edit->cursorPosition(), 0);
}

void TestFormEvents::formRestsDuringTransfer_data()
{
    using Act = std::function<void(const ToolWindow&)>;
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<Act>("act");
    const Act clickFlag = [](const ToolWindow& t) {
        QTest::mouseClick(t.control<QCheckBox>("CBFE3"), Qt::LeftButton, {}, QPoint(6, 8));
    };
    const Act typeIntoField = [](const ToolWindow& t) {
        auto* field = t.control<EditField>("timeout");
        clickInto(field);
        QTest::keyClicks(field, QStringLiteral("42"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Tab);
    };
    const Act load = [](const ToolWindow& t) { t.control<QAction>("Laden1")->trigger(); };
    const Act diagnose = [](const ToolWindow& t) { t.control<QAction>("MDiagnose")->trigger(); };
    QTest::newRow("RK5E_DE16 flag click, programming")
        << Tool::OutputUnit << "ProgButton" << clickFlag;
    QTest::newRow("RK5E_DE16 flag click, readout") << Tool::OutputUnit << "LeseButton" << clickFlag;
    QTest::newRow("RK5E field entry, programming")
        << Tool::Receiver << "ProgButton" << typeIntoField;
    QTest::newRow("TLWX22 Laden, programming") << Tool::Detector << "ProgButton" << load;
    QTest::newRow("TLWX22 Laden, readout") << Tool::Detector << "LeseButton" << load;
    QTest::newRow("RK5E Empfangsdiagnose, readout") << Tool::Receiver << "LeseButton" << diagnose;
    const Act save = [](const ToolWindow& t) { t.control<QAction>("Speichern1")->trigger(); };
    const Act compare = [](const ToolWindow& t) { t.control<QAction>("MVergleich")->trigger(); };
    QTest::newRow("TLWX22 Speichern, readout") << Tool::Detector << "LeseButton" << save;
    QTest::newRow("RK5E_DE16 Speichern, programming") << Tool::OutputUnit << "ProgButton" << save;
    QTest::newRow("RK5E Mit Gerät vergleichen, programming")
        << Tool::Receiver << "ProgButton" << compare;
}

// While a readout, programming or verify runs, nothing writes the image: the
// device ends with a consistent image that equals the window's, and the form
// takes input again afterwards.
void TestFormEvents::formRestsDuringTransfer()
{
    QFETCH(Tool, tool);
    QFETCH(QString, transfer);
    QFETCH(std::function<void(const ToolWindow&)>, act);
    auto t = shown(tool);
    // Device and window start from different images, so a readout shows.
    t->line->device.eeprom = withCells(t->line->device.eeprom, {{18, 5}, {34, 2}, {36, 9}});
    t->line->device.fixChecksum();
    t->window->settings().load(withCells(t->window->image.EDATA, {{36, 50}, {12, 9}}));
    t->window->showdata();
    fake.fileAnswers = {dir.filePath(QStringLiteral("missing"))};
    fake.dialogs.clear();
    const QStringList enabledBefore = enabledControls(*t);
    auto* button = t->control<QPushButton>(qPrintable(transfer));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());

    const ImageArray beforeAct = t->window->image.EDATA;
    act(*t);
    QVERIFY(!button->isEnabled()); // the act came while the transfer ran
    QCOMPARE(t->window->image.EDATA, beforeAct);
    for (const char* command : {"Laden1", "MgetCom", "Speichern1", "MVergleich"})
        QVERIFY2(!t->control<QAction>(command)->isEnabled(), command);

    QTRY_VERIFY(button->isEnabled());
    QVERIFY(!t->text("info").contains(QStringLiteral("Fehler")));
    QVERIFY(consistent(t->line->device));
    const ImageArray device = afterRefresh(tool, t->line->device.eeprom);
    QVERIFY(std::equal(device.begin(), device.begin() + profileOf(tool).progCount,
                       t->window->image.EDATA.begin()));
    QVERIFY(fake.dialogs.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!t->window->findChild<QDialog*>(QStringLiteral("CompareDialog")));
    for (const char* command : {"Laden1", "MgetCom", "Speichern1", "MVergleich"})
        QVERIFY2(t->control<QAction>(command)->isEnabled(), command);
    QCOMPARE(enabledControls(*t), enabledBefore);
}

void TestFormEvents::wheelNeedsFocusedPowerBox_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("TLWX22") << Tool::Detector;
}

// Scrolling past the power box leaves the transmit power alone; a box the user
// has chosen with the focus follows the wheel.
void TestFormEvents::wheelNeedsFocusedPowerBox()
{
    QFETCH(Tool, tool);
    auto t = shown(tool);
    auto* box = t->control<ChoiceBox>("HFpower");
    const auto wheelClick = [box] {
        const QPointF at = box->rect().center();
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    };
    QCOMPARE(int(t->window->image.EDATA[17]), 3);
    wheelClick();
    wheelClick();
    QCOMPARE(int(t->window->image.EDATA[17]), 3);

    box->setFocus(Qt::MouseFocusReason);
    wheelClick();
    QCOMPARE(int(t->window->image.EDATA[17]), 2);
}

void TestFormEvents::deviceTakenOverAsReadoutEnds_data()
{
    QTest::addColumn<bool>("compare");
    QTest::newRow("Daten empfangen") << false;
    QTest::newRow("Mit Gerät vergleichen, Gerät übernehmen") << true;
}

// TLWX22 with the caret in "Adresse": the device (address 5, repeat interval
// 4368) is read into the form by a readout or by taking it over from the
// comparison. Either way the focus does not go back into the address field,
// whose commit on the next click would reset the repeat interval to 285.
void TestFormEvents::deviceTakenOverAsReadoutEnds()
{
    QFETCH(bool, compare);
    auto t = shown(Tool::Detector);
    const CellList device{{10, 5}, {23, 0x10}, {24, 0x11}};
    t->line->device.eeprom = withCells(t->line->device.eeprom, device);
    t->line->device.fixChecksum();
    t->window->settings().load(withCells(t->window->image.EDATA, {{10, 7}, {16, 3}}));
    t->window->showdata();
    auto* address = t->control<EditField>("SAdresse");
    clickInto(address);
    QCOMPARE(QApplication::focusWidget(), address);

    if (compare) {
        t->control<QAction>("MVergleich")->trigger();
        QTRY_VERIFY(t->window->findChild<CompareDialog*>());
        t->window->findChild<CompareDialog*>()->takeButton()->click();
        // The window is active again, as the window manager makes it.
        t->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t->window.get()));
    } else {
        t->control<QAction>("Datenempfangen1")->trigger();
    }
    QTRY_VERIFY(t->control<QPushButton>("LeseButton")->isEnabled());
    QCOMPARE(t->text("info"), QStringLiteral("Daten erfolgreich gelesen"));
    const ImageArray read = afterRefresh(Tool::Detector, t->line->device.eeprom);
    QCOMPARE(t->window->image.EDATA, read);
    QCOMPARE(address->text(), QStringLiteral("  5"));
    QVERIFY(QApplication::focusWidget() != address);

    clickInto(t->control<EditField>("HFkanal"));
    QCOMPARE(t->window->image.EDATA, read);
}

void TestFormEvents::wheelGivesNoFocus_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit;
    QTest::newRow("TLWX22") << Tool::Detector;
}

// Qt gives the focus to a control whose policy includes the wheel as soon as a
// real wheel turns over it, and that control then takes the turn: a field the
// caret leaves commits, and a list changes its value. No control of the windows
// (their dialogs included) is one.
void TestFormEvents::wheelGivesNoFocus()
{
    QFETCH(Tool, tool);
    ToolWindow t(tool);
    QStringList takers;
    for (const QWidget* w : t.window->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            takers << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                          w->objectName();
    QCOMPARE(takers, QStringList());
}

QTEST_MAIN(TestFormEvents)
#include "tst_formevents.moc"
