#pragma once

#include "codecs.h"
#include "configimage.h"
#include "settingkeys.h"
#include "settingscatalogue.h"

#include <QString>
#include <array>
#include <cstdint>

// Where the detector's settings lie in the image, how the form shows them and
// what an entry stores. 16-bit values are stored low byte first.
namespace DetectorSettings {

inline constexpr int addressCell = 10;
inline constexpr int modeCell = 11; // bit 0: 1 = time-grid operation
inline constexpr int channelCell = 16;
inline constexpr int powerCell = 17;    // index into powerItems
inline constexpr int waitTimeCell = 21; // 21 low, 22 high
inline constexpr int inputsCell = 32;   // bits 0..3: input 1..4 active
inline constexpr int flagsCell = 41;    // bits 0..3 retriggerable, 4..7 no hold at low level

inline constexpr int powerItemCount = 4;
// The transmit power list, in dBm, by index.
inline constexpr std::array<const char*, powerItemCount> powerItems{"-8", "-2", " 4", "10"};

// The numeric edit fields.
enum class Field {
    SAdresse,
    Testzyklus,
    Tantwort,
    Twdh,
    TwdhAnzahl,
    Puls1,
    Puls2,
    Puls3,
    Puls4,
    halt1,
    halt2,
    halt3,
    halt4,
    HFkanal,
};
inline constexpr int fieldCount = 14;

struct FieldDef
{
    const char* name;
    int cell;     // the low byte for 16-bit values
    int bytes;    // 1 or 2
    int width;    // shown right-aligned in this many characters; also the typed limit
    qint64 bound; // entries are clamped to 0..bound
};

inline constexpr std::array<FieldDef, fieldCount> fields{{
    {SettingKeys::SAdresse, addressCell, 1, 3, 32},
    {SettingKeys::Testzyklus, 19, 2, 5, 65535},
    {SettingKeys::Tantwort, waitTimeCell, 2, 5, 65535},
    {SettingKeys::Twdh, 23, 2, 5, 65535},
    {SettingKeys::TwdhAnzahl, 25, 1, 3, 255},
    {"Puls1", 33, 1, 3, 255},
    {"Puls2", 34, 1, 3, 255},
    {"Puls3", 35, 1, 3, 255},
    {"Puls4", 36, 1, 3, 255},
    {"halt1", 37, 1, 3, 255},
    {"halt2", 38, 1, 3, 255},
    {"halt3", 39, 1, 3, 255},
    {"halt4", 40, 1, 3, 255},
    {SettingKeys::HFkanal, channelCell, 1, 2, 9},
}};

constexpr const FieldDef& def(Field field)
{
    return fields[std::size_t(field)];
}

// The check boxes, each one bit of one cell.
enum class Box {
    CBdig1,
    CBdig2,
    CBdig3,
    CBdig4,
    CBret1,
    CBret2,
    CBret3,
    CBret4,
    CBnoH1,
    CBnoH2,
    CBnoH3,
    CBnoH4,
};
inline constexpr int boxCount = 12;

struct BoxDef
{
    const char* name;
    int cell;
    std::uint8_t mask;
};

inline constexpr std::array<BoxDef, boxCount> boxes{{
    {"CBdig1", inputsCell, 0x01},
    {"CBdig2", inputsCell, 0x02},
    {"CBdig3", inputsCell, 0x04},
    {"CBdig4", inputsCell, 0x08},
    {"CBret1", flagsCell, 0x01},
    {"CBret2", flagsCell, 0x02},
    {"CBret3", flagsCell, 0x04},
    {"CBret4", flagsCell, 0x08},
    {"CBnoH1", flagsCell, 0x10},
    {"CBnoH2", flagsCell, 0x20},
    {"CBnoH3", flagsCell, 0x40},
    {"CBnoH4", flagsCell, 0x80},
}};

constexpr const BoxDef& def(Box box)
{
    return boxes[std::size_t(box)];
}

// The field's value as stored (one cell, or two cells low byte first).
int fieldValue(const ImageArray& image, Field field);
// The field's text as the form shows it: right-aligned in its width.
QString fieldText(const ImageArray& image, Field field);
// The commit of a field: parses `text` with checkin against the field's bound
// and stores the result; an address of 0 is stored as 1 without a further
// correction. Returns the stored value and checkin's correction (the form beeps).
Checked<int> commitField(ImageArray& image, Field field, const QString& text);

// The text put into the wait time field on every refresh: 48 x address - 47
// (negative for address 0, which the wait time commit turns into 0).
QString waitTimeText(const ImageArray& image);
// The text put into the repeat interval field when an address is committed:
// 17 x address + 200.
QString repeatIntervalText(int address);

bool boxTicked(const ImageArray& image, Box box);
// Sets or clears the box's bit only.
void setBox(ImageArray& image, Box box, bool ticked);

bool timeGridMode(const ImageArray& image);
// Sets or clears bit 0 of the mode cell only.
void setTimeGridMode(ImageArray& image, bool timeGrid);

// Limits the power index to the list (a larger one becomes the last item) and
// returns it.
int limitPowerIndex(ImageArray& image);
// Stores the list's index; -1 (typed text matching no item) becomes 255.
void storePowerIndex(ImageArray& image, int index);

// The cells a refresh of the form writes into the image, for an image that no
// form shows (read or loaded from the command line): cell 17 limited to the
// power list, and the wait time in cells 21 and 22 committed from the address.
void applyRefreshCells(ImageArray& image);

// The mode button's caption: "Zeitraster-Betrieb" or "ereignisgesteuerter Betrieb".
QString modeText(bool timeGrid);

// Every setting the form shows, in form order, then the version stamp and the
// checksum. The wait time is listed as stored: the form derives it from the
// address on every refresh, a file or a device may hold another.
SettingsCatalogue catalogue(const ImageArray& image);

// The keys applySetting takes: every catalogued setting the user can change on
// the form (the wait time is derived, not entered).
QStringList settableKeys();
// Sets one setting as the form's control would, follow-ups included: an address
// also sets the repeat interval. A check box or the mode button takes "1"/"0",
// the power an item's text (any other text ends as the last item). The wait time
// follows the address with the refresh cells, left to the caller.
SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value);

} // namespace DetectorSettings
