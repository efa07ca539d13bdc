#include "sitewords.h"

namespace SiteCheck {

SettingsCatalogue catalogueOf(DeviceKind, const ImageArray&)
{
    return {};
}

SettingRef settingOf(const SiteFile& file, const QString& key)
{
    SettingRef ref{file.label, key, key, QString()};
    for (const SettingEntry& entry : file.catalogue)
        if (entry.key == key) {
            ref.name = entry.name;
            ref.value = entry.value;
        }
    return ref;
}

} // namespace SiteCheck
