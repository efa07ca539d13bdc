/*
 * Checks the receiver's settings functions on bare image arrays. It covers the presence bits for
 * the detectors, the time unit shown for a stored code, and the channel delay derived from a
 * multiplier. It also covers the power index that RadioSettings shares, and committing and showing
 * numeric fields. Most tests start from a random image and compare the whole array afterwards, so
 * each function must touch only its own cells.
 */
#include "settings/receiversettings.h"
#include "tests/support/testdata.h"

#include <QtTest>

namespace RS = ReceiverSettings;
Q_DECLARE_METATYPE(RS::Unit)

// The receiver's settings map on bare image arrays.
class TestReceiverSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void presenceList_data();
    void presenceList();
    void presenceListCoversCells32To35();
    void unitShown_data();
    void unitShown();
    void channelDelay_data();
    void channelDelay();
    void powerClamp_data();
    void powerClamp();
    void fieldCommit_data();
    void fieldCommit();
    void fieldText_data();
    void fieldText();
};

// Detector n sits in cell 32 + (n − 1) / 8 at bit (n − 1) % 8, so detector 12 gives cell 33, bit
// 3.
void TestReceiverSettings::presenceList_data()
{
    QTest::addColumn<int>("detector");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("bit");
    QTest::newRow("1") << 1 << 32 << 0;
    QTest::newRow("8") << 8 << 32 << 7;
    QTest::newRow("9") << 9 << 33 << 0;
    QTest::newRow("12") << 12 << 33 << 3;
    QTest::newRow("25") << 25 << 35 << 0;
    QTest::newRow("32") << 32 << 35 << 7;
}

void TestReceiverSettings::presenceList()
{
    QFETCH(int, detector);
    QFETCH(int, cell);
    QFETCH(int, bit);
    QCOMPARE(RS::presenceBit(detector).cell, cell);
    QCOMPARE(RS::presenceBit(detector).bit, bit);

    // Setting and clearing touch that one bit of the whole image.
    const ImageArray before = randomImage();
    for (bool expected : {true, false}) {
        ImageArray image = before;
        RS::setExpected(image, detector, expected);
        QCOMPARE(RS::isExpected(image, detector), expected);
        // other takes back the one cell from before, so any write elsewhere in the image shows up.
        ImageArray other = image;
        other[std::size_t(cell)] = before[std::size_t(cell)];
        QCOMPARE(other, before);
        // Within the cell, the bits other than the detector's must keep their value.
        QCOMPARE(image[std::size_t(cell)] & ~(1 << bit), before[std::size_t(cell)] & ~(1 << bit));
    }
}

void TestReceiverSettings::presenceListCoversCells32To35()
{
    ImageArray image{};
    for (int n = 1; n <= RS::detectorCount; ++n) {
        // Each detector is still unset after all lower ones were set, so no two detectors share a
        // bit.
        QVERIFY(!RS::isExpected(image, n));
        RS::setExpected(image, n, true);
    }
    ImageArray expected{};
    // With every detector set, cells 32 to 35 are full and the rest of the image stays zero.
    std::fill(expected.begin() + 32, expected.begin() + 36, 0xFF);
    QCOMPARE(image, expected);
}

// Only codes 1, 2 and 4 give a unit; 0, 3 and any other code show none.
void TestReceiverSettings::unitShown_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<RS::Unit>("unit");
    QTest::newRow("0") << 0 << RS::Unit::None;
    QTest::newRow("1") << 1 << RS::Unit::Seconds;
    QTest::newRow("2") << 2 << RS::Unit::Minutes;
    QTest::newRow("3") << 3 << RS::Unit::None;
    QTest::newRow("4") << 4 << RS::Unit::Hours;
    QTest::newRow("8") << 8 << RS::Unit::None;
    QTest::newRow("255") << 255 << RS::Unit::None;
}

void TestReceiverSettings::unitShown()
{
    QFETCH(int, code);
    QFETCH(RS::Unit, unit);
    QCOMPARE(RS::unitShown(std::uint8_t(code)), unit);
}

// The delay is multiplier × channel, kept to its low byte: 3 × 100 = 300 stores 44, and 255 × 255
// = 65025 = 254 × 256 + 1 stores 1.
void TestReceiverSettings::channelDelay_data()
{
    QTest::addColumn<QString>("multiplier");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("delay");
    QTest::newRow("start text, 9") << "  3" << 9 << 27;
    QTest::newRow("start text, 11") << "  3" << 11 << 33;
    QTest::newRow("start text, 100 wraps") << "  3" << 100 << 44;
    QTest::newRow("255 x 255 wraps") << "255" << 255 << 1;
    QTest::newRow("0") << "0" << 200 << 0;
    // Text that is not a number gives multiplier 0, and so a delay of 0.
    QTest::newRow("not a number counts 0") << "x" << 9 << 0;
}

void TestReceiverSettings::channelDelay()
{
    QFETCH(QString, multiplier);
    QFETCH(int, channel);
    QFETCH(int, delay);
    QCOMPARE(RS::defaultMultiplierText(), QStringLiteral("  3"));
    ImageArray image = randomImage();
    image[RS::channelCell] = std::uint8_t(channel);
    ImageArray expected = image;
    expected[RS::delayCell] = std::uint8_t(delay);
    // deriveChannelDelay both returns the delay and writes it into delayCell, the only cell where
    // expected differs from the image.
    QCOMPARE(RS::deriveChannelDelay(image, RS::multiplierOf(multiplier)), delay);
    QCOMPARE(image, expected);
}

// The row names are the power items shown at those indices. Index −1 is what the combo box reports
// for typed text.
void TestReceiverSettings::powerClamp_data()
{
    QTest::addColumn<int>("index"); // as the combo box reports it
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("-8") << 0 << 0 << 0;
    QTest::newRow("10") << 3 << 3 << 3;
    // −1 is stored as its low byte 255, which reads back as the highest index 3.
    QTest::newRow("typed text") << -1 << 255 << 3;
    QTest::newRow("read 4") << 4 << 4 << 3;
    QTest::newRow("read 200") << 200 << 200 << 3;
}

void TestReceiverSettings::powerClamp()
{
    QFETCH(int, index);
    QFETCH(int, stored);
    QFETCH(int, shown);
    ImageArray image{};
    RadioSettings::storePower(image, index);
    QCOMPARE(int(image[RS::powerCell]), stored);
    QCOMPARE(RadioSettings::clampPower(image), shown);
    // clampPower writes the capped index back, so the cell then holds the shown value.
    QCOMPARE(int(image[RS::powerCell]), shown);
    QCOMPARE(RadioSettings::powerItems(), (QStringList{"-8", "-2", " 4", "10"}));
}

// Each field keeps its own range: timeout keeps 2..255 and raster keeps 1..255, with a value below
// the minimum raised without a correction. The receiver's channel caps at 11.
void TestReceiverSettings::fieldCommit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("beeps");
    QTest::newRow("timeout 1 raised to 2") << "timeout"
                                           << "1" << 2 << 0;
    QTest::newRow("timeout 300") << "timeout"
                                 << "300" << 255 << 1;
    // Non-numeric or negative text falls back to the minimum 2 and is counted as a correction.
    QTest::newRow("timeout abc") << "timeout"
                                 << "abc" << 2 << 1;
    QTest::newRow("timeout -5") << "timeout"
                                << "-5" << 2 << 1;
    QTest::newRow("timeout leading spaces") << "timeout"
                                            << "  7" << 7 << 0;
    QTest::newRow("raster 0 raised to 1") << "raster"
                                          << "0" << 1 << 0;
    QTest::newRow("raster 3 below the hint") << "raster"
                                             << "3" << 3 << 0;
    QTest::newRow("raster 256") << "raster"
                                << "256" << 255 << 1;
    QTest::newRow("channel 12") << "HFkanal"
                                << "12" << 11 << 1;
    QTest::newRow("channel 0") << "HFkanal"
                               << "0" << 0 << 0;
    QTest::newRow("channel empty") << "HFkanal"
                                   << "" << 0 << 1;
    QTest::newRow("multiplier 300") << "zusmul"
                                    << "300" << 255 << 1;
    QTest::newRow("multiplier 4") << "zusmul"
                                  << "4" << 4 << 0;
}

void TestReceiverSettings::fieldCommit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(int, beeps);
    ImageArray image = randomImage();
    ImageArray expected = image;
    // A field whose cell is negative stores nothing, so expected then stays the untouched image
    // while the value is still returned.
    const int cell = RS::field(field).cell;
    if (cell >= 0)
        expected[std::size_t(cell)] = std::uint8_t(stored);
    const Checked<int> entry = commitNumber(image, RS::field(field), text);
    QCOMPARE(entry.value, stored);
    QCOMPARE(image, expected);
    QCOMPARE(entry.corrections, beeps);
}

// numberText right-aligns to the field's width: three places for timeout and raster, two for the
// channel, and wider values are not cut.
void TestReceiverSettings::fieldText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("timeout 0") << "timeout" << 0 << "  0";
    QTest::newRow("raster 255") << "raster" << 255 << "255";
    QTest::newRow("channel 9") << "HFkanal" << 9 << " 9";
    QTest::newRow("channel 200 not cut") << "HFkanal" << 200 << "200";
}

void TestReceiverSettings::fieldText()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, text);
    ImageArray image{};
    image[std::size_t(RS::field(field).cell)] = std::uint8_t(value);
    QCOMPARE(numberText(image, RS::field(field)), text);
}

QTEST_GUILESS_MAIN(TestReceiverSettings)
#include "tst_receiversettings.moc"
