#include "detectorsettings.h"

#include <algorithm>

namespace DetectorSettings {

QString modeText(bool timeGrid)
{
    return timeGrid ? QStringLiteral("Zeitraster-Betrieb")
                    : QStringLiteral("ereignisgesteuerter Betrieb");
}

namespace {

std::vector<CellBits> cellsOf(Field field)
{
    const FieldDef& f = def(field);
    if (f.bytes == 2)
        return {{f.cell}, {f.cell + 1}};
    return {{f.cell}};
}

SettingEntry fieldEntry(const ImageArray& image, Field field, const QString& name,
                        const QString& unit = {})
{
    QString value = fieldText(image, field).trimmed();
    if (!unit.isEmpty())
        value += QLatin1Char(' ') + unit;
    return {QLatin1String(def(field).name), name, cellsOf(field), value};
}

SettingEntry boxEntry(const ImageArray& image, Box box, const QString& name)
{
    const BoxDef& b = def(box);
    return {QLatin1String(b.name), name, {{b.cell, b.mask}}, tickedText(boxTicked(image, box))};
}

} // namespace

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    c.reserve(30);
    const QString basics = QStringLiteral("Geräte-Grundeinstellung: ");
    c.push_back({SettingKeys::RBzeitraster,
                 basics + QStringLiteral("Betriebsart"),
                 {{modeCell, 0x01}},
                 modeText(timeGridMode(image))});
    c.push_back(
        fieldEntry(image, Field::Twdh, basics + QStringLiteral("wdh"), QStringLiteral("ms")));
    c.push_back(fieldEntry(image, Field::TwdhAnzahl, basics + QStringLiteral("wdhAnzahl")));
    c.push_back(
        fieldEntry(image, Field::Tantwort, basics + QStringLiteral("wait"), QStringLiteral("ms")));
    c.push_back(fieldEntry(image, Field::Testzyklus,
                           basics + QStringLiteral("autom. Meldeintervall"),
                           QStringLiteral("sec")));
    c.push_back(fieldEntry(image, Field::SAdresse, basics + QStringLiteral("Adresse")));

    const QString radio = QStringLiteral("HF-Modul: ");
    c.push_back(fieldEntry(image, Field::HFkanal, radio + QStringLiteral("Frequenzkanal")));
    // The refresh shows a power above the list as its last item.
    ImageArray clamped = image;
    c.push_back({SettingKeys::HFpower,
                 radio + QStringLiteral("Sendeleistung"),
                 {{powerCell}},
                 QString::fromLatin1(powerItems[std::size_t(limitPowerIndex(clamped))]).trimmed() +
                     QStringLiteral(" dBm")});

    for (int i = 0; i < 4; ++i) {
        const QString input = QStringLiteral("digitale Eingänge: Eingang %1 ").arg(i + 1);
        c.push_back(boxEntry(image, Box(int(Box::CBdig1) + i),
                             QStringLiteral("digitale Eingänge: dig. Eingang %1").arg(i + 1)));
        c.push_back(fieldEntry(image, Field(int(Field::Puls1) + i),
                               input + QStringLiteral("min. Pulsdauer"), QStringLiteral("x10 ms")));
        c.push_back(fieldEntry(image, Field(int(Field::halt1) + i),
                               input + QStringLiteral("min. Haltezeit"),
                               QStringLiteral("x100 ms")));
        c.push_back(boxEntry(image, Box(int(Box::CBnoH1) + i),
                             input + QStringLiteral("LowPegel ohne Haltzeit")));
        c.push_back(boxEntry(image, Box(int(Box::CBret1) + i),
                             input + QStringLiteral("HighPegel retriggerbar")));
    }
    appendImageHead(c, image, detectorProfile);
    return c;
}

QStringList settableKeys()
{
    QStringList keys;
    keys << QLatin1String(SettingKeys::RBzeitraster);
    for (const FieldDef& f : fields)
        if (&f != &def(Field::Tantwort))
            keys << QLatin1String(f.name);
    for (const BoxDef& b : boxes)
        keys << QLatin1String(b.name);
    keys << QLatin1String(SettingKeys::HFpower);
    return keys;
}

SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value)
{
    SettingEdit edit;
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) {
        return key == QLatin1String(f.name);
    });
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const BoxDef& b) { return key == QLatin1String(b.name); });
    if (field != fields.end() && field != &def(Field::Tantwort)) {
        const auto f = Field(field - fields.begin());
        // An address of 0 is stored as 1.
        edit.accepted = numberRangeText(f == Field::SAdresse ? 1 : 0, int(field->bound));
        const Checked<int> entry = commitField(image, f, value);
        const int stored = entry.value;
        bool ok = false;
        const int typed = value.trimmed().toInt(&ok);
        edit.corrected = entry.corrected() || (ok && typed != stored);
        // The form's follow-up: a committed address resets the repeat interval.
        if (f == Field::SAdresse)
            commitField(image, Field::Twdh, repeatIntervalText(stored));
    } else if (box != boxes.end()) {
        applyTicked(edit, value, [&](bool on) { setBox(image, Box(box - boxes.begin()), on); });
    } else if (key == QLatin1String(SettingKeys::RBzeitraster)) {
        applyTicked(edit, value, [&](bool on) { setTimeGridMode(image, on); });
    } else if (key == QLatin1String(SettingKeys::HFpower)) {
        int index = -1;
        QStringList items;
        for (int i = 0; i < powerItemCount; ++i) {
            items << QLatin1String(powerItems[std::size_t(i)]).trimmed();
            if (items.constLast() == value.trimmed())
                index = i;
        }
        edit.accepted = itemsText(items);
        storePowerIndex(image, index);
        limitPowerIndex(image);
        edit.corrected = index < 0;
    } else {
        edit.result = SettingEdit::Result::UnknownKey;
    }
    return edit;
}

} // namespace DetectorSettings
