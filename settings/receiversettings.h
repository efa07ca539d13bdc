#pragma once

#include "codecs.h"
#include "configimage.h"
#include "settingscatalogue.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Where the receiver's settings lie in the image, the cells its refresh derives
// or repairs, and what each edit of the form stores. Plain logic on the image
// array: the main window shows and edits through it, and the diagnostic window's
// adoption writes the presence list through it.
namespace ReceiverSettings {

// Cell 11: operating mode and options; bits 3..7 are never touched.
inline constexpr int modeCell = 11;
inline constexpr int timeRasterBit = 0; // 1 = polling in a time raster, 0 = event-driven
inline constexpr int foreignBit = 1;    // detectors outside the presence list allowed
inline constexpr int monitorBit = 2;    // receive-only operation
inline constexpr int rasterCell = 12;   // polling raster in 0.1 s
inline constexpr int delayCell = 13;    // channel delay, derived by every refresh
inline constexpr int channelCell = 16;  // radio channel
inline constexpr int powerCell = 17;    // transmit power, item index of powerItems()
inline constexpr int presenceCell = 32; // cells 32..35: detectors 1..32
inline constexpr int detectorCount = 32;
inline constexpr int timeoutCell = 36; // supervision time-out, in the unit of cell 37
inline constexpr int unitCell = 37;
inline constexpr int highestPower = 3;

bool bitSet(const ImageArray& image, int cell, int bit);
void setBit(ImageArray& image, int cell, int bit, bool on);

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
void storeUnit(ImageArray& image, Unit unit);

// --- operating mode -------------------------------------------------------

// The mode button's caption: "Zeitraster-Betrieb" or "ereignisgesteuerter Betrieb".
QString modeText(bool timeRaster);

// --- transmit power -------------------------------------------------------

// "-8", "-2", " 4", "10" dBm.
QStringList powerItems();
// Stores the chosen item index as one byte: no item (-1) gives 255, which the
// next refresh repairs.
void storePower(ImageArray& image, int index);
// The refresh's repair of cell 17: values above 3 become 3. Returns the item.
int clampPower(ImageArray& image);

// --- channel delay --------------------------------------------------------

// The multiplier's text as the form holds it; "  3" at start.
inline constexpr int defaultMultiplier = 3;
QString defaultMultiplierText();
// Decimal with leading spaces allowed; a text that is no such number counts 0.
int multiplierOf(const QString& text);
// Cell 13 := multiplier x cell 16, low 8 bits. Returns cell 13.
int deriveChannelDelay(ImageArray& image, int multiplier);

// Cells 13 and 17 as the refresh writes them, for a form with the given
// multiplier (cell 37 aside, which depends on the unit shown before).
void applyRefreshCells(ImageArray& image, int multiplier = defaultMultiplier);

// --- edit fields ----------------------------------------------------------

enum class Field { Timeout, Raster, Channel, Multiplier };

struct FieldRule
{
    int cell;       // target cell; -1 for the multiplier, which lives in its field
    int bound;      // given to checkin
    int lowerLimit; // applied after parsing, without a beep
    int digits;     // width of the shown text
    int typedLimit; // characters the user may type
};
FieldRule ruleOf(Field field);
// Parses a committed text: checkin (its correction is counted, for the form's
// beep), then the lower limit, which counts as no correction.
Checked<int> parseField(Field field, const QString& text);
// Parses and stores a committed text of a cell field. Returns the stored value.
Checked<int> commitField(ImageArray& image, Field field, const QString& text);
// The text the refresh shows for a cell field.
QString fieldText(const ImageArray& image, Field field);

// --- settings in words ----------------------------------------------------

// Every setting the form shows, in form order, then the version stamp and the
// checksum. The multiplier of the channel delay is the form's own and never
// programmed; the derived cell 13 is listed as it stands ("Lzdelay").
SettingsCatalogue catalogue(const ImageArray& image);

// The keys applySetting takes: every catalogued setting the user can change on
// the form.
QStringList settableKeys();
// Sets one setting as the form's control would: a check box or the mode button
// by "1"/"0", a field by the text committed (with its corrections), the power by
// an item's text (any other text, as typed into the box, ends as the last item),
// the unit by its button's name or caption. Refresh cells are left to the caller.
SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value);

} // namespace ReceiverSettings
