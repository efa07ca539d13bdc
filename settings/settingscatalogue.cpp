/*
 * Builds and compares settings catalogues: lookup by key, the entries every device shares (version
 * stamp and checksum), and the wording of what an edit accepts. compareSettings walks catalogue a
 * and pairs each entry with b's by key. It lists those whose shown value differs and marks their
 * bits as covered. It then scans the programmed cells for differing bits outside that coverage, so
 * a changed bit of the programmed span appears in the result even when no form shows the change.
 */
#include "settings/settingscatalogue.h"

#include <algorithm>

// A linear search by key. With duplicate keys the first entry wins, and the returned pointer is
// valid only while the catalogue vector is not changed.
const SettingEntry* findSetting(const SettingsCatalogue& catalogue, const QString& key)
{
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [&](const SettingEntry& e) { return e.key == key; });
    return it == catalogue.end() ? nullptr : &*it;
}

namespace {

// ORs each of the entry's masks into its cell's coverage; cells outside 0..127 are skipped.
void cover(std::array<std::uint8_t, 128>& covered, const SettingEntry& e)
{
    for (const CellBits& b : e.bits)
        if (b.cell >= 0 && b.cell < int(covered.size()))
            covered[std::size_t(b.cell)] |= b.mask;
}

std::vector<int> differingCells(const SettingEntry& e, const ImageArray& a, const ImageArray& b)
{
    std::vector<int> cells;
    for (const CellBits& bits : e.bits) {
        const auto at = std::size_t(bits.cell);
        // A cell named by several masks of one entry is listed once, and only for bits its masks
        // select.
        if (((a[at] ^ b[at]) & bits.mask) &&
            std::find(cells.begin(), cells.end(), bits.cell) == cells.end())
            cells.push_back(bits.cell);
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

} // namespace

std::vector<SettingDifference> compareSettings(const SettingsCatalogue& a, const ImageArray& imageA,
                                               const SettingsCatalogue& b, const ImageArray& imageB,
                                               int programmedCells)
{
    std::vector<SettingDifference> out;
    std::array<std::uint8_t, 128> covered{};
    for (const SettingEntry& entryA : a) {
        const SettingEntry* entryB = findSetting(b, entryA.key);
        // Entries missing from b are skipped. An entry whose shown value is equal leaves its bits
        // uncovered, so their change falls to the cell scan below.
        if (!entryB || entryB->value == entryA.value)
            continue;
        cover(covered, entryA);
        out.push_back({entryA.key, entryA.name, entryA.value, entryB->value,
                       differingCells(entryA, imageA, imageB)});
    }
    // Every other differing bit of the programmed span: bits no entry covers,
    // and bits whose change the form does not show (a power of 200 shows as
    // 10 dBm like 3). Programming would still change them in the device.
    const int last = std::clamp(programmedCells, 0, int(imageA.size()));
    // A negative count scans nothing, and a count above the image size stops at the image's end.
    for (int cell = 0; cell < last; ++cell) {
        const auto at = std::size_t(cell);
        // Example: cell values 0x0F and 0x0B give 0x04; if a listed entry covers bit 0x04, the
        // cell is skipped.
        if (((imageA[at] ^ imageB[at]) & ~covered[at]) == 0)
            continue;
        // Key and name are the same text, and the values are the raw cell bytes in decimal.
        const QString name = QStringLiteral("Zelle %1").arg(cell);
        out.push_back(
            {name, name, QString::number(imageA[at]), QString::number(imageB[at]), {cell}});
    }
    return out;
}

QString tickedText(bool ticked)
{
    return ticked ? QStringLiteral("ja") : QStringLiteral("nein");
}

namespace {
const QString versionKey = QStringLiteral("Softwareversion");
const QString checksumKey = QStringLiteral("Pruefsumme");
} // namespace

void appendImageHead(SettingsCatalogue& catalogue, const ImageArray& image,
                     const DeviceProfile& profile)
{
    // The version entry occupies the minor cell and then the major cell, and is added only when
    // the profile has a major cell; the checksum entry is always appended.
    if (profile.versionMajorCell >= 0) {
        catalogue.push_back({versionKey,
                             QStringLiteral("Softwareversion"),
                             {{profile.versionMinorCell}, {profile.versionMajorCell}},
                             versionText(image[std::size_t(profile.versionMajorCell)],
                                         image[std::size_t(profile.versionMinorCell)])});
    }
    catalogue.push_back({checksumKey,
                         QStringLiteral("Prüfsumme"),
                         {{profile.checksumCell}},
                         QString::number(image[std::size_t(profile.checksumCell)])});
}

bool isImageHead(const QString& key)
{
    return key == versionKey || key == checksumKey;
}

QString numberRangeText(int lowest, int highest)
{
    return QStringLiteral("eine Zahl von %1 bis %2").arg(lowest).arg(highest);
}

// No items give an empty text and one item gives that item alone; ["-8", "-2", "4", "10"] gives
// "-8, -2, 4 oder 10".
QString itemsText(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" oder ") +
           items.constLast();
}

// Only the exact texts "1" and "0" count, so " 1" or "true" give no value.
std::optional<bool> parseTicked(const QString& value)
{
    if (value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("0"))
        return false;
    return std::nullopt;
}
