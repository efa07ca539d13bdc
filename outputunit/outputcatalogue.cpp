/*
 * Lists the output unit's settings as catalogue rows for display and comparison. Each output gets
 * a source row over two cells and three flag rows under the output's mask. After the outputs come
 * the two time values, then the rows appendImageHead adds for the image head.
 */
#include "outputsettings.h"

#include "codecs.h"

namespace OutputSettings {

QString timeText(const ImageArray& image, int cell)
{
    return setString(3, image[std::size_t(cell)]);
}

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    // Reserves four rows per output (the source and three flags) plus a few fixed rows.
    c.reserve(4 * outputCount + 3);
    const struct
    {
        Flag flag;
        const char* key;
        const char* label;
    } flags[] = {
        {Flag::ErrorActive, "CBFE", "F (aktiv bei eigenem Fehler)"},
        {Flag::Blink, "CBF", "B (blinkt bei Fehlerverhalten)"},
        {Flag::On, "CBe", "on (aktiviert den Ausgang)"},
    };
    for (int n = 1; n <= outputCount; ++n) {
        const QString output = QStringLiteral("Ausgang %1: ").arg(n);
        const int cell = detectorCell(n);
        // The source covers the detector cell and the cell inputCellOffset further on, so a change
        // in either cell shows as a change of this source.
        c.push_back({QStringLiteral("Q%1").arg(n),
                     output + QStringLiteral("Quelle"),
                     {{cell}, {cell + inputCellOffset}},
                     showquelle(image, cell).trimmed()});
        for (const auto& f : flags)
            c.push_back({QLatin1String(f.key) + QString::number(n),
                         output + QString::fromUtf8(f.label),
                         {{flagCell(f.flag, n), flagMask(n)}},
                         tickedText(flagTicked(image, f.flag, n))});
    }
    c.push_back({QStringLiteral("Fehlerblink"),
                 QStringLiteral("Fehler-Blinkfrequenz"),
                 {{blinkTimeCell}},
                 timeText(image, blinkTimeCell).trimmed() + QStringLiteral(" x 10 ms")});
    c.push_back({QStringLiteral("ResetTest"),
                 QStringLiteral("Test Ausgänge nach Reset"),
                 {{resetTestTimeCell}},
                 timeText(image, resetTestTimeCell).trimmed() + QStringLiteral(" x 100 ms")});
    appendImageHead(c, image, outputUnitProfile);
    return c;
}

} // namespace OutputSettings
