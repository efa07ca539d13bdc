#pragma once

#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "devicelink/linkdriver.h"
#include "devicelink/transferlink.h"
#include "frame/platformservices.h"
#include "frame/transferpresenter.h"
#include "settings/settingscatalogue.h"
#include "settings/settingsmodel.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class EditField;
class ElidedLabel;
class GaugeBar;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class SerialLine;
class TFSelectPort;

// The main window the three programs share: the info line, the transfer buttons
// and gauge, version and firmware labels, status bar, menus, homepage panel and
// system data listing, the refresh head and the transfer wiring. A device window
// derives from it, fills `Panel2` with its settings and adds its part of the
// refresh.
class MainWindowBase : public QMainWindow, protected TransferView
{
    Q_OBJECT
public:
    // `line` is the serial line to use; the window takes it over. Without one the
    // window opens real serial ports.
    MainWindowBase(const DeviceProfile& profile, SerialLine* line, QWidget* parent = nullptr);
    ~MainWindowBase() override;

    // Creation rule: default image, cleared flags and info line, new-file name,
    // first refresh, start-up timer. Device windows call it last in their constructor.
    void FormCreate();
    // Creates the windows that follow the main window at program start.
    virtual void createStartWindows();
    // Rebuilds every control from the image.
    void showdata();
    // Loads `path` as Datei -> Laden does when its dialog is confirmed with it:
    // same checks, messages and refresh.
    void loadFile(const QString& path);

    const DeviceProfile& profile() const { return prof; }
    SerialLine& RS232() const { return *line; }
    // The transfer engine the window's buttons drive; its timeouts may be called directly.
    TransferLink& transferLink() { return driver->link(); }
    // Whether the image came from somewhere: read from the device, programmed
    // into it and verified, taken over from a comparison or loaded from a
    // file. Before that it holds the defaults, which say nothing of a site.
    bool imageFromSource() const { return imageTaken; }
    // What the info line shows now (its words, for tests and the user's eyes only).
    QString infoText() const;

    // The window's image (EDATA, VDATA, RXTXData, SDATA), to read. Its settings
    // change only through the settings model; the transfer link writes what it
    // reads from the device and what it programs.
    const ConfigImage& image{ownImage};
    // The device's settings model on EDATA: every edit of the form, the refresh's
    // cells, a file loaded, the diagnostic window's adoption.
    SettingsModel& settings() { return *model; }
    const SettingsModel& settings() const { return *model; }
    FileDialogSettings OpenDialog1;
    FileDialogSettings SaveDialog1;

    static constexpr const char* homepageHost = "rk5tools.example.org";

public Q_SLOTS:
    void LeseButtonClick();
    void ProgButtonClick();
    void BresetClick();
    void inittimerTimer();
    void urladdDblClick();
    void Exit1Click();
    void Speichern1Click();
    void Laden1Click();
    void MgetComClick();
    // Kommunikation > "Mit Gerät vergleichen…": a readout into a separate image,
    // then the settings that differ between form and device.
    void MVergleichClick();
    // Datei > "Journal…": the programmings and comparisons of this device kind.
    void MJournalClick();

protected:
    // Hooks of the refresh: texts the device part sets before the head, the
    // device's step inside the head (after the band label), the device part.
    virtual void showDeviceTexts() {}
    virtual void showHeadExtras() {}
    virtual void showDeviceData() {}

    // A rule of the form: the control's text goes to the settings model as the
    // edit of `key`, each correction it reports beeps, and the form is refreshed.
    void editSetting(const QString& key, const QString& text);
    // The rule of a check box or mode button: the same for "1" or "0", where the
    // control shows other than the model holds. Filling the form from the image
    // sets each control to what the model holds, which is no edit.
    void tickSetting(const QString& key, bool ticked);

    // Why an edit field of the device's form does not show its stored value as
    // stored (a source outside the range the form offers), naming the whole
    // value; empty when it does. A text longer than its field needs no note here.
    virtual QString storedValueNote(const EditField* field) const
    {
        Q_UNUSED(field);
        return {};
    }
    // Marks the field when it cannot show its stored value as stored, so the
    // value never reads as a different valid one; takes the mark away otherwise.
    // The refresh does it for every field; a rule that sets a field's text
    // without a refresh calls it itself.
    void markStoredValue(EditField* field);

    // A value typed into the form and not yet confirmed is confirmed as Enter
    // would, with its correction beep, before a command works on the image: the
    // menu and its shortcuts do not take the focus from the field.
    void confirmTypedValues();

    // Lays out the transfer buttons left in the button row, then the homepage
    // panel in the rest; a form that takes a button into its own group calls it.
    void placeButtonRow();

    // Enables or disables a settings control from the refresh. A control that
    // loses the focus this way hands it to the client area, where nothing commits,
    // instead of Qt passing it on to the next field. While a transfer locks the
    // form, the control stays disabled and takes the state asked for at the end.
    void setControlEnabled(QWidget* control, bool enabled);

    // While programming or its verify runs, closing asks first: leaving then
    // leaves the device with an incomplete image.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // TransferView, shown by the window's TransferPresenter
    void showGauge(bool visible) override;
    void setGauge(int percent) override;
    void setInfo(const QString& text, InfoColour colour) override;
    void setInfoText(const QString& text) override;
    void setInfoColour(InfoColour colour) override;
    void setInfoDetail(const QString& text) override;
    void setTransferControlsEnabled(bool enabled) override;
    void showSysListing(const QStringList& lines) override;
    void setFirmwarePanel(bool visible, const QString& minVersion) override;
    void comparisonRead(bool checksumOk) override;
    // TransferView::showdata is the refresh above.

    QFrame* Panel2 = nullptr; // the device's settings
    QLabel* freqband = nullptr;
    QPushButton* Breset = nullptr;

private:
    void buildControls();
    void buildMenu();
    void buildStatusBar();
    void showLineError(const QString& message);
    void FormClose();
    QStringList BuildFile();
    enum class LoadResult { NotLoaded, OtherDevice, PortFailed, Loaded };
    // OtherDevice: the file belongs to another device; `refusal` names both.
    LoadResult DateiGeladen(QString& refusal);
    // The settings form and the commands that write the image (Laden, COM-Port,
    // the diagnostic window) rest while a readout, programming or verify runs, and
    // so does Speichern: it would save the image the transfer is replacing.
    void lockSettings();
    void unlockSettings();
    void putFocusAside();
    // The system data listing and the text of the last file built.
    QPlainTextEdit* systemListing();
    QPlainTextEdit* fileListing();
    // Programming or its verify is running: the device's image is being written.
    bool programmingRuns() const;
    // Kommunikation > "Mit Gerät vergleichen…" ends: taken over, or closed.
    void takeDeviceSettings(const ImageArray& device, bool checksumOk);
    void reportComparison(int differences, bool checksumOk);
    // What the info line says of a comparison that found `differences`.
    QString comparisonWords(int differences, bool checksumOk) const;
    // The settings in which the form, as programming would write it (`form`,
    // its checksum stored), differs from `device`.
    std::vector<SettingDifference> formAgainstDevice(const ImageArray& device,
                                                     ImageArray& form) const;
    // A programming or comparison has ended: its entry goes into the journal,
    // and what the device now holds is remembered for the next one.
    void recordInJournal(const Outcome& outcome);
    // Why the last transfer's entry is missing, shown under the info line
    // after the transfer's own words.
    void showJournalNote();

    const DeviceProfile& prof;
    ConfigImage ownImage;
    std::unique_ptr<SettingsModel> model;
    std::unique_ptr<SerialLine> line;
    // Shows the transfer's events on this window.
    std::unique_ptr<TransferPresenter> presenter;
    // Owns the transfer's timers and its part of the line's events.
    LinkDriver* driver = nullptr;
    TransferLink& link() { return driver->link(); }

    ElidedLabel* info = nullptr;
    // The colour the info line was last given (none before the first); every
    // received byte asks for black, so the palette is only touched on a change.
    std::optional<QColor> infoPaintShown;
    QLabel* infodetail = nullptr; // the cause of a failure, under the info line
    QLabel* VLabel = nullptr;
    QLabel* Version = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Firmware = nullptr;
    GaugeBar* Gauge = nullptr;
    QPushButton* LeseButton = nullptr;
    QPushButton* ProgButton = nullptr;
    QStatusBar* SB1 = nullptr;
    QLabel* statusPort = nullptr;
    ElidedLabel* statusFile = nullptr;
    QLabel* urladd = nullptr;
    QPlainTextEdit* sysmemo = nullptr;
    QFrame* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* warnlabel = nullptr;
    QFrame* versionspanel = nullptr;
    QLabel* minverlabel = nullptr;

    QAction* Laden1 = nullptr;
    QAction* Speichern1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Datensenden1 = nullptr;
    QAction* Datenempfangen1 = nullptr;
    QAction* MgetCom = nullptr;
    QAction* MDiagnose = nullptr;
    QAction* MWendra = nullptr;
    QAction* MVergleich = nullptr;
    QAction* MJournal = nullptr;
    ImageArray comparedImage{}; // what the last comparison read from the device
    // What the device on `knownPort` held after the last readout, comparison
    // or programming that went through; a journal entry names what changed.
    std::optional<ImageArray> knownDevice;
    QString knownPort;
    // A system data block came in during the running transfer.
    bool systemDataThisTransfer = false;
    // "Journaleintrag fehlt: ..." of the last transfer; empty when it was written.
    QString journalNote;

    QTimer* inittimer = nullptr;
    bool imageTaken = false;

    TFSelectPort* portDialog = nullptr;

    // Where the keyboard focus was when a transfer disabled the buttons; it goes
    // back there when they are enabled again.
    QPointer<QWidget> focusBeforeTransfer;
    // The settings controls a running transfer has disabled, to be enabled again
    // at its end; empty while the form is not locked.
    bool settingsLocked = false;
    QList<QPointer<QWidget>> lockedControls;
};
