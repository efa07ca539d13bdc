/*
 * Checks the detector's settings functions against bare image arrays, with no device or widget
 * involved. Each data-driven test pairs a `_data` table with a body that fetches its row. commit
 * stores typed text into a random image and demands that only the listed cells change. fieldText
 * writes cells and reads the shown text back. The remaining tests loop over bit boxes, the power
 * index and the derived wait and repeat texts, showing which bit or value each setting owns.
 */
#include "settings/detectorsettings.h"
#include "settings/settingkeys.h"
#include "tests/support/testdata.h"

#include <QtTest>

using namespace DetectorSettings;

using CellValues = QList<QPair<int, int>>;

// The detector's settings map on plain image arrays.
class TestDetectorSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commit_data();
    void commit();
    void fieldText_data();
    void fieldText();
    void boxesAndModeTouchOnlyTheirBit();
    void powerIndex();
    void derivedTexts();
};

// Each row names a field key, the typed text, the cells with the bytes they must then hold, the
// value commitNumber reports and how many corrections it counts. Two-byte values go low byte
// first: 12345 is 0x3039, so cell 19 holds 0x39 and cell 20 holds 0x30; 1489 is 5 × 256 + 209.
void TestDetectorSettings::commit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CellValues>("cells");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("beeps");
    // Zero lies below the address range and becomes 1 without a correction, while letters also
    // give 1 but count one.
    QTest::newRow("address 0 becomes 1 silently") << "SAdresse"
                                                  << "0" << CellValues{{10, 1}} << 1 << 0;
    QTest::newRow("address 40 clamped") << "SAdresse"
                                        << "40" << CellValues{{10, 32}} << 32 << 1;
    QTest::newRow("address letters") << "SAdresse"
                                     << "ab" << CellValues{{10, 1}} << 1 << 1;
    QTest::newRow("address right-aligned") << "SAdresse"
                                           << "  5" << CellValues{{10, 5}} << 5 << 0;
    QTest::newRow("interval low byte first")
        << "Testzyklus"
        << "12345" << CellValues{{19, 0x39}, {20, 0x30}} << 12345 << 0;
    // 70000 does not fit two bytes, so both cells take 255 and the value 65535 counts one
    // correction.
    QTest::newRow("interval 70000") << "Testzyklus"
                                    << "70000" << CellValues{{19, 255}, {20, 255}} << 65535 << 1;
    QTest::newRow("wait time negative") << "Tantwort"
                                        << "-47" << CellValues{{21, 0}, {22, 0}} << 0 << 1;
    QTest::newRow("wait time 1489") << "Tantwort"
                                    << "1489" << CellValues{{21, 209}, {22, 5}} << 1489 << 0;
    QTest::newRow("repeat interval") << "Twdh"
                                     << "285" << CellValues{{23, 29}, {24, 1}} << 285 << 0;
    QTest::newRow("repeat count 300") << "TwdhAnzahl"
                                      << "300" << CellValues{{25, 255}} << 255 << 1;
    QTest::newRow("pulse 4 256") << "Puls4"
                                 << "256" << CellValues{{36, 255}} << 255 << 1;
    // A leading $ marks hexadecimal: $1F is 31.
    QTest::newRow("pulse 1 hex") << "Puls1"
                                 << "$1F" << CellValues{{33, 31}} << 31 << 0;
    QTest::newRow("hold 1 empty") << "halt1"
                                  << "" << CellValues{{37, 0}} << 0 << 1;
    QTest::newRow("hold 4 negative") << "halt4"
                                     << "-5" << CellValues{{40, 0}} << 0 << 1;
    // The detector's channel caps at 9, so 12 stores 9 with one correction.
    QTest::newRow("channel 12") << "HFkanal"
                                << "12" << CellValues{{16, 9}} << 9 << 1;
}

void TestDetectorSettings::commit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(CellValues, cells);
    QFETCH(int, stored);
    QFETCH(int, beeps);
    // The random starting image makes any stray write visible, since expected copies it and
    // changes only the row's cells.
    const ImageArray before = randomImage();
    ImageArray image = before;

    // DetectorSettings::field is qualified because the fetched local named field hides the
    // function.
    const Checked<int> entry = commitNumber(image, DetectorSettings::field(field), text);
    QCOMPARE(entry.value, stored);
    QCOMPARE(entry.corrections, beeps);
    ImageArray expected = before;
    for (const auto& [cell, value] : cells)
        expected[std::size_t(cell)] = std::uint8_t(value);
    QCOMPARE(image, expected);
}

// Each row writes the given cells and expects numberText to right-align the value to the field's
// width, without cutting a wider value such as 200 in the two-wide channel field.
void TestDetectorSettings::fieldText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<CellValues>("cells");
    QTest::addColumn<QString>("text");
    QTest::newRow("address") << "SAdresse" << CellValues{{10, 1}} << "  1";
    QTest::newRow("address above the field") << "SAdresse" << CellValues{{10, 200}} << "200";
    QTest::newRow("interval") << "Testzyklus" << CellValues{{19, 0x39}, {20, 0x30}} << "12345";
    QTest::newRow("interval small") << "Testzyklus" << CellValues{{19, 7}, {20, 0}} << "    7";
    QTest::newRow("wait time") << "Tantwort" << CellValues{{21, 209}, {22, 5}} << " 1489";
    QTest::newRow("repeat interval") << "Twdh" << CellValues{{23, 0}, {24, 1}} << "  256";
    QTest::newRow("repeat count") << "TwdhAnzahl" << CellValues{{25, 3}} << "  3";
    QTest::newRow("pulse 3") << "Puls3" << CellValues{{35, 42}} << " 42";
    QTest::newRow("hold 2") << "halt2" << CellValues{{38, 255}} << "255";
    QTest::newRow("channel") << "HFkanal" << CellValues{{16, 0}} << " 0";
    QTest::newRow("channel wider than the field") << "HFkanal" << CellValues{{16, 200}} << "200";
}

void TestDetectorSettings::fieldText()
{
    QFETCH(QString, field);
    QFETCH(CellValues, cells);
    QFETCH(QString, text);
    ImageArray image = randomImage();
    for (const auto& [cell, value] : cells)
        image[std::size_t(cell)] = std::uint8_t(value);
    QCOMPARE(numberText(image, DetectorSettings::field(field)), text);
}

void TestDetectorSettings::boxesAndModeTouchOnlyTheirBit()
{
    // Input n is bit n-1 of cell 32 (active) and of cell 41 (retriggerable),
    // bit n+3 of cell 41 (no hold time at low level).
    for (int input = 1; input <= 4; ++input) {
        // low is the input's bit in the low nibble: input 3 gives 0x04, and its no-hold-time bit,
        // low << 4, is 0x40.
        const std::uint8_t low = std::uint8_t(1 << (input - 1));
        namespace Keys = SettingKeys;
        for (auto [key, cell, mask] :
             {std::tuple{Keys::numbered(Keys::CBdig, input), 32, low},
              std::tuple{Keys::numbered(Keys::CBret, input), 41, low},
              std::tuple{Keys::numbered(Keys::CBnoH, input), 41, std::uint8_t(low << 4)}}) {
            const SettingField& box = field(key);
            // Starting from all bits clear, all bits set and a mixed pattern shows that ticking
            // ORs in the mask and unticking clears only that mask.
            for (const std::uint8_t start :
                 {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x5A)}) {
                ImageArray image = randomImage();
                image[std::size_t(cell)] = start;
                const ImageArray before = image;
                setTicked(image, box, true);
                QVERIFY(isTicked(image, box));
                ImageArray expected = before;
                expected[std::size_t(cell)] = std::uint8_t(start | mask);
                QCOMPARE(image, expected);
                setTicked(image, box, false);
                QVERIFY(!isTicked(image, box));
                expected[std::size_t(cell)] = std::uint8_t(start & ~mask);
                QCOMPARE(image, expected);
            }
        }
    }

    // Cell 11 holds the time grid mode in its lowest bit: 254 reads as off, ticking makes it 255
    // and unticking returns it to 254.
    ImageArray image{};
    image[11] = 254;
    QVERIFY(!timeGridMode(image));
    setTicked(image, RadioSettings::modeField(), true);
    QCOMPARE(int(image[11]), 255);
    QVERIFY(timeGridMode(image));
    setTicked(image, RadioSettings::modeField(), false);
    QCOMPARE(int(image[11]), 254);
}

void TestDetectorSettings::powerIndex()
{
    ImageArray image{};
    // Indices 0 to 3 are in range, and clampPower leaves them as stored.
    for (int index = 0; index <= 3; ++index) {
        image[17] = std::uint8_t(index);
        QCOMPARE(RadioSettings::clampPower(image), index);
        QCOMPARE(int(image[17]), index);
    }
    // A stored 200 reads as 3, and clampPower writes that 3 back into cell 17.
    image[17] = 200;
    QCOMPARE(RadioSettings::clampPower(image), 3);
    QCOMPARE(int(image[17]), 3);

    // Typed text that matches no item.
    RadioSettings::storePower(image, -1);
    // -1 is stored as its low byte 255, which clampPower then caps at 3.
    QCOMPARE(int(image[17]), 255);
    QCOMPARE(RadioSettings::clampPower(image), 3);
}

// The wait time follows the address in cell 10. The expected texts fit 48 × address − 47, so 32
// gives 1536 − 47 = 1489 and 0 gives −47.
void TestDetectorSettings::derivedTexts()
{
    ImageArray image{};
    for (auto [address, wait] :
         {std::pair{0, "-47"}, std::pair{1, "1"}, std::pair{32, "1489"}, std::pair{255, "12193"}}) {
        image[10] = std::uint8_t(address);
        QCOMPARE(waitTimeText(image), QLatin1String(wait));
    }
    // The repeat interval expectations fit 200 + 17 × n. An n of 5 gives 285, the same value the
    // commit table stores for Twdh.
    QCOMPARE(repeatIntervalText(1), QStringLiteral("217"));
    QCOMPARE(repeatIntervalText(5), QStringLiteral("285"));
    QCOMPARE(repeatIntervalText(32), QStringLiteral("744"));
}

QTEST_GUILESS_MAIN(TestDetectorSettings)
#include "tst_detectorsettings.moc"
