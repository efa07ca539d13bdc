/*
 * Lays out the output unit's settings: where each output's flag bits lie, the field table built
 * from that layout, and the sources, each held in two cells as a detector and an input. checkfeld
 * parses a "detector.input" entry, clamps both parts, writes them straight into the image and
 * returns the stored text with a count of corrections; showquelle and sourceNote read the same two
 * cells back. flagField finds a flag by its position in the table, so makeFields' order of one
 * source and then three flags per output must be kept.
 */
#include "settings/outputsettings.h"

#include "configvalues/codecs.h"
#include "settings/settingkeys.h"

#include <QStringList>
#include <QtGlobal>
#include <limits>

namespace OutputSettings {

namespace {

// Where a flag's bits start, and whether a stored bit is the inverse of the tick.
struct FlagField
{
    int firstCell;
    bool inverted; // a set bit means the box is unticked
};

// Each flag uses consecutive cells from firstCell, eight outputs per cell; On falls through to the
// value after the switch.
constexpr FlagField flagLayout(Flag flag)
{
    switch (flag) {
    case Flag::ErrorActive:
        return {53, true};
    case Flag::Blink:
        return {48, false};
    case Flag::On:
        break;
    }
    return {51, true};
}

std::optional<qint64> readInt32(QStringView text)
{
    return parseInteger(text, std::numeric_limits<qint32>::min(),
                        std::numeric_limits<qint32>::max());
}

// Right-justified to four characters: detector 5 with input 1 gives " 5.1"; longer texts are not
// cut.
QString sourceText(int detector, int input)
{
    return (QString::number(detector) + QLatin1Char('.') + QString::number(input))
        .rightJustified(4, QLatin1Char(' '));
}

} // namespace

// Eight outputs share a cell: output 9's ErrorActive is at 53 + (9-1)/8 = cell 54, and flagMask
// gives it 1 << 0 = 0x01.
int flagCell(Flag flag, int output)
{
    return flagLayout(flag).firstCell + (output - 1) / 8;
}

std::uint8_t flagMask(int output)
{
    return std::uint8_t(1u << ((output - 1) % 8));
}

namespace {

const char* flagPrefix(Flag flag)
{
    switch (flag) {
    case Flag::ErrorActive:
        return SettingKeys::CBFE;
    case Flag::Blink:
        return SettingKeys::CBF;
    case Flag::On:
        break;
    }
    return SettingKeys::CBe;
}

SettingFields makeFields()
{
    SettingFields table;
    for (int n = 1; n <= outputCount; ++n) {
        table.push_back(SettingField::own(SettingKeys::outputSource(n), detectorCell(n)));
        for (const Flag flag : {Flag::ErrorActive, Flag::Blink, Flag::On})
            table.push_back(SettingField::box(SettingKeys::numbered(flagPrefix(flag), n),
                                              flagCell(flag, n), flagMask(n),
                                              flagLayout(flag).inverted));
    }
    table.push_back(
        SettingField::number(QLatin1String(SettingKeys::Fehlerblink), blinkTimeCell, maxTime, 3));
    table.push_back(
        SettingField::number(QLatin1String(SettingKeys::ResetTest), resetTestTimeCell, maxTime, 3));
    return table;
}

} // namespace

const SettingFields& fields()
{
    static const SettingFields table = makeFields();
    return table;
}

const SettingField& field(const QString& key)
{
    return fieldOf(fields(), key);
}

const SettingField& flagField(Flag flag, int output)
{
    // Depends on makeFields' order: each output takes four entries, its source first and then the
    // flags, so this index holds only while int(flag) matches the flag's place in that loop.
    return fields()[std::size_t(4 * (output - 1) + 1 + int(flag))];
}

bool flagTicked(const ImageArray& image, Flag flag, int output)
{
    return isTicked(image, flagField(flag, output));
}

void storeFlag(ImageArray& image, Flag flag, int output, bool ticked)
{
    setTicked(image, flagField(flag, output), ticked);
}

QString showquelle(const ImageArray& image, int detectorCell)
{
    return sourceText(image[std::size_t(detectorCell)],
                      image[std::size_t(detectorCell + inputCellOffset)]);
}

// Empty for detector 0 (the special setting) and for a source within range; otherwise the stored
// source followed by one line for each part that is out of range.
QString sourceNote(const ImageArray& image, int detectorCell)
{
    const int detector = image[std::size_t(detectorCell)];
    const int input = image[std::size_t(detectorCell + inputCellOffset)];
    if (detector == 0)
        return {};
    QStringList why;
    if (detector > maxDetector)
        why << QStringLiteral("Melder %1 liegt außerhalb von 1 bis %2")
                   .arg(detector)
                   .arg(maxDetector);
    if (input < 1 || input > maxInput)
        why << QStringLiteral("Eingang %1 liegt außerhalb von 1 bis %2").arg(input).arg(maxInput);
    if (why.isEmpty())
        return {};
    return QStringLiteral("Gespeicherte Quelle: ") + showquelle(image, detectorCell).trimmed() +
           QLatin1Char('\n') + why.join(QLatin1Char('\n'));
}

Checked<QString> checkfeld(const QString& text, ImageArray& image, int detectorCell)
{
    int corrections = 0;
    Q_ASSERT(detectorCell >= firstDetectorCell && detectorCell < firstDetectorCell + outputCount);
    // Without a point the entry counts as the special setting.
    const QString entry = text.contains(QLatin1Char('.')) ? text : QStringLiteral("0.00");
    const qsizetype point = entry.indexOf(QLatin1Char('.'));
    const QStringView detectorPart = QStringView(entry).left(point);
    const QStringView inputPart = QStringView(entry).mid(point + 1);

    // A detector part that does not parse counts one correction and stores 0, and that stored 0
    // later forces the input to 0 as well.
    qint64 detector = 0;
    if (const auto parsed = readInt32(detectorPart)) {
        detector = *parsed;
        // A negative number lies below the range like any other: it must not
        // wrap round to a byte such as 255.
        if (detector > maxDetector) {
            detector = maxDetector;
            ++corrections;
        } else if (detector < 0) {
            detector = 0;
            ++corrections;
        }
    } else {
        ++corrections;
    }
    const std::uint8_t storedDetector = std::uint8_t(detector);
    // The detector is written before the input is checked, because the input rule depends on the
    // stored detector.
    image[std::size_t(detectorCell)] = storedDetector;

    // An input part that does not parse falls back to 1 with one correction, so "5.x" stores 5.1.
    qint64 input = 1;
    if (const auto parsed = readInt32(inputPart)) {
        input = *parsed;
        if (input > maxInput) {
            input = maxInput;
            ++corrections;
        } else if (input < 1 && storedDetector != 0) {
            input = 1;
            ++corrections;
        }
    } else {
        ++corrections;
    }
    // Every source with detector 0 is the special setting (0, 0).
    if (storedDetector == 0)
        input = 0;
    const std::uint8_t storedInput = std::uint8_t(input);
    image[std::size_t(detectorCell + inputCellOffset)] = storedInput;

    // Returns the text as stored, padded the way showquelle shows it.
    return {sourceText(storedDetector, storedInput), corrections};
}

} // namespace OutputSettings
