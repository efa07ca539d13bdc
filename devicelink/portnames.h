#pragma once

#include <QList>
#include <QPair>
#include <QString>

// COM names stay what the user sees and stores; on Linux they are resolved to a
// device when a port is opened:
//  0. a device path (an absolute path, as typed on rk5ctl's command line) names
//     the device itself;
//  1. an alias: the symbolic link $XDG_CONFIG_HOME/rk5tools/ports/NAME
//     (default ~/.config/rk5tools/ports/NAME) names the device;
//  2. otherwise COM1..COM32 -> /dev/ttyS0..31, COM33..COM64 -> /dev/ttyUSB0..31,
//     COM65..COM96 -> /dev/ttyACM0..31;
//  3. any other name cannot be opened (empty result).
// "COM" and the number are matched without regard to case, as Windows does ("com7"
// finds the alias COM7); a leading zero ("COM07") makes the name unknown.
// On Windows the name is the port name itself.
namespace PortNames {

// Folder of the COM name aliases.
QString aliasFolder();
// The device a COM name opens, or an empty string when the name cannot be opened.
QString resolve(const QString& comName);
// The fixed mapping of rule 2 alone; empty outside it.
QString fixedDevice(const QString& comName);
// True for a device path rather than a COM name (never on Windows).
bool isDevicePath(const QString& name);

// What is behind a port name, as the port dialog and `rk5ctl ports` show it.
struct PortDevice
{
    QString device;         // what the name opens; empty when it opens nothing
    bool exists = false;    // the device is there
    bool simulated = false; // a pseudo-terminal
    QString description;    // the adapter's, as its driver reports them
    QString manufacturer;
    QString serialNumber;
};
PortDevice portDevice(const QString& comName);
// What is behind a COM name, for the user: the adapter's description and serial
// number, "simulierter Port" for a pseudo-terminal, the binding's target, or that
// there is no device. Empty on Windows, where the name is all there is.
QString describeDevice(const QString& comName);
// The port dialog's line under its list: "COM1: " and what describeDevice says;
// empty when that says nothing.
QString deviceLine(const QString& comName);
// True when the name is bound by an alias link (rule 1), even one that points
// nowhere.
bool isAlias(const QString& comName);

// (value name, data) pairs of the serial ports the system has, as the Windows
// registry key HARDWARE\DEVICEMAP\SERIALCOMM lists them. On Linux: one pair per
// alias ("\Device\alias_COM7", "COM7") and one per existing device of the fixed
// mapping ("\Device\ttyUSB0", "COM33").
QList<QPair<QString, QString>> systemPortPairs();

} // namespace PortNames
