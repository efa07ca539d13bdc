#pragma once

#include "devsim/devicesimulator.h"

#include <QString>

// The simulator's EEPROM in a configuration file, as the tools save one: port
// COM1 and the simulated firmware in the information lines.
namespace EepromFile {

// Loads the cells; false with `error` set when the file cannot be read or is
// not a configuration file.
bool load(const QString& path, DeviceSimulator& device, QString& error);
bool save(const QString& path, const DeviceSimulator& device, QString& error);

} // namespace EepromFile
