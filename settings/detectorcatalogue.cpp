/*
 * Builds the detector's settings in words from an image. The entries come in form order: the basic
 * settings, the radio module, then for each input its active box, two times and two flags, and
 * last the image head through appendImageHead. Each entry pairs a label with the field that
 * DetectorSettings::field looks up by key, so the labels follow the form while the cells come from
 * the field table.
 */
#include "settings/detectorsettings.h"

#include "settings/settingkeys.h"

namespace DetectorSettings {

namespace Keys = SettingKeys;

namespace {

// Shortens the number entries: it looks the field up by its key and passes the label and the unit
// through, with the unit left empty for unitless values.
SettingEntry fieldEntry(const ImageArray& image, const QString& key, const QString& name,
                        const QString& unit = {})
{
    return numberEntry(image, field(key), name, unit);
}

} // namespace

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    // The code below pushes 28 entries (six basics, two radio, five for each of four inputs)
    // before appendImageHead adds the head; 30 is only a reserve, not a limit.
    c.reserve(30);
    const QString basics = QStringLiteral("Geräte-Grundeinstellung: ");
    c.push_back(RadioSettings::modeEntry(image, basics + QStringLiteral("Betriebsart")));
    c.push_back(fieldEntry(image, QLatin1String(Keys::Twdh), basics + QStringLiteral("wdh"),
                           QStringLiteral("ms")));
    c.push_back(
        fieldEntry(image, QLatin1String(Keys::TwdhAnzahl), basics + QStringLiteral("wdhAnzahl")));
    c.push_back(fieldEntry(image, QLatin1String(Keys::Tantwort), basics + QStringLiteral("wait"),
                           QStringLiteral("ms")));
    c.push_back(fieldEntry(image, QLatin1String(Keys::Testzyklus),
                           basics + QStringLiteral("autom. Meldeintervall"),
                           QStringLiteral("sec")));
    c.push_back(
        fieldEntry(image, QLatin1String(Keys::SAdresse), basics + QStringLiteral("Adresse")));

    const QString radio = QStringLiteral("HF-Modul: ");
    c.push_back(
        fieldEntry(image, QLatin1String(Keys::HFkanal), radio + QStringLiteral("Frequenzkanal")));
    c.push_back(RadioSettings::powerEntry(image, radio + QStringLiteral("Sendeleistung")));

    // Inputs are numbered from 1, as the keys and labels use them; the box label has its own
    // wording, while the other four entries share the `input` prefix.
    for (int n = 1; n <= inputCount; ++n) {
        const QString input = QStringLiteral("digitale Eingänge: Eingang %1 ").arg(n);
        c.push_back(boxEntry(image, field(Keys::digitalInputBox(n)),
                             QStringLiteral("digitale Eingänge: dig. Eingang %1").arg(n)));
        c.push_back(fieldEntry(image, Keys::numbered(Keys::Puls, n),
                               input + QStringLiteral("min. Pulsdauer"), QStringLiteral("x10 ms")));
        c.push_back(fieldEntry(image, Keys::numbered(Keys::halt, n),
                               input + QStringLiteral("min. Haltezeit"),
                               QStringLiteral("x100 ms")));
        c.push_back(boxEntry(image, field(Keys::numbered(Keys::CBnoH, n)),
                             input + QStringLiteral("LowPegel ohne Haltzeit")));
        c.push_back(boxEntry(image, field(Keys::numbered(Keys::CBret, n)),
                             input + QStringLiteral("HighPegel retriggerbar")));
    }
    appendImageHead(c, image, detectorProfile);
    return c;
}

} // namespace DetectorSettings
