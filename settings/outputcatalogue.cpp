#include "outputsettings.h"

#include "codecs.h"
#include "settingkeys.h"

namespace OutputSettings {

namespace Keys = SettingKeys;

QString timeText(const ImageArray& image, int cell)
{
    return setString(3, image[std::size_t(cell)]);
}

SettingsCatalogue catalogue(const ImageArray& image)
{
    SettingsCatalogue c;
    c.reserve(4 * outputCount + 3);
    const struct
    {
        Flag flag;
        const char* key;
        const char* label;
    } flags[] = {
        {Flag::ErrorActive, Keys::CBFE, "F (aktiv bei eigenem Fehler)"},
        {Flag::Blink, Keys::CBF, "B (blinkt bei Fehlerverhalten)"},
        {Flag::On, Keys::CBe, "on (aktiviert den Ausgang)"},
    };
    for (int n = 1; n <= outputCount; ++n) {
        const QString output = QStringLiteral("Ausgang %1: ").arg(n);
        const int cell = detectorCell(n);
        c.push_back({Keys::outputSource(n),
                     output + QStringLiteral("Quelle"),
                     {{cell}, {cell + inputCellOffset}},
                     showquelle(image, cell).trimmed()});
        for (const auto& f : flags)
            c.push_back({Keys::numbered(f.key, n),
                         output + QString::fromUtf8(f.label),
                         {{flagCell(f.flag, n), flagMask(n)}},
                         tickedText(flagTicked(image, f.flag, n))});
    }
    c.push_back({Keys::Fehlerblink,
                 QStringLiteral("Fehler-Blinkfrequenz"),
                 {{blinkTimeCell}},
                 timeText(image, blinkTimeCell).trimmed() + QStringLiteral(" x 10 ms")});
    c.push_back({Keys::ResetTest,
                 QStringLiteral("Test Ausgänge nach Reset"),
                 {{resetTestTimeCell}},
                 timeText(image, resetTestTimeCell).trimmed() + QStringLiteral(" x 100 ms")});
    appendImageHead(c, image, outputUnitProfile);
    return c;
}

namespace {

const struct
{
    const char* prefix;
    Flag flag;
} flagKeys[] = {{Keys::CBFE, Flag::ErrorActive}, {Keys::CBF, Flag::Blink}, {Keys::CBe, Flag::On}};

// The output number of "Q3", "CBFE12" and the like for `prefix`, else 0.
int outputOf(const QString& key, const char* prefix)
{
    const QLatin1String p(prefix);
    if (!key.startsWith(p))
        return 0;
    bool ok = false;
    const int n = QStringView(key).mid(p.size()).toInt(&ok);
    return ok && n >= 1 && n <= outputCount && key == p + QString::number(n) ? n : 0;
}

} // namespace

QStringList settableKeys()
{
    QStringList keys;
    for (int n = 1; n <= outputCount; ++n) {
        keys << Keys::outputSource(n);
        for (const auto& f : flagKeys)
            keys << QLatin1String(f.prefix) + QString::number(n);
    }
    keys << QLatin1String(Keys::Fehlerblink) << QLatin1String(Keys::ResetTest);
    return keys;
}

SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value)
{
    SettingEdit edit;
    if (const int n = outputOf(key, Keys::Q)) {
        edit.accepted = QStringLiteral("Melder.Eingang von 1.1 bis %1.%2, oder 0.0")
                            .arg(maxDetector)
                            .arg(maxInput);
        const Checked<QString> stored = checkfeld(value, image, detectorCell(n));
        edit.corrected = stored.corrected() || stored.value.trimmed() != value.trimmed();
    } else if (key == QLatin1String(Keys::Fehlerblink) || key == QLatin1String(Keys::ResetTest)) {
        const int cell =
            key == QLatin1String(Keys::Fehlerblink) ? blinkTimeCell : resetTestTimeCell;
        edit.accepted = numberRangeText(0, maxTime);
        const Checked<int> stored = storeTime(image, cell, value);
        bool ok = false;
        const int typed = value.trimmed().toInt(&ok);
        edit.corrected = stored.corrected() || (ok && typed != stored.value);
    } else {
        edit.result = SettingEdit::Result::UnknownKey;
        for (const auto& f : flagKeys) {
            if (const int n = outputOf(key, f.prefix)) {
                edit.result = SettingEdit::Result::Stored;
                applyTicked(edit, value, [&](bool on) { storeFlag(image, f.flag, n, on); });
            }
        }
    }
    return edit;
}

} // namespace OutputSettings
