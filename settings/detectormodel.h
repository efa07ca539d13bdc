#pragma once

#include "settings/detectorsettings.h"
#include "settings/settingsmodel.h"

// The detector's settings model: a committed address resets the repeat
// interval, and every refresh derives the wait time from the address.
class DetectorModel : public SettingsModel
{
public:
    explicit DetectorModel(ImageArray& image);

    SettingsCatalogue catalogue() const override;

protected:
    // Every address commit resets the repeat interval to its default for the
    // address, even when the address did not change.
    int followUp(const SettingField& field, int stored) override;
    // The power repaired, and the wait time committed from the address through
    // its field's rule (address 0 gives a negative text: one correction).
    int deriveCells() override;
};
