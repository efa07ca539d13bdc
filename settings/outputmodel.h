#pragma once

#include "settings/outputsettings.h"
#include "settings/settingsmodel.h"

// The output unit's settings model: the sources' own entry rule (checkfeld),
// the flag boxes and the two times. Its refresh derives nothing.
class OutputModel : public SettingsModel
{
public:
    explicit OutputModel(ImageArray& image);

    SettingsCatalogue catalogue() const override;

protected:
    // An output's source: "detector.input", corrected part by part.
    EditOutcome applyOwn(const SettingField& field, const QString& text) override;
    // The source as the form shows it: " 5.1".
    QString ownText(const SettingField& field) const override;
};
