/*
 * Checks the configuration image helpers on plain arrays. It covers which cells each device
 * profile's checksum and its verify compare, the checksum's wrap at 256, the default image each
 * profile starts from, and how the system data's version and frequency band bytes turn into text.
 * The data-driven slots pass a profile by address in each row, so every row names one of the
 * shared profile objects.
 */
#include "devicelink/configimage.h"

#include <QtTest>

// Lets QTest columns and QFETCH carry a pointer to a profile.
Q_DECLARE_METATYPE(const DeviceProfile*)

class TestConfigImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checksumSpan_data();
    void checksumSpan();
    void sumWrapsAt256();
    void verifySpan_data();
    void verifySpan();
    void defaultImage_data();
    void defaultImage();
    void headTexts();
};

// Each row pairs a profile with one cell and says whether the checksum covers it. The rows bound
// the covered span from both sides: for the receiver, cell 88 is in and 90 is out; for the output
// unit, 98 is in and 100 is out.
void TestConfigImage::checksumSpan_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("changedCell");
    QTest::addColumn<bool>("covered");
    QTest::newRow("receiver, first cell") << &receiverProfile << 0 << true;
    QTest::newRow("receiver, version cell 88") << &receiverProfile << 88 << true;
    QTest::newRow("receiver, cell 90") << &receiverProfile << 90 << false;
    QTest::newRow("receiver, cell 98") << &receiverProfile << 98 << false;
    QTest::newRow("output unit, cell 89") << &outputUnitProfile << 89 << true;
    QTest::newRow("output unit, cell 98") << &outputUnitProfile << 98 << true;
    QTest::newRow("output unit, cell 100") << &outputUnitProfile << 100 << false;
    QTest::newRow("detector, cell 98") << &detectorProfile << 98 << true;
    QTest::newRow("detector, cell 127") << &detectorProfile << 127 << false;
}

void TestConfigImage::checksumSpan()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, changedCell);
    QFETCH(bool, covered);

    ImageArray image{};
    QVERIFY2(checksumOk(image, *profile), "an all-zero image carries the checksum 0");
    // A 7 in a covered cell breaks the checksum, while a 7 outside the span leaves the image
    // valid.
    image[changedCell] = 7;
    QCOMPARE(checksumOk(image, *profile), !covered);
    storeChecksum(image, *profile);
    QVERIFY(checksumOk(image, *profile));
    // After storing, the checksum cell holds the sum of the covered cells: 7 when the changed cell
    // is covered, otherwise still 0.
    QCOMPARE(int(image[profile->checksumCell]), covered ? 7 : 0);
}

void TestConfigImage::sumWrapsAt256()
{
    ImageArray image{};
    image[0] = 200;
    image[50] = 100; // 300 in all
    storeChecksum(image, detectorProfile);
    // 200 + 100 = 300, and 300 − 256 = 44, so only the sum's low byte is stored; cell 99 is the
    // detector's checksum cell.
    QCOMPARE(int(image[99]), 44);
    // A value one away from the stored sum must fail the check.
    image[99] = 45;
    QVERIFY(!checksumOk(image, detectorProfile));
}

// verifyEqual compares only part of the image. The receiver compares cell 89, its checksum cell,
// but ignores 90 and 99; the output unit compares 99 and ignores 100.
void TestConfigImage::verifySpan_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("differingCell");
    QTest::addColumn<bool>("equal");
    QTest::newRow("receiver, checksum cell 89") << &receiverProfile << 89 << false;
    QTest::newRow("receiver, cell 90") << &receiverProfile << 90 << true;
    QTest::newRow("receiver, cell 99") << &receiverProfile << 99 << true;
    QTest::newRow("output unit, cell 99") << &outputUnitProfile << 99 << false;
    QTest::newRow("output unit, cell 100") << &outputUnitProfile << 100 << true;
    QTest::newRow("detector, cell 0") << &detectorProfile << 0 << false;
}

void TestConfigImage::verifySpan()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, differingCell);
    QFETCH(bool, equal);
    ImageArray programmed{};
    programmed.fill(0x5A);
    ImageArray readBack = programmed;
    // Every cell starts at 0x5A and one cell is inverted, so the two arrays differ in exactly that
    // cell.
    readBack[differingCell] ^= 0xFF;
    QCOMPARE(verifyEqual(programmed, readBack, *profile), equal);
}

void TestConfigImage::defaultImage_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<QList<int>>("nonZero"); // cell, value pairs after creation and stamp
    QTest::newRow("receiver") << &receiverProfile << QList<int>{12, 5, 17, 3, 36, 2, 87, 4, 88, 1};
    QTest::newRow("output unit") << &outputUnitProfile << QList<int>{};
    QTest::newRow("detector") << &detectorProfile << QList<int>{10, 1, 17, 3, 25, 3, 97, 5, 98, 1};
}

void TestConfigImage::defaultImage()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(QList<int>, nonZero);
    ConfigImage image;
    // Filling both arrays with 0xEE first shows that the defaults overwrite every cell: cells not
    // listed must come back 0, and SDATA must be all zero.
    image.EDATA.fill(0xEE);
    image.SDATA.fill(0xEE);
    setDefaultImage(image, *profile);
    stampVersionCells(image.EDATA, *profile);
    ImageArray expected{};
    // Builds the expected image from the cell/value pairs; the output unit's empty list means an
    // all-zero image.
    for (int i = 0; i < nonZero.size(); i += 2)
        expected[nonZero[i]] = std::uint8_t(nonZero[i + 1]);
    QCOMPARE(image.EDATA, expected);
    QCOMPARE(image.SDATA, SysDataArray{});
}

void TestConfigImage::headTexts()
{
    SysDataArray sdata{};
    // The minor byte is printed with at least two digits: 2 gives "1.02", while 123 gives "1.123".
    QCOMPARE(versionText(sdata[2], sdata[1]), QStringLiteral("0.00"));
    sdata[2] = 1;
    sdata[1] = 2;
    // Cell 2 is the high byte and cell 1 the low byte: 1 × 256 + 2 = 258.
    QCOMPARE(firmwareVersion(sdata), 258);
    QCOMPARE(versionText(sdata[2], sdata[1]), QStringLiteral("1.02"));
    sdata[1] = 123;
    QCOMPARE(versionText(sdata[2], sdata[1]), QStringLiteral("1.123"));

    // Cell 5 holds the band as a character. '0' and '1' name a band, while the raw bytes 0 and 1
    // and the character '2' all give the no-data text.
    const QList<QPair<int, QString>> bands{{'0', QStringLiteral("434 MHz")},
                                           {'1', QStringLiteral("868 MHz")},
                                           {0, QStringLiteral("- no data -")},
                                           {1, QStringLiteral("- no data -")},
                                           {'2', QStringLiteral("- no data -")}};
    for (const auto& [code, text] : bands) {
        sdata[5] = std::uint8_t(code);
        QCOMPARE(freqBandText(sdata), text);
    }
}

// Runs the slots without an application object, since none of them needs an event loop.
QTEST_APPLESS_MAIN(TestConfigImage)
#include "tst_configimage.moc"
