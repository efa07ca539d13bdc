#include "devicekinds.h"

#include "detectorsettings.h"
#include "outputsettings.h"
#include "receiversettings.h"

#include <QFileInfo>

namespace DeviceKinds {

namespace {

// The MIME types are those the package declares for the extensions.
const std::array<Device, 3> table{{
    {DeviceKind::Receiver, &receiverProfile, "receiver", "Empfänger", "application/x-rk5e-config",
     ReceiverSettings::catalogue, ReceiverSettings::settableKeys, ReceiverSettings::applySetting,
     [](ImageArray& image) { ReceiverSettings::applyRefreshCells(image); }},
    {DeviceKind::OutputUnit, &outputUnitProfile, "outputunit", "Ausgabegerät",
     "application/x-rk5e-de16-config", OutputSettings::catalogue, OutputSettings::settableKeys,
     OutputSettings::applySetting, nullptr},
    {DeviceKind::Detector, &detectorProfile, "detector", "Melder", "application/x-tlwx22-config",
     DetectorSettings::catalogue, DetectorSettings::settableKeys, DetectorSettings::applySetting,
     DetectorSettings::applyRefreshCells},
}};

} // namespace

const std::array<Device, 3>& devices()
{
    return table;
}

const Device& of(DeviceKind kind)
{
    for (const Device& d : table)
        if (d.kind == kind)
            return d;
    Q_UNREACHABLE();
}

const Device* find(const DeviceProfile& profile)
{
    for (const Device& d : table)
        if (d.profile == &profile)
            return &d;
    return nullptr;
}

const Device& of(const DeviceProfile& profile)
{
    const Device* d = find(profile);
    return d ? *d : of(DeviceKind::OutputUnit);
}

QStringList names()
{
    QStringList list;
    for (const Device& d : table)
        list << QLatin1String(d.name);
    return list;
}

const DeviceProfile* byName(const QString& name)
{
    for (const Device& d : table)
        if (name == QLatin1String(d.name))
            return d.profile;
    return nullptr;
}

const DeviceProfile* byCode(std::uint8_t code)
{
    for (const Device& d : table)
        if (d.profile->deviceCode == code)
            return d.profile;
    return nullptr;
}

QString nameOf(const DeviceProfile& profile)
{
    const Device* d = find(profile);
    return d ? QLatin1String(d->name) : QString();
}

QString germanNameOf(const DeviceProfile& profile)
{
    const Device* d = find(profile);
    return d ? QString::fromUtf8(d->germanName) : QString();
}

const Device* bySuffix(QStringView suffix)
{
    for (const Device& d : table)
        if (suffix.compare(QLatin1String(d.profile->fileExtension), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const DeviceProfile* byFileName(const QString& path)
{
    const Device* d = bySuffix(QFileInfo(path).suffix());
    return d ? d->profile : nullptr;
}

void applyRefresh(const DeviceProfile& profile, ImageArray& image)
{
    stampVersionCells(image, profile);
    if (const auto cells = of(profile).applyRefreshCells)
        cells(image);
}

SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image)
{
    return of(profile).catalogue(image);
}

QStringList settableKeys(const DeviceProfile& profile)
{
    return of(profile).settableKeys();
}

SettingEdit applySetting(const DeviceProfile& profile, ImageArray& image, const QString& key,
                         const QString& value)
{
    return of(profile).applySetting(image, key, value);
}

} // namespace DeviceKinds
