/*
 * Runs the output unit window against a simulator process on COM1 that loads an EEPROM image from
 * a file and saves its memory to a second file. The test reads the device, checks what the form
 * shows, edits fields and check boxes and expects each edit in the window's image at once, then
 * programs the device. After the window closes the port and the simulator stops, the saved file
 * must hold the expected image. Window, control lookup, typing, timeouts and the temporary config
 * folder come from the FormEndToEnd base.
 */
#include "configvalues/configfile.h"
#include "frame/editfield.h"
#include "outputunit/urk5oc1.h"
#include "settings/outputsettings.h"
#include "tests/support/formendtoend.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using OutputSettings::Flag;

namespace {}

// RK5E_DE16 against rk5sim playing an output unit: the form shows what is read
// out, and what is edited on the form is what the device holds afterwards.
class TestOutputUnitEndToEnd : public QObject, private FormEndToEnd
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readEditProgram();
};

void TestOutputUnitEndToEnd::initTestCase()
{
    // The simulator, the EEPROM file and the saved file all live in this folder.
    QVERIFY(configHome.isValid());
}

void TestOutputUnitEndToEnd::readEditProgram()
{
    // Foreign cells at random; the settings as the display cases need them.
    ImageArray cells = randomImage();
    // Clears cells 16 to 55 so every setting the form shows starts at zero while the rest stay
    // random. The whole part of Q n sits in cell 15+n and its tenth in cell 31+n: Q16 uses cells
    // 31 and 47.
    std::fill(cells.begin() + 16, cells.begin() + 56, 0);
    cells[16] = 5, cells[32] = 1;   // Q1 " 5.1"
    cells[17] = 200, cells[33] = 7; // Q2 "200.7"
    cells[31] = 20, cells[47] = 4;  // Q16 "20.4"
    cells[53] = 1;                  // F of output 1 off
    cells[48] = 1;                  // B of output 1 stored
    cells[52] = 128;                // output 16 off
    cells[50] = 5;
    cells[55] = 255;
    // Stored last, after every setting is placed, so it covers the final cells.
    storeChecksum(cells, outputUnitProfile);
    const QString eeprom = configHome.filePath(QStringLiteral("device.oc1"));
    QVERIFY(writeEepromFile(eeprom, cells));
    const QString saved = configHome.filePath(QStringLiteral("saved.oc1"));
    // The file given to --save is read after stop() to see what the device ended with.
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), QStringLiteral("outputunit"),
                    QStringLiteral("--eeprom"), eeprom, QStringLiteral("--save"), saved});
    QVERIFY2(sim.started(), sim.errors().constData());

    window = std::make_unique<TFRK5EOC1>();
    window->createStartWindows();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    control<QPushButton>("LeseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich gelesen"), transferMs);
    // The read image must equal the file byte for byte, random cells included.
    QCOMPARE(window->image.EDATA, cells);
    QCOMPARE(text("Q1"), QStringLiteral(" 5.1"));
    QCOMPARE(text("Q2"), QStringLiteral("200.7"));
    QCOMPARE(text("Q16"), QStringLiteral("20.4"));
    QCOMPARE(text("Q5"), QStringLiteral(" 0.0"));
    QVERIFY(!control<QCheckBox>("CBFE1")->isChecked());
    QVERIFY(!control<QCheckBox>("CBF1")->isEnabled());
    QVERIFY(control<QCheckBox>("CBF1")->isChecked());
    QVERIFY(!control<QCheckBox>("CBe16")->isChecked());
    QVERIFY(control<QLabel>("Pd16")->isVisible());
    QCOMPARE(text("Fehlerblink"), QStringLiteral("  5"));
    QCOMPARE(text("ResetTest"), QStringLiteral("255"));

    // Edits of every kind, each into the image at once.
    ImageArray expected = cells;
    // Return and Tab both commit an edit; Q3 "7.2" lands as 7 in cell 18 and 2 in cell 34.
    type("Q3", QStringLiteral("7.2"), Qt::Key_Return);
    expected[18] = 7, expected[34] = 2;
    type("Q2", QStringLiteral("9.3"), Qt::Key_Tab);
    expected[17] = 9, expected[33] = 3;
    clickBox("CBe9");
    // The expected flags are set with the same storeFlag the settings use, not as raw bits.
    OutputSettings::storeFlag(expected, Flag::On, 9, false);
    clickBox("CBFE5");
    OutputSettings::storeFlag(expected, Flag::ErrorActive, 5, false);
    clickBox("CBF2");
    OutputSettings::storeFlag(expected, Flag::Blink, 2, true);
    clickBox("CBe16");
    OutputSettings::storeFlag(expected, Flag::On, 16, true);
    type("Fehlerblink", QStringLiteral("42"), Qt::Key_Return);
    expected[50] = 42;
    // The checksum is not expected to change while editing; it is stored into the expected image
    // only after programming.
    QCOMPARE(window->image.EDATA, expected);
    // None of the edits made the form beep.
    QCOMPARE(fake.takeBeeps(), 0);

    control<QPushButton>("ProgButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich übertragen"), transferMs);
    storeChecksum(expected, outputUnitProfile);
    QCOMPARE(window->image.EDATA, expected);
    // The refresh after the verify shows the programmed image.
    QCOMPARE(text("Q2"), QStringLiteral(" 9.3"));
    QCOMPARE(text("Q3"), QStringLiteral(" 7.2"));
    QCOMPARE(text("Fehlerblink"), QStringLiteral(" 42"));
    QVERIFY(control<QLabel>("Pd9")->isVisible());
    QVERIFY(!control<QLabel>("Pd16")->isVisible());
    QVERIFY(!control<QCheckBox>("CBF5")->isEnabled());
    QVERIFY(control<QCheckBox>("CBF2")->isChecked());

    // Destroying the window closes the port before the simulator is stopped and writes its file.
    window.reset(); // closes the port
    QVERIFY(sim.stop());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto device = ConfigFile::read(file);
    QVERIFY(device);
    // Only the first progCount cells are compared with the saved device.
    for (int i = 0; i < outputUnitProfile.progCount; ++i)
        QCOMPARE(device->cells[std::size_t(i)], expected[std::size_t(i)]);
}

QTEST_MAIN(TestOutputUnitEndToEnd)
#include "tst_outputunitendtoend.moc"
