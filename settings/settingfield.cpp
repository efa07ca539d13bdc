/*
 * Builds setting fields and carries their values between form text and image cells. A Number field
 * is parsed by parseNumber, stored by commitNumber, and read back by numberValue and numberText. A
 * Box field is a masked bit set, with optional inversion, that isTicked and setTicked read and
 * write. cellsOf and the entry helpers turn either kind into catalogue entries.
 */
#include "settings/settingfield.h"

#include <algorithm>

SettingField SettingField::number(const QString& key, int cell, qint64 bound, int width, int lowest,
                                  int cells)
{
    SettingField f;
    f.key = key;
    f.rule = Rule::Number;
    f.cell = cell;
    f.cells = cells;
    f.bound = bound;
    f.lowest = lowest;
    f.width = width;
    return f;
}

SettingField SettingField::box(const QString& key, int cell, std::uint8_t mask, bool inverted)
{
    SettingField f;
    f.key = key;
    f.rule = Rule::Box;
    f.cell = cell;
    f.mask = mask;
    f.inverted = inverted;
    return f;
}

SettingField SettingField::own(const QString& key, int cell)
{
    SettingField f;
    f.key = key;
    f.rule = Rule::Own;
    f.cell = cell;
    return f;
}

const SettingField* findField(const SettingFields& fields, const QString& key)
{
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const SettingField& f) { return f.key == key; });
    // If a table repeats a key, the first field with that key wins.
    return it == fields.end() ? nullptr : &*it;
}

const SettingField& fieldOf(const SettingFields& fields, const QString& key)
{
    const SettingField* f = findField(fields, key);
    // The key must be in the table; the assertion checks this only in debug builds.
    Q_ASSERT(f);
    return *f;
}

int numberValue(const ImageArray& image, const SettingField& field)
{
    const int low = image[std::size_t(field.cell)];
    // For example, a low byte of 0x34 and a high byte of 0x12 give 0x1234, which is 4660.
    return field.cells == 2 ? low + 256 * image[std::size_t(field.cell) + 1] : low;
}

QString numberText(const ImageArray& image, const SettingField& field)
{
    return setString(field.width, numberValue(image, field));
}

Checked<int> parseNumber(const SettingField& field, const QString& text)
{
    const Checked<qint64> typed = checkin(field.bound, text);
    const auto value = int(typed.value);
    // The raise to `lowest` adds no correction: with lowest 1, a typed 0 stores 1 without a beep.
    return {std::max(value, field.lowest), typed.corrections};
}

Checked<int> commitNumber(ImageArray& image, const SettingField& field, const QString& text)
{
    const Checked<int> entry = parseNumber(field, text);
    if (field.cell >= 0) {
        // With two cells, 300 stores 44 and 1; a field whose cell is -1 is only parsed.
        image[std::size_t(field.cell)] = std::uint8_t(entry.value % 256);
        if (field.cells == 2)
            image[std::size_t(field.cell) + 1] = std::uint8_t(entry.value / 256);
    }
    return entry;
}

bool storedOtherThanTyped(const QString& typed, int stored)
{
    bool ok = false;
    const int number = typed.trimmed().toInt(&ok);
    // Text that is not a number gives false, so only a readable number that differs, such as 0
    // stored as 1, counts.
    return ok && number != stored;
}

bool isTicked(const ImageArray& image, const SettingField& field)
{
    const bool set = (image[std::size_t(field.cell)] & field.mask) != 0;
    // An inverted box shows unticked when its bits are set, so mask 0x04 on a cell holding 0x04
    // reads unticked.
    return set != field.inverted;
}

void setTicked(ImageArray& image, const SettingField& field, bool ticked)
{
    std::uint8_t& cell = image[std::size_t(field.cell)];
    if (ticked != field.inverted)
        cell = std::uint8_t(cell | field.mask);
    else
        cell = std::uint8_t(cell & ~field.mask);
}

std::vector<CellBits> cellsOf(const SettingField& field)
{
    // A box lists its cell together with its mask, while a number lists one or two whole cells.
    if (field.rule == SettingField::Rule::Box)
        return {{field.cell, field.mask}};
    if (field.cells == 2)
        return {{field.cell}, {field.cell + 1}};
    return {{field.cell}};
}

SettingEntry numberEntry(const ImageArray& image, const SettingField& field, const QString& name,
                         const QString& unit)
{
    QString value = numberText(image, field).trimmed();
    if (!unit.isEmpty())
        value += QLatin1Char(' ') + unit;
    return {field.key, name, cellsOf(field), value};
}

SettingEntry boxEntry(const ImageArray& image, const SettingField& field, const QString& name)
{
    return {field.key, name, cellsOf(field), tickedText(isTicked(image, field))};
}
