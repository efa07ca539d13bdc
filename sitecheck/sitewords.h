#pragma once

#include "sitefiles.h"
#include "sitefindings.h"

namespace SiteCheck {

// The device's catalogue of its settings, built from the image.
SettingsCatalogue catalogueOf(DeviceKind kind, const ImageArray& image);

// The setting `key` of the file, named and valued as its form shows it.
SettingRef settingOf(const SiteFile& file, const QString& key);

} // namespace SiteCheck
