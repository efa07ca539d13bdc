/*
 * Data-driven Qt tests for three text helpers: padding a number on the left to a width, parsing a
 * typed number against a maximum while counting corrections, and the eight-digit binary form of a
 * byte. Each _data slot fills a table, and its partner slot fetches one row at a time, so every
 * row runs as a case of its own.
 */
#include "configvalues/codecs.h"

#include <QtTest>

class TestCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void padding_data();
    void padding();
    void checkinClamps_data();
    void checkinClamps();
    void inttobinDigits_data();
    void inttobinDigits();
};

// Padding only adds fill on the left and never shortens, so 123 at width 2 stays "123". The fill
// goes before a minus sign, so zero fill of -5 at width 3 gives "0-5", not "-05".
void TestCodecs::padding_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<QChar>("fill");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("expected");
    const QChar sp(u' ');
    const QChar zero(u'0');
    QTest::newRow("width 3, 7") << 3 << sp << 7 << "  7";
    QTest::newRow("width 2, 9") << 2 << sp << 9 << " 9";
    QTest::newRow("width 5, 12345") << 5 << sp << 12345 << "12345";
    QTest::newRow("never cut") << 2 << sp << 123 << "123";
    QTest::newRow("negative") << 3 << sp << -5 << " -5";
    QTest::newRow("width 5, 0") << 5 << sp << 0 << "    0";
    QTest::newRow("width 3, 255") << 3 << sp << 255 << "255";
    QTest::newRow("zero fill minor") << 2 << zero << 5 << "05";
    QTest::newRow("zero fill byte") << 3 << zero << 16 << "016";
    QTest::newRow("fill before the sign") << 3 << zero << -5 << "0-5";
    QTest::newRow("width 0") << 0 << sp << 42 << "42";
}

void TestCodecs::padding()
{
    QFETCH(int, digits);
    QFETCH(QChar, fill);
    QFETCH(int, data);
    QFETCH(QString, expected);
    QCOMPARE(fillString(digits, fill, data), expected);
    // setString takes no fill, so it is compared only on rows whose fill is a space, where it must
    // match fillString.
    if (fill == QLatin1Char(' '))
        QCOMPARE(setString(digits, data), expected);
}

// Leading spaces are skipped, but trailing spaces, tabs and non-ASCII digits give 0 with one beep.
// A value above max comes back as max, so 33 against 32 gives 32 with one beep. A negative result,
// or a number beyond 64 bits, gives 0. Hex takes a $, x, X, 0x or 0X prefix with digits in either
// case, and a sign is allowed only before the prefix.
void TestCodecs::checkinClamps_data()
{
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("beeps");
    QTest::newRow("leading spaces") << qint64(255) << "  42" << qint64(42) << 0;
    QTest::newRow("trailing space") << qint64(255) << "42 " << qint64(0) << 1;
    QTest::newRow("empty") << qint64(255) << "" << qint64(0) << 1;
    QTest::newRow("only spaces") << qint64(255) << "   " << qint64(0) << 1;
    QTest::newRow("sign only") << qint64(255) << "-" << qint64(0) << 1;
    QTest::newRow("above max") << qint64(32) << "33" << qint64(32) << 1;
    QTest::newRow("at max") << qint64(32) << "32" << qint64(32) << 0;
    QTest::newRow("negative") << qint64(9) << "-3" << qint64(0) << 1;
    QTest::newRow("plus sign") << qint64(255) << "+7" << qint64(7) << 0;
    QTest::newRow("dollar hex") << qint64(255) << "$1F" << qint64(31) << 0;
    QTest::newRow("x hex") << qint64(255) << "x1f" << qint64(31) << 0;
    QTest::newRow("X hex") << qint64(255) << "XfF" << qint64(255) << 0;
    QTest::newRow("0x hex") << qint64(255) << "0x10" << qint64(16) << 0;
    QTest::newRow("0X hex") << qint64(255) << "0X10" << qint64(16) << 0;
    QTest::newRow("negative hex") << qint64(255) << "-$10" << qint64(0) << 1;
    QTest::newRow("prefix without digits") << qint64(255) << "0x" << qint64(0) << 1;
    QTest::newRow("hex digit in decimal") << qint64(255) << "1F" << qint64(0) << 1;
    QTest::newRow("sign after prefix") << qint64(255) << "$-1" << qint64(0) << 1;
    // 70000 against 65535 is clamped to 65535 rather than wrapped to its low 16 bits.
    QTest::newRow("16 bit clamp, no wrap") << qint64(65535) << "70000" << qint64(65535) << 1;
    QTest::newRow("20 digits beyond 64 bit")
        << qint64(65535) << "12345678901234567890" << qint64(0) << 1;
    // The largest 64-bit value still parses and is clamped, while the 20-digit row above overflows
    // and gives 0.
    QTest::newRow("64-bit maximum") << qint64(65535) << "9223372036854775807" << qint64(65535) << 1;
    QTest::newRow("64-bit minimum") << qint64(65535) << "-9223372036854775808" << qint64(0) << 1;
    QTest::newRow("hex beyond 64 bit") << qint64(255) << "$10000000000000000" << qint64(0) << 1;
    QTest::newRow("other character") << qint64(255) << "4a" << qint64(0) << 1;
    QTest::newRow("tab is not a space") << qint64(255) << "\t4" << qint64(0) << 1;
    QTest::newRow("negative max: one beep") << qint64(-5) << "3" << qint64(0) << 1;
    QTest::newRow("arabic-indic digit") << qint64(255) << QString(QChar(0x0663)) << qint64(0) << 1;
}

void TestCodecs::checkinClamps()
{
    QFETCH(qint64, max);
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QFETCH(int, beeps);
    const Checked<qint64> checked = checkin(max, text);
    QCOMPARE(checked.value, expected);
    QCOMPARE(checked.corrections, beeps);
}

// inttobin gives eight binary digits, most significant first; values outside 0 to 255 saturate, so
// 300 gives all ones and any negative value all zeros.
void TestCodecs::inttobinDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << "00000000";
    QTest::newRow("1") << 1 << "00000001";
    QTest::newRow("16") << 16 << "00010000";
    QTest::newRow("128") << 128 << "10000000";
    QTest::newRow("170") << 170 << "10101010";
    QTest::newRow("255") << 255 << "11111111";
    QTest::newRow("300") << 300 << "11111111";
    QTest::newRow("-1") << -1 << "00000000";
    QTest::newRow("-200") << -200 << "00000000";
}

void TestCodecs::inttobinDigits()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(inttobin(value), expected);
}

QTEST_APPLESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
