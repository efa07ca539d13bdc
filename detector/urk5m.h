#pragma once

#include "detectorsettings.h"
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
    // Edit fields: Click selects the text; Exit commits it (on leaving the field
    // and on Enter released).
    void SAdresseClick();
    void SAdresseExit();
    void TestzyklusClick();
    void TestzyklusExit();
    void TantwortClick();
    void TantwortExit();
    void TwdhClick();
    void TwdhExit();
    void TwdhAnzahlClick();
    void TwdhAnzahlExit();
    void Puls1Click();
    void Puls1Exit();
    void Puls2Click();
    void Puls2Exit();
    void Puls3Click();
    void Puls3Exit();
    void Puls4Click();
    void Puls4Exit();
    void halt1Click();
    void halt1Exit();
    void halt2Click();
    void halt2Exit();
    void halt3Click();
    void halt3Exit();
    void halt4Click();
    void halt4Exit();
    void HFkanalClick();
    void HFkanalExit();

    void CBdig1Click();
    void CBdig2Click();
    void CBdig3Click();
    void CBdig4Click();
    void CBret1Click();
    void CBret2Click();
    void CBret3Click();
    void CBret4Click();
    void CBnoH1Click();
    void CBnoH2Click();
    void CBnoH3Click();
    void CBnoH4Click();

    void RBereignisClick();
    void RBzeitrasterClick();
    void HFpowerChange(int index);

protected:
    void showDeviceTexts() override;
    void showDeviceData() override;
    SettingsCatalogue settingsCatalogue(const ImageArray& image) const override
    {
        return DetectorSettings::catalogue(image);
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
    void selectText(Field f);
    void commitAndRefresh(Field f);
    void boxClick(Box b);

    std::array<EditField*, DetectorSettings::fieldCount> fields{};
    std::array<QCheckBox*, DetectorSettings::boxCount> boxes{};
    QRadioButton* RBereignis = nullptr;
    QRadioButton* RBzeitraster = nullptr;
    ChoiceBox* HFpower = nullptr;
};
