/*
 * Sends the output sources, which have their own entry rule, to checkfeld and showquelle, and
 * leaves the boxes and numbers to SettingsModel.
 */
#include "settings/outputmodel.h"

namespace OS = OutputSettings;

OutputModel::OutputModel(ImageArray& image) : SettingsModel(outputUnitProfile, image, OS::fields())
{}

SettingsCatalogue OutputModel::catalogue() const
{
    return OS::catalogue(image);
}

// The edit counts as corrected when checkfeld made corrections or when its stored text differs
// from the entry after trimming. So "5.1" against " 5.1" is not a correction, but "5", which has
// no point and is stored as 0.0, is one even with no corrections counted.
EditOutcome OutputModel::applyOwn(const SettingField& field, const QString& text)
{
    EditOutcome edit;
    edit.accepted = QStringLiteral("Melder.Eingang von 1.1 bis %1.%2, oder 0.0")
                        .arg(OS::maxDetector)
                        .arg(OS::maxInput);
    const Checked<QString> stored = OS::checkfeld(text, image, field.cell);
    edit.corrections = stored.corrections;
    edit.corrected = stored.corrected() || stored.value.trimmed() != text.trimmed();
    return edit;
}

QString OutputModel::ownText(const SettingField& field) const
{
    return OS::showquelle(image, field.cell);
}
