/*
 * Builds the detector's field table once and answers lookups on it, and supplies the two texts
 * derived from the address. The table lives in a function-local static, so fields() and field()
 * always return references into the same entries, in the order makeFields pushes them.
 */
#include "settings/detectorsettings.h"

#include "settings/settingkeys.h"

namespace DetectorSettings {

namespace Keys = SettingKeys;

namespace {

SettingField word(const char* key, int cell)
{
    // Describes a 16-bit value spread over two cells, up to 65535 with five digits; the remaining
    // arguments are passed through unchanged to SettingField::number.
    return SettingField::number(QLatin1String(key), cell, 65535, 5, 0, 2);
}

SettingField byte(const QString& key, int cell)
{
    return SettingField::number(key, cell, 255, 3);
}

SettingFields makeFields()
{
    SettingFields table;
    table.push_back(RadioSettings::modeField());
    // An address of 0 is stored as 1, without a correction.
    table.push_back(
        SettingField::number(QLatin1String(Keys::SAdresse), addressCell, highestAddress, 3, 1));
    table.push_back(word(Keys::Testzyklus, intervalCell));
    SettingField wait = word(Keys::Tantwort, waitTimeCell);
    wait.settable = false;
    table.push_back(wait);
    table.push_back(word(Keys::Twdh, repeatIntervalCell));
    table.push_back(byte(QLatin1String(Keys::TwdhAnzahl), repeatCountCell));
    // The per-input fields take consecutive cells, with input i+1 at firstPulseCell + i; input 3's
    // pulse time, for example, is in cell 35.
    for (int i = 0; i < inputCount; ++i)
        table.push_back(byte(Keys::numbered(Keys::Puls, i + 1), firstPulseCell + i));
    for (int i = 0; i < inputCount; ++i)
        table.push_back(byte(Keys::numbered(Keys::halt, i + 1), firstHoldCell + i));
    table.push_back(RadioSettings::channelField(highestChannel));
    // All four input boxes share inputsCell, one bit each, so input 3 gets mask 0x04.
    for (int i = 0; i < inputCount; ++i)
        table.push_back(
            SettingField::box(Keys::digitalInputBox(i + 1), inputsCell, std::uint8_t(1u << i)));
    for (int i = 0; i < inputCount; ++i)
        table.push_back(SettingField::box(Keys::numbered(Keys::CBret, i + 1), flagsCell,
                                          std::uint8_t(1u << i)));
    // Both flag sets share flagsCell: the retrigger flags use the low nibble and the no-hold flags
    // the high one, so input 2's no-hold mask is 0x10 << 1 = 0x20.
    for (int i = 0; i < inputCount; ++i)
        table.push_back(SettingField::box(Keys::numbered(Keys::CBnoH, i + 1), flagsCell,
                                          std::uint8_t(0x10u << i)));
    table.push_back(RadioSettings::powerField());
    return table;
}

} // namespace

const SettingFields& fields()
{
    static const SettingFields table = makeFields();
    return table;
}

const SettingField& field(const QString& key)
{
    return fieldOf(fields(), key);
}

bool inputActive(const ImageArray& image, int input)
{
    return isTicked(image, field(Keys::digitalInputBox(input)));
}

QString waitTimeText(const ImageArray& image)
{
    // Uses the raw stored address byte: address 2 gives "49", and address 0 gives "-47".
    return QString::number(48 * int(image[addressCell]) - 47);
}

QString repeatIntervalText(int address)
{
    // Address 3 gives "251".
    return QString::number(17 * address + 200);
}

} // namespace DetectorSettings
