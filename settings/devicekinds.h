#pragma once

#include "configvalues/configfile.h"
#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "settings/settingscatalogue.h"
#include "settings/settingsmodel.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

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
    // The device's settings model on an image its caller keeps.
    std::unique_ptr<SettingsModel> (*model)(ImageArray& image);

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

// The device whose tool wrote a configuration file, by what the file holds:
// its version lines name one tool's version, and a tool that stamps its version
// into the image has stamped that one. nullptr where the content does not tell
// for sure (a file without the version lines, one of another version, one
// written by hand), so no file is refused on a guess.
const Device* ofContent(const ConfigFile::Content& content);
// The device a configuration file belongs to: the one its content names, else
// the one of its extension; nullptr when neither tells.
const DeviceProfile* ofFile(const QString& path, const ConfigFile::Content& content);
// The device a file's content names (ofContent), read from the file; nullptr
// when it names none or cannot be read.
const DeviceProfile* ofFileContent(const QString& path);

// The words that name a file's device and another device it does not belong
// to, the same in the windows and in rk5ctl: "Datei halle.e01: Empfänger,
// Gerät an COM1: Melder". `other` names where the other device is.
QString fileAndOtherDevice(const QString& file, const DeviceProfile& fileDevice,
                           const QString& other, const QString& otherDevice);

// The device's settings model on `image`, which the caller keeps: the same
// model, and so the same rules, as the device's window.
std::unique_ptr<SettingsModel> settingsModel(const DeviceProfile& profile, ImageArray& image);
// The keys `rk5ctl --set` takes (SettingsModel::settableKeys).
QStringList settableKeys(const DeviceProfile& profile);

// The cells the device's window writes into its image on every refresh (the
// model's refresh on a form as it starts): the version stamp and the derived
// and clamped cells. A file saved after a readout and an image programmed after
// a load carry them.
void applyRefresh(const DeviceProfile& profile, ImageArray& image);

// The device's settings in words.
SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image);

} // namespace DeviceKinds
