/*
 * Keeps the one table of the three devices and answers every lookup by scanning it: by kind,
 * profile, name, device code, file extension or file content. Profiles are compared by address, so
 * only the three profile objects named in the table are ever found. Settings models are built on
 * demand through each entry's model function. settingsModel, settableKeys and applyRefresh all go
 * through of(profile), which falls back to the output unit for a profile it does not know.
 */
#include "settings/devicekinds.h"

#include "settings/detectormodel.h"
#include "settings/outputmodel.h"
#include "settings/receivermodel.h"

#include <QFile>
#include <QFileInfo>

namespace DeviceKinds {

namespace {

// Each instantiation gives one table entry a plain function pointer that builds that model on the
// caller's image.
template <class Model> std::unique_ptr<SettingsModel> makeModel(ImageArray& image)
{
    return std::make_unique<Model>(image);
}

// The MIME types are those the package declares for the extensions.
const std::array<Device, 3> table{{
    {DeviceKind::Receiver, &receiverProfile, "receiver", "Empfänger", "application/x-rk5e-config",
     ReceiverSettings::catalogue, makeModel<ReceiverModel>},
    {DeviceKind::OutputUnit, &outputUnitProfile, "outputunit", "Ausgabegerät",
     "application/x-rk5e-de16-config", OutputSettings::catalogue, makeModel<OutputModel>},
    {DeviceKind::Detector, &detectorProfile, "detector", "Melder", "application/x-tlwx22-config",
     DetectorSettings::catalogue, makeModel<DetectorModel>},
}};

} // namespace

const std::array<Device, 3>& devices()
{
    return table;
}

// Every DeviceKind has an entry in the table, so the scan always returns before its end;
// Q_UNREACHABLE marks that end as impossible.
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
    // An unknown profile is treated as the output unit instead of failing, so callers always get a
    // device back.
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

// When several profiles carry the same code, the first entry in table order wins.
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
    // The comparison ignores case, so "E01" and "e01" find the same device.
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

namespace {

// True only when the profile has a stamp cell and both stamp cells hold exactly the given version;
// a negative versionMajorCell means the tool stamps nothing.
bool carriesStamp(const DeviceProfile& profile, const ConfigFile::Content& content,
                  const ConfigFile::ToolVersion& version)
{
    return profile.versionMajorCell >= 0 &&
           content.cells[std::size_t(profile.versionMajorCell)] == version.major &&
           content.cells[std::size_t(profile.versionMinorCell)] == version.minor;
}

} // namespace

const Device* ofContent(const ConfigFile::Content& content)
{
    if (!content.toolVersion)
        return nullptr;
    const ConfigFile::ToolVersion version = *content.toolVersion;
    const Device* named = nullptr;
    // First pass: the candidate is the last entry whose declared version matches the file's
    // version lines, so if two tools shared a version, the later one in the table would be named.
    for (const Device& d : table) {
        if (d.profile->versionMajor == version.major && d.profile->versionMinor == version.minor)
            named = &d;
    }
    if (!named)
        return nullptr;
    // Second pass checks the candidate against the image: a candidate that stamps must find its
    // own stamp, and no other tool's stamp of the same version may be present.
    for (const Device& d : table) {
        const bool stamps = d.profile->versionMajorCell >= 0;
        if (&d == named && stamps && !carriesStamp(*d.profile, content, version))
            return nullptr; // the version lines say one thing, the image another
        // A tool that stamps nothing is named only when no other tool's stamp
        // of that version is in the image: that would be another tool's file
        // of an older or newer version.
        if (&d != named && carriesStamp(*d.profile, content, version))
            return nullptr;
    }
    return named;
}

const DeviceProfile* ofFile(const QString& path, const ConfigFile::Content& content)
{
    // The content takes precedence; the extension decides only when the content names no device.
    if (const Device* d = ofContent(content))
        return d->profile;
    return byFileName(path);
}

const DeviceProfile* ofFileContent(const QString& path)
{
    QFile file;
    QString why;
    // A failure to open gives only nullptr; the reason written into why is dropped.
    if (!ConfigFile::openForReading(file, path, why))
        return nullptr;
    const auto content = ConfigFile::read(file);
    // Unlike ofFile there is no fallback to the extension: an unreadable file, or one whose
    // content names no device, gives nullptr.
    const Device* d = content ? ofContent(*content) : nullptr;
    return d ? d->profile : nullptr;
}

QString fileAndOtherDevice(const QString& file, const DeviceProfile& fileDevice,
                           const QString& other, const QString& otherDevice)
{
    return QStringLiteral("Datei %1: %2, %3: %4")
        .arg(file, germanNameOf(fileDevice), other, otherDevice);
}

std::unique_ptr<SettingsModel> settingsModel(const DeviceProfile& profile, ImageArray& image)
{
    return of(profile).model(image);
}

QStringList settableKeys(const DeviceProfile& profile)
{
    // A zeroed throwaway image is enough here, because only the model's list of keys is read.
    ImageArray none{};
    return settingsModel(profile, none)->settableKeys();
}

void applyRefresh(const DeviceProfile& profile, ImageArray& image)
{
    // The model lives only for this call, while its refresh writes into the caller's image.
    settingsModel(profile, image)->refresh();
}

SettingsCatalogue catalogue(const DeviceProfile& profile, const ImageArray& image)
{
    return of(profile).catalogue(image);
}

} // namespace DeviceKinds
