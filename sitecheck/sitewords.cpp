#include "sitewords.h"

#include "detectorsettings.h"
#include "outputsettings.h"
#include "receiversettings.h"

namespace SiteCheck {

SettingsCatalogue catalogueOf(DeviceKind kind, const ImageArray& image)
{
    switch (kind) {
    case DeviceKind::Receiver:
        return ReceiverSettings::catalogue(image);
    case DeviceKind::Detector:
        return DetectorSettings::catalogue(image);
    case DeviceKind::OutputUnit:
        break;
    }
    return OutputSettings::catalogue(image);
}

SettingRef settingOf(const SiteFile& file, const QString& key)
{
    // Every key the rules name is in the catalogues; an unknown one would show
    // as itself rather than vanish from the finding.
    const SettingEntry* entry = findSetting(file.catalogue, key);
    if (!entry)
        return {file.label, key, key, QString()};
    return {file.label, key, entry->name, entry->value};
}

} // namespace SiteCheck
