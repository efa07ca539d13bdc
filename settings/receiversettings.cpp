#include "receiversettings.h"

#include "codecs.h"

namespace ReceiverSettings {

bool bitSet(const ImageArray& image, int cell, int bit)
{
    return (image[std::size_t(cell)] >> bit) & 1;
}

void setBit(ImageArray& image, int cell, int bit, bool on)
{
    auto& byte = image[std::size_t(cell)];
    const auto mask = std::uint8_t(1u << bit);
    byte = on ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
}

bool isExpected(const ImageArray& image, int detector)
{
    const PresenceBit at = presenceBit(detector);
    return bitSet(image, at.cell, at.bit);
}

void setExpected(ImageArray& image, int detector, bool expected)
{
    const PresenceBit at = presenceBit(detector);
    setBit(image, at.cell, at.bit, expected);
}

Unit unitShown(std::uint8_t code)
{
    switch (code) {
    case std::uint8_t(Unit::Seconds):
        return Unit::Seconds;
    case std::uint8_t(Unit::Minutes):
        return Unit::Minutes;
    case std::uint8_t(Unit::Hours):
        return Unit::Hours;
    default:
        return Unit::None;
    }
}

std::optional<qint64> toleranceSeconds(const ImageArray& image)
{
    qint64 unit = 0;
    switch (unitShown(image[unitCell])) {
    case Unit::Seconds:
        unit = 1;
        break;
    case Unit::Minutes:
        unit = 60;
        break;
    case Unit::Hours:
        unit = 3600;
        break;
    case Unit::None:
        return std::nullopt;
    }
    return qint64(image[timeoutCell]) * unit;
}

void storeUnit(ImageArray& image, Unit unit)
{
    image[unitCell] = std::uint8_t(unit);
}

QStringList powerItems()
{
    return {QStringLiteral("-8"), QStringLiteral("-2"), QStringLiteral(" 4"), QStringLiteral("10")};
}

void storePower(ImageArray& image, int index)
{
    image[powerCell] = std::uint8_t(index);
}

int clampPower(ImageArray& image)
{
    if (image[powerCell] > highestPower)
        image[powerCell] = highestPower;
    return image[powerCell];
}

QString defaultMultiplierText()
{
    return setString(3, defaultMultiplier);
}

int multiplierOf(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    bool ok = false;
    const int value = QStringView(text).mid(start).toInt(&ok, 10);
    return ok ? value : 0;
}

int deriveChannelDelay(ImageArray& image, int multiplier)
{
    image[delayCell] = std::uint8_t(unsigned(multiplier) * image[channelCell]);
    return image[delayCell];
}

void applyRefreshCells(ImageArray& image, int multiplier)
{
    deriveChannelDelay(image, multiplier);
    clampPower(image);
}

FieldRule ruleOf(Field field)
{
    switch (field) {
    case Field::Timeout:
        return {timeoutCell, 255, 2, 3, 3};
    case Field::Raster:
        // The field's hint asks for at least 5; the device takes 1 and up.
        return {rasterCell, 255, 1, 3, 3};
    case Field::Channel:
        return {channelCell, 11, 0, 2, 2};
    case Field::Multiplier:
        break;
    }
    return {-1, 255, 0, 3, 3};
}

Checked<int> parseField(Field field, const QString& text)
{
    const FieldRule rule = ruleOf(field);
    const Checked<qint64> typed = checkin(rule.bound, text);
    const auto value = int(typed.value);
    return {value < rule.lowerLimit ? rule.lowerLimit : value, typed.corrections};
}

Checked<int> commitField(ImageArray& image, Field field, const QString& text)
{
    const FieldRule rule = ruleOf(field);
    const Checked<int> entry = parseField(field, text);
    if (rule.cell >= 0)
        image[std::size_t(rule.cell)] = std::uint8_t(entry.value);
    return entry;
}

QString fieldText(const ImageArray& image, Field field)
{
    const FieldRule rule = ruleOf(field);
    return rule.cell >= 0 ? setString(rule.digits, image[std::size_t(rule.cell)]) : QString();
}

} // namespace ReceiverSettings
