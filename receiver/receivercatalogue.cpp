/*
 * Builds the receiver's settings catalogue from a settings image: one entry per setting with a
 * key, a German label prefixed by its section, the image cells or single bits it occupies, and its
 * current value as text. Entries follow in a fixed order: one presence bit per detector, the bit
 * that allows unknown detectors, radio channel and power, the basic settings, the tolerance and
 * its unit, and then what appendImageHead adds for the receiver profile. The image is only read;
 * the power is clamped on a copy.
 */
#include "receiversettings.h"

namespace ReceiverSettings {

// Unit::None and any value outside the switch fall through to the no-check text.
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
    return QStringLiteral("- keine Prüfung -");
}

QString modeText(bool timeRaster)
{
    return timeRaster ? QStringLiteral("Zeitraster-Betrieb")
                      : QStringLiteral("ereignisgesteuerter Betrieb");
}

namespace {

CellBits bitOf(int cell, int bit)
{
    // Masks a single bit in a byte: bit 3 gives 0x08, so `bit` must lie in 0 to 7.
    return {cell, std::uint8_t(1u << bit)};
}

QString shown(const ImageArray& image, Field field)
{
    // Leading and trailing blanks of the field text are dropped.
    return fieldText(image, field).trimmed();
}

} // namespace

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    // Reserving is only a capacity hint; the number of entries does not depend on it.
    c.reserve(44);
    const QString presence = QStringLiteral("Anwesenheitsliste: ");
    for (int n = 1; n <= detectorCount; ++n) {
        const PresenceBit at = presenceBit(n);
        c.push_back(
            {QStringLiteral("CB%1").arg(n),
             presence + QStringLiteral("Melder %1").arg(n),
             {bitOf(at.cell, at.bit)},
             isExpected(image, n) ? QStringLiteral("erwartet") : QStringLiteral("nicht erwartet")});
    }
    c.push_back({QStringLiteral("CBfremd"),
                 presence + QStringLiteral("unbekannte Melder erlauben"),
                 {bitOf(modeCell, foreignBit)},
                 tickedText(bitSet(image, modeCell, foreignBit))});

    // The refresh shows a power above the list as its last item.
    ImageArray clamped = image;
    // clampPower works on a copy, so the image passed in stays untouched, and the clamped index is
    // what selects from powerItems.
    const int power = clampPower(clamped);
    c.push_back({QStringLiteral("HFkanal"),
                 QStringLiteral("HF-Modul: Frequenzkanal"),
                 {{channelCell}},
                 shown(image, Field::Channel)});
    c.push_back({QStringLiteral("HFpower"),
                 QStringLiteral("HF-Modul: Sendeleistung"),
                 {{powerCell}},
                 powerItems().at(power).trimmed() + QStringLiteral(" dBm")});

    const QString basics = QStringLiteral("Geräte-Grundeinstellung: ");
    c.push_back({QStringLiteral("RBzeitraster"),
                 basics + QStringLiteral("Betriebsart"),
                 {bitOf(modeCell, timeRasterBit)},
                 modeText(bitSet(image, modeCell, timeRasterBit))});
    c.push_back({QStringLiteral("raster"),
                 basics + QStringLiteral("Abfrage-Zeitraster"),
                 {{rasterCell}},
                 shown(image, Field::Raster) + QStringLiteral(" x 0,1 s")});
    c.push_back({QStringLiteral("CBmonitor"),
                 basics + QStringLiteral("nur Empfangsbetrieb"),
                 {bitOf(modeCell, monitorBit)},
                 tickedText(bitSet(image, modeCell, monitorBit))});
    c.push_back({QStringLiteral("Lzdelay"),
                 basics + QStringLiteral("Kanal-Zeitdelay"),
                 {{delayCell}},
                 QString::number(image[delayCell]) + QStringLiteral(" ms")});

    const QString tolerance = QStringLiteral("Empfangstoleranz pro Melder: ");
    c.push_back({QStringLiteral("timeout"),
                 tolerance + QStringLiteral("Toleranz"),
                 {{timeoutCell}},
                 shown(image, Field::Timeout)});
    c.push_back({QStringLiteral("timeoutUnit"),
                 tolerance + QStringLiteral("Einheit"),
                 {{unitCell}},
                 unitText(unitShown(image[unitCell]))});

    // The image head entries come last and depend on the receiver profile.
    appendImageHead(c, image, receiverProfile);
    return c;
}

} // namespace ReceiverSettings
