#include "urk5oc1.h"

#include "codecs.h"
#include "editfield.h"
#include "systembeep.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>

using OutputSettings::Flag;

TFRK5EOC1::TFRK5EOC1(SerialLine* line, QWidget* parent)
    : MainWindowBase(outputUnitProfile, line, parent)
{
    buildForm();
    connectRules();
    FormCreate();
}

// --- refresh ------------------------------------------------------------------

void TFRK5EOC1::showDeviceTexts()
{
    Fehlerblink->setText(OutputSettings::timeText(image.EDATA, OutputSettings::blinkTimeCell));
    ResetTest->setText(OutputSettings::timeText(image.EDATA, OutputSettings::resetTestTimeCell));
}

void TFRK5EOC1::showDeviceData()
{
    const ImageArray& cells = image.EDATA;
    const QScopedValueRollback<bool> guard(refreshing, true);
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        row(n).Q->setText(OutputSettings::showquelle(cells, OutputSettings::detectorCell(n)));
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        const bool errorActive = OutputSettings::flagTicked(cells, Flag::ErrorActive, n);
        row(n).CBFE->setChecked(errorActive);
        setControlEnabled(row(n).CBF, errorActive);
    }
    // A disabled B box still shows its stored flag, greyed.
    for (int n = 1; n <= OutputSettings::outputCount; ++n)
        row(n).CBF->setChecked(OutputSettings::flagTicked(cells, Flag::Blink, n));
    // Switching an output off only covers its source and its F and B flags.
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        const bool on = OutputSettings::flagTicked(cells, Flag::On, n);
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
    const Checked<QString> source =
        OutputSettings::checkfeld(field->text(), image.EDATA, OutputSettings::detectorCell(n));
    beepFor(source.corrections);
    field->setText(source.value);
    markStoredValue(field);
}

void TFRK5EOC1::flagClicked(Flag flag, int n, bool ticked)
{
    OutputSettings::storeFlag(image.EDATA, flag, n, ticked);
    if (!refreshing)
        showdata();
}

void TFRK5EOC1::CBFEClick(int n)
{
    flagClicked(Flag::ErrorActive, n, row(n).CBFE->isChecked());
}

void TFRK5EOC1::CBFClick(int n)
{
    flagClicked(Flag::Blink, n, row(n).CBF->isChecked());
}

void TFRK5EOC1::CBeClick(int n)
{
    flagClicked(Flag::On, n, row(n).CBe->isChecked());
}

void TFRK5EOC1::FehlerblinkExit()
{
    beepFor(
        OutputSettings::storeTime(image.EDATA, OutputSettings::blinkTimeCell, Fehlerblink->text())
            .corrections);
    showdata();
}

void TFRK5EOC1::ResetTestExit()
{
    beepFor(
        OutputSettings::storeTime(image.EDATA, OutputSettings::resetTestTimeCell, ResetTest->text())
            .corrections);
    showdata();
}
