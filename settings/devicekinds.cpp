#include "devicekinds.h"

#include "detectorsettings.h"
#include "outputsettings.h"
#include "receiversettings.h"

#include <QFileInfo>
#include <array>

namespace {

struct Kind
{
    const char* name;
    const char* germanName; // UTF-8
    const DeviceProfile* profile;
};

constexpr std::array<Kind, 3> kinds{{
    {"receiver", "Empfänger", &receiverProfile},
    {"outputunit", "Ausgabegerät", &outputUnitProfile},
    {"detector", "Melder", &detectorProfile},
}};

} // namespace

namespace DeviceKinds {

QStringList names()
{
    QStringList list;
    for (const Kind& k : kinds)
        list << QLatin1String(k.name);
    return list;
}

const DeviceProfile* byName(const QString& name)
{
    for (const Kind& k : kinds)
        if (name == QLatin1String(k.name))
            return k.profile;
    return nullptr;
}

const DeviceProfile* byCode(std::uint8_t code)
{
    for (const Kind& k : kinds)
        if (k.profile->deviceCode == code)
            return k.profile;
    return nullptr;
}

QString nameOf(const DeviceProfile& profile)
{
    for (const Kind& k : kinds)
        if (k.profile == &profile)
            return QLatin1String(k.name);
    return QString();
}

QString germanNameOf(const DeviceProfile& profile)
{
    for (const Kind& k : kinds)
        if (k.profile == &profile)
            return QString::fromUtf8(k.germanName);
    return QString();
}

void applyRefresh(const DeviceProfile& profile, ImageArray& image)
{
    stampVersionCells(image, profile);
    if (&profile == &receiverProfile)
        ReceiverSettings::applyRefreshCells(image);
    else if (&profile == &detectorProfile)
        DetectorSettings::applyRefreshCells(image);
    // The output unit's refresh writes no cell.
}

const DeviceProfile* byFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const Kind& k : kinds)
        if (suffix.compare(QLatin1String(k.profile->fileExtension), Qt::CaseInsensitive) == 0)
            return k.profile;
    return nullptr;
}

SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image)
{
    if (&profile == &receiverProfile)
        return ReceiverSettings::catalogue(image);
    if (&profile == &detectorProfile)
        return DetectorSettings::catalogue(image);
    return OutputSettings::catalogue(image);
}

QStringList settableKeys(const DeviceProfile& profile)
{
    if (&profile == &receiverProfile)
        return ReceiverSettings::settableKeys();
    if (&profile == &detectorProfile)
        return DetectorSettings::settableKeys();
    return OutputSettings::settableKeys();
}

SettingEdit applySetting(const DeviceProfile& profile, ImageArray& image, const QString& key,
                         const QString& value)
{
    if (&profile == &receiverProfile)
        return ReceiverSettings::applySetting(image, key, value);
    if (&profile == &detectorProfile)
        return DetectorSettings::applySetting(image, key, value);
    return OutputSettings::applySetting(image, key, value);
}

} // namespace DeviceKinds
