/*
 * Converts between integers and the text of configuration values. It pads numbers to a width and
 * parses signed decimal or hexadecimal text with overflow and range checks. It clamps a parsed
 * value into 0..max with a correction flag, and writes a byte as eight binary digits. checkin
 * builds on parseInteger, and setString on fillString.
 */
#include "configvalues/codecs.h"

#include <limits>

QString setString(int digits, int data)
{
    return fillString(digits, QLatin1Char(' '), data);
}

// Pads on the left only and never cuts: digits 3 with data 7 gives "  7", but -12345 stays
// "-12345".
QString fillString(int digits, QChar fill, int data)
{
    QString text = QString::number(data);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), fill));
    return text;
}

// Accepts leading spaces, a sign, and a hex prefix of $, x, X or 0x. Trailing spaces, any other
// character, or nothing after the prefix give nullopt.
std::optional<qint64> parseInteger(QStringView text, qint64 min, qint64 max)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;

    // The magnitude is gathered as unsigned so that the lowest value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int value = -1;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            value = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            value = c - u'A' + 10;
        if (value < 0)
            return std::nullopt;
        // Checked before multiplying, so the magnitude never passes the limit: for a positive
        // number it stays at most the largest qint64.
        if (magnitude > (limit - quint64(value)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(value);
    }
    // Only a negative number can reach the limit, 2^63, which cannot be negated as a qint64 and so
    // maps straight to the lowest value.
    const qint64 result =
        negative ? (magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude))
                 : qint64(magnitude);
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

Checked<qint64> checkin(qint64 max, const QString& text)
{
    const auto parsed =
        parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    qint64 value = 0;
    // Text that does not parse gives 0 with the correction flag set.
    bool corrected = !parsed;
    if (parsed) {
        value = *parsed;
        if (value > max) {
            value = max;
            corrected = true;
        }
        if (value < 0) {
            value = 0;
            corrected = true;
        }
    }
    return {value, corrected ? 1 : 0};
}

// Bits from 128 down to 2 are set by subtraction: 5 gives "00000101". The last digit is 1 for any
// remainder, so 300 gives "11111111". Negative input gives all zeros.
QString inttobin(int intzahl)
{
    QString bits;
    bits.reserve(8);
    int rest = intzahl;
    for (int weight = 128; weight >= 2; weight /= 2) {
        if (rest >= weight) {
            bits += QLatin1Char('1');
            rest -= weight;
        } else {
            bits += QLatin1Char('0');
        }
    }
    bits += rest > 0 ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}
