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

namespace {

const struct
{
    const char* prefix;
    Flag flag;
} flagKeys[] = {{"CBFE", Flag::ErrorActive}, {"CBF", Flag::Blink}, {"CBe", Flag::On}};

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
        keys << QStringLiteral("Q%1").arg(n);
        for (const auto& f : flagKeys)
            keys << QLatin1String(f.prefix) + QString::number(n);
    }
    keys << QStringLiteral("Fehlerblink") << QStringLiteral("ResetTest");
    return keys;
}

SettingEdit applySetting(ImageArray& image, const QString& key, const QString& value)
{
    SettingEdit edit;
    if (const int n = outputOf(key, "Q")) {
        edit.accepted = QStringLiteral("Melder.Eingang von 1.1 bis %1.%2, oder 0.0")
                            .arg(maxDetector)
                            .arg(maxInput);
        const Checked<QString> stored = checkfeld(value, image, detectorCell(n));
        edit.corrected = stored.corrected() || stored.value.trimmed() != value.trimmed();
    } else if (key == QLatin1String("Fehlerblink") || key == QLatin1String("ResetTest")) {
        const int cell = key == QLatin1String("Fehlerblink") ? blinkTimeCell : resetTestTimeCell;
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
