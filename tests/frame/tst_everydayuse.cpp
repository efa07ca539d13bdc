#include "frame/appstart.h"
#include "frame/elidedlabel.h"
#include "frame/windowprofile.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/toolwindows.h"

#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

// What a user meets in the first minutes: where the keyboard focus goes around a
// transfer, Enter on buttons, a long file name, the first place on a small
// screen and the German standard dialogs.
class TestEverydayUse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void focusComesBackAfterTransfer_data();
    void focusComesBackAfterTransfer();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void longFileNameKeepsWindowSize();
    void longMessageReachesUser_data();
    void longMessageReachesUser();
    void lineErrorBoxGoesWhenPortWorks();
    void firstPlaceFitsAvailableArea_data();
    void firstPlaceFitsAvailableArea();
    void smallScreenScrollsClientArea_data();
    void smallScreenScrollsClientArea();
    void standardDialogsSpeakGerman();
    void closingAsksWhileProgramming_data();
    void closingAsksWhileProgramming();
    void riskQuestionDefaultsToNo();

private:
    FakePlatform fake;
};

void TestEverydayUse::focusComesBackAfterTransfer_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fails");
    QTest::newRow("readout, receiver") << Tool::Receiver << "LeseButton" << false;
    QTest::newRow("readout, detector (RESET next)") << Tool::Detector << "LeseButton" << false;
    QTest::newRow("failed readout") << Tool::OutputUnit << "LeseButton" << true;
    QTest::newRow("programming") << Tool::Receiver << "ProgButton" << false;
}

// Space starts the transfer; a second Space while it runs must not reach the
// reset button, and at the end the focus is back on the button pressed.
void TestEverydayUse::focusComesBackAfterTransfer()
{
    QFETCH(Tool, tool);
    QFETCH(QString, button);
    QFETCH(bool, fails);
    ToolWindow t(tool);
    t.line->device.faults.neverAnswer = fails;
    t.window->show();
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    auto* pressed = t.control<QPushButton>(qPrintable(button));
    pressed->setFocus();

    QTest::keyClick(pressed, Qt::Key_Space);
    QVERIFY(!pressed->isEnabled());
    QWidget* during = QApplication::focusWidget();
    QVERIFY(during != t.control<QWidget>("Breset"));
    QTest::keyClick(during, Qt::Key_Space);
    QTest::keyClick(during, Qt::Key_Return);

    if (fails)
        t.window->transferLink().replyTimeout(); // the reply timeout, without waiting for it
    QTRY_VERIFY(pressed->isEnabled());
    QCOMPARE(QApplication::focusWidget(), pressed);
    QCOMPARE(t.line->device.resetCount(), 0);
    QVERIFY(!t.control<QWidget>("Gauge")->isVisible());
}

void TestEverydayUse::enterPressesFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestEverydayUse::enterPressesFocusedButton()
{
    QFETCH(int, key);
    for (const Tool tool : {Tool::Receiver, Tool::OutputUnit, Tool::Detector}) {
        ToolWindow t(tool);
        t.window->show();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        auto* reset = t.control<QPushButton>("Breset");
        reset->setFocus();
        QTest::keyClick(reset, Qt::Key(key));
        QCOMPARE(t.line->device.resetCount(), 1);

        auto* lese = t.control<QPushButton>("LeseButton");
        QTRY_VERIFY(lese->isEnabled()); // the reset window is over
        lese->setFocus();
        QTest::keyClick(lese, Qt::Key(key));
        QVERIFY(!lese->isEnabled()); // the readout runs
        QTRY_VERIFY(lese->isEnabled());
        // The reset, the system data, the image and the closing request.
        QCOMPARE(t.line->device.requestCount(), 1 + profileOf(tool).sysDataCount + 128 + 1);
    }
}

// A 160-character path is shortened in the middle on the status bar (the whole
// path in the tooltip); the window keeps its client size.
void TestEverydayUse::longFileNameKeepsWindowSize()
{
    ToolWindow t(Tool::Receiver);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    const QSize before = t.window->size();
    QTemporaryDir dir;
    QString name = dir.path() + QLatin1Char('/');
    name += QString(160 - name.size() - 4, u'x') + QStringLiteral(".e01");
    QCOMPARE(name.size(), 160);
    fake.fileAnswers << name;
    t.control<QAction>("Speichern1")->trigger();
    QCOMPARE(t.text("info"), QStringLiteral(" file gespeichert "));
    fake.fileAnswers << name;
    t.control<QAction>("Laden1")->trigger();
    QCOMPARE(t.text("info"), QStringLiteral(" Datei geladen "));

    QApplication::processEvents();
    QCOMPARE(t.window->size(), before);
    QCOMPARE(t.window->size().width(), receiverWindow.clientWidth);
    auto* panel = t.control<ElidedLabel>("SB1Panel1");
    QCOMPARE(panel->text(), name);
    QCOMPARE(panel->toolTip(), name);
    QVERIFY(panel->shownText().contains(QChar(0x2026)));
    QVERIFY(panel->shownText().endsWith(QStringLiteral(".e01")));
}

void TestEverydayUse::longMessageReachesUser_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit;
    QTest::newRow("TLWX22") << Tool::Detector;
}

// The longest message of a transfer, RESET during programming, on each tool's
// info line: it is drawn whole, or shortened with its whole text in the
// tooltip and the accessible name, where a hover or a screen reader finds it.
void TestEverydayUse::longMessageReachesUser()
{
    QFETCH(Tool, tool);
    ToolWindow t(tool);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    // Programming stalls at cell 10, then RESET cuts it short.
    const int stall = profileOf(tool).sysDataCount + 10;
    t.line->device.faults.silentAfter = stall;
    t.click("ProgButton");
    QTRY_COMPARE(t.line->device.repliesSent(), stall);
    QCoreApplication::processEvents();
    QCOMPARE(t.window->transferLink().phase(), TransferPhase::Programming);
    t.line->device.faults.silentAfter = -1;
    t.click("Breset");
    QTRY_VERIFY(t.control<QPushButton>("LeseButton")->isEnabled());
    const QString whole = QStringLiteral("Programmierung abgebrochen: das Gerät enthält eine "
                                         "unvollständige Konfiguration !!! Bitte erneut "
                                         "programmieren");
    auto* info = t.control<ElidedLabel>("info");
    QVERIFY(info);
    QCOMPARE(info->text(), whole);
    if (!info->showsWholeText()) {
        QVERIFY(info->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(info->toolTip(), whole);
        QCOMPARE(info->accessibleName(), whole);
    }
}

// The box about a failed port stays through a failed readout and is closed by
// the next readout that goes through.
void TestEverydayUse::lineErrorBoxGoesWhenPortWorks()
{
    ToolWindow t(Tool::Detector);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    fake.errors.clear();
    fake.withdrawn = 0;
    Q_EMIT t.line->lineError(
        QStringLiteral("Lesen von Port COM1 fehlgeschlagen; der Port wurde geschlossen"));
    QTRY_COMPARE(fake.errors.size(), 1);

    t.line->device.faults.neverAnswer = true;
    t.click("LeseButton");
    QVERIFY(t.window->transferLink().transferRunning());
    t.window->transferLink().replyTimeout();
    QVERIFY(!t.window->transferLink().busy());
    QCOMPARE(fake.withdrawn, 0);

    t.line->device.faults.neverAnswer = false;
    t.click("LeseButton");
    QTRY_COMPARE(t.text("info"), QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(fake.withdrawn, 1);
}

void TestEverydayUse::firstPlaceFitsAvailableArea_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    const QRect big(0, 0, 1920, 1050);
    const QRect laptop(0, 0, 1366, 728); // 768 less a panel
    QTest::newRow("designed place fits")
        << Tool::OutputUnit << QSize(531, 713) << big << QPoint(199, 109);
    QTest::newRow("too low: moved up just enough")
        << Tool::OutputUnit << QSize(531, 713) << laptop << QPoint(199, 15);
    QTest::newRow("panel on top: kept below it")
        << Tool::Detector << QSize(766, 577) << QRect(0, 80, 1366, 688) << QPoint(71, 80);
    QTest::newRow("too far right")
        << Tool::Detector << QSize(766, 577) << QRect(0, 0, 800, 600) << QPoint(34, 23);
    QTest::newRow("too tall: title bar kept on screen")
        << Tool::OutputUnit << QSize(531, 713) << QRect(0, 0, 1024, 600) << QPoint(199, 0);
    QTest::newRow("too wide and too tall: centred, title bar on screen")
        << Tool::Detector << QSize(766, 577) << QRect(0, 0, 700, 500) << QPoint(0, 0);
    QTest::newRow("too wide only: centred across")
        << Tool::Detector << QSize(766, 577) << QRect(100, 0, 600, 1000) << QPoint(100, 50);
    QTest::newRow("centred tool") << Tool::Receiver << QSize(546, 655) << laptop << QPoint(410, 36);
    QTest::newRow("second screen")
        << Tool::OutputUnit << QSize(531, 713) << QRect(1920, 0, 1366, 728) << QPoint(1920, 15);
}

void TestEverydayUse::firstPlaceFitsAvailableArea()
{
    QFETCH(Tool, tool);
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(firstPlace(frame, available, profileOf(tool)), place);
}

void TestEverydayUse::smallScreenScrollsClientArea_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("scrolls");
    const QRect small(0, 0, 1024, 600);
    QTest::newRow("RK5E_DE16 on 1024x600") << Tool::OutputUnit << small << true;
    QTest::newRow("RK5E on 1024x600") << Tool::Receiver << small << true;
    QTest::newRow("TLWX22 on 1024x600") << Tool::Detector << small << false;
    QTest::newRow("TLWX22 on 700x500") << Tool::Detector << QRect(0, 0, 700, 500) << true;
    QTest::newRow("RK5E_DE16 on 1366x768") << Tool::OutputUnit << QRect(0, 0, 1366, 728) << false;
}

// On a screen too small for it the window fits the screen, title bar included,
// and its client area scrolls; a readout still works, and the focus comes back
// to "Auslesen". A window that fits is left exactly as designed.
void TestEverydayUse::smallScreenScrollsClientArea()
{
    QFETCH(Tool, tool);
    QFETCH(QRect, available);
    QFETCH(bool, scrolls);
    const DeviceProfile& profile = profileOf(tool);
    ToolWindow t(tool);
    MainWindowBase& w = *t.window;
    auto* client = t.control<QWidget>("client");
    showMainWindow(w, profile, available);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The frame the placement leaves room for: a title bar and thin borders.
    const QRect frame(w.pos(), w.size().grownBy({4, 30, 4, 4}));
    QVERIFY(available.contains(frame));
    const WindowProfile& look = windowProfileOf(profile);
    QCOMPARE(client->size(), QSize(look.clientWidth, look.clientHeight - 19));
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    QCOMPARE(bool(scroll), scrolls);
    if (!scrolls) {
        QCOMPARE(w.centralWidget(), client);
        return;
    }
    QCOMPARE(w.centralWidget(), scroll);
    QCOMPARE(scroll->widget(), client);
    QVERIFY(w.statusBar()->isVisible());

    // It opens at the top of the form, the version line in view, although the
    // start-up timer has put the focus on "Auslesen" further down.
    auto* lese = t.control<QPushButton>("LeseButton");
    QTRY_COMPARE(QApplication::focusWidget(), lese);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // The user's Tab to the button brings it into view.
    t.control<QWidget>("ProgButton")->setFocus(Qt::OtherFocusReason);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    lese->setFocus(Qt::TabFocusReason);
    const QRect view(scroll->viewport()->mapTo(&w, QPoint()), scroll->viewport()->size());
    // In view: whole, or for the info line wider than a narrow screen, its start.
    for (const char* name : {"LeseButton", "ProgButton", "info"}) {
        auto* control = client->findChild<QWidget*>(QLatin1String(name));
        const QSize start(std::min(control->width(), 200), control->height());
        QVERIFY2(view.contains(QRect(control->mapTo(&w, QPoint()), start)), name);
    }
    QTest::keyClick(lese, Qt::Key_Space);
    QVERIFY(!lese->isEnabled());
    QTRY_VERIFY(lese->isEnabled());
    QCOMPARE(client->findChild<QLabel*>(QStringLiteral("info"))->text(),
             QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(QApplication::focusWidget(), lese);
}

void TestEverydayUse::standardDialogsSpeakGerman()
{
    QVERIFY(installGermanQtTexts());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

void TestEverydayUse::closingAsksWhileProgramming_data()
{
    const int sys = receiverProfile.sysDataCount;
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("repliesBeforeStall");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::newRow("programming, No")
        << "ProgButton" << sys + 20 << "\"write config data\"" << int(QMessageBox::No) << true;
    QTest::newRow("programming, Yes")
        << "ProgButton" << sys + 20 << "\"write config data\"" << int(QMessageBox::Yes) << true;
    QTest::newRow("verify, No") << "ProgButton" << sys + receiverProfile.progCount + 20
                                << "\"verify config data\"" << int(QMessageBox::No) << true;
    QTest::newRow("readout") << "LeseButton" << sys + 20 << "\"read config data\""
                             << int(QMessageBox::No) << false;
}

// Closing the window while programming or its verify runs would leave the
// device with part of an image: the window asks first and stays on No. A
// readout writes nothing and closes at once.
void TestEverydayUse::closingAsksWhileProgramming()
{
    QFETCH(QString, transfer);
    QFETCH(int, repliesBeforeStall);
    QFETCH(QString, phase);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    ToolWindow t(Tool::Receiver);
    t.line->device.faults.silentAfter = repliesBeforeStall;
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    t.click(qPrintable(transfer));
    QTRY_COMPARE(t.line->device.repliesSent(), repliesBeforeStall);
    QCoreApplication::processEvents();
    QCOMPARE(t.text("info"), phase);

    fake.questions.clear();
    fake.answer = QMessageBox::StandardButton(answer);
    t.control<QAction>("Exit1")->trigger();
    QCOMPARE(fake.questions,
             asked ? QStringList{"Programmierung läuft. Trotzdem beenden?"} : QStringList{});
    const bool closes = !asked || answer == QMessageBox::Yes;
    QCOMPARE(t.window->isVisible(), !closes);
    QCOMPARE(t.line->isOpen(), !closes);
    fake.answer = QMessageBox::Yes;
}

// The question's box itself: Enter, on its default button, answers No.
void TestEverydayUse::riskQuestionDefaultsToNo()
{
    PlatformServices desktop;
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(desktop.confirmRisk(nullptr, QStringLiteral("RK5E"), QStringLiteral("Trotzdem?")),
             QMessageBox::No);
}

QTEST_MAIN(TestEverydayUse)
#include "tst_everydayuse.moc"
