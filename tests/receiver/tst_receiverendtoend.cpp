#include "configfile.h"
#include "editfield.h"
#include "fakeplatform.h"
#include "receiversettings.h"
#include "simprocess.h"
#include "testdata.h"
#include "urk5e.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace RS = ReceiverSettings;

namespace {

constexpr int transferMs = 15000;

} // namespace

// RK5E's form against rk5sim playing a receiver on a pseudo-terminal bound to COM1.
class TestReceiverEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readEditProgram();

private:
    template <class T = QWidget> T* control(const TFRK5E& w, const char* name)
    {
        return w.findChild<T*>(QLatin1String(name));
    }
    void clickOn(const TFRK5E& w, const char* name)
    {
        auto* c = control(w, name);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    }
    QString info(const TFRK5E& w) { return control<QLabel>(w, "info")->text(); }

    QTemporaryDir configHome;
    FakePlatform fake;
};

void TestReceiverEndToEnd::initTestCase()
{
    QVERIFY(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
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
    stampVersionCells(cells, receiverProfile);
    storeChecksum(cells, receiverProfile);
    const QString device = configHome.filePath(QStringLiteral("device.e01"));
    const QString saved = configHome.filePath(QStringLiteral("saved.e01"));
    QVERIFY(writeEepromFile(device, cells));
    SimProcess sim(configHome.path(), QStringLiteral("COM1"),
                   {QStringLiteral("--device"), QStringLiteral("receiver"),
                    QStringLiteral("--band"), QStringLiteral("868"), QStringLiteral("--eeprom"),
                    device, QStringLiteral("--save"), saved});
    QVERIFY2(sim.started(), sim.errors().constData());

    TFRK5E w;
    w.createStartWindows();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    control<QPushButton>(w, "LeseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(info(w), QStringLiteral("Daten erfolgreich gelesen"), transferMs);

    // The form shows the device; the refresh derived cell 13 and repaired cell 17,
    // and "- keine Prüfung -" was already selected, so cell 37 kept its 3.
    ImageArray shown = cells;
    shown[13] = 44;
    shown[17] = 3;
    QCOMPARE(w.image.EDATA, shown);
    QStringList checked;
    for (QAbstractButton* b : control(w, "Panel2")->findChildren<QAbstractButton*>())
        if (b->isChecked())
            checked << b->objectName();
    checked.sort();
    QCOMPARE(checked, (QStringList{"CB1", "CB32", "CBfremd", "RBoff", "RBzeitraster"}));
    QCOMPARE(control<EditField>(w, "HFkanal")->text(), QStringLiteral("100"));
    QCOMPARE(control<EditField>(w, "raster")->text(), QStringLiteral("255"));
    QCOMPARE(control<EditField>(w, "timeout")->text(), QStringLiteral("  0"));
    QCOMPARE(control<ChoiceBox>(w, "HFpower")->currentText(), QStringLiteral("10"));
    QCOMPARE(control<QLabel>(w, "Lzdelay")->text(), QStringLiteral("44"));
    QCOMPARE(control<QLabel>(w, "freqband")->text(), QStringLiteral("868 MHz"));

    // Edits, the last one typed and left by clicking "Programmieren".
    clickOn(w, "CB5");
    clickOn(w, "CBmonitor");
    clickOn(w, "RBmin");
    clickOn(w, "HFkanal");
    QTest::keyClicks(control(w, "HFkanal"), QStringLiteral("7"));
    QTest::keyClick(control(w, "HFkanal"), Qt::Key_Return);
    clickOn(w, "timeout");
    QTest::keyClicks(control(w, "timeout"), QStringLiteral("30"));
    clickOn(w, "ProgButton");
    QTRY_COMPARE_WITH_TIMEOUT(info(w), QStringLiteral("Daten erfolgreich übertragen"), transferMs);
    QVERIFY(!control(w, "RBzeitraster")->isEnabled());

    ImageArray edited = shown;
    edited[11] = 0xFF;
    edited[16] = 7;
    edited[13] = 21;
    edited[32] = 0x11;
    edited[36] = 30;
    edited[37] = 2;
    storeChecksum(edited, receiverProfile);
    QCOMPARE(w.image.EDATA, edited);
    QVERIFY(sim.stop());

    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto eeprom = ConfigFile::read(file);
    QVERIFY(eeprom);
    for (int i = 0; i < receiverProfile.progCount; ++i)
        QCOMPARE(eeprom->cells[std::size_t(i)], w.image.EDATA[std::size_t(i)]);
    fake.takeBeeps();
}

QTEST_MAIN(TestReceiverEndToEnd)
#include "tst_receiverendtoend.moc"
