#include "outputunit/urk5oc1.h"

#include "frame/editfield.h"
#include "frame/systembeep.h"
#include "settings/settingkeys.h"

#include <QCheckBox>
#include <QLabel>

using OutputSettings::Flag;
namespace Keys = SettingKeys;

TFRK5EOC1::TFRK5EOC1(SerialLine* line, QWidget* parent)
    : MainWindowBase(outputUnitProfile, line, parent)
{
    buildForm();
    connectRules();
    FormCreate();
}

// --- refresh ------------------------------------------------------------------
//
// The boxes show what the model holds; a box the refresh sets runs its rule,
// which finds nothing to store.

void TFRK5EOC1::showDeviceTexts()
{
    for (EditField* field : {Fehlerblink, ResetTest})
        field->setText(settings().text(field->objectName()));
}

void TFRK5EOC1::showDeviceData()
{
    const SettingsModel& model = settings();
    const auto ticked = [&model](const char* prefix, int n) {
        return model.ticked(Keys::numbered(prefix, n));
    };
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        row(n).Q->setText(model.text(Keys::outputSource(n)));
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        const bool errorActive = ticked(Keys::CBFE, n);
        row(n).CBFE->setChecked(errorActive);
        setControlEnabled(row(n).CBF, errorActive);
    }
    // A disabled B box still shows its stored flag, greyed.
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        row(n).CBF->setChecked(ticked(Keys::CBF, n));
    // Switching an output off only covers its source and its F and B flags.
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        const bool on = ticked(Keys::CBe, n);
        row(n).CBe->setChecked(on);
        row(n).Pd->setVisible(!on);
    }
}

QString TFRK5EOC1::storedValueNote(const EditField* field) const
{
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        if (rows[std::size_t(n - 1)].Q == field)
            return OutputSettings::sourceNote(image.EDATA, OutputSettings::detectorCell(n));
    return {};
}

// --- editing rules ------------------------------------------------------------

void TFRK5EOC1::QExit(int n)
{
    // Only this field and its two cells change: no refresh follows.
    EditField* field = row(n).Q;
    const QString key = Keys::outputSource(n);
    beepFor(settings().apply(key, field->text()).corrections);
    field->setText(settings().text(key));
    markStoredValue(field);
}

void TFRK5EOC1::CBFEClick(int n)
{
    tickSetting(Keys::numbered(Keys::CBFE, n), row(n).CBFE->isChecked());
}

void TFRK5EOC1::CBFClick(int n)
{
    tickSetting(Keys::numbered(Keys::CBF, n), row(n).CBF->isChecked());
}

void TFRK5EOC1::CBeClick(int n)
{
    tickSetting(Keys::numbered(Keys::CBe, n), row(n).CBe->isChecked());
}

void TFRK5EOC1::FehlerblinkExit()
{
    editSetting(Fehlerblink->objectName(), Fehlerblink->text());
}

void TFRK5EOC1::ResetTestExit()
{
    editSetting(ResetTest->objectName(), ResetTest->text());
}
