/*
 * Maps the receiver's cells to fields, and reads and writes its presence list, supervision unit
 * and channel delay directly on the image. fields() builds the table once, with the 32 presence
 * boxes first and then the option bits of cell 11, the radio fields, the timings and the form-only
 * multiplier. isExpected and setExpected rebuild a detector's box on each call rather than looking
 * it up in the table.
 */
#include "settings/receiversettings.h"

#include "configvalues/codecs.h"
#include "settings/settingkeys.h"

namespace ReceiverSettings {

namespace Keys = SettingKeys;

bool bitSet(const ImageArray& image, int cell, int bit)
{
    return (image[std::size_t(cell)] >> bit) & 1;
}

namespace {

// For example, detector 10 lands in cell 33 with mask 0x02.
SettingField presenceField(int detector)
{
    const PresenceBit at = presenceBit(detector);
    return SettingField::box(Keys::presenceBox(detector), at.cell, std::uint8_t(1u << at.bit));
}

SettingField modeBit(const char* key, int bit)
{
    return SettingField::box(QLatin1String(key), modeCell, std::uint8_t(1u << bit));
}

SettingFields makeFields()
{
    SettingFields table;
    for (int n = 1; n <= detectorCount; ++n)
        table.push_back(presenceField(n));
    table.push_back(modeBit(Keys::CBfremd, foreignBit));
    table.push_back(RadioSettings::channelField(highestChannel));
    table.push_back(RadioSettings::powerField());
    table.push_back(RadioSettings::modeField());
    // The field's hint asks for at least 5; the device takes 1 and up.
    table.push_back(SettingField::number(QLatin1String(Keys::raster), rasterCell, 255, 3, 1));
    table.push_back(modeBit(Keys::CBmonitor, monitorBit));
    // A typed time-out below 2 is raised to 2 without a correction being counted.
    table.push_back(SettingField::number(QLatin1String(Keys::timeout), timeoutCell, 255, 3, 2));
    table.push_back(SettingField::own(QLatin1String(Keys::timeoutUnit), unitCell));
    // Cell -1 means the multiplier lives only in the form, so commitNumber writes nothing for it,
    // and settable false keeps it from rk5ctl.
    SettingField multiplier = SettingField::number(QLatin1String(Keys::zusmul), -1, 255, 3);
    multiplier.settable = false;
    table.push_back(multiplier);
    return table;
}

} // namespace

const SettingFields& fields()
{
    // Built on first use and kept for the life of the program, so references returned by field()
    // stay valid.
    static const SettingFields table = makeFields();
    return table;
}

const SettingField& field(const QString& key)
{
    return fieldOf(fields(), key);
}

bool isExpected(const ImageArray& image, int detector)
{
    return isTicked(image, presenceField(detector));
}

void setExpected(ImageArray& image, int detector, bool expected)
{
    setTicked(image, presenceField(detector), expected);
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
    // For example, a time-out of 5 in minutes gives 300 seconds; the largest value, 255 hours,
    // gives 918000.
    return qint64(image[timeoutCell]) * unit;
}

void storeUnit(ImageArray& image, Unit unit)
{
    image[unitCell] = std::uint8_t(unit);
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
    // For example, "  3" gives 3, while text that fails to parse gives 0, which makes the channel
    // delay 0.
    return ok ? value : 0;
}

int deriveChannelDelay(ImageArray& image, int multiplier)
{
    // Only the low byte is kept: multiplier 3 on channel 11 gives 33, and multiplier 100 gives
    // 1100 mod 256 = 76.
    image[delayCell] = std::uint8_t(unsigned(multiplier) * image[channelCell]);
    return image[delayCell];
}

} // namespace ReceiverSettings
