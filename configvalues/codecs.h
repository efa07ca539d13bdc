#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

// Number texts of the forms: right-aligned numbers, zero-filled numbers,
// clamped parsing of typed numbers and eight 0/1 digits of a byte.

// `data` in decimal, spaces put in front up to `digits` characters; never cut.
QString setString(int digits, int data);
// As setString with `fill` in front of the whole text (sign included).
QString fillString(int digits, QChar fill, int data);
// A value taken from what the user typed, and how many corrections the entry's
// rules made on the way: the form sounds one beep for each.
template <typename T> struct Checked
{
    T value{};
    int corrections = 0;
    bool corrected() const { return corrections > 0; }
};

// Parses a typed number and clamps it to 0..max; a text that is no number gives
// 0. Either is one correction.
Checked<qint64> checkin(qint64 max, const QString& text);
// Eight 0/1 digits, most significant first; 255 and above give all ones, 0 and below all zeros.
QString inttobin(int intzahl);

// The accepted integer form: leading spaces, optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after the digits.
// Empty when the text does not have that form or the value lies outside min..max.
std::optional<qint64> parseInteger(QStringView text, qint64 min, qint64 max);
