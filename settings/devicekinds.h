#pragma once

#include "configimage.h"
#include "deviceprofile.h"
#include "settingscatalogue.h"

#include <QString>
#include <QStringList>

// The three devices rk5ctl serves, by name and by device code, and what their
// programs' form refresh makes of an image.
namespace DeviceKinds {

// "receiver", "outputunit", "detector"
QStringList names();
// nullptr for a name or code of no known device.
const DeviceProfile* byName(const QString& name);
const DeviceProfile* byCode(std::uint8_t code);
QString nameOf(const DeviceProfile& profile);
// The kind in the German of the messages: "Empfänger", "Ausgabegerät", "Melder".
QString germanNameOf(const DeviceProfile& profile);

// The cells the device's window writes into its image on every refresh: the
// version stamp and the derived and clamped cells. A file saved after a readout
// and an image programmed after a load carry them.
void applyRefresh(const DeviceProfile& profile, ImageArray& image);

// The device whose configuration files end in the file name's extension
// (.e01, .oc1, .m01), or nullptr.
const DeviceProfile* byFileName(const QString& path);

// The device's settings in words, and the settings logic's edits by key.
SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image);
QStringList settableKeys(const DeviceProfile& profile);
SettingEdit applySetting(const DeviceProfile& profile, ImageArray& image, const QString& key,
                         const QString& value);

} // namespace DeviceKinds
