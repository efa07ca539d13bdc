#pragma once

#include "devicelink/configimage.h"
#include "settings/radiosettings.h"
#include "settings/settingfield.h"
#include "settings/settingscatalogue.h"

#include <QString>

// Where the detector's settings lie in the image, its field table and its
// settings in words. 16-bit values are stored low byte first. The edits are the
// model's (DetectorModel).
namespace DetectorSettings {

inline constexpr int addressCell = 10;
using RadioSettings::channelCell;
using RadioSettings::modeCell; // bit 0: 1 = time-grid operation
using RadioSettings::powerCell;
using RadioSettings::timeGridMode;
inline constexpr int intervalCell = 19;       // 19 low, 20 high
inline constexpr int waitTimeCell = 21;       // 21 low, 22 high
inline constexpr int repeatIntervalCell = 23; // 23 low, 24 high
inline constexpr int repeatCountCell = 25;
inline constexpr int inputsCell = 32;     // bits 0..3: input 1..4 active
inline constexpr int firstPulseCell = 33; // 33..36: inputs 1..4
inline constexpr int firstHoldCell = 37;  // 37..40: inputs 1..4
inline constexpr int flagsCell = 41;      // bits 0..3 retriggerable, 4..7 no hold at low level
inline constexpr int inputCount = 4;
// The highest address and the highest channel the detector takes.
inline constexpr int highestAddress = RadioSettings::detectorCount;
inline constexpr int highestChannel = 9;

// The detector's settings, keyed by their controls' names, in the order rk5ctl
// lists them: the mode, the number fields, the inputs' boxes and the power.
// The wait time ("Tantwort") is derived from the address, never entered.
const SettingFields& fields();
const SettingField& field(const QString& key);

// Digital input `input` (1..4) is in use ("CBdig1".."CBdig4").
bool inputActive(const ImageArray& image, int input);

// The text the refresh commits into the wait time field: 48 x address - 47
// (negative for address 0, which the commit turns into 0 with a correction).
QString waitTimeText(const ImageArray& image);
// The text a committed address puts into the repeat interval field:
// 17 x address + 200.
QString repeatIntervalText(int address);

// Every setting the form shows, in form order, then the version stamp and the
// checksum. The wait time is listed as stored: the form derives it from the
// address on every refresh, a file or a device may hold another.
SettingsCatalogue catalogue(const ImageArray& image);

} // namespace DetectorSettings
