#include "configvalues/configfile.h"
#include "frame/appstart.h"
#include "frame/editfield.h"
#include "frame/windowprofile.h"
#include "settings/outputsettings.h"
#include "settings/settingkeys.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The windows under a real window manager, with real key presses, clicks and
// wheel turns sent by xdotool through the X server: what a person does through
// the real file dialog, with the wheel and on a small screen. run.sh starts the
// display and the window manager; the checks that depend on the screen's size
// follow the screen the test finds.
class TestRealInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void typedPathInFileDialog_data();
    void typedPathInFileDialog();
    void typedPathOfAnotherDevicesFile();
    void wheelOverUnfocusedPowerBox_data();
    void wheelOverUnfocusedPowerBox();
    void windowFitsScreen_data();
    void windowFitsScreen();
    void typedValueThenMenuShortcut_data();
    void typedValueThenMenuShortcut();
    void tabReachesEveryOutputSetting();

private:
    // The tool's main window as the program shows it, up and framed by the
    // window manager, with the keyboard; nullptr when it did not come up.
    static std::unique_ptr<ToolWindow> shown(Tool tool);
};

namespace {

void addToolRows()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit;
    QTest::newRow("TLWX22") << Tool::Detector;
}

// Runs a shell script of xdotool commands and waits for it while the windows
// handle events, modal dialogs included. False when it failed or had to be stopped.
bool xdotoolScript(const QString& script, int timeoutMs = 15000)
{
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), script});
    if (!process.waitForStarted())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList& arguments)
{
    return xdotoolScript(QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' ')));
}

QStringList at(const QWidget* w, QPoint local)
{
    const QPoint global = w->mapToGlobal(local);
    // Without --sync, which would wait for ever when the pointer is there already.
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("sleep"), QStringLiteral("0.1")};
}

QStringList atCentre(const QWidget* w)
{
    return at(w, w->rect().center());
}

// The visible top-level windows other than `main`: popups, dialogs, lists.
QStringList otherWindows(const QWidget* main)
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                         w->objectName();
    return names;
}

// A configuration file holding `cells`.
void writeConfiguration(const QString& path, const ImageArray& cells)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ConfigFile::encode(
        ConfigFile::buildLines(cells, QStringLiteral("COM1"), QStringLiteral("0.00"), 1, 0)));
}

// Closes the modal dialogs still open when the deadline has passed, so that a
// dialog that did not take its input fails the test instead of holding it.
class DialogWatchdog : public QObject
{
public:
    explicit DialogWatchdog(int timeoutMs) : deadline(timeoutMs)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (!deadline.hasExpired())
                return;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                left << dialog->windowTitle();
                dialog->reject();
            }
        });
        timer->start(200);
    }
    QStringList left; // the titles of the dialogs it had to close

private:
    QDeadlineTimer deadline;
};

} // namespace

void TestRealInput::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display with a window manager: run tests/realinput/run.sh");
    QVERIFY2(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0,
             "xdotool is missing");
    installGermanQtTexts();
}

std::unique_ptr<ToolWindow> TestRealInput::shown(Tool tool)
{
    auto t = std::make_unique<ToolWindow>(tool);
    MainWindowBase* w = t->window.get();
    showMainWindow(*w, profileOf(tool));
    // Framed by the window manager (the frame lies around the window), active,
    // and the start-up timer has put the focus on "Auslesen".
    const bool up =
        QTest::qWaitForWindowExposed(w) &&
        QTest::qWaitFor([w] { return w->frameGeometry().top() < w->geometry().top(); }) &&
        QTest::qWaitForWindowActive(w) && QTest::qWaitFor([&t] {
            return t->text("urladd") == QLatin1String(MainWindowBase::homepageHost) &&
                   QApplication::focusWidget() == t->control<QWidget>("LeseButton");
        });
    if (!up)
        return nullptr;
    return t;
}

void TestRealInput::typedPathInFileDialog_data()
{
    addToolRows();
}

// Datei -> Laden with a path typed into the name field and Enter, twice: each
// time the file loads, nothing of the dialog stays on the screen or takes the
// next key, and the second time the typed name replaces the last one.
void TestRealInput::typedPathInFileDialog()
{
    QFETCH(Tool, tool);
    const QString suffix = QLatin1String(profileOf(tool).fileExtension);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.") + suffix);
    const QString second = dir.filePath(QStringLiteral("second.") + suffix);
    const ImageArray firstCells = randomImage();
    const ImageArray secondCells = randomImage();
    writeConfiguration(first, firstCells);
    writeConfiguration(second, secondCells);

    auto t = shown(tool);
    QVERIFY(t);
    MainWindowBase* w = t->window.get();
    DialogWatchdog watchdog(20000);
    // One script for the whole dialog: the test itself waits while it is open.
    const auto load = [](const QString& typed) {
        return xdotoolScript(QStringLiteral("xdotool key --delay 80 alt+d l search --sync "
                                            "--onlyvisible --name '^Datei Laden$' sleep 0.5\n"
                                            "xdotool type --delay 30 '%1'\n"
                                            "xdotool sleep 0.5 key Return")
                                 .arg(typed));
    };

    QVERIFY(load(first));
    QTRY_COMPARE(w->OpenDialog1.fileName, first);
    QCOMPARE(w->image.EDATA, afterRefresh(tool, firstCells));
    QTest::qWait(300);
    QVERIFY2(otherWindows(w).isEmpty(), qPrintable(otherWindows(w).join(", ")));
    // The next key goes to the window: its menu opens.
    QVERIFY(xdotool({"key", "alt+k"}));
    QTRY_COMPARE(QApplication::activePopupWidget(), t->control<QMenu>("MKommunikation"));
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // The dialog opens in the first file's folder with its name selected.
    QVERIFY(load(QStringLiteral("second.") + suffix));
    QTRY_COMPARE(w->OpenDialog1.fileName, second);
    QCOMPARE(w->image.EDATA, afterRefresh(tool, secondCells));
    QCOMPARE(watchdog.left, QStringList());
    QTest::qWait(300);
    QVERIFY2(otherWindows(w).isEmpty(), qPrintable(otherWindows(w).join(", ")));
}

// TLWX22, Datei -> Laden, the path of a receiver's file typed and Enter: the
// dialog takes it (it offers every file), the window refuses it with both
// devices named, and the image and the file shown stay as they were.
void TestRealInput::typedPathOfAnotherDevicesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("empfaenger.e01"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigFile::encode(ConfigFile::buildLines(
            afterRefresh(Tool::Receiver, randomImage()), QStringLiteral("COM1"),
            QStringLiteral("1.02"), receiverProfile.versionMajor, receiverProfile.versionMinor)));
    }
    auto t = shown(Tool::Detector);
    QVERIFY(t);
    MainWindowBase* w = t->window.get();
    const ImageArray before = w->image.EDATA;
    const QString shownFile = w->OpenDialog1.fileName;
    DialogWatchdog watchdog(20000);
    QVERIFY(xdotoolScript(QStringLiteral("xdotool key --delay 80 alt+d l search --sync "
                                         "--onlyvisible --name '^Datei Laden$' sleep 0.5\n"
                                         "xdotool type --delay 30 '%1'\n"
                                         "xdotool sleep 0.5 key Return")
                              .arg(file)));
    QTRY_COMPARE(t->text("info"),
                 QStringLiteral("falsche Datei - Datei empfaenger.e01: Empfänger, TLWX22: Melder"));
    QCOMPARE(t->control<QLabel>("info")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(w->image.EDATA, before);
    QCOMPARE(w->OpenDialog1.fileName, shownFile);
    QCOMPARE(watchdog.left, QStringList());
    QTest::qWait(300);
    QVERIFY2(otherWindows(w).isEmpty(), qPrintable(otherWindows(w).join(", ")));
}

void TestRealInput::wheelOverUnfocusedPowerBox_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("field"); // where the caret is
    QTest::newRow("RK5E") << Tool::Receiver << "HFkanal";
    QTest::newRow("TLWX22") << Tool::Detector << "SAdresse";
}

// Wheel turns over the power box while the caret is in another field: the focus
// stays in the field and no setting changes, neither the power nor the field's
// value (leaving the field would commit it).
void TestRealInput::wheelOverUnfocusedPowerBox()
{
    QFETCH(Tool, tool);
    QFETCH(QString, field);
    auto t = shown(tool);
    QVERIFY(t);
    auto* box = t->control<ChoiceBox>("HFpower");
    auto* edit = t->window->findChild<EditField*>(field);
    QVERIFY(box && edit);
    // On a small screen, the form is scrolled to them first.
    if (auto* scroll = t->window->findChild<QScrollArea*>(QStringLiteral("clientScroll"))) {
        scroll->ensureWidgetVisible(box);
        scroll->ensureWidgetVisible(edit);
    }
    // The field's text, typed but not committed: a commit would change the image.
    QVERIFY(xdotool(atCentre(edit) + QStringList{"click", "1"}));
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    const QString shownBefore = edit->text();
    QVERIFY(xdotool({"type", "7"}));
    QTRY_VERIFY(edit->text() != shownBefore);
    const QString typed = edit->text();
    const ImageArray before = t->window->image.EDATA;
    const QString power = box->currentText();

    for (const char* button : {"5", "5", "4"}) // down, down, up
        QVERIFY(xdotool(atCentre(box) + QStringList{"click", button}));
    QTest::qWait(300);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(box->currentText(), power);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(t->window->image.EDATA, before);
}

void TestRealInput::windowFitsScreen_data()
{
    addToolRows();
}

// On a screen that holds the window, it keeps its size and the designed place
// (or the centre). On a smaller one, it lies whole on the screen, title bar
// included, and its client area scrolls: the wheel brings "Auslesen",
// "Programmieren" and the info line into view, and a click reaches the button.
void TestRealInput::windowFitsScreen()
{
    QFETCH(Tool, tool);
    const DeviceProfile& profile = profileOf(tool);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto t = shown(tool);
    QVERIFY(t);
    MainWindowBase* w = t->window.get();
    const QRect frame = w->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(area.width())
                                                  .arg(area.height())));

    // The size the window has by its design, and its frame around it.
    ToolWindow designed(tool);
    designed.window->adjustSize();
    const QSize natural = designed.window->size();
    const QMargins margins(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                           frame.right() - w->geometry().right(),
                           frame.bottom() - w->geometry().bottom());
    auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    auto* client = t->control<QWidget>("client");
    const QSize room = area.size().shrunkBy(margins);
    if (natural.width() <= room.width() && natural.height() <= room.height()) {
        QVERIFY(!scroll);
        QCOMPARE(w->size(), natural);
        QCOMPARE(w->centralWidget(), client);
        QCOMPARE(client->width(), windowProfileOf(profile).clientWidth);
        QCOMPARE(client->height() + w->statusBar()->height(),
                 windowProfileOf(profile).clientHeight);
        const QPoint place = firstPlace(frame.size(), area, profile);
        // Placed before the window manager told its frame, with room for a
        // larger one: within that difference of the place.
        QVERIFY2((frame.topLeft() - place).manhattanLength() <= 16,
                 qPrintable(QStringLiteral("at %1,%2, not %3,%4")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(place.x())
                                .arg(place.y())));
        return;
    }

    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), client);
    const WindowProfile& look = windowProfileOf(profile);
    QCOMPARE(client->size(), QSize(look.clientWidth, look.clientHeight - 19));
    QVERIFY(w->statusBar()->isVisible());
    // Scrolled down by the wheel over the form, not over a control that takes it.
    const QStringList overVersion = atCentre(t->control<QWidget>("VLabel"));
    for (int i = 0; i < 12; ++i)
        QVERIFY(xdotool(overVersion + QStringList{"click", "5"}));
    const QRect view(scroll->viewport()->mapToGlobal(QPoint()), scroll->viewport()->size());
    for (const char* name : {"LeseButton", "ProgButton", "info"}) {
        auto* control = client->findChild<QWidget*>(QLatin1String(name));
        const QRect shownAt(control->mapToGlobal(QPoint()), control->size());
        QVERIFY2(view.contains(shownAt), name);
    }
    auto* lese = t->control<QPushButton>("LeseButton");
    QSignalSpy clicked(lese, &QPushButton::clicked);
    QVERIFY(xdotool(atCentre(lese) + QStringList{"click", "1"}));
    QTRY_COMPARE(clicked.count(), 1);
}

void TestRealInput::typedValueThenMenuShortcut_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("RK5E") << Tool::Receiver << "timeout"
                          << "42"
                          << " 42";
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit << "Q3"
                               << "5.2"
                               << " 5.2";
    QTest::newRow("TLWX22") << Tool::Detector << "HFkanal"
                            << "5"
                            << " 5";
}

// A click into a field, a value typed, then Alt+K S (Kommunikation, Daten
// senden) with real keys: what the field shows is what the device gets.
void TestRealInput::typedValueThenMenuShortcut()
{
    QFETCH(Tool, tool);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto t = this->shown(tool);
    QVERIFY(t);
    auto* edit = t->window->findChild<EditField*>(field);
    QVERIFY(edit);
    if (auto* scroll = t->window->findChild<QScrollArea*>(QStringLiteral("clientScroll")))
        scroll->ensureWidgetVisible(edit);
    QVERIFY(xdotool(atCentre(edit) + QStringList{"click", "1"}));
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QVERIFY(xdotool({"type", "--delay", "50", typed}));
    QTRY_COMPARE(edit->text(), typed);

    QVERIFY(xdotool({"key", "--delay", "150", "alt+k", "s"}));
    QTRY_COMPARE(t->text("info"), QStringLiteral("Daten erfolgreich übertragen"));
    QTRY_VERIFY(!t->window->transferLink().busy());
    QCOMPARE(edit->text(), shown);
    QCOMPARE(ImageArray(t->line->device.eeprom), t->window->image.EDATA);
}

// RK5E_DE16 with every output on and its F flag ticked: Tab from the first
// source field walks row by row through each source field and its F, B and on
// boxes, then to "Fehlerblink"; Shift+Tab goes back and Space switches the last
// output off.
void TestRealInput::tabReachesEveryOutputSetting()
{
    auto t = shown(Tool::OutputUnit);
    QVERIFY(t);
    MainWindowBase* w = t->window.get();
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        w->settings().apply(SettingKeys::numbered(SettingKeys::CBFE, n), QStringLiteral("1"));
        w->settings().apply(SettingKeys::numbered(SettingKeys::CBe, n), QStringLiteral("1"));
    }
    w->showdata();
    QStringList expected;
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        for (const char* prefix : {"Q", "CBFE", "CBF", "CBe"})
            expected << QLatin1String(prefix) + QString::number(n);
    expected << QStringLiteral("Fehlerblink");

    auto* first = t->control<QWidget>("Q1");
    if (auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("clientScroll")))
        scroll->ensureWidgetVisible(first);
    QVERIFY(xdotool(atCentre(first) + QStringList{"click", "1"}));
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QStringList visited{QStringLiteral("Q1")};
    const auto connection =
        connect(qApp, &QApplication::focusChanged, this, [&visited](QWidget*, QWidget* now) {
            if (now)
                visited << now->objectName();
        });
    QStringList keys{"key", "--delay", "40"};
    for (qsizetype i = 1; i < expected.size(); ++i)
        keys << QStringLiteral("Tab");
    QVERIFY(xdotool(keys));
    QTRY_COMPARE(visited.size(), expected.size());
    disconnect(connection);
    QCOMPARE(visited, expected);

    const ImageArray before = w->image.EDATA;
    QVERIFY(xdotool({"key", "--delay", "150", "shift+Tab", "space"}));
    QTRY_VERIFY(!OutputSettings::flagTicked(w->image.EDATA, OutputSettings::Flag::On, 16));
    QCOMPARE(QApplication::focusWidget(), t->control<QWidget>("CBe16"));
    QVERIFY(t->control<QLabel>("Pd16")->isVisible());
    ImageArray expectedImage = before;
    OutputSettings::storeFlag(expectedImage, OutputSettings::Flag::On, 16, false);
    QCOMPARE(w->image.EDATA, expectedImage);
}

QTEST_MAIN(TestRealInput)
#include "tst_realinput.moc"
