/*
 * Builds the mode, channel and power fields that the receiver's and detector's tables share, and
 * converts the power cell between its stored item index and the list's texts. The power cell may
 * hold any byte: powerShown caps it at the last item before any lookup in the list, and clampPower
 * writes that cap back into the image.
 */
#include "settings/radiosettings.h"

#include "settings/settingkeys.h"

#include <algorithm>

namespace RadioSettings {

QString modeText(bool timeGrid)
{
    return timeGrid ? QStringLiteral("Zeitraster-Betrieb")
                    : QStringLiteral("ereignisgesteuerter Betrieb");
}

SettingField modeField()
{
    return SettingField::box(QLatin1String(SettingKeys::RBzeitraster), modeCell, timeGridMask);
}

bool timeGridMode(const ImageArray& image)
{
    return isTicked(image, modeField());
}

SettingField channelField(qint64 bound)
{
    // The width of 2 lets the user type at most two digits, while the bound caps the value, for
    // example 11 for the receiver.
    return SettingField::number(QLatin1String(SettingKeys::HFkanal), channelCell, bound, 2);
}

QStringList powerItems()
{
    return {QStringLiteral("-8"), QStringLiteral("-2"), QStringLiteral(" 4"), QStringLiteral("10")};
}

SettingField powerField()
{
    // Built by hand because none of the factories sets Rule::Power; the mask, bound and width keep
    // their defaults.
    SettingField f;
    f.key = QLatin1String(SettingKeys::HFpower);
    f.rule = SettingField::Rule::Power;
    f.cell = powerCell;
    return f;
}

void storePower(ImageArray& image, int index)
{
    // An index of -1 keeps its low byte, so the cell reads 255 until clampPower turns it into 3.
    image[powerCell] = std::uint8_t(index & 0xFF);
}

int clampPower(ImageArray& image)
{
    image[powerCell] = std::uint8_t(powerShown(image));
    return image[powerCell];
}

int powerShown(const ImageArray& image)
{
    return std::min<int>(image[powerCell], highestPower);
}

int powerItemOf(const QString& text)
{
    const QStringList items = powerItems();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].trimmed() == text.trimmed())
            return i;
    return -1;
}

QString powerAccepted()
{
    QStringList items = powerItems();
    for (QString& item : items)
        item = item.trimmed();
    return itemsText(items);
}

SettingEntry modeEntry(const ImageArray& image, const QString& name)
{
    const SettingField mode = modeField();
    return {mode.key, name, cellsOf(mode), modeText(isTicked(image, mode))};
}

SettingEntry powerEntry(const ImageArray& image, const QString& name)
{
    // powerShown never exceeds 3, so at() always picks one of the four items.
    return {QLatin1String(SettingKeys::HFpower),
            name,
            {{powerCell}},
            powerItems().at(powerShown(image)).trimmed() + QStringLiteral(" dBm")};
}

} // namespace RadioSettings
