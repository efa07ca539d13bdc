/*
 * Gives DetectorModel its detector rules on top of SettingsModel: the catalogue, a follow-up after
 * an address commit, and the derived cells on refresh. Both hooks commit text through
 * commitNumber, so the target field's own range rule applies and its corrections are counted.
 */
#include "settings/detectormodel.h"

#include "settings/settingkeys.h"

namespace DS = DetectorSettings;

DetectorModel::DetectorModel(ImageArray& image)
    : SettingsModel(detectorProfile, image, DS::fields())
{}

SettingsCatalogue DetectorModel::catalogue() const
{
    return DS::catalogue(image);
}

// For any key other than the address this does nothing and returns 0. For the address it returns
// the corrections of its own commit; for example, stored address 3 commits "251" into the repeat
// interval.
int DetectorModel::followUp(const SettingField& field, int stored)
{
    if (field.key != QLatin1String(SettingKeys::SAdresse))
        return 0;
    return commitNumber(image, fieldOf(SettingKeys::Twdh), DS::repeatIntervalText(stored))
        .corrections;
}

int DetectorModel::deriveCells()
{
    RadioSettings::clampPower(image);
    return commitNumber(image, fieldOf(SettingKeys::Tantwort), DS::waitTimeText(image)).corrections;
}
