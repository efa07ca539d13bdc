#pragma once

#include "detectorsettings.h"
#include "devicekinds.h"
#include "mainwindowbase.h"

#include <array>

class ChoiceBox;
class EditField;
class QCheckBox;
class QGroupBox;
class QRadioButton;

// Main window of TLWX22, the detector tool: address, operating mode, report
// interval, radio timing, the four digital inputs and the radio settings.
class TFRK5M : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5M(SerialLine* line = nullptr, QWidget* parent = nullptr);

public Q_SLOTS:
    // The edit fields select their text on a click themselves. Each commits
    // on leaving the field and on Enter released; most then refresh, these two
    // have rules of their own.
    void SAdresseExit();
    void TantwortExit();

    void RBereignisClick();
    void RBzeitrasterClick();
    void HFpowerChange(int index);

protected:
    void showDeviceTexts() override;
    void showDeviceData() override;
    SettingsCatalogue settingsCatalogue(const ImageArray& image) const override
    {
        return DeviceKinds::catalogue(profile(), image);
    }

private:
    using Field = DetectorSettings::Field;
    using Box = DetectorSettings::Box;

    // Building the form (urk5mform.cpp).
    void buildSettings();
    QGroupBox* buildBasicGroup(const QRect& geometry);
    QGroupBox* buildRadioGroup(const QRect& geometry);
    QGroupBox* buildInputGroup(const QRect& geometry);
    QGroupBox* buildAnalogGroup(const QRect& geometry);
    // `caption` is the accessible name: what the field is, in the form's words.
    EditField* makeField(Field field, QWidget* parent, const QString& hint, int x, int y,
                         const QString& caption);
    // `caption` defaults to the box's text.
    QCheckBox* makeBox(Box box, QWidget* parent, const QString& text, const QString& hint,
                       const QString& caption = QString());
    void connectRules();

    EditField* field(Field f) const { return fields[std::size_t(f)]; }
    QCheckBox* box(Box b) const { return boxes[std::size_t(b)]; }
    void commitAndRefresh(Field f);
    void boxClick(Box b);

    std::array<EditField*, DetectorSettings::fieldCount> fields{};
    std::array<QCheckBox*, DetectorSettings::boxCount> boxes{};
    QRadioButton* RBereignis = nullptr;
    QRadioButton* RBzeitraster = nullptr;
    ChoiceBox* HFpower = nullptr;
};
