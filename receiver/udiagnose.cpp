#include "receiver/udiagnose.h"

#include "configvalues/safesavefile.h"
#include "devicelink/qserialportline.h"
#include "devicelink/serialline.h"
#include "frame/mainwindowbase.h"
#include "frame/paintpacer.h"
#include "frame/systembeep.h"
#include "frame/widgetstyle.h"
#include "receiver/logview.h"
#include "receiver/presencegrid.h"
#include "receiver/receptionstats.h"
#include "receiver/walkwindow.h"
#include "settings/receivermodel.h"
#include "walktest/walkplan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QTimer>

using namespace Diag;

namespace {

constexpr int clientWidth = 1016;
constexpr int clientHeight = 601;
constexpr int indicatorMs = 50;
const QColor indicatorOn{255, 255, 0};

QTimer* stoppedTimer(QObject* parent, const char* name, int interval)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TFdiagnose::TFdiagnose(MainWindowBase& mainWindow, SerialLine* serialLine)
    : QWidget(&mainWindow, Qt::Window), main(mainWindow),
      line(serialLine ? serialLine : new QSerialPortLine)
{
    setObjectName(QStringLiteral("Fdiagnose"));
    setWindowTitle(QStringLiteral("Empfangs-Diagnose"));
    setWindowModality(Qt::ApplicationModal);
    setFont(WidgetStyle::font(WidgetStyle::Face::Default, 11));
    WidgetStyle::setBackground(this, WidgetStyle::faceGrey);
    // Frames come faster than a screen shows them: the window paints once per
    // display frame whatever arrived meanwhile.
    new PaintPacer(this);

    line->setParent(nullptr);
    line->setObjectName(QStringLiteral("RS232"));

    run.setClock([] { return platform().now(); });
    listeners.add(&statistics);
    run.setListener(&listeners);
    connect(&run, &DiagRun::rxSignal, this, &TFdiagnose::flashIndicator);
    connect(&run, &DiagRun::rowChanged, this, &TFdiagnose::writeline);
    connect(&run, &DiagRun::logLine, this, &TFdiagnose::appendLog);
    connect(&run, &DiagRun::lineLost, this, &TFdiagnose::runLost);
    connect(&run, &DiagRun::idleLineError, this,
            [this](const QString& message) { platform().showError(this, windowTitle(), message); });
    LEDtimer = stoppedTimer(this, "LEDtimer", indicatorMs);
    connect(LEDtimer, &QTimer::timeout, this, &TFdiagnose::LEDtimerTimer);

    SaveDialog1 = {QStringLiteral("Datei Speichern"),
                   QStringLiteral("RKE5-Empfangs-Logdatei (*.log)|*.log|alle Dateien (*.*)|*.*"),
                   QStringLiteral("log"), QStringLiteral("RK5E.log"), true};

    buildForm();
    resize(clientWidth, clientHeight);
    // Lay the controls out now, not at the first showing: the window is created
    // hidden at start and its controls must have their sizes from then on.
    layout()->activate();
    // The run reads the options at every frame, "Kommandos" at START and STOP
    // and "relativ" at START: each change of a box goes to it at once.
    const QList<QAbstractButton*> optionControls{CBshowerror, CBshowdata, RBall,     RBlog,
                                                 CBanders,    CBdig,      CBana,     CBshowtime,
                                                 RBabsolut,   RBrelativ,  CBcommand, LEDon};
    for (QAbstractButton* option : optionControls)
        connect(option, &QAbstractButton::toggled, this, &TFdiagnose::takeOptions);
    takeOptions();
    FormCreate();
}

TFdiagnose::~TFdiagnose()
{
    // The walk view takes its record off the listeners, which go before it.
    delete walkWindow;
    // A log file being written is finished: it holds its lines in full.
    for (QThread* writer : std::as_const(savers))
        writer->wait();
}

// --- creation, show, activate, close ------------------------------------------

void TFdiagnose::FormCreate()
{
    Tanwesend->applyLayout();
    run.records().reset();
    ButStart->setEnabled(true);
    ButStop->setEnabled(false);
}

void TFdiagnose::FormShow()
{
    ButStart->setFocus();
    run.records().loadExpected(main.image.EDATA);
    rewriteRows();
    setIndicator(false);
    LEDtimer->stop();
}

void TFdiagnose::FormActivate()
{
    rewriteRows();
}

bool TFdiagnose::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

bool TFdiagnose::eventFilter(QObject* watched, QEvent* event)
{
    // A table cut short by a small screen grows by its scroll bar, so every
    // column stays in view beside it.
    if (watched == Tanwesend && event->type() == QEvent::Resize) {
        const QSize full = Tanwesend->fullSize();
        const int bar = Tanwesend->height() < full.height()
                            ? Tanwesend->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                            : 0;
        if (Tanwesend->width() != full.width() + bar)
            Tanwesend->setFixedWidth(full.width() + bar);
    }
    return QWidget::eventFilter(watched, event);
}

void TFdiagnose::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFdiagnose::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFdiagnose::FormClose()
{
    // A run never outlives the window.
    if (running())
        ButStopClick();
}

void TFdiagnose::ButExitClick()
{
    close();
}

void TFdiagnose::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused button presses it, as Space does.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && button->isEnabled()) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- run control --------------------------------------------------------------

bool TFdiagnose::running() const
{
    return run.running();
}

bool TFdiagnose::setupport()
{
    QString why;
    return run.openLine(why);
}

void TFdiagnose::ButStartClick()
{
    const QString port = main.RS232().portName();
    line->setPortName(port);
    if (!setupport()) {
        systemBeep();
        setInfo(QStringLiteral("!!! Fehler bei Öffnen von ") + port + QStringLiteral(" !!!"),
                line->errorString());
        return;
    }
    setInfo(QStringLiteral("Daten werden eingelesen an ") + port);
    Mdata->followEnd();
    ButStart->setEnabled(false);
    ButStop->setEnabled(true);
    ButStop->setFocus();
    // Only a presence list that came from the receiver or a file says what the
    // site expects; the defaults of a fresh start would make every detector
    // heard an unexpected one.
    if (main.imageFromSource()) {
        statistics.setConfiguration(main.image.EDATA);
    } else {
        statistics.forgetExpected();
        statistics.setTolerance(std::nullopt);
    }
    run.start();
}

void TFdiagnose::ButStopClick()
{
    run.stop();
    showStopped();
}

void TFdiagnose::showStopped()
{
    ButStart->setEnabled(true);
    ButStart->setFocus();
    ButStop->setEnabled(false);
    setInfo(QStringLiteral("Warte auf Befehl START ..."));
}

void TFdiagnose::runLost(const QString& cause)
{
    // The run has ended as STOP ends it; the info line tells why.
    showStopped();
    setInfo(QStringLiteral("!!! Verbindung zu ") + line->portName() +
                QStringLiteral(" verloren !!!"),
            cause, true);
}

void TFdiagnose::setInfo(const QString& text, const QString& cause, bool failure)
{
    info->setText(text);
    WidgetStyle::setTextColour(info, failure ? WidgetStyle::red : WidgetStyle::navy);
    // Zero-width spaces after path separators let a long device path wrap
    // inside the window's width like the words around it.
    QString breakable;
    for (const QChar c : cause) {
        breakable += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('_'))
            breakable += QChar(0x200B);
    }
    infodetail->setText(breakable);
    infodetail->setToolTip(cause);
    infodetail->setVisible(!cause.isEmpty());
    WidgetStyle::setTextColour(infodetail, WidgetStyle::red);
}

void TFdiagnose::setDetail(const QString& text, bool failure)
{
    infodetail->setText(text);
    infodetail->setToolTip(text);
    infodetail->setVisible(!text.isEmpty());
    WidgetStyle::setTextColour(infodetail, failure ? WidgetStyle::red : WidgetStyle::navy);
}

// --- frames -------------------------------------------------------------------

void TFdiagnose::RS232DataRecived()
{
    run.receive();
}

void TFdiagnose::timeoutstringTimer()
{
    run.frameTimeout();
}

void TFdiagnose::takeOptions()
{
    run.setOptions(options());
    run.setCommands(CBcommand->isChecked());
    run.setRelativeStamps(RBrelativ->isChecked());
}

DiagOptions TFdiagnose::options() const
{
    DiagOptions o;
    o.rxSignal = LEDon->isChecked();
    o.showTime = CBshowtime->isChecked();
    o.showError = CBshowerror->isChecked();
    o.showData = CBshowdata->isChecked();
    o.onlyLog = RBlog->isChecked();
    o.onlyChanges = CBanders->isChecked();
    o.digital = CBdig->isChecked();
    o.analog = CBana->isChecked();
    return o;
}

void TFdiagnose::flashIndicator()
{
    setIndicator(true);
    LEDtimer->start();
}

void TFdiagnose::LEDtimerTimer()
{
    LEDtimer->stop();
    setIndicator(false);
}

void TFdiagnose::setIndicator(bool on)
{
    const QColor colour = on ? indicatorOn : WidgetStyle::faceGrey;
    if (LEDRX->palette().color(QPalette::Window) != colour)
        WidgetStyle::setBackground(LEDRX, colour);
}

// --- presence table -------------------------------------------------------------

void TFdiagnose::writeline(int detector)
{
    Tanwesend->writeRow(detector);
}

void TFdiagnose::rewriteRows()
{
    for (int n = 1; n <= detectorCount; ++n)
        writeline(n);
}

void TFdiagnose::TanwesendSelectCell(int column, int row)
{
    if (column != logColumn || !DiagRecords::isDetector(row))
        return;
    run.records().toggleLogMark(row);
    writeline(row);
}

void TFdiagnose::ButUebernahmeClick()
{
    if (platform().confirm(this, windowTitle(),
                           QStringLiteral("die erkannten Melder in Soll-Anwesenheitsliste "
                                          "übernehmen ?")) != QMessageBox::Yes) {
        systemBeep();
        return;
    }
    dynamic_cast<ReceiverModel&>(main.settings()).adoptPresent([this](int detector) {
        return run.records().isPresent(detector);
    });
    main.showdata();
    FormShow();
    ButExit->setFocus();
}

void TFdiagnose::ButStatistikClick()
{
    if (!statsWindow)
        statsWindow = new ReceptionStatsWindow(statistics, this);
    statsWindow->show();
    statsWindow->raise();
    statsWindow->activateWindow();
}

void TFdiagnose::ButBegehungClick()
{
    const QString title = QStringLiteral("Begehung");
    QString start = walkFolder;
    if (start.isEmpty() && QFileInfo(main.OpenDialog1.fileName).isAbsolute())
        start = QFileInfo(main.OpenDialog1.fileName).absolutePath();
    const QString folder = platform().chooseFolder(this, title, start);
    if (folder.isEmpty())
        return;
    walkFolder = folder;
    QString why;
    std::optional<Walk::Plan> plan = Walk::planOfFolder(folder, why);
    if (!plan) {
        systemBeep();
        platform().showError(this, title, QStringLiteral("Anlage nicht lesbar: %1").arg(why));
        return;
    }
    if (!walkWindow)
        walkWindow = new WalkWindow(
            listeners, run, [this] { return line->portName(); }, this);
    walkWindow->begin(folder, std::move(*plan));
    walkWindow->show();
    walkWindow->raise();
    walkWindow->activateWindow();
}

// --- log ----------------------------------------------------------------------

void TFdiagnose::appendLog(const QString& text)
{
    Mdata->appendLine(text);
}

void TFdiagnose::ButclearClick()
{
    if (platform().confirm(this, windowTitle(), QStringLiteral("clear window ?")) !=
        QMessageBox::Yes) {
        systemBeep();
        return;
    }
    // Notes typed during a run are not lost to one Enter: Ctrl+Z brings them back.
    Mdata->clearAsEdit();
}

void TFdiagnose::Button3Click()
{
    const QString chosen = platform().chooseFile(this, SaveDialog1);
    if (chosen.isEmpty()) {
        systemBeep();
        return;
    }
    SaveDialog1.fileName = chosen;
    // The log as it is now is written on a thread that does nothing but write
    // this file, so the run goes on however long the log is. Written beside the
    // target and renamed over it only when complete, so a failed save leaves the
    // file it was to replace intact; anything that is no file (a FIFO, a device)
    // is refused.
    struct Job
    {
        LogLines::Snapshot lines;
        QString path;
        bool ok = false;
        QString cause;
    };
    auto job = std::make_shared<Job>();
    job->lines = Mdata->lines().snapshot();
    job->path = chosen;
    QThread* writer = QThread::create([job] {
        SafeSaveFile file(job->path);
        job->ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                  job->lines.writeTo(file) && file.commit();
        if (!job->ok)
            job->cause = file.errorString();
    });
    writer->setParent(this);
    connect(writer, &QThread::finished, this, [this, writer, job] {
        savers.removeOne(writer);
        writer->deleteLater();
        logSaved(job->ok, job->path, job->cause, job->lines.size());
    });
    savers << writer;
    setDetail(QStringLiteral("Log-Datei wird gespeichert: ") + QDir::toNativeSeparators(chosen),
              false);
    writer->start();
}

void TFdiagnose::logSaved(bool ok, const QString& path, const QString& cause, qsizetype lines)
{
    const QString name = QDir::toNativeSeparators(path);
    if (ok) {
        setDetail(QStringLiteral("Log-Datei gespeichert: %1 (%2 %3)")
                      .arg(name)
                      .arg(lines)
                      .arg(lines == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen")),
                  false);
        return;
    }
    systemBeep();
    setDetail(QStringLiteral("Log-Datei nicht gespeichert: ") + name +
                  (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')),
              true);
}

void TFdiagnose::showDiskState(bool failing, const QString& cause)
{
    diskstate->setVisible(failing);
    diskstate->setToolTip(cause);
}
