#pragma once

#include "frame/mainwindowbase.h"
#include "settings/receiversettings.h"

#include <array>

class ChoiceBox;
class EditField;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QThread;
class TFdiagnose;
class SiteCheckDialog;

// Main window of RK5E, the receiver base unit tool: the presence list, the
// radio module, the operating mode and the supervision time-out of the receiver,
// each control mirroring its cells of the image. Its rules hand each control's
// value to the receiver's settings model.
class TFRK5E : public MainWindowBase
{
    Q_OBJECT
public:
    // `diagnosticLine` is the diagnostic window's own serial line, taken over by
    // that window; without one it opens real serial ports.
    explicit TFRK5E(SerialLine* line = nullptr, QWidget* parent = nullptr,
                    SerialLine* diagnosticLine = nullptr);
    ~TFRK5E() override;

    // The diagnostic window, created hidden on first use: nothing of it shows
    // before its menu item opens it, so the start does not wait for it.
    TFdiagnose* diagnoseWindow();

public Q_SLOTS:
    // Presence list box of detector n (1..32) changed state.
    void CBnClick(int n);
    void CBfremdClick();
    void CBmonitorClick();
    void RBereignisClick();
    void RBzeitrasterClick();
    void RBoffClick();
    void RBsecClick();
    void RBminClick();
    void RBstdClick();
    void HFpowerChange(int index);
    // Exit rules: commit the typed text (also run by Enter, on key up).
    void timeoutExit();
    void rasterExit();
    void HFkanalExit();
    void zusmulExit();
    // Menu "&Empfangsdiagnose": the diagnostic window, modal, on a closed port.
    void MDiagnoseClick();
    // Menu "Anlage prüfen…": asks for a folder and shows the site check's findings.
    void MAnlageClick();
    // Menu "Anlagendokumentation…": asks for a folder and where to save its
    // documentation, writes the PDF in the background and opens it.
    void MDokuClick();

protected:
    void showHeadExtras() override;
    void showDeviceData() override;

private:
    void buildSettingsForm();
    QGroupBox* buildPresenceGroup();
    QGroupBox* buildRadioGroup();
    QGroupBox* buildModeGroup();
    QGroupBox* buildToleranceGroup();
    EditField* editField(QWidget* parent, const char* key, const QString& text,
                         const QString& hint);
    void commit(EditField* field);
    void selectUnit(ReceiverSettings::Unit unit);
    QRadioButton* unitButton(ReceiverSettings::Unit unit) const;

    std::array<QCheckBox*, ReceiverSettings::detectorCount> CB{};
    QCheckBox* CBfremd = nullptr;
    QCheckBox* CBmonitor = nullptr;
    QRadioButton* RBereignis = nullptr;
    QRadioButton* RBzeitraster = nullptr;
    QRadioButton* RBoff = nullptr;
    QRadioButton* RBsec = nullptr;
    QRadioButton* RBmin = nullptr;
    QRadioButton* RBstd = nullptr;
    EditField* HFkanal = nullptr;
    EditField* raster = nullptr;
    EditField* timeout = nullptr;
    EditField* zusmul = nullptr;
    ChoiceBox* HFpower = nullptr;
    QLabel* Lzdelay = nullptr;

    SerialLine* diagnosticLine = nullptr; // until the diagnostic window takes it
    TFdiagnose* Fdiagnose = nullptr;
    SiteCheckDialog* siteDialog = nullptr; // created on first use
    QString siteFolder;                    // the folder checked or documented last
    QThread* reportThread = nullptr;       // while a documentation is being written
};
