#pragma once

#include "configvalues/codecs.h"
#include "devicelink/configimage.h"
#include "settings/radiosettings.h"
#include "settings/settingfield.h"
#include "settings/settingscatalogue.h"

#include <QString>

// Where the output unit keeps its settings in the image, its field table, how a
// source shows as text and what a source entry stores. The edits are the
// model's (OutputModel).
namespace OutputSettings {

inline constexpr int outputCount = 16;

// Output n (1..16): its source detector lies in cell 15 + n, the detector's
// input 16 cells above.
inline constexpr int firstDetectorCell = 16;
inline constexpr int inputCellOffset = 16;
inline constexpr int maxDetector = RadioSettings::detectorCount;
inline constexpr int maxInput = 4;

inline constexpr int blinkTimeCell = 50;     // x 10 ms
inline constexpr int resetTestTimeCell = 55; // x 100 ms
inline constexpr int maxTime = 255;

constexpr int detectorCell(int output)
{
    return firstDetectorCell + output - 1;
}

// The three flags of an output, one bit each in a two-byte field.
enum class Flag {
    ErrorActive, // column "F": stored inverted in cells 53, 54
    Blink,       // column "B": cells 48, 49
    On,          // column "on": stored inverted in cells 51, 52
};

// The cell holding `flag` of output n and the output's bit mask in it.
int flagCell(Flag flag, int output);
std::uint8_t flagMask(int output);
// The flag's box of output n ("CBFE3", "CBF3", "CBe3").
const SettingField& flagField(Flag flag, int output);
// Whether the flag's box shows ticked for the image.
bool flagTicked(const ImageArray& image, Flag flag, int output);
// Writes the output's bit as a box in state `ticked` demands.
void storeFlag(ImageArray& image, Flag flag, int output, bool ticked);

// The source text of the output whose detector lies in `detectorCell`:
// "detector.input", blanks in front up to 4 characters, never cut, no range test.
QString showquelle(const ImageArray& image, int detectorCell);

// Why the source of the output whose detector lies in `detectorCell` is none
// the form offers: a detector outside 1..32 or an input outside 1..4, in words
// naming the whole stored source. Empty for a source the form offers, and for
// detector 0, the special setting, whatever its input cell holds.
QString sourceNote(const ImageArray& image, int detectorCell);

// Reads `text` as a source "detector.input", stores the corrected pair in
// `detectorCell` and the cell 16 above, and returns the stored pair as text.
// Corrections are counted at most once for each part of the entry (the form
// beeps for each).
Checked<QString> checkfeld(const QString& text, ImageArray& image, int detectorCell);

// The output unit's settings, keyed by their controls' names, output by output
// (source "Q1", flags "CBFE1", "CBF1", "CBe1"), then the two times
// ("Fehlerblink", "ResetTest", 0..255 each).
const SettingFields& fields();
const SettingField& field(const QString& key);

// Every setting the form shows, output by output (source, F, B, on), then the
// two times and the checksum.
SettingsCatalogue catalogue(const ImageArray& image);

} // namespace OutputSettings
