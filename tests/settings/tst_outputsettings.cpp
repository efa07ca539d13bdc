/*
 * Checks the output unit's settings functions on bare image arrays. checkfeld parses a typed
 * "detector.input" source, stores the detector byte in the output's cell and the input byte 16
 * cells above, and returns the text that showquelle later shows. The tests cover single rows, an
 * exhaustive sweep of short inputs, and showquelle reading without writing. The flag tests map
 * each output to a cell and bit, and storeTime covers the two one-byte time fields.
 */
#include "settings/outputsettings.h"
#include "tests/support/testdata.h"

#include <QtTest>

using namespace OutputSettings;

Q_DECLARE_METATYPE(Flag)

class TestOutputSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkfeld_data();
    void checkfeld();
    void checkfeldNeverStoresOutOfRange();
    void showquelle_data();
    void showquelle();
    void flags_data();
    void flags();
    void storeTime_data();
    void storeTime();
};

// Each row gives the typed source, the detector and input bytes then stored, the shown text and
// the corrections counted. The detector is capped at 32 and the input kept in 1..4, with each
// out-of-range part counting one correction, so 99.9 becomes 32.4 with two.
void TestOutputSettings::checkfeld_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("detector");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("5.1") << "5.1" << 5 << 1 << " 5.1" << 0;
    QTest::newRow("leading blank") << " 5.1" << 5 << 1 << " 5.1" << 0;
    QTest::newRow("32.4") << "32.4" << 32 << 4 << "32.4" << 0;
    QTest::newRow("detector above") << "33.1" << 32 << 1 << "32.1" << 1;
    QTest::newRow("input 0") << "5.0" << 5 << 1 << " 5.1" << 1;
    QTest::newRow("input above") << "5.7" << 5 << 4 << " 5.4" << 1;
    QTest::newRow("both above") << "99.9" << 32 << 4 << "32.4" << 2;
    // Detector 0 is the special setting: the input is dropped and stored as 0, even for 0.3,
    // without a correction.
    QTest::newRow("detector 0") << "0.3" << 0 << 0 << " 0.0" << 0;
    QTest::newRow("special") << "00.0" << 0 << 0 << " 0.0" << 0;
    // Text without a point also stores the special setting silently. A missing part on one side of
    // the point, by contrast, counts a correction.
    QTest::newRow("no point") << "5" << 0 << 0 << " 0.0" << 0;
    QTest::newRow("empty") << "" << 0 << 0 << " 0.0" << 0;
    QTest::newRow("no input") << "5." << 5 << 1 << " 5.1" << 1;
    QTest::newRow("no detector") << ".3" << 0 << 0 << " 0.0" << 1;
    QTest::newRow("letter") << "a.1" << 0 << 0 << " 0.0" << 1;
    QTest::newRow("second point") << "1.2." << 1 << 1 << " 1.1" << 1;
    QTest::newRow("hexadecimal") << "$A.1" << 10 << 1 << "10.1" << 0;
    // Negative detectors lie below the range: never the low byte of a negative.
    QTest::newRow("negative detector") << "-1.1" << 0 << 0 << " 0.0" << 1;
    QTest::newRow("minus zero") << "-0.5" << 0 << 0 << " 0.0" << 1;
    QTest::newRow("negative input") << "5.-1" << 5 << 1 << " 5.1" << 1;
    QTest::newRow("negative input, special") << "0.-1" << 0 << 0 << " 0.0" << 0;
    QTest::newRow("input above, special") << "0.9" << 0 << 0 << " 0.0" << 1;
    // Beyond 32 bits a part is no integer at all.
    QTest::newRow("huge detector") << "4294967301.2" << 0 << 0 << " 0.0" << 1;
    // Likewise 2^32 + 1 as the input is no number, so the input falls back to 1 with a correction,
    // as it does for "5.".
    QTest::newRow("huge input") << "3.4294967297" << 3 << 1 << " 3.1" << 1;
    QTest::newRow("hugely negative") << "-99999999999.2" << 0 << 0 << " 0.0" << 1;
}

void TestOutputSettings::checkfeld()
{
    QFETCH(QString, typed);
    QFETCH(int, detector);
    QFETCH(int, input);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    // Output 7: cells 22 and 38; every other cell must keep its value.
    const ImageArray before = randomImage();
    ImageArray image = before;
    const Checked<QString> stored = OutputSettings::checkfeld(typed, image, 22);
    QCOMPARE(stored.value, shown);
    QCOMPARE(stored.corrections, beeps);
    QCOMPARE(int(image[22]), detector);
    QCOMPARE(int(image[38]), input);
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 22 && i != 38)
            QCOMPARE(image[i], before[i]);
    }
    // Reading the stored bytes back must give exactly the text checkfeld returned.
    QCOMPARE(OutputSettings::showquelle(image, 22), shown);
}

// Every entry of up to four characters from the characters that matter stores a
// detector 0..32 with an input 1..4, or the special setting (0, 0), and counts at
// most one correction per part.
void TestOutputSettings::checkfeldNeverStoresOutOfRange()
{
    // Sweeps every string of up to four characters over this 17-character alphabet: 1 + 17 + 289 +
    // 4913 + 83521 = 88741 inputs.
    const QString alphabet = QStringLiteral("0123456789.-+$x a");
    ImageArray image{};
    QString text;
    const qsizetype base = alphabet.size();
    qsizetype total = 1;
    // total is 17 to the power of length, multiplied up after each length's pass.
    for (int length = 0; length <= 4; ++length, total *= base) {
        for (qsizetype code = 0; code < total; ++code) {
            text.clear();
            // code is written in base 17 with its lowest digit first, each digit picking one
            // character: code 18 at length 2 gives "11".
            for (qsizetype c = code, i = 0; i < length; ++i, c /= base)
                text += alphabet[c % base];
            // Both cells of output 16 are set to 255 before each call, so a part that checkfeld
            // left unwritten would fail the range check.
            image[31] = 255;
            image[47] = 255;
            const Checked<QString> shown = OutputSettings::checkfeld(text, image, 31);
            const int detector = image[31];
            const int input = image[47];
            // Detector and input must be zero together, the shown text must match showquelle, and
            // at most two corrections may be counted.
            const bool ok = detector <= 32 && input <= 4 && (detector == 0) == (input == 0) &&
                            shown.value == OutputSettings::showquelle(image, 31) &&
                            shown.corrections <= 2;
            if (!ok)
                QFAIL(qPrintable(
                    QStringLiteral("\"%1\" stored %2.%3").arg(text).arg(detector).arg(input)));
        }
    }
}

// Each row gives the detector cell, with the input 16 cells above it; output 1 uses cell 16 and
// output 16 uses cell 31.
void TestOutputSettings::showquelle_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("detector");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Q1") << 16 << 5 << 1 << " 5.1";
    QTest::newRow("Q16") << 31 << 20 << 4 << "20.4";
    // The detector is right-aligned to two places, but wider values and the input are shown in
    // full as stored.
    QTest::newRow("not cut") << 17 << 200 << 7 << "200.7";
    QTest::newRow("special") << 20 << 0 << 0 << " 0.0";
    // Unlike checkfeld, showquelle shows the bytes as stored, with no range applied.
    QTest::newRow("input 0 as stored") << 21 << 5 << 0 << " 5.0";
    QTest::newRow("detector 0 as stored") << 22 << 0 << 3 << " 0.3";
    QTest::newRow("largest") << 23 << 255 << 255 << "255.255";
}

void TestOutputSettings::showquelle()
{
    QFETCH(int, cell);
    QFETCH(int, detector);
    QFETCH(int, input);
    QFETCH(QString, shown);
    ImageArray image{};
    image[std::size_t(cell)] = std::uint8_t(detector);
    image[std::size_t(cell + 16)] = std::uint8_t(input);
    const ImageArray before = image;
    QCOMPARE(OutputSettings::showquelle(image, cell), shown);
    // showquelle must leave the image unchanged.
    QCOMPARE(image, before);
}

// Each row gives the cell holding the output's bit, its mask, and whether a set bit means
// unticked. The mask is 1 << ((output − 1) % 8), so output 12 gives 8 and output 16 gives 128. The
// ErrorActive bits of outputs 1 to 8 sit in cell 53 and those of 9 to 16 in cell 54.
void TestOutputSettings::flags_data()
{
    QTest::addColumn<Flag>("flag");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("inverted");
    QTest::newRow("F 1") << Flag::ErrorActive << 1 << 53 << 1 << true;
    QTest::newRow("F 3") << Flag::ErrorActive << 3 << 53 << 4 << true;
    QTest::newRow("F 16") << Flag::ErrorActive << 16 << 54 << 128 << true;
    QTest::newRow("B 8") << Flag::Blink << 8 << 48 << 128 << false;
    QTest::newRow("B 16") << Flag::Blink << 16 << 49 << 128 << false;
    QTest::newRow("on 9") << Flag::On << 9 << 52 << 1 << true;
    QTest::newRow("on 12") << Flag::On << 12 << 52 << 8 << true;
}

void TestOutputSettings::flags()
{
    QFETCH(Flag, flag);
    QFETCH(int, output);
    QFETCH(int, cell);
    QFETCH(int, mask);
    QFETCH(bool, inverted);
    QCOMPARE(flagCell(flag, output), cell);
    QCOMPARE(int(flagMask(output)), mask);

    const ImageArray before = randomImage();
    for (const bool ticked : {true, false}) {
        ImageArray image = before;
        storeFlag(image, flag, output, ticked);
        // For inverted flags a ticked box clears the bit, so the stored bit equals ticked only
        // when the flag is not inverted.
        QCOMPARE(bool(image[std::size_t(cell)] & mask), ticked != inverted);
        QCOMPARE(flagTicked(image, flag, output), ticked);
        // Only the output's bit changes.
        image[std::size_t(cell)] ^=
            std::uint8_t((image[std::size_t(cell)] ^ before[std::size_t(cell)]) & mask);
        // The XOR above copies back only the masked bits of before, so any change outside the
        // output's bit survives and fails this comparison.
        QCOMPARE(image, before);
    }
    // An all-zero image: in use, F ticked, B unticked.
    QCOMPARE(flagTicked(ImageArray{}, flag, output), flag != Flag::Blink);
}

// Both time fields hold one byte. Values above 255 become 255, and negative, empty or non-numeric
// text becomes 0, each with one correction. $FF is hexadecimal 255.
void TestOutputSettings::storeTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("beeps");
    QTest::newRow("above") << "300" << 255 << 1;
    QTest::newRow("negative") << "-5" << 0 << 1;
    QTest::newRow("letters") << "abc" << 0 << 1;
    QTest::newRow("empty") << "" << 0 << 1;
    QTest::newRow("leading blank") << " 42" << 42 << 0;
    QTest::newRow("largest") << "$FF" << 255 << 0;
}

void TestOutputSettings::storeTime()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(int, beeps);
    for (auto [key, cell] :
         {std::pair{"Fehlerblink", blinkTimeCell}, std::pair{"ResetTest", resetTestTimeCell}}) {
        const ImageArray before = randomImage();
        ImageArray image = before;
        // The key is looked up as a Latin-1 string to find the output field that commitNumber
        // stores into.
        QCOMPARE(commitNumber(image, field(QLatin1String(key)), typed).corrections, beeps);
        QCOMPARE(int(image[std::size_t(cell)]), stored);
        // Restoring that one cell must give back the whole random image.
        image[std::size_t(cell)] = before[std::size_t(cell)];
        QCOMPARE(image, before);
    }
}

QTEST_GUILESS_MAIN(TestOutputSettings)
#include "tst_outputsettings.moc"
