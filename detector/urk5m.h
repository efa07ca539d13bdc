#pragma once

#include "frame/mainwindowbase.h"

#include <QHash>

class ChoiceBox;
class EditField;
class QCheckBox;
class QGroupBox;
class QRadioButton;

// Main window of TLWX22, the detector tool: address, operating mode, report
// interval, radio timing, the four digital inputs and the radio settings. Its
// rules hand each control's value to the detector's settings model.
class TFRK5M : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5M(SerialLine* line = nullptr, QWidget* parent = nullptr);

public Q_SLOTS:
    // The edit fields select their text on a click themselves. Each commits
    // on leaving the field and on Enter released and refreshes; these two are
    // named for the model's rules behind them.
    void SAdresseExit();
    void TantwortExit();

    void RBereignisClick();
    void RBzeitrasterClick();
    void HFpowerChange(int index);

protected:
    void showDeviceTexts() override;
    void showDeviceData() override;

private:
    // Building the form (urk5mform.cpp).
    void buildSettings();
    QGroupBox* buildBasicGroup(const QRect& geometry);
    QGroupBox* buildRadioGroup(const QRect& geometry);
    QGroupBox* buildInputGroup(const QRect& geometry);
    QGroupBox* buildAnalogGroup(const QRect& geometry);
    // `caption` is the accessible name: what the field is, in the form's words.
    EditField* makeField(const QString& key, QWidget* parent, const QString& hint, int x, int y,
                         const QString& caption);
    // `caption` defaults to the box's text.
    QCheckBox* makeBox(const QString& key, QWidget* parent, const QString& text,
                       const QString& hint, const QString& caption = QString());
    void connectRules();

    EditField* field(const char* key) const { return fields.value(QLatin1String(key)); }
    void showField(const QString& key);

    // The form's fields and boxes by their keys.
    QHash<QString, EditField*> fields;
    QHash<QString, QCheckBox*> boxes;
    QRadioButton* RBereignis = nullptr;
    QRadioButton* RBzeitraster = nullptr;
    ChoiceBox* HFpower = nullptr;
};
