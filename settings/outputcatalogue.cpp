/*
 * Lists the output unit's settings in words. For each output there is its source, tied to both of
 * its cells and shown through showquelle, followed by its three flag boxes; after the outputs come
 * the two times and the image head. The reserve of four entries per output counts the source and
 * the three flags.
 */
#include "settings/outputsettings.h"

#include "settings/settingkeys.h"

namespace OutputSettings {

namespace Keys = SettingKeys;

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    c.reserve(4 * outputCount + 3);
    const struct
    {
        Flag flag;
        const char* label;
    } flags[] = {
        {Flag::ErrorActive, "F (aktiv bei eigenem Fehler)"},
        {Flag::Blink, "B (blinkt bei Fehlerverhalten)"},
        {Flag::On, "on (aktiviert den Ausgang)"},
    };
    for (int n = 1; n <= outputCount; ++n) {
        const QString output = QStringLiteral("Ausgang %1: ").arg(n);
        const int cell = detectorCell(n);
        // The source is one entry covering two cells, the detector cell and the input cell at
        // inputCellOffset beyond it; its text is trimmed of the padding, so " 5.1" shows as "5.1".
        c.push_back({Keys::outputSource(n),
                     output + QStringLiteral("Quelle"),
                     {{cell}, {cell + inputCellOffset}},
                     showquelle(image, cell).trimmed()});
        // Each flag's box is found through flagField, and its label is taken from the table above,
        // decoded as UTF-8.
        for (const auto& f : flags)
            c.push_back(boxEntry(image, flagField(f.flag, n), output + QString::fromUtf8(f.label)));
    }
    c.push_back(numberEntry(image, field(QLatin1String(Keys::Fehlerblink)),
                            QStringLiteral("Fehler-Blinkfrequenz"), QStringLiteral("x 10 ms")));
    c.push_back(numberEntry(image, field(QLatin1String(Keys::ResetTest)),
                            QStringLiteral("Test Ausgänge nach Reset"),
                            QStringLiteral("x 100 ms")));
    appendImageHead(c, image, outputUnitProfile);
    return c;
}

} // namespace OutputSettings
