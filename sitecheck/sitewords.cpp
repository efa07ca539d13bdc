#include "sitecheck/sitewords.h"

namespace SiteCheck {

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
