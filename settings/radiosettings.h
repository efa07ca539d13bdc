#pragma once

#include "devicelink/configimage.h"
#include "settings/settingfield.h"
#include "settings/settingscatalogue.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What the receiver and the detector share as radio devices, written once for
// both: the operating mode (bit 0 of cell 11), the radio channel (cell 16) and
// the transmit power with its list (cell 17).
namespace RadioSettings {

// The detector addresses of one radio system run from 1 to 32: the receiver's
// presence list, the output unit's sources, the detector's address and the
// diagnostic frames all count to this.
inline constexpr int detectorCount = 32;

inline constexpr int modeCell = 11;
inline constexpr std::uint8_t timeGridMask = 0x01; // 1 = time-grid operation, 0 = event-driven
inline constexpr int channelCell = 16;
inline constexpr int powerCell = 17; // the item index of powerItems()
inline constexpr int highestPower = 3;

// --- operating mode -----------------------------------------------------------

// The mode buttons' captions: "Zeitraster-Betrieb" or "ereignisgesteuerter Betrieb".
QString modeText(bool timeGrid);
// The mode as the button "RBzeitraster" stands for it; the other bits of the
// cell are the device's own.
SettingField modeField();
bool timeGridMode(const ImageArray& image);

// --- channel ------------------------------------------------------------------

// "HFkanal": the device's highest channel is its bound.
SettingField channelField(qint64 bound);

// --- transmit power -----------------------------------------------------------

// "-8", "-2", " 4", "10" dBm.
QStringList powerItems();
SettingField powerField();
// Stores the chosen item index as one byte: no item (-1) gives 255, which the
// next refresh repairs.
void storePower(ImageArray& image, int index);
// The refresh's repair of cell 17: a value above the list becomes its last
// item. Returns the item.
int clampPower(ImageArray& image);
// The item the form shows for the image: a value above the list shows as its
// last item.
int powerShown(const ImageArray& image);
// The item whose text is `text`, spaces around either ignored; -1 for none.
int powerItemOf(const QString& text);
// What the power takes: "-8, -2, 4 oder 10".
QString powerAccepted();

// --- catalogue ----------------------------------------------------------------

// "Betriebsart": the mode button's caption.
SettingEntry modeEntry(const ImageArray& image, const QString& name);
// "Sendeleistung": the item shown, in dBm ("10 dBm").
SettingEntry powerEntry(const ImageArray& image, const QString& name);

} // namespace RadioSettings
