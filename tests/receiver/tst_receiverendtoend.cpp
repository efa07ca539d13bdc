/*
 * Runs the receiver form end to end. A prepared device image is written to a file, and a simulator
 * process serves it on COM1 and saves what it is sent. The form reads the device, is edited by
 * clicks and typing, and programs it back. The form's image is compared with expected cells after
 * the read and after programming. Finally the first progCount cells of the simulator's saved file
 * are compared with the form's image, so the read, the refresh rules, the commits and the transfer
 * are checked in that order.
 */
#include "configvalues/configfile.h"
#include "frame/editfield.h"
#include "receiver/urk5e.h"
#include "tests/support/formendtoend.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// RK5E's form against rk5sim playing a receiver on a pseudo-terminal bound to COM1.
class TestReceiverEndToEnd : public QObject, private FormEndToEnd
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readEditProgram();
};

void TestReceiverEndToEnd::initTestCase()
{
    // The temporary configuration folder holds the device and saved files and is the simulator's
    // working path, so nothing below can run without it.
    QVERIFY(configHome.isValid());
}

void TestReceiverEndToEnd::readEditProgram()
{
    // A device holding the edge cases of the form.
    ImageArray cells = randomImage();
    cells[11] = 0xFB; // time raster, unknown detectors allowed, not receive-only, bits 3..7 set
    cells[12] = 255;
    cells[16] = 100;
    cells[17] = 200;
    cells[32] = 1;
    cells[33] = 0;
    cells[34] = 0;
    cells[35] = 128;
    cells[36] = 0;
    cells[37] = 3;
    // Version cells are stamped before the checksum is stored so that the checksum covers them; in
    // the other order the image would carry a checksum that no longer matches.
    stampVersionCells(cells, receiverProfile);
    storeChecksum(cells, receiverProfile);
    const QString device = configHome.filePath(QStringLiteral("device.e01"));
    const QString saved = configHome.filePath(QStringLiteral("saved.e01"));
    QVERIFY(writeEepromFile(device, cells));
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), QStringLiteral("receiver"),
                    QStringLiteral("--band"), QStringLiteral("868"), QStringLiteral("--eeprom"),
                    device, QStringLiteral("--save"), saved});
    // If the simulator does not start, its collected error output becomes the failure message.
    QVERIFY2(sim.started(), sim.errors().constData());

    window = std::make_unique<TFRK5E>();
    window->createStartWindows();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    control<QPushButton>("LeseButton")->click();
    // Waits for the info line to report success, up to transferMs, rather than for a fixed time.
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich gelesen"), transferMs);

    // The form shows the device; the refresh derived cell 13 and repaired cell 17,
    // and "- keine Prüfung -" was already selected, so cell 37 kept its 3.
    ImageArray shown = cells;
    // Cell 13 follows the channel in cell 16 as channel × 3 in a byte: 100 × 3 = 300, which wraps
    // to 44.
    shown[13] = 44;
    // The power value 200 lies beyond the four list items and is replaced by 3, which shows as
    // "10".
    shown[17] = 3;
    QCOMPARE(window->image.EDATA, shown);
    QStringList checked;
    for (QAbstractButton* b : control<QWidget>("Panel2")->findChildren<QAbstractButton*>())
        if (b->isChecked())
            checked << b->objectName();
    checked.sort();
    QCOMPARE(checked, (QStringList{"CB1", "CB32", "CBfremd", "RBoff", "RBzeitraster"}));
    QCOMPARE(text("HFkanal"), QStringLiteral("100"));
    QCOMPARE(text("raster"), QStringLiteral("255"));
    QCOMPARE(text("timeout"), QStringLiteral("  0"));
    QCOMPARE(control<ChoiceBox>("HFpower")->currentText(), QStringLiteral("10"));
    QCOMPARE(control<QLabel>("Lzdelay")->text(), QStringLiteral("44"));
    QCOMPARE(control<QLabel>("freqband")->text(), QStringLiteral("868 MHz"));

    // Edits, the last one typed and left by clicking "Programmieren".
    clickBox("CB5");
    clickBox("CBmonitor");
    clickBox("RBmin");
    type("HFkanal", QStringLiteral("7"), Qt::Key_Return);
    QTest::mouseClick(control("timeout"), Qt::LeftButton);
    QTest::keyClicks(control("timeout"), QStringLiteral("30"));
    QTest::mouseClick(control<QPushButton>("ProgButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(info(), QStringLiteral("Daten erfolgreich übertragen"), transferMs);
    // Ticking "nur Empfangsbetrieb" disables the operating-mode buttons.
    QVERIFY(!control<QWidget>("RBzeitraster")->isEnabled());

    ImageArray edited = shown;
    // CBmonitor sets bit 2 of cell 11 (0xFB | 0x04 = 0xFF) and CB5 sets bit 4 of cell 32 (0x01 |
    // 0x10 = 0x11). RBmin stores 2 in cell 37, and channel 7 gives cell 13 = 7 × 3 = 21. The typed
    // 30 reaches cell 36 only because clicking "Programmieren" commits it.
    edited[11] = 0xFF;
    edited[16] = 7;
    edited[13] = 21;
    edited[32] = 0x11;
    edited[36] = 30;
    edited[37] = 2;
    // The checksum is recomputed last, after every edited cell is set.
    storeChecksum(edited, receiverProfile);
    QCOMPARE(window->image.EDATA, edited);
    QVERIFY(sim.stop());

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto eeprom = ConfigFile::read(file);
    QVERIFY(eeprom);
    // Only the programmable cells, the first progCount, are compared between the saved file and
    // the form.
    for (int i = 0; i < receiverProfile.progCount; ++i)
        QCOMPARE(eeprom->cells[std::size_t(i)], window->image.EDATA[std::size_t(i)]);
    fake.takeBeeps();
    window.reset();
}

QTEST_MAIN(TestReceiverEndToEnd)
#include "tst_receiverendtoend.moc"
