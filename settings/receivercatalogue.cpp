#include "receiversettings.h"

#include "settingkeys.h"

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
    return {cell, std::uint8_t(1u << bit)};
}

QString shown(const ImageArray& image, Field field)
{
    return fieldText(image, field).trimmed();
}

} // namespace

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    c.reserve(44);
    const QString presence = QStringLiteral("Anwesenheitsliste: ");
    for (int n = 1; n <= detectorCount; ++n) {
        const PresenceBit at = presenceBit(n);
        c.push_back(
            {Keys::presenceBox(n),
             presence + QStringLiteral("Melder %1").arg(n),
             {bitOf(at.cell, at.bit)},
             isExpected(image, n) ? QStringLiteral("erwartet") : QStringLiteral("nicht erwartet")});
    }
    c.push_back({Keys::CBfremd,
                 presence + QStringLiteral("unbekannte Melder erlauben"),
                 {bitOf(modeCell, foreignBit)},
                 tickedText(bitSet(image, modeCell, foreignBit))});

    // The refresh shows a power above the list as its last item.
    ImageArray clamped = image;
    const int power = clampPower(clamped);
    c.push_back({Keys::HFkanal,
                 QStringLiteral("HF-Modul: Frequenzkanal"),
                 {{channelCell}},
                 shown(image, Field::Channel)});
    c.push_back({Keys::HFpower,
                 QStringLiteral("HF-Modul: Sendeleistung"),
                 {{powerCell}},
                 powerItems().at(power).trimmed() + QStringLiteral(" dBm")});

    const QString basics = QStringLiteral("Geräte-Grundeinstellung: ");
    c.push_back({Keys::RBzeitraster,
                 basics + QStringLiteral("Betriebsart"),
                 {bitOf(modeCell, timeRasterBit)},
                 modeText(bitSet(image, modeCell, timeRasterBit))});
    c.push_back({Keys::raster,
                 basics + QStringLiteral("Abfrage-Zeitraster"),
                 {{rasterCell}},
                 shown(image, Field::Raster) + QStringLiteral(" x 0,1 s")});
    c.push_back({Keys::CBmonitor,
                 basics + QStringLiteral("nur Empfangsbetrieb"),
                 {bitOf(modeCell, monitorBit)},
                 tickedText(bitSet(image, modeCell, monitorBit))});
    c.push_back({Keys::Lzdelay,
                 basics + QStringLiteral("Kanal-Zeitdelay"),
                 {{delayCell}},
                 QString::number(image[delayCell]) + QStringLiteral(" ms")});

    const QString tolerance = QStringLiteral("Empfangstoleranz pro Melder: ");
    c.push_back({Keys::timeout,
                 tolerance + QStringLiteral("Toleranz"),
                 {{timeoutCell}},
                 shown(image, Field::Timeout)});
    c.push_back({Keys::timeoutUnit,
                 tolerance + QStringLiteral("Einheit"),
                 {{unitCell}},
                 unitText(unitShown(image[unitCell]))});

    appendImageHead(c, image, receiverProfile);
    return c;
}

namespace {

const QString unitButtons[] = {QStringLiteral("RBoff"), QStringLiteral("RBsec"),
                               QStringLiteral("RBmin"), QStringLiteral("RBstd")};
const Unit unitOfButton[] = {Unit::None, Unit::Seconds, Unit::Minutes, Unit::Hours};

// A detector's box: "CB1".."CB32", else 0.
int presenceKey(const QString& key)
{
    if (!key.startsWith(QLatin1String(Keys::CB)))
        return 0;
    bool ok = false;
    const int n = QStringView(key).mid(2).toInt(&ok);
    return ok && n >= 1 && n <= detectorCount && key == Keys::presenceBox(n) ? n : 0;
}

bool storedOtherThanTyped(const QString& typed, int stored)
{
    bool ok = false;
    const int number = typed.trimmed().toInt(&ok);
    return ok && number != stored;
}

} // namespace

QStringList settableKeys()
{
    QStringList keys;
    for (int n = 1; n <= detectorCount; ++n)
        keys << Keys::presenceBox(n);
    for (const char* key : {Keys::CBfremd, Keys::HFkanal, Keys::HFpower, Keys::RBzeitraster,
                            Keys::raster, Keys::CBmonitor, Keys::timeout, Keys::timeoutUnit})
        keys << QLatin1String(key);
    return keys;
}

SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value)
{
    SettingEdit edit;
    const auto field = [&](Field f) {
        edit.accepted = numberRangeText(ruleOf(f).lowerLimit, ruleOf(f).bound);
        const Checked<int> entry = commitField(image, f, value);
        edit.corrected = entry.corrected() || storedOtherThanTyped(value, entry.value);
    };

    if (const int n = presenceKey(key)) {
        applyTicked(edit, value, [&](bool on) { setExpected(image, n, on); });
    } else if (key == QLatin1String(Keys::CBfremd)) {
        applyTicked(edit, value, [&](bool on) { setBit(image, modeCell, foreignBit, on); });
    } else if (key == QLatin1String(Keys::CBmonitor)) {
        applyTicked(edit, value, [&](bool on) { setBit(image, modeCell, monitorBit, on); });
    } else if (key == QLatin1String(Keys::RBzeitraster)) {
        applyTicked(edit, value, [&](bool on) { setBit(image, modeCell, timeRasterBit, on); });
    } else if (key == QLatin1String(Keys::HFkanal)) {
        field(Field::Channel);
    } else if (key == QLatin1String(Keys::raster)) {
        field(Field::Raster);
    } else if (key == QLatin1String(Keys::timeout)) {
        field(Field::Timeout);
    } else if (key == QLatin1String(Keys::HFpower)) {
        QStringList items = powerItems();
        int index = -1;
        for (int i = 0; i < items.size(); ++i) {
            items[i] = items[i].trimmed();
            if (items[i] == value.trimmed())
                index = i;
        }
        edit.accepted = itemsText(items);
        storePower(image, index);
        clampPower(image);
        edit.corrected = index < 0;
    } else if (key == QLatin1String(Keys::timeoutUnit)) {
        edit.result = SettingEdit::Result::BadValue;
        edit.accepted =
            QStringList(std::begin(unitButtons), std::end(unitButtons)).join(QStringLiteral(", "));
        for (int i = 0; i < 4; ++i) {
            if (value == unitButtons[i] || value == unitText(unitOfButton[i])) {
                storeUnit(image, unitOfButton[i]);
                edit.result = SettingEdit::Result::Stored;
            }
        }
    } else {
        edit.result = SettingEdit::Result::UnknownKey;
    }
    return edit;
}

} // namespace ReceiverSettings
