#pragma once

#include "frame/mainwindowbase.h"
#include "settings/outputsettings.h"

#include <array>

class EditField;
class QCheckBox;
class QGroupBox;
class QLabel;

// Main window of RK5E_DE16, the output unit tool: the sources and flags of the 16
// outputs and the two time values, in `GroupBox2` on `Panel2`.
//
// The handlers of the sixteen rows take the output number n (1..16): `QExit(n)`
// is `Q`n's exit and Enter rule, `CBFEClick(n)` the click rule of `CBFE`n, and so on.
// The edit fields select their text on a click themselves. The rules hand each
// control's value to the output unit's settings model.
class TFRK5EOC1 : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5EOC1(SerialLine* line = nullptr, QWidget* parent = nullptr);

public Q_SLOTS:
    void QExit(int n);
    void CBFEClick(int n);
    void CBFClick(int n);
    void CBeClick(int n);
    void FehlerblinkExit();
    void ResetTestExit();

protected:
    void showDeviceTexts() override;
    void showDeviceData() override;
    QString storedValueNote(const EditField* field) const override;

private:
    struct Row
    {
        EditField* Q = nullptr;
        QCheckBox* CBFE = nullptr;
        QCheckBox* CBF = nullptr;
        QCheckBox* CBe = nullptr;
        QLabel* Pd = nullptr;
    };

    // Building the form (urk5oc1form.cpp).
    void buildForm();
    void buildHeadsAndRows();
    void buildLegend();
    void buildTimesAndReset();
    void connectRules();

    Row& row(int n) { return rows[std::size_t(n - 1)]; }

    QGroupBox* GroupBox2 = nullptr;
    std::array<Row, OutputSettings::outputCount> rows{};
    EditField* Fehlerblink = nullptr;
    EditField* ResetTest = nullptr;
};
