/*
 * Renders the receiver's image as catalogue entries in form order: the 32 presence bits, the
 * foreign-detector option, the radio module, the basic settings, and the supervision tolerance
 * with its unit, followed by whatever appendImageHead adds. Each entry pairs a control key with a
 * German caption, the cells it occupies and the value in words. Fields from the table go through
 * numberEntry and boxEntry, while the delay and the unit are built straight from their cells.
 */
#include "settings/receiversettings.h"

#include "settings/settingkeys.h"

namespace ReceiverSettings {

namespace Keys = SettingKeys;

QString unitText(Unit unit)
{
    switch (unit) {
    case Unit::Seconds:
        return QStringLiteral("Sekunden");
    case Unit::Minutes:
        return QStringLiteral("Minuten");
    case Unit::Hours:
        return QStringLiteral("Stunden");
    case Unit::None:
        break;
    }
    // Unit::None and any value outside the enum fall out of the switch to the no-supervision
    // caption.
    return QStringLiteral("- keine Prüfung -");
}

QString unitButton(Unit unit)
{
    switch (unit) {
    case Unit::Seconds:
        return QStringLiteral("RBsec");
    case Unit::Minutes:
        return QStringLiteral("RBmin");
    case Unit::Hours:
        return QStringLiteral("RBstd");
    case Unit::None:
        break;
    }
    return QStringLiteral("RBoff");
}

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    // Thirty-two presence entries and nine others are pushed here before appendImageHead adds its
    // own.
    c.reserve(44);
    const QString presence = QStringLiteral("Anwesenheitsliste: ");
    for (int n = 1; n <= detectorCount; ++n) {
        const SettingField& box = field(Keys::presenceBox(n));
        c.push_back(
            {box.key, presence + QStringLiteral("Melder %1").arg(n), cellsOf(box),
             isExpected(image, n) ? QStringLiteral("erwartet") : QStringLiteral("nicht erwartet")});
    }
    c.push_back(boxEntry(image, field(QLatin1String(Keys::CBfremd)),
                         presence + QStringLiteral("unbekannte Melder erlauben")));

    const QString radio = QStringLiteral("HF-Modul: ");
    c.push_back(numberEntry(image, field(QLatin1String(Keys::HFkanal)),
                            radio + QStringLiteral("Frequenzkanal")));
    c.push_back(RadioSettings::powerEntry(image, radio + QStringLiteral("Sendeleistung")));

    const QString basics = QStringLiteral("Geräte-Grundeinstellung: ");
    c.push_back(RadioSettings::modeEntry(image, basics + QStringLiteral("Betriebsart")));
    c.push_back(numberEntry(image, field(QLatin1String(Keys::raster)),
                            basics + QStringLiteral("Abfrage-Zeitraster"),
                            QStringLiteral("x 0,1 s")));
    c.push_back(boxEntry(image, field(QLatin1String(Keys::CBmonitor)),
                         basics + QStringLiteral("nur Empfangsbetrieb")));
    // Cell 13 has no field in the table, so its raw byte is listed directly, in milliseconds.
    c.push_back({Keys::Lzdelay,
                 basics + QStringLiteral("Kanal-Zeitdelay"),
                 {{delayCell}},
                 QString::number(image[delayCell]) + QStringLiteral(" ms")});

    const QString tolerance = QStringLiteral("Empfangstoleranz pro Melder: ");
    c.push_back(numberEntry(image, field(QLatin1String(Keys::timeout)),
                            tolerance + QStringLiteral("Toleranz")));
    // unitShown maps any code other than 1, 2 or 4 to none, so a stored 3, for example, reads "-
    // keine Prüfung -".
    c.push_back({Keys::timeoutUnit,
                 tolerance + QStringLiteral("Einheit"),
                 {{unitCell}},
                 unitText(unitShown(image[unitCell]))});

    appendImageHead(c, image, receiverProfile);
    return c;
}

} // namespace ReceiverSettings
