/*
 * Drives the whole main window against the rk5sim simulator, which serves a detector from an
 * EEPROM file through COM1. A device image with unusual cells is written to that file, and the
 * simulator starts with --save pointing at a second file. The window then reads the device, and
 * the form must show corrected values while hidden bits are kept. Typed edits are then programmed
 * back to the device. After the simulator stops, its saved image must match the window's image
 * cell for cell.
 */
#include "configvalues/configfile.h"
#include "detector/urk5m.h"
#include "frame/editfield.h"
#include "tests/support/formendtoend.h"
#include "tests/support/simprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// TLWX22 against rk5sim playing a detector on a pseudo-terminal bound to COM1:
// a device image is read out and shown, then edited and programmed.
class TestDetectorEndToEnd : public QObject, private FormEndToEnd
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readEditProgram();
};

void TestDetectorEndToEnd::initTestCase()
{
    QVERIFY(configHome.isValid());
}

void TestDetectorEndToEnd::readEditProgram()
{
    ImageArray device{};
    device[10] = 7;    // address
    device[11] = 0x55; // time grid, with bits the tool does not show
    device[16] = 5;    // channel
    device[17] = 200;  // power index out of range
    // Cells 19 (low byte) and 20 (high byte) together hold 0x3039, which is 12345.
    device[19] = 0x39; // interval 12345
    device[20] = 0x30;
    device[21] = 0x34; // a wait time that does not fit the address
    device[22] = 0x12;
    device[23] = 0x10; // repeat interval 4368
    device[24] = 0x11;
    device[25] = 9;
    // Bits 0 and 2 tick CBdig1 and CBdig3; the upper bits are kept untouched.
    device[32] = 0xA5; // inputs 1 and 3, upper bits set
    for (int i = 0; i < 8; ++i)
        device[std::size_t(33 + i)] = std::uint8_t(10 * (i + 1));
    // In 0x81, bit 0 ticks CBret1 and bit 7 ticks CBnoH4.
    device[41] = 0x81;
    device[60] = 0x42; // a cell the form does not show
    // The version cells are stamped before the checksum is stored, after every other cell is in
    // place.
    stampVersionCells(device, detectorProfile);
    storeChecksum(device, detectorProfile);

    const QString eeprom = configHome.filePath(QStringLiteral("device.m01"));
    const QString saved = configHome.filePath(QStringLiteral("saved.m01"));
    QVERIFY(writeEepromFile(eeprom, device));
    // --save names the file that receives the programmed image. It is read back at the end of the
    // test.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), QStringLiteral("detector"),
                    QStringLiteral("--eeprom"), eeprom, QStringLiteral("--save"), saved});
    QVERIFY2(sim.started(), sim.errors().constData());

    window = std::make_unique<TFRK5M>();
    window->createStartWindows();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    control<QPushButton>("LeseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich gelesen"), transferMs);
    QCOMPARE(text("SAdresse"), QStringLiteral("  7"));
    QVERIFY(control<QRadioButton>("RBzeitraster")->isChecked());
    QVERIFY(!control("Testzyklus")->isEnabled());
    QCOMPARE(text("Testzyklus"), QStringLiteral("12345"));
    QCOMPARE(text("HFkanal"), QStringLiteral(" 5"));
    QCOMPARE(control<QComboBox>("HFpower")->currentText(), QStringLiteral("10"));
    // The wait time is derived from address 7: 48 x 7 - 47 = 289.
    QCOMPARE(text("Tantwort"), QStringLiteral("  289"));
    QCOMPARE(text("Twdh"), QStringLiteral(" 4368"));
    QCOMPARE(text("TwdhAnzahl"), QStringLiteral("  9"));
    QCOMPARE(text("Puls1"), QStringLiteral(" 10"));
    QCOMPARE(text("halt4"), QStringLiteral(" 80"));
    for (auto [name, ticked] :
         {std::pair{"CBdig1", true}, std::pair{"CBdig2", false}, std::pair{"CBdig3", true},
          std::pair{"CBdig4", false}, std::pair{"CBret1", true}, std::pair{"CBret4", false},
          std::pair{"CBnoH1", false}, std::pair{"CBnoH4", true}})
        QVERIFY2(control<QCheckBox>(name)->isChecked() == ticked, name);
    // The refresh limited the power index and derived the wait time.
    ImageArray expected = device;
    // Power index 200 is limited to 3, and 289 splits into 33 (low byte) and 1 (high byte).
    expected[17] = 3;
    expected[21] = 289 % 256;
    expected[22] = 289 / 256;
    QCOMPARE(window->image.EDATA, expected);

    // Edits, the last one committed by the click on "Programmieren".
    control<QRadioButton>("RBereignis")->click();
    type("SAdresse", QStringLiteral("5"), Qt::Key_Return);
    control<QCheckBox>("CBdig2")->click();
    control<QComboBox>("HFpower")->setFocus();
    QTest::keyClick(control<QComboBox>("HFpower"), Qt::Key_Up);
    type("halt2", QStringLiteral("300"), Qt::Key_Tab);
    control("Testzyklus")->setFocus();
    QTest::keyClicks(control("Testzyklus"), QStringLiteral("600"));
    QTest::mouseClick(control<QPushButton>("ProgButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich übertragen"), transferMs);

    // Address 5 gives a wait time of 48 x 5 - 47 = 193 and a repeat interval of 17 x 5 + 200 =
    // 285, that is 29 and 1. Key Up moves power from index 3 to 2. CBdig2 adds bit 1, so 0xA5
    // becomes 0xA7. Hold 2 is cell 38, and its entry of 300 is limited to 255.
    expected[10] = 5;
    expected[11] = 0x54;
    expected[17] = 2;
    expected[19] = 600 % 256;
    expected[20] = 600 / 256;
    expected[21] = 193;
    expected[22] = 0;
    expected[23] = 285 % 256;
    expected[24] = 285 / 256;
    expected[32] = 0xA7;
    expected[38] = 255;
    for (int i = 0; i < 99; ++i)
        QCOMPARE(int(window->image.EDATA[std::size_t(i)]), int(expected[std::size_t(i)]));
    // The simulator is stopped before its saved file is read.
    QVERIFY(sim.stop());

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto programmed = ConfigFile::read(file);
    QVERIFY(programmed);
    // Only the first progCount cells are programmed, so only those are compared.
    for (int i = 0; i < detectorProfile.progCount; ++i)
        QCOMPARE(int(programmed->cells[std::size_t(i)]), int(window->image.EDATA[std::size_t(i)]));
    QCOMPARE(fake.takeBeeps(), 1); // the hold time entry 300
    window.reset();
}

QTEST_MAIN(TestDetectorEndToEnd)
#include "tst_detectorendtoend.moc"
