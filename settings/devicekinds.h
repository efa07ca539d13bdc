#pragma once

#include "configimage.h"
#include "deviceprofile.h"
#include "settingscatalogue.h"

#include <QString>
#include <QStringList>
#include <array>

// The three devices the tools serve.
enum class DeviceKind { Receiver, Detector, OutputUnit };

// The registry of the three devices: everything that tells one device from
// the others outside its own window, in one table. The command line, the site
// check, the survey, the site report and the windows all ask it.
namespace DeviceKinds {

struct Device
{
    DeviceKind kind;
    const DeviceProfile* profile;
    const char* name;       // on the command line: "receiver"
    const char* germanName; // in messages, UTF-8: "Empfänger"
    const char* mimeType;   // of its configuration files
    SettingsCatalogue (*catalogue)(const ImageArray& image);
    QStringList (*settableKeys)();
    SettingEdit (*applySetting)(ImageArray& image, const QString& key, const QString& value);
    // The derived and clamped cells the window writes on every refresh; nullptr
    // where it writes none.
    void (*applyRefreshCells)(ImageArray& image);

    // The extension of its configuration files, without the dot: "e01".
    QString suffix() const { return QLatin1String(profile->fileExtension); }
};

// In the order of the command line's list: receiver, output unit, detector.
const std::array<Device, 3>& devices();

const Device& of(DeviceKind kind);
// The device of one of the three profiles (the output unit for any other).
const Device& of(const DeviceProfile& profile);
// nullptr for a profile that is none of the three.
const Device* find(const DeviceProfile& profile);

// "receiver", "outputunit", "detector"
QStringList names();
// nullptr for a name or code of no known device.
const DeviceProfile* byName(const QString& name);
const DeviceProfile* byCode(std::uint8_t code);
QString nameOf(const DeviceProfile& profile);
// The kind in the German of the messages: "Empfänger", "Ausgabegerät", "Melder".
QString germanNameOf(const DeviceProfile& profile);

// The device whose configuration files have the extension ("e01", "oc1",
// "m01", any case), or nullptr.
const Device* bySuffix(QStringView suffix);
// The device whose configuration files end in the file name's extension
// (.e01, .oc1, .m01), or nullptr.
const DeviceProfile* byFileName(const QString& path);

// The cells the device's window writes into its image on every refresh: the
// version stamp and the derived and clamped cells. A file saved after a readout
// and an image programmed after a load carry them.
void applyRefresh(const DeviceProfile& profile, ImageArray& image);

// The device's settings in words, and the settings logic's edits by key.
SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image);
QStringList settableKeys(const DeviceProfile& profile);
SettingEdit applySetting(const DeviceProfile& profile, ImageArray& image, const QString& key,
                         const QString& value);

} // namespace DeviceKinds
