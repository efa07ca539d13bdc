#pragma once

#include "diagnostics/diaglisteners.h"
#include "diagnostics/diagrun.h"
#include "frame/platformservices.h"
#include "survey/surveystats.h"

#include <QList>
#include <QWidget>
#include <memory>

class LogView;
class MainWindowBase;
class PresenceGrid;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QThread;
class QTimer;
class ReceptionStatsWindow;
class SerialLine;
class WalkWindow;

// The reception diagnostic window of RK5E: listens on the serial line to the
// receiver's diagnostic frames between START and STOP, shows the detectors in
// the presence table, writes the log and takes the heard detectors into the
// main window's presence list. Created once at program start and shown modally
// from the main window's menu; closing hides it. START and STOP drive the one
// diagnostic run (DiagRun), which rk5ctl listen drives too; the window shows
// what it tells and hands it the options of its check boxes.
class TFdiagnose : public QWidget
{
    Q_OBJECT
public:
    // `line` is the window's own serial line, which it takes over; without one it
    // opens real serial ports. The main window lends its port name, image and
    // refresh.
    explicit TFdiagnose(MainWindowBase& mainWindow, SerialLine* line = nullptr);
    ~TFdiagnose() override;

    SerialLine& RS232() const { return *line; }
    const Diag::DiagRecords& records() const { return run.records(); }

    // Closes and opens the window's port and empties its input; false when the
    // port could not be closed or opened.
    bool setupport();
    // True while a log file is being written.
    bool isSaving() const { return !savers.isEmpty(); }

    FileDialogSettings SaveDialog1;

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ButStartClick();
    void ButStopClick();
    void ButExitClick();
    void ButclearClick();
    void Button3Click();
    void ButUebernahmeClick();
    void ButStatistikClick();
    void ButBegehungClick();
    void LEDtimerTimer();
    // The run's rules for the frame timer and the line's receive event, which
    // the run is wired to itself.
    void timeoutstringTimer();
    void RS232DataRecived();
    void TanwesendSelectCell(int column, int row);
    void writeline(int line);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the run tells.
    void flashIndicator();
    void appendLog(const QString& text);
    void runLost(const QString& cause);
    // The check boxes' options into the run, at every change.
    void takeOptions();
    Diag::DiagOptions options() const;

    void buildForm();
    QWidget* buildOptions();
    void FormClose();
    void setIndicator(bool on);
    // The info line, and under it in red the cause of a failure when there is one.
    void setInfo(const QString& text, const QString& cause = QString(), bool failure = false);
    // The line under the info line alone: a cause in red, or a notice.
    void setDetail(const QString& text, bool failure);
    void logSaved(bool ok, const QString& path, const QString& cause, qsizetype lines);
    void showDiskState(bool failing, const QString& cause);
    // START enabled and focused, STOP disabled, the info line waiting.
    void showStopped();
    void rewriteRows();
    bool running() const;

    MainWindowBase& main;
    std::unique_ptr<SerialLine> line;
    DiagRun run{*line, this};
    Survey::Statistics statistics;
    // What hears the run: the statistics always, and the walk view's record
    // once a walk has begun.
    DiagListeners listeners;
    ReceptionStatsWindow* statsWindow = nullptr;
    WalkWindow* walkWindow = nullptr;
    QString walkFolder; // the site walked last

    QFrame* Anwesenheitspanel = nullptr;
    PresenceGrid* Tanwesend = nullptr;
    QPushButton* ButStart = nullptr;
    QPushButton* ButStop = nullptr;
    QLabel* info = nullptr;
    QLabel* infodetail = nullptr; // why the port would not open or was lost, under the info line
    QLabel* diskstate = nullptr;  // beside "clear log window": the disk under the log is full
    QFrame* ControlPanel = nullptr;
    QPushButton* ButUebernahme = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* ButStatistik = nullptr; // opens "Empfangsstatistik"
    QPushButton* ButBegehung = nullptr;  // opens "Begehung"
    QFrame* DataPanel = nullptr;
    LogView* Mdata = nullptr;
    QPushButton* Butclear = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* CBshowerror = nullptr;
    QCheckBox* CBshowdata = nullptr;
    QRadioButton* RBall = nullptr;
    QRadioButton* RBlog = nullptr;
    QCheckBox* CBanders = nullptr;
    QCheckBox* CBdig = nullptr;
    QCheckBox* CBana = nullptr;
    QCheckBox* CBshowtime = nullptr;
    QRadioButton* RBabsolut = nullptr;
    QRadioButton* RBrelativ = nullptr;
    QCheckBox* CBcommand = nullptr;
    QLabel* LEDRX = nullptr;
    QCheckBox* LEDon = nullptr;
    QPushButton* ButExit = nullptr;
    QTimer* LEDtimer = nullptr;
    QButtonGroup* filterGroup = nullptr;
    QButtonGroup* stampGroup = nullptr;
    QList<QThread*> savers; // log files being written
};
