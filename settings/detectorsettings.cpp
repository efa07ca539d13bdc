#include "detectorsettings.h"

#include "codecs.h"

namespace DetectorSettings {

int fieldValue(const ImageArray& image, Field field)
{
    const FieldDef& f = def(field);
    const int low = image[std::size_t(f.cell)];
    return f.bytes == 2 ? low + 256 * image[std::size_t(f.cell) + 1] : low;
}

QString fieldText(const ImageArray& image, Field field)
{
    return setString(def(field).width, fieldValue(image, field));
}

Checked<int> commitField(ImageArray& image, Field field, const QString& text)
{
    const FieldDef& f = def(field);
    const Checked<qint64> typed = checkin(f.bound, text);
    auto value = int(typed.value);
    if (field == Field::SAdresse && value == 0)
        value = 1;
    image[std::size_t(f.cell)] = std::uint8_t(value % 256);
    if (f.bytes == 2)
        image[std::size_t(f.cell) + 1] = std::uint8_t(value / 256);
    return {value, typed.corrections};
}

QString waitTimeText(const ImageArray& image)
{
    return QString::number(48 * int(image[addressCell]) - 47);
}

QString repeatIntervalText(int address)
{
    return QString::number(17 * address + 200);
}

bool boxTicked(const ImageArray& image, Box box)
{
    const BoxDef& b = def(box);
    return (image[std::size_t(b.cell)] & b.mask) != 0;
}

void setBox(ImageArray& image, Box box, bool ticked)
{
    const BoxDef& b = def(box);
    std::uint8_t& cell = image[std::size_t(b.cell)];
    cell = ticked ? std::uint8_t(cell | b.mask) : std::uint8_t(cell & ~b.mask);
}

bool timeGridMode(const ImageArray& image)
{
    return (image[modeCell] & 0x01) != 0;
}

void setTimeGridMode(ImageArray& image, bool timeGrid)
{
    std::uint8_t& cell = image[modeCell];
    cell = timeGrid ? std::uint8_t(cell | 0x01) : std::uint8_t(cell & ~0x01);
}

int limitPowerIndex(ImageArray& image)
{
    if (image[powerCell] > powerItemCount - 1)
        image[powerCell] = powerItemCount - 1;
    return image[powerCell];
}

void storePowerIndex(ImageArray& image, int index)
{
    image[powerCell] = std::uint8_t(index & 0xFF);
}

void applyRefreshCells(ImageArray& image)
{
    limitPowerIndex(image);
    commitField(image, Field::Tantwort, waitTimeText(image));
}

} // namespace DetectorSettings
