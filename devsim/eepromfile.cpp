/*
 * Loads and saves the simulator's EEPROM through the configuration file code, each returning false
 * with a message in `error` when it fails. Load replaces only the cells; save also reads the
 * firmware from the system data block for the information lines.
 */
#include "devsim/eepromfile.h"

#include "configvalues/configfile.h"
#include "configvalues/safesavefile.h"

#include <QFile>

namespace {

// The version the simulator writes into a file's software version lines.
constexpr int versionMajor = 1;
constexpr int versionMinor = 0;

} // namespace

namespace EepromFile {

bool load(const QString& path, DeviceSimulator& device, QString& error)
{
    QFile file;
    QString why;
    if (!ConfigFile::openForReading(file, path, why)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    const auto content = ConfigFile::read(file);
    if (!content) {
        error = QStringLiteral("%1 is not a configuration file").arg(path);
        return false;
    }
    // Only the cells are taken; the system data block stays as it was.
    device.eeprom = content->cells;
    return true;
}

bool save(const QString& path, const DeviceSimulator& device, QString& error)
{
    // Major, a dot, then minor padded to two digits: major 1 and minor 2 give "1.02".
    const QString firmware = QStringLiteral("%1.%2")
                                 .arg(int(device.sysData[2]))
                                 .arg(int(device.sysData[1]), 2, 10, QLatin1Char('0'));
    const QByteArray bytes = ConfigFile::encode(ConfigFile::buildLines(
        device.eeprom, QStringLiteral("COM1"), firmware, versionMajor, versionMinor));
    QString why;
    // The reason saveWholeFile gives is passed on in the message.
    if (!saveWholeFile(path, bytes, why)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace EepromFile
