#include "detector/urk5m.h"

#include "frame/editfield.h"
#include "frame/systembeep.h"
#include "settings/detectorsettings.h"
#include "settings/settingkeys.h"

#include <QCheckBox>
#include <QRadioButton>

namespace Keys = SettingKeys;

TFRK5M::TFRK5M(SerialLine* line, QWidget* parent) : MainWindowBase(detectorProfile, line, parent)
{
    buildSettings();
    connectRules();
    FormCreate();
}

// --- refresh ----------------------------------------------------------------

void TFRK5M::showField(const QString& key)
{
    fields.value(key)->setText(settings().text(key));
}

void TFRK5M::showDeviceTexts()
{
    showField(QLatin1String(Keys::SAdresse));
}

void TFRK5M::showDeviceData()
{
    showField(QLatin1String(Keys::SAdresse));

    const bool timeGrid = settings().ticked(QLatin1String(Keys::RBzeitraster));
    (timeGrid ? RBzeitraster : RBereignis)->setChecked(true);
    // Disabling the focused interval field puts the focus aside: that is not the
    // user leaving the field, so a pending entry is not committed (the field shows
    // the stored value below), and no other field receives the focus.
    setControlEnabled(field(Keys::Testzyklus), !timeGrid);

    showField(QLatin1String(Keys::HFkanal));
    HFpower->showItem(settings().choice(QLatin1String(Keys::HFpower)));

    // The wait time the model's refresh has derived from the address.
    for (const char* key : {Keys::Testzyklus, Keys::Tantwort, Keys::Twdh, Keys::TwdhAnzahl})
        showField(QLatin1String(key));

    for (const SettingField& f : settings().fields())
        if (QCheckBox* box = boxes.value(f.key))
            box->setChecked(settings().ticked(f.key));

    for (int n = 1; n <= DetectorSettings::inputCount; ++n) {
        showField(Keys::numbered(Keys::Puls, n));
        showField(Keys::numbered(Keys::halt, n));
    }
}

// --- rules --------------------------------------------------------------------

void TFRK5M::SAdresseExit()
{
    // The model's follow-up resets the repeat interval for the address.
    editSetting(QLatin1String(Keys::SAdresse), field(Keys::SAdresse)->text());
}

void TFRK5M::TantwortExit()
{
    // The field is the refresh's: disabled, it takes no entry of the user's. A
    // commit stores its text without a refresh of its own.
    beepFor(
        settings().apply(QLatin1String(Keys::Tantwort), field(Keys::Tantwort)->text()).corrections);
}

void TFRK5M::RBereignisClick()
{
    tickSetting(QLatin1String(Keys::RBzeitraster), false);
}

void TFRK5M::RBzeitrasterClick()
{
    tickSetting(QLatin1String(Keys::RBzeitraster), true);
}

void TFRK5M::HFpowerChange(int index)
{
    editSetting(QLatin1String(Keys::HFpower),
                index >= 0 ? HFpower->itemText(index) : HFpower->currentText());
}
