#pragma once

#include "configvalues/codecs.h"
#include "devicelink/configimage.h"
#include "settings/settingscatalogue.h"

#include <QString>
#include <cstdint>
#include <vector>

// One setting of a device's form: the key its control is named by (SettingKeys),
// the rule that takes the control's text into the image, and where the value
// lies. Each device's model lists its settings in a table of these, in the
// order rk5ctl names them; the model, the form and rk5ctl find a setting by its
// key alone.
struct SettingField
{
    enum class Rule {
        // An edit field: the text is parsed with checkin against `bound` (each
        // correction a beep), then raised to `lowest` without one, and stored in
        // `cells` cells, low byte first.
        Number,
        // A check box or a mode button: the bits `mask` of `cell`, "1" or "0".
        Box,
        // The transmit power list (RadioSettings).
        Power,
        // A rule of the device's own model: the receiver's supervision unit, an
        // output's source.
        Own,
    };

    QString key;
    Rule rule = Rule::Number;
    int cell = -1;            // the (low) cell; -1 for a value the form keeps itself
    int cells = 1;            // Number: 1 or 2
    qint64 bound = 255;       // Number
    int lowest = 0;           // Number
    int width = 3;            // Number: shown right-aligned in this many characters, and
                              // the characters the user may type
    std::uint8_t mask = 0xFF; // Box
    bool inverted = false;    // Box: a set bit shows the box unticked
    bool settable = true;     // offered to rk5ctl --set: not a derived or form-only value

    static SettingField number(const QString& key, int cell, qint64 bound, int width,
                               int lowest = 0, int cells = 1);
    static SettingField box(const QString& key, int cell, std::uint8_t mask, bool inverted = false);
    static SettingField own(const QString& key, int cell);
};

using SettingFields = std::vector<SettingField>;

// The field with that key in the table, or nullptr.
const SettingField* findField(const SettingFields& fields, const QString& key);
// The field with that key, which the table must hold (a key the code names).
const SettingField& fieldOf(const SettingFields& fields, const QString& key);

// --- number fields ------------------------------------------------------------

// The value as stored: one cell, or two cells low byte first.
int numberValue(const ImageArray& image, const SettingField& field);
// The text the refresh shows: the value right-aligned in the field's width.
QString numberText(const ImageArray& image, const SettingField& field);
// A committed text as the field's rule reads it: checkin's value and its
// corrections, then the lower limit, which counts as none.
Checked<int> parseNumber(const SettingField& field, const QString& text);
// Parses a committed text and stores it in the field's cells (none for a value
// the form keeps itself). Returns the stored value and the corrections.
Checked<int> commitNumber(ImageArray& image, const SettingField& field, const QString& text);
// Whether `typed` is a number other than the one stored: the rule replaced it
// without a correction of checkin's (a lower limit).
bool storedOtherThanTyped(const QString& typed, int stored);

// --- boxes ----------------------------------------------------------------------

bool isTicked(const ImageArray& image, const SettingField& field);
// Sets or clears the box's bits as its ticked state demands; the others stay.
void setTicked(ImageArray& image, const SettingField& field, bool ticked);

// --- catalogue ------------------------------------------------------------------

// What the field occupies in the image.
std::vector<CellBits> cellsOf(const SettingField& field);
// A number field's entry: its shown text, trimmed, and the unit after it.
SettingEntry numberEntry(const ImageArray& image, const SettingField& field, const QString& name,
                         const QString& unit = {});
// A box's entry: "ja" or "nein".
SettingEntry boxEntry(const ImageArray& image, const SettingField& field, const QString& name);
