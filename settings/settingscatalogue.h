#pragma once

#include "devicelink/configimage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// A device's settings in the words of its form: each setting with its control's
// name, its German label (group caption first), the cells and bits it occupies
// and its value as the form shows it. The three device folders each build one
// from an image with the same functions their forms use, so the window, rk5ctl's
// listings and the site check can never word a setting differently.

// One cell, or some bits of it (mask 0xFF: the whole cell).
struct CellBits
{
    int cell;
    std::uint8_t mask = 0xFF;
};

struct SettingEntry
{
    QString key;                // the control's name: "SAdresse", "HFkanal", "CB5", "Q3"
    QString name;               // "HF-Modul: Frequenzkanal", "Anwesenheitsliste: Melder 5"
    std::vector<CellBits> bits; // what the setting occupies in the image
    QString value;              // as the form shows it, with its unit: "10 dBm", "erwartet"
};

using SettingsCatalogue = std::vector<SettingEntry>;

// Each device's settings logic builds its catalogue from an image:
// ReceiverSettings::catalogue, OutputSettings::catalogue and
// DetectorSettings::catalogue, all `SettingsCatalogue catalogue(const ImageArray&)`.

// A check box's state in words.
QString tickedText(bool ticked); // "ja", "nein"

// Appends the entries every device shares: the tool's version stamp (where the
// profile has version cells) and the checksum. Keys "Softwareversion" and
// "Pruefsumme", names "Softwareversion" and "Prüfsumme".
void appendImageHead(SettingsCatalogue& catalogue, const ImageArray& image,
                     const DeviceProfile& profile);
// Whether the entry is the version stamp or the checksum: cells a save or a
// programming rewrites on its own, not settings the user chose.
bool isImageHead(const QString& key);

// The outcome of setting one value as the user would type or click it on the
// form (each device's applySetting).
struct SettingEdit
{
    enum class Result { Stored, UnknownKey, BadValue };
    Result result = Result::Stored;
    bool corrected = false; // the form's rule clamped or replaced the value
    QString accepted;       // what the key takes without correction, e.g. "0 oder 1"
};

// What a number field takes: "eine Zahl von 0 bis 11".
QString numberRangeText(int lowest, int highest);
// What a list takes: "-8, -2, 4 oder 10".
QString itemsText(const QStringList& items);

// A check box's value from the command line: "1" ticked, "0" unticked.
std::optional<bool> parseTicked(const QString& value);

// Sets a check box from the command line: calls store with the ticked state,
// or marks the edit as a bad value when value is neither 0 nor 1.
template <typename Store>
void applyTicked(SettingEdit& edit, const QString& value, const Store& store)
{
    edit.accepted = QStringLiteral("0 oder 1");
    if (const std::optional<bool> ticked = parseTicked(value))
        store(*ticked);
    else
        edit.result = SettingEdit::Result::BadValue;
}

// The entry with that key, or nullptr.
const SettingEntry* findSetting(const SettingsCatalogue& catalogue, const QString& key);

// One line of a comparison: a setting, or a programmed cell no form shows
// (key and name "Zelle n", values as decimal numbers).
struct SettingDifference
{
    QString key;
    QString name;
    QString valueA;
    QString valueB;
    std::vector<int> cells; // the cells that differ, ascending
};

// Every setting whose value differs between the two catalogues (built from
// images a and b of the same device), in catalogue order, then every cell of
// the programmed span (0 .. programmedCells - 1, the profile's progCount) that
// differs in bits that no listed difference covers (bits of no entry, or of an
// entry whose shown value stays the same).
std::vector<SettingDifference> compareSettings(const SettingsCatalogue& a, const ImageArray& imageA,
                                               const SettingsCatalogue& b, const ImageArray& imageB,
                                               int programmedCells);
