// The output unit's source entry: whatever is typed into a source field, only
// the field's two cells change, they end as a valid source or the special
// setting, the field shows what was stored, and an entry counts at most two
// corrections (beeps).
//
// Input: 1 byte output (taken modulo 16), 1 byte the other cells' filling, then
// the typed text as Latin-1.

#include "fuzz/fuzzcheck.h"
#include "settings/outputsettings.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int detectorCell = 16 + data[0] % 16;
    const int inputCell = detectorCell + 16;
    ImageArray image;
    image.fill(data[1]);
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const ImageArray before = image;
    const Checked<QString> checked = OutputSettings::checkfeld(text, image, detectorCell);
    const QString& shown = checked.value;
    const int beeps = checked.corrections;

    for (int cell = 0; cell < int(image.size()); ++cell) {
        if (cell != detectorCell && cell != inputCell)
            FUZZ_CHECK(image[cell] == before[cell]);
    }
    const int detector = image[detectorCell];
    const int input = image[inputCell];
    FUZZ_CHECK((detector == 0 && input == 0) ||
               (detector >= 1 && detector <= 32 && input >= 1 && input <= 4));
    FUZZ_CHECK(shown == OutputSettings::showquelle(image, detectorCell));
    FUZZ_CHECK(shown.size() == 4);
    FUZZ_CHECK(beeps <= 2);

    // A plain entry in range (digits, one point, digits) is taken as typed,
    // without a beep.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]+)\\.([0-9]+)")));
    const QRegularExpressionMatch match = plain.match(text);
    if (match.hasMatch() && match.capturedLength(1) <= 9 && match.capturedLength(2) <= 9) {
        const int typedDetector = match.captured(1).toInt();
        const int typedInput = match.captured(2).toInt();
        if (typedDetector >= 1 && typedDetector <= 32 && typedInput >= 1 && typedInput <= 4) {
            FUZZ_CHECK(detector == typedDetector && input == typedInput);
            FUZZ_CHECK(beeps == 0);
        }
    }
    return 0;
}
