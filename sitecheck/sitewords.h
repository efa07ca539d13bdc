#pragma once

#include "sitecheck/sitefiles.h"
#include "sitecheck/sitefindings.h"

namespace SiteCheck {

// The setting `key` of the file, named and valued as its form shows it.
SettingRef settingOf(const SiteFile& file, const QString& key);

} // namespace SiteCheck
