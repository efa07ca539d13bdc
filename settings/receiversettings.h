#pragma once

#include "devicelink/configimage.h"
#include "settings/radiosettings.h"
#include "settings/settingfield.h"
#include "settings/settingscatalogue.h"

#include <QString>
#include <cstdint>
#include <optional>

// Where the receiver's settings lie in the image, its field table and its
// settings in words. Plain reading on the image array: the edits are the
// model's (ReceiverModel); the site check, the survey and the diagnostic
// records read the presence list and the supervision through these.
namespace ReceiverSettings {

// Cell 11: operating mode (bit 0, RadioSettings) and options; bits 3..7 are
// never touched.
using RadioSettings::modeCell;
inline constexpr int foreignBit = 1;    // detectors outside the presence list allowed
inline constexpr int monitorBit = 2;    // receive-only operation
inline constexpr int rasterCell = 12;   // polling raster in 0.1 s
inline constexpr int delayCell = 13;    // channel delay, derived by every refresh
using RadioSettings::channelCell;
using RadioSettings::powerCell;
inline constexpr int presenceCell = 32; // cells 32..35: detectors 1..32
inline constexpr int detectorCount = RadioSettings::detectorCount;
inline constexpr int timeoutCell = 36; // supervision time-out, in the unit of cell 37
inline constexpr int unitCell = 37;
// The highest channel the receiver takes.
inline constexpr int highestChannel = 11;

bool bitSet(const ImageArray& image, int cell, int bit);

// --- presence list --------------------------------------------------------

// Detector n (1..32) is bit (n - 1) mod 8 of cell 32 + (n - 1) div 8.
struct PresenceBit
{
    int cell;
    int bit;
};
constexpr PresenceBit presenceBit(int detector)
{
    return {presenceCell + (detector - 1) / 8, (detector - 1) % 8};
}
bool isExpected(const ImageArray& image, int detector);
// Sets or clears the detector's bit; the other bits of its cell stay.
void setExpected(ImageArray& image, int detector, bool expected);

// --- supervision unit -----------------------------------------------------

// The codes of cell 37; every other value means no supervision.
enum class Unit : std::uint8_t { None = 0, Seconds = 1, Minutes = 2, Hours = 4 };
Unit unitShown(std::uint8_t code);
// The supervision tolerance ("max. Rückmeldezeitraum") in seconds; nothing while
// the unit shows none.
std::optional<qint64> toleranceSeconds(const ImageArray& image);
// The unit button's caption: "- keine Prüfung -", "Sekunden", "Minuten", "Stunden".
QString unitText(Unit unit);
// The unit button's name: "RBoff", "RBsec", "RBmin", "RBstd".
QString unitButton(Unit unit);
void storeUnit(ImageArray& image, Unit unit);

// --- channel delay --------------------------------------------------------

// The multiplier's text as the form holds it; "  3" at start. It is the form's
// own ("zusmul") and never programmed.
inline constexpr int defaultMultiplier = 3;
QString defaultMultiplierText();
// Decimal with leading spaces allowed; a text that is no such number counts 0.
int multiplierOf(const QString& text);
// Cell 13 := multiplier x cell 16, low 8 bits. Returns cell 13.
int deriveChannelDelay(ImageArray& image, int multiplier);

// --- fields and words -----------------------------------------------------

// The receiver's settings, keyed by their controls' names: the presence list,
// the radio module, the operating mode, the supervision and the multiplier.
const SettingFields& fields();
const SettingField& field(const QString& key);

// Every setting the form shows, in form order, then the version stamp and the
// checksum. The multiplier of the channel delay is the form's own and never
// programmed; the derived cell 13 is listed as it stands ("Lzdelay").
SettingsCatalogue catalogue(const ImageArray& image);

} // namespace ReceiverSettings
