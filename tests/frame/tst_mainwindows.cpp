/*
 * Checks the three tool windows: caption, size, labels and buttons at start, the default image,
 * the menus and their mnemonics, the output unit's firmware warning, the homepage panel, the state
 * during and after a readout, and closing the port on Exit. ToolWindow builds a window for a Tool
 * together with a simulated line, whose device fields a test sets before a readout; t.control and
 * t.text find children by object name. Data-driven tests run once per Tool row. takeBeeps returns
 * the beeps counted since its last call and clears them, so each check sees only the beeps of the
 * step before it.
 */
#include "frame/windowprofile.h"
#include "receiver/udiagnose.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/toolwindows.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QtTest>

class TestMainWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startState_data();
    void startState();
    void menu_data();
    void menu();
    void outputUnitFirmwareWarning();
    void homepagePanel();
    void readoutRefreshesHead_data();
    void readoutRefreshesHead();
    void closingClosesThePort();

private:
    // Counts beeps and records the URLs opened; it is shared by all test functions, so each test
    // drains what it causes.
    FakePlatform fake;
};

void TestMainWindows::startState_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("breset");
    QTest::addColumn<QString>("newFile");
    // Each row pairs a tool with its caption, its reset button text and the file name shown before
    // any file is loaded; only the detector's reset button reads a bare RESET.
    QTest::newRow("RK5E") << Tool::Receiver
                          << QStringLiteral("RK5E   - Funksystem Empfänger (Grundgerät) -")
                          << QStringLiteral("RESET GERÄT") << "neue datei.e01";
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit
                               << QStringLiteral("RK5E-DE16 - Funkempfänger Direktausgabe -")
                               << QStringLiteral("RESET GERÄT") << "neue datei.oc1";
    QTest::newRow("TLWX22") << Tool::Detector
                            << QStringLiteral("RK5M   - Funksystem Melder (standard) -")
                            << QStringLiteral("RESET") << "neue datei.m01";
}

void TestMainWindows::startState()
{
    QFETCH(Tool, tool);
    QFETCH(QString, caption);
    QFETCH(QString, breset);
    QFETCH(QString, newFile);
    const DeviceProfile& profile = profileOf(tool);
    ToolWindow t(tool);
    MainWindowBase& w = *t.window;
    w.show();
    // Waiting for activation makes the geometry final and lets the focus checks below mean
    // something.
    QVERIFY(QTest::qWaitForWindowActive(&w));

    QCOMPARE(w.windowTitle(), caption);
    // The central widget's width must equal the profile's client width.
    QCOMPARE(w.centralWidget()->width(), windowProfileOf(profile).clientWidth);
    // The client height counts the status bar, so the central widget and the status bar together
    // must match clientHeight.
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(),
             windowProfileOf(profile).clientHeight);
    // The windows offer no maximise button.
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(t.text("info"), QString());
    QVERIFY(!t.control<QProgressBar>("Gauge")->isVisible());
    QCOMPARE(t.text("Version"), QLatin1String(profile.softwareVersion));
    QCOMPARE(t.text("Firmware"), QStringLiteral("0.00"));
    // Only profiles with a frequency band have a freqband label at all.
    if (profile.hasFreqBand)
        QCOMPARE(t.text("freqband"), QStringLiteral("- no data -"));
    else
        QVERIFY(!t.control("freqband"));
    QCOMPARE(t.text("SB1Panel0"), QStringLiteral("COM1"));
    QCOMPARE(t.text("SB1Panel1"), newFile);
    QCOMPARE(t.control<QAction>("MgetCom")->text(), QStringLiteral("&COM-Port: COM1"));
    QCOMPARE(t.control<QPushButton>("Breset")->text(), breset);
    QCOMPARE(t.control<QPushButton>("LeseButton")->text(), QStringLiteral("Auslesen"));
    QCOMPARE(t.control<QPushButton>("ProgButton")->text(), QStringLiteral("Programmieren"));
    QCOMPARE(t.text("VLabel"), QStringLiteral("Software-Version:"));
    QCOMPARE(t.text("Label7"), QStringLiteral("Firmware:"));

    // Default image, with the version stamped by the first refresh.
    ImageArray expected{};
    // Builds the expected image from the profile's defaults: each default pair sets one cell, and
    // every other cell stays zero.
    for (int i = 0; i < profile.defaultCellCount; ++i)
        expected[profile.defaultCells[i].cell] = profile.defaultCells[i].value;
    stampVersionCells(expected, profile);
    if (tool == Tool::Detector)
        expected[21] = 1; // the wait time the refresh derives from address 1
    QCOMPARE(w.image.EDATA, expected);
    // System data stays all zero until a readout.
    QCOMPARE(w.image.SDATA, SysDataArray{});

    // The refresh stamps the version cells again whatever they hold.
    if (profile.versionMajorCell >= 0) {
        // Writing 9 into both version cells and refreshing must give back the stamped values.
        setCells(w, {{profile.versionMajorCell, 9}, {profile.versionMinorCell, 9}});
        w.showdata();
        QCOMPARE(w.image.EDATA, expected);
    }

    // The start-up timer shows the homepage and puts the focus on "Auslesen".
    QCOMPARE(t.text("urladd"), QStringLiteral("homepage:"));
    // Focus is moved away first, so that the timer's move to LeseButton can be seen.
    t.control<QWidget>("ProgButton")->setFocus();
    // QTRY waits until the start-up timer has fired and filled in the host.
    QTRY_COMPARE(t.text("urladd"), QLatin1String(MainWindowBase::homepageHost));
    QCOMPARE(QApplication::focusWidget(), t.control<QWidget>("LeseButton"));

    // Every text is shown whole, the hidden firmware warnings included.
    for (const QLabel* l : w.findChildren<QLabel*>())
        QVERIFY2(textFits(l), qPrintable(l->objectName() + QLatin1String(": ") + l->text()));
    for (const char* name : {"LeseButton", "ProgButton", "Breset"}) {
        auto* b = t.control<QPushButton>(name);
        // Keeps 8 pixels of each button's width free of text.
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width() - 8, name);
    }
    // A freshly shown window must not beep.
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestMainWindows::menu_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QStringList>("topLevel");
    // Every tool has Datei and Kommunikation. The receiver adds Empfangsdiagnose, and every tool
    // has a menu titled with a single space before Hilfe.
    const QStringList common{QStringLiteral("&Datei"), QStringLiteral("&Kommunikation")};
    QTest::newRow("RK5E") << Tool::Receiver
                          << (common + QStringList{QStringLiteral("&Empfangsdiagnose"),
                                                   QStringLiteral(" "), QStringLiteral("&Hilfe")});
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit
                               << (common +
                                   QStringList{QStringLiteral(" "), QStringLiteral("&Hilfe")});
    QTest::newRow("TLWX22") << Tool::Detector
                            << (common +
                                QStringList{QStringLiteral(" "), QStringLiteral("&Hilfe")});
}

void TestMainWindows::menu()
{
    QFETCH(Tool, tool);
    QFETCH(QStringList, topLevel);
    ToolWindow t(tool);
    QStringList texts;
    for (QAction* a : t.window->menuBar()->actions())
        texts << a->text();
    QCOMPARE(texts, topLevel);
    // MWendra starts disabled.
    QVERIFY(!t.control<QAction>("MWendra")->isEnabled());

    const QList<QPair<const char*, QString>> items{
        {"Laden1", QStringLiteral("&Laden")},
        {"Speichern1", QStringLiteral("&Speichern")},
        {"Exit1", QStringLiteral("E&xit")},
        {"Datensenden1", QStringLiteral("Daten &senden")},
        {"Datenempfangen1", QStringLiteral("Daten &empfangen")}};
    for (const auto& [name, text] : items)
        QCOMPARE(t.control<QAction>(name)->text(), text);
    const auto* datei = t.control<QMenu>("MDatei");
    // RK5E adds its site check and site documentation after the file commands;
    // the journal follows, and Exit stays last, after its separator.
    const bool siteCheck = tool == Tool::Receiver;
    const QList<QAction*> dateiItems = datei->actions();
    // The first two items come first, then a separator at index 2. The receiver adds MAnlage,
    // MDoku and a separator. MJournal, a separator and Exit1 end the menu: 9 items for the
    // receiver, 6 for the others.
    QCOMPARE(dateiItems.size(), siteCheck ? 9 : 6);
    QVERIFY(dateiItems.at(2)->isSeparator());
    if (siteCheck) {
        QCOMPARE(dateiItems.at(3)->objectName(), QStringLiteral("MAnlage"));
        QCOMPARE(dateiItems.at(4)->objectName(), QStringLiteral("MDoku"));
        QVERIFY(dateiItems.at(5)->isSeparator());
    }
    QCOMPARE(dateiItems.at(dateiItems.size() - 3)->objectName(), QStringLiteral("MJournal"));
    QVERIFY(dateiItems.at(dateiItems.size() - 2)->isSeparator());
    QCOMPARE(dateiItems.last()->objectName(), QStringLiteral("Exit1"));

    // Every item of a menu, and every button of the diagnostic window, has a
    // mnemonic of its own.
    const auto mnemonics = [](const QStringList& texts) {
        QString letters;
        for (const QString& text : texts) {
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            // Only the first '&' is looked at; one at the end of the text or before a non-letter
            // counts as no mnemonic.
            if (at < 0 || at + 1 >= text.size() || !text.at(at + 1).isLetter())
                return QStringLiteral("no mnemonic: ") + text;
            const QChar letter = text.at(at + 1).toLower();
            if (letters.contains(letter))
                return QStringLiteral("mnemonic taken twice: ") + text;
            letters += letter;
        }
        return QString();
    };
    for (const char* name : {"MDatei", "MKommunikation"}) {
        QStringList texts;
        // Separators are left out, since they carry no text.
        for (QAction* a : t.control<QMenu>(name)->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(mnemonics(texts), QString());
    }
    if (tool == Tool::Receiver) {
        QStringList texts;
        // The receiver's window is a TFRK5E, which gives access to its diagnostic window.
        auto* receiver = qobject_cast<TFRK5E*>(t.window.get());
        for (QPushButton* b : receiver->diagnoseWindow()->findChildren<QPushButton*>())
            texts << b->text();
        QCOMPARE(mnemonics(texts), QString());
    }
}

void TestMainWindows::outputUnitFirmwareWarning()
{
    ToolWindow t(Tool::OutputUnit);
    MainWindowBase& w = *t.window;
    w.show();
    QLabel* warn = t.control("warnlabel");
    // The warning starts hidden, and a refresh without read data keeps it hidden and silent.
    QVERIFY(warn && !warn->isVisible());
    w.showdata();
    QVERIFY(!warn->isVisible());
    QCOMPARE(fake.takeBeeps(), 0);

    // The system data of a device with this firmware, read by a readout, which
    // ends in one refresh.
    t.line->device.fixChecksum();
    // Each call sets the simulated device's firmware, clicks Auslesen and waits until the link is
    // no longer busy.
    const auto readFirmware = [&t, &w](int major, int minor) {
        t.line->device.setFirmware(major, minor);
        t.click("LeseButton");
        QTRY_VERIFY(!w.transferLink().busy());
    };
    // Firmware 1.01 shows the warning and beeps once.
    readFirmware(1, 1);
    QCOMPARE(t.text("Firmware"), QStringLiteral("1.01"));
    QVERIFY(warn->isVisible());
    QCOMPARE(fake.takeBeeps(), 1);
    // A later refresh beeps again while the warning stays shown.
    w.showdata();
    QCOMPARE(fake.takeBeeps(), 1);

    // Firmware 1.02 hides the warning without a beep.
    readFirmware(1, 2);
    QVERIFY(!warn->isVisible());
    QCOMPARE(fake.takeBeeps(), 0);

    // Unknown firmware after a known one leaves the warning as it is.
    readFirmware(1, 1);
    readFirmware(0, 0);
    QVERIFY(warn->isVisible());
    // The one beep counted comes from the 1.01 readout; the unknown 0.00 adds none.
    QCOMPARE(fake.takeBeeps(), 1);
}

void TestMainWindows::homepagePanel()
{
    ToolWindow t(Tool::Detector);
    QLabel* urladd = t.control("urladd");
    QCOMPARE(urladd->toolTip(), QStringLiteral("per Doppelklick zur Homepage"));
    QTest::mouseDClick(urladd, Qt::LeftButton);
    QCOMPARE(fake.urls, QList<QUrl>{QUrl(QStringLiteral("http://homepage:"))});
    QCOMPARE(fake.takeBeeps(), 1);
    // Calling the timer slot directly fills in the host, and the direct double-click call then
    // opens it.
    t.window->inittimerTimer();
    t.window->urladdDblClick();
    QCOMPARE(fake.urls.last(),
             QUrl(QStringLiteral("http://") + QLatin1String(MainWindowBase::homepageHost)));
    fake.urls.clear();
    // Clears what this test left in the shared fake.
    fake.takeBeeps();
}

void TestMainWindows::readoutRefreshesHead_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit;
    QTest::newRow("TLWX22") << Tool::Detector;
}

void TestMainWindows::readoutRefreshesHead()
{
    QFETCH(Tool, tool);
    const DeviceProfile& profile = profileOf(tool);
    ToolWindow t(tool);
    // The device reports firmware 1.07, band '1' and an EEPROM filled with threes; the checksum is
    // fixed after the fill.
    t.line->device.setFirmware(1, 7);
    t.line->device.setBand('1');
    t.line->device.eeprom.fill(3);
    t.line->device.fixChecksum();
    t.window->show();

    t.click("LeseButton");
    // Right after the click, before the event loop runs, the window already shows the first step
    // and has disabled both transfer buttons and both transfer menu items.
    QCOMPARE(t.text("info"), QStringLiteral("\"read system data\""));
    QVERIFY(t.control<QProgressBar>("Gauge")->isVisible());
    for (const char* name : {"LeseButton", "ProgButton"})
        QVERIFY(!t.control<QPushButton>(name)->isEnabled());
    for (const char* name : {"Datensenden1", "Datenempfangen1"})
        QVERIFY(!t.control<QAction>(name)->isEnabled());

    QTRY_COMPARE(t.text("info"), QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(t.infoColour(), QColor(Qt::black));
    QCOMPARE(t.text("Firmware"), QStringLiteral("1.07"));
    if (profile.hasFreqBand)
        QCOMPARE(t.text("freqband"), QStringLiteral("868 MHz"));
    QVERIFY(!t.control<QProgressBar>("Gauge")->isVisible());
    QVERIFY(t.control<QPushButton>("LeseButton")->isEnabled());
    QVERIFY(t.control<QAction>("Datenempfangen1")->isEnabled());
    auto* memo = t.window->findChild<QPlainTextEdit*>(QStringLiteral("sysmemo"));
    // The memo has one line per system data value, and the first line lists the device code.
    QCOMPARE(memo->toPlainText().split(QLatin1Char('\n')).size(), profile.sysDataCount);
    QVERIFY(memo->toPlainText().startsWith(sysListingLine(0, profile.deviceCode)));
    fake.takeBeeps();
}

void TestMainWindows::closingClosesThePort()
{
    ToolWindow t(Tool::Receiver);
    t.window->show();
    // Breset opens the line, so there is an open port for Exit to close.
    t.click("Breset");
    QVERIFY(t.line->isOpen());
    // Exit1 must close the port and hide the window.
    t.control<QAction>("Exit1")->trigger();
    QVERIFY(!t.line->isOpen());
    QVERIFY(!t.window->isVisible());
}

QTEST_MAIN(TestMainWindows)
#include "tst_mainwindows.moc"
