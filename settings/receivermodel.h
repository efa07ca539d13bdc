#pragma once

#include "settings/receiversettings.h"
#include "settings/settingsmodel.h"

#include <functional>

// The receiver's settings model. Beside the image it keeps what the form holds
// itself: the channel delay's multiplier ("zusmul") and the supervision unit
// its buttons show, on which the refresh's rule for cell 37 depends.
class ReceiverModel : public SettingsModel
{
public:
    explicit ReceiverModel(ImageArray& image);

    SettingsCatalogue catalogue() const override;

    // The diagnostic window's adoption: the detectors `present` names become the
    // presence list, every other detector is no longer expected.
    void adoptPresent(const std::function<bool(int detector)>& present);

protected:
    // The supervision unit: a button's name or caption.
    EditOutcome applyOwn(const SettingField& field, const QString& text) override;
    // The multiplier's text, the unit's caption.
    QString ownText(const SettingField& field) const override;
    // The code of the unit shown.
    int ownChoice(const SettingField& field) const override;
    // A committed multiplier is kept as plain decimal text.
    int followUp(const SettingField& field, int stored) override;
    // The channel delay from the multiplier, the power repaired, cell 37 as the
    // unit buttons show it.
    int deriveCells() override;

private:
    QString multiplier = ReceiverSettings::defaultMultiplierText();
    ReceiverSettings::Unit shownUnit = ReceiverSettings::Unit::None;
};
