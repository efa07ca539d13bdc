/*
 * Maps the COM names users see and store to serial devices, and lists the ports the system has,
 * with one implementation per platform. On Windows the name passes through unchanged, details come
 * from QSerialPortInfo, and the port list is read from the registry key
 * HARDWARE\DEVICEMAP\SERIALCOMM. Elsewhere resolve tries a device path, then an alias symlink in
 * aliasFolder (under the name as given, then under its canonical COMn spelling), then
 * fixedDevice's arithmetic mapping. portDevice, describeDevice and isAlias reuse that lookup, and
 * systemPortPairs imitates the registry's (value name, data) pairs from alias links and present
 * mapped devices.
 */
#include "devicelink/portnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

#ifdef Q_OS_WIN
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>
#endif

namespace {

// Each device family in fixedDevice takes this many consecutive COM numbers.
constexpr int portsPerRange = 32;
// Three families of 32 give the highest mapped number, 96.
constexpr int lastMappedCom = 96;

// Number n of a name "COMn" (any case, n without leading zero), else 0.
int comNumber(const QString& name)
{
    // Requiring at least four characters guarantees at least one digit position, so digits.front()
    // below never runs on an empty view.
    if (name.size() < 4 || !name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(name).mid(3);
    // Rejecting a leading zero leaves one spelling per number ("COM07" is unknown) and also
    // rejects "COM0".
    if (digits.front() == u'0')
        return 0;
    // Only ASCII digits pass, so "COM-1", "COM+7" or "COM7a" give 0.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    // ok is false when the digits overflow an int, which also yields 0.
    const int number = digits.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

namespace PortNames {

QString aliasFolder()
{
    // An unset, empty or relative XDG_CONFIG_HOME counts as unset, as the XDG rules ask.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/rk5tools/ports");
}

QString fixedDevice(const QString& comName)
{
    const int number = comNumber(comName);
    // The range check keeps the prefixes index at 0, 1 or 2; "COM97" or an unparsable name gives
    // an empty result.
    if (number < 1 || number > lastMappedCom)
        return {};
    static const char* const prefixes[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    // Example: COM33 gives 32/32 = 1 and 32%32 = 0, so /dev/ttyUSB0; COM96 gives 95/32 = 2 and
    // 95%32 = 31, so /dev/ttyACM31.
    const int range = (number - 1) / portsPerRange;
    return QLatin1String(prefixes[range]) + QString::number((number - 1) % portsPerRange);
}

#ifdef Q_OS_WIN

QString resolve(const QString& comName)
{
    return comName;
}

bool isAlias(const QString&)
{
    return false;
}

bool isDevicePath(const QString&)
{
    return false;
}

PortDevice portDevice(const QString& comName)
{
    PortDevice found;
    found.device = comName;
    const QSerialPortInfo info(comName);
    // exists is true only when QSerialPortInfo knows a port of exactly this name.
    found.exists = !info.isNull();
    found.description = info.description();
    found.manufacturer = info.manufacturer();
    found.serialNumber = info.serialNumber();
    return found;
}

QString describeDevice(const QString&)
{
    return {};
}

namespace {

// Owns an opened registry key and closes it on scope exit, including when systemPortPairs throws;
// copying is deleted so the handle is closed once.
class RegistryKey
{
public:
    explicit RegistryKey(HKEY key) : key(key) {}
    ~RegistryKey() { RegCloseKey(key); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY key;
};

// Registry text is UTF-16 in a byte buffer, so the byte count halves into characters; any stored
// terminating nulls, one, several or none, are stripped.
QString fromRegistryText(const std::vector<BYTE>& data, DWORD bytes)
{
    QString text = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(data.data()),
                                           int(bytes / sizeof(wchar_t)));
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace

QList<QPair<QString, QString>> systemPortPairs()
{
    static const wchar_t keyPath[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return {};
    const RegistryKey key(handle);

    QList<QPair<QString, QString>> pairs;
    std::vector<wchar_t> name(16384); // the longest value name the registry allows, plus 1
    std::vector<BYTE> data(256);
    constexpr size_t maxDataBytes = 1 << 20; // far beyond any port name
    for (DWORD index = 0;;) {
        // Both sizes are reset on every pass because RegEnumValueW overwrites them with the sizes
        // it returned.
        DWORD nameLength = DWORD(name.size());
        DWORD dataBytes = DWORD(data.size());
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key.key, index, name.data(), &nameLength, nullptr,
                                             &type, data.data(), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // Growth at least doubles: 256 bytes with 600 needed becomes max(600, 512) = 600. Once the
        // buffer reaches 1 MiB, ERROR_MORE_DATA falls through to the error below.
        if (status == ERROR_MORE_DATA && data.size() < maxDataBytes) {
            // dataBytes now holds the size the value needs; ask again for the same index.
            data.resize(std::max<size_t>(dataBytes, data.size() * 2));
            continue;
        }
        if (status != ERROR_SUCCESS)
            throw std::runtime_error(
                QStringLiteral("Cannot read the serial port list (HKEY_LOCAL_MACHINE\\"
                               "HARDWARE\\DEVICEMAP\\SERIALCOMM, value %1): error %2")
                    .arg(index)
                    .arg(status)
                    .toStdString());
        const QString valueName = QString::fromWCharArray(name.data(), int(nameLength));
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw std::runtime_error(QStringLiteral("Invalid data type for '%1' in "
                                                    "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\"
                                                    "SERIALCOMM: the value is not text")
                                         .arg(valueName)
                                         .toStdString());
        pairs.append({valueName, fromRegistryText(data, dataBytes)});
        // index advances only after a value was read, so a retry after growing the buffer reads
        // the same value again.
        ++index;
    }
    return pairs;
}

#else

namespace {

QString canonicalComName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

// The device an alias link names, or empty when there is no alias of that name. A
// dangling link still counts: the name is bound, and opening it reports the missing
// device instead of silently falling back to the fixed mapping.
QString aliasTarget(const QString& name)
{
    // Names that could leave the alias folder or reach some other file are never looked up.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(QChar(0)))
        return {};
    const QFileInfo link(aliasFolder() + u'/' + name);
    if (!link.isSymLink())
        return {};
    const QString canonical = link.canonicalFilePath();
    // canonicalFilePath is empty for a dangling link, so the raw link target is returned and the
    // name stays bound.
    return canonical.isEmpty() ? link.symLinkTarget() : canonical;
}

// A /dev/ttyS node exists on most machines whether or not a UART is behind it; the
// kernel reports type 0 (unknown) for the empty ones.
bool hasHardware(const QString& device)
{
    // Only ttyS nodes are checked; other devices, and a sysfs type file that cannot be read, count
    // as present.
    const QString kernelName = QFileInfo(device).fileName();
    if (!kernelName.startsWith(QLatin1String("ttyS")))
        return true;
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(kernelName));
    if (!type.open(QIODevice::ReadOnly))
        return true;
    return type.readAll().trimmed() != "0";
}

} // namespace

bool isDevicePath(const QString& name)
{
    // Any absolute path names a device; everything else is treated as a COM name or alias.
    return name.startsWith(u'/');
}

QString resolve(const QString& comName)
{
    if (isDevicePath(comName))
        return comName;
    // COM names are matched without regard to case, as Windows does: "com7" finds the
    // alias COM7 and maps like COM7.
    QString device = aliasTarget(comName);
    // Example: "com7" with no alias of its own gives number 7; "COM7" differs from the name, so
    // the alias COM7 is looked up. Comparing with the canonical name avoids looking up the same
    // link twice.
    const int number = comNumber(comName);
    if (device.isEmpty() && number > 0 && comName != canonicalComName(number))
        device = aliasTarget(canonicalComName(number));
    if (device.isEmpty())
        device = fixedDevice(comName);
    return device;
}

PortDevice portDevice(const QString& comName)
{
    PortDevice found;
    found.device = resolve(comName);
    // An empty device never reaches QFileInfo::exists and leaves exists false.
    found.exists = !found.device.isEmpty() && QFileInfo::exists(found.device);
    if (!found.exists)
        return found;
    // /dev/pts/ nodes are pseudo-terminals; no adapter details are looked up for them.
    found.simulated = found.device.startsWith(QLatin1String("/dev/pts/"));
    if (found.simulated)
        return found;
    const QSerialPortInfo info(found.device);
    if (!info.isNull()) {
        found.description = info.description();
        found.manufacturer = info.manufacturer();
        found.serialNumber = info.serialNumber();
    }
    return found;
}

QString describeDevice(const QString& comName)
{
    const PortDevice found = portDevice(comName);
    if (found.device.isEmpty())
        return QStringLiteral("kein Port dieses Rechners");
    if (!found.exists)
        return QStringLiteral("%1: kein Gerät").arg(found.device);
    if (found.simulated)
        return QStringLiteral("simulierter Port (%1)").arg(found.device);
    QStringList parts;
    if (!found.description.isEmpty())
        parts << found.description;
    // The manufacturer is left out when the description already contains it, so it is not named
    // twice.
    if (!found.manufacturer.isEmpty() && !found.description.contains(found.manufacturer))
        parts << found.manufacturer;
    if (!found.serialNumber.isEmpty())
        parts << QStringLiteral("Seriennr. %1").arg(found.serialNumber);
    return parts.isEmpty() ? found.device
                           : QStringLiteral("%1: %2").arg(found.device, parts.join(u", "));
}

bool isAlias(const QString& comName)
{
    const int number = comNumber(comName);
    // Uses the same two-step lookup as resolve; a dangling link still counts because aliasTarget
    // returns its raw target.
    return !aliasTarget(comName).isEmpty() ||
           (number > 0 && !aliasTarget(canonicalComName(number)).isEmpty());
}

QList<QPair<QString, QString>> systemPortPairs()
{
    QList<QPair<QString, QString>> pairs;
    QSet<QString> aliased;
    const QDir folder(aliasFolder());
    // Hidden and System flags let dot-named links and special entries through; the entries come
    // sorted by name.
    const auto entries = folder.entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only links whose device is there, as the registry lists only present ports.
        if (!entry.isSymLink() || !entry.exists())
            continue;
        // The value name copies the registry's "\Device\..." form, and the data is the alias name
        // itself.
        pairs.append({QStringLiteral("\\Device\\alias_") + entry.fileName(), entry.fileName()});
        aliased.insert(entry.fileName());
    }
    // An alias wins over the mapping, so a bound COM name is listed once.
    for (int number = 1; number <= lastMappedCom; ++number) {
        const QString name = canonicalComName(number);
        const QString device = fixedDevice(name);
        // A name already listed as an alias is skipped, so an alias COM33 hides the mapped
        // /dev/ttyUSB0 pair.
        if (aliased.contains(name) || !QFileInfo::exists(device) || !hasHardware(device))
            continue;
        pairs.append({QStringLiteral("\\Device\\") + QFileInfo(device).fileName(), name});
    }
    return pairs;
}

#endif

QString deviceLine(const QString& comName)
{
    const QString text = describeDevice(comName);
    // describeDevice is always empty on Windows, so this line is too.
    return text.isEmpty() ? QString() : comName + QStringLiteral(": ") + text;
}

} // namespace PortNames
