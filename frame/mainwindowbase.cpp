/*
 * Builds and runs the shared main window: the constructor creates the settings model on the
 * window's own image, takes over the serial line, wires a TransferPresenter and a LinkDriver to
 * the window, then builds menus, fixed-geometry controls and the status bar. showdata is the one
 * refresh: it calls the device hooks around the head, sets version, firmware warning, port and
 * file labels, and re-marks every edit field in Panel2. Form edits go through editSetting, which
 * applies to the model, beeps for corrections and refreshes. Device windows call FormCreate last;
 * closing asks before abandoning a running programming, then closes the line.
 */
#include "frame/mainwindowbase.h"
#include "frame/formparts.h"

#include "configvalues/codecs.h"
#include "devicelink/qserialportline.h"
#include "devicelink/serialline.h"
#include "frame/editfield.h"
#include "frame/elidedlabel.h"
#include "frame/gaugebar.h"
#include "frame/systembeep.h"
#include "frame/uselectport.h"
#include "frame/widgetstyle.h"
#include "frame/windowprofile.h"
#include "settings/devicekinds.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <tuple>

using WidgetStyle::Face;

namespace {

// Pixel sizes of the fixed layout: the status bar's fixed height, the left and right inset of
// every row, and the top of the device and listing panels below the version line.
constexpr int statusBarHeight = 19;
constexpr int margin = 16;
constexpr int panelTop = 48;

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setGeometry(geometry);
    return l;
}

QTimer* singleShotTimer(QObject* parent, const char* name, int interval)
{
    auto* timer = named(new QTimer(parent), name);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

QPushButton* transferButton(QWidget* parent, const char* name, const QString& text,
                            const QColor& colour)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setFont(WidgetStyle::font(Face::Default, 12, true));
    WidgetStyle::setTextColour(b, colour);
    return b;
}

} // namespace

// Members start in declaration order: ownImage comes before model, so settingsModel gets a
// constructed EDATA; prof is a reference, so the profile must outlive the window; a null
// serialLine makes a QSerialPortLine here.
MainWindowBase::MainWindowBase(const DeviceProfile& profile, SerialLine* serialLine,
                               QWidget* parent)
    : QMainWindow(parent), prof(profile),
      model(DeviceKinds::settingsModel(profile, ownImage.EDATA)),
      line(serialLine ? serialLine : new QSerialPortLine)
{
    setObjectName(QLatin1String(profile.programName));
    setWindowTitle(QString::fromUtf8(windowProfileOf(profile).windowCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WidgetStyle::font(Face::Default, 11));
    WidgetStyle::setBackground(this, WidgetStyle::faceGrey);

    // The unique_ptr owns the line, so it is taken from any QObject parent, which would otherwise
    // delete it a second time.
    line->setParent(nullptr);
    line->setObjectName(QStringLiteral("RS232"));
    // The presenter gets this window as its TransferView; the cast names the protected base from
    // inside the class.
    presenter = std::make_unique<TransferPresenter>(profile, static_cast<TransferView&>(*this));
    driver = new LinkDriver(profile, ownImage, *line, presenter.get(), this);
    // Only a readout or programming that went through marks the image as coming from a source; a
    // failed transfer leaves imageTaken as it was.
    connect(driver, &LinkDriver::finished, this, [this](const Outcome& outcome) {
        if (outcome.ok() &&
            (outcome.transfer == Transfer::Readout || outcome.transfer == Transfer::Programming))
            imageTaken = true;
    });
    connect(driver, &LinkDriver::systemDataRead, this, [this] { systemDataThisTransfer = true; });
    // After the presenter has shown the outcome: a missing entry adds its note.
    connect(driver, &LinkDriver::finished, this, &MainWindowBase::recordInJournal);
    // Queued: the message must not open while a handler of the line is running.
    connect(line.get(), &SerialLine::lineError, this, &MainWindowBase::showLineError,
            Qt::QueuedConnection);
    // A transfer that went through shows the port works again: a box about its
    // earlier failure would only mislead.
    connect(driver, &LinkDriver::finished, this, [](const Outcome& outcome) {
        if (outcome.ok())
            platform().withdrawError();
    });

    // 300 ms after FormCreate starts it, inittimerTimer fills the homepage panel and focuses
    // Auslesen.
    inittimer = singleShotTimer(this, "inittimer", 300);
    connect(inittimer, &QTimer::timeout, this, &MainWindowBase::inittimerTimer);

    // Both file dialogs take filter, extension and default name from the profile; the last field
    // is false for loading, true for saving.
    OpenDialog1 = {QStringLiteral("Datei Laden"), QString::fromUtf8(profile.openFilter),
                   QLatin1String(profile.fileExtension), QLatin1String(profile.defaultFileName),
                   false};
    SaveDialog1 = {QStringLiteral("Datei Speichern"), QString::fromUtf8(profile.saveFilter),
                   QLatin1String(profile.fileExtension), QLatin1String(profile.defaultFileName),
                   true};

    // buildStatusBar comes last: it fixes the layout's size constraint once the central widget and
    // menu bar are in place, so the window takes exactly their size.
    buildMenu();
    buildControls();
    buildStatusBar();
}

// Defaulted here, where SerialLine is a complete type, so the unique_ptr member can delete it.
MainWindowBase::~MainWindowBase() = default;

void MainWindowBase::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* datei = named(bar->addMenu(QStringLiteral("&Datei")), "MDatei");
    Laden1 = named(datei->addAction(QStringLiteral("&Laden")), "Laden1");
    Speichern1 = named(datei->addAction(QStringLiteral("&Speichern")), "Speichern1");
    named(datei->addSeparator(), "N1");
    MJournal = named(datei->addAction(QStringLiteral("&Journal…")), "MJournal");
    named(datei->addSeparator(), "N4");
    Exit1 = named(datei->addAction(QStringLiteral("E&xit")), "Exit1");

    QMenu* komm = named(bar->addMenu(QStringLiteral("&Kommunikation")), "MKommunikation");
    Datensenden1 = named(komm->addAction(QStringLiteral("Daten &senden")), "Datensenden1");
    Datenempfangen1 = named(komm->addAction(QStringLiteral("Daten &empfangen")), "Datenempfangen1");
    named(komm->addSeparator(), "N3");
    MgetCom = named(komm->addAction(QStringLiteral("&COM-Port: COM1")), "MgetCom");
    MVergleich = named(komm->addAction(QStringLiteral("Mit Gerät &vergleichen…")), "MVergleich");

    // The diagnostics entry exists only for profiles with hasDiagnostics; MDiagnose stays null
    // otherwise, so any use of it must check.
    if (prof.hasDiagnostics)
        MDiagnose = named(bar->addAction(QStringLiteral("&Empfangsdiagnose")), "MDiagnose");
    // A blank action spaces Hilfe away from the entries before it.
    named(bar->addAction(QStringLiteral(" ")), "N2");
    MWendra = named(bar->addAction(QStringLiteral("&Hilfe")), "MWendra");
    MWendra->setEnabled(false);

    connect(Laden1, &QAction::triggered, this, &MainWindowBase::Laden1Click);
    connect(Speichern1, &QAction::triggered, this, &MainWindowBase::Speichern1Click);
    connect(Exit1, &QAction::triggered, this, &MainWindowBase::Exit1Click);
    connect(MJournal, &QAction::triggered, this, &MainWindowBase::MJournalClick);
    connect(Datensenden1, &QAction::triggered, this, &MainWindowBase::ProgButtonClick);
    connect(Datenempfangen1, &QAction::triggered, this, &MainWindowBase::LeseButtonClick);
    connect(MgetCom, &QAction::triggered, this, &MainWindowBase::MgetComClick);
    connect(MVergleich, &QAction::triggered, this, &MainWindowBase::MVergleichClick);
}

void MainWindowBase::buildControls()
{
    const WindowProfile& look = windowProfileOf(prof);
    const int w = look.clientWidth;
    const int contentHeight = look.clientHeight - statusBarHeight;
    auto* client = named(new QWidget(this), "client");
    client->setFixedSize(w, contentHeight);
    setCentralWidget(client);

    // Top: version line. Bottom, upwards: buttons and homepage panel, info line,
    // gauge row (the firmware warnings lie over it). The device panel fills the rest.
    const int buttonsTop = contentHeight - 40;
    const int infoTop = buttonsTop - 26;
    const int gaugeRowTop = infoTop - 42;

    // The version line: each caption as wide as its text, each value with room
    // for a longer version number.
    VLabel = label(client, "VLabel", QStringLiteral("Software-Version:"), {});
    Version = label(client, "Version", QStringLiteral("1.1"), {});
    Label7 = label(client, "Label7", QStringLiteral("Firmware:"), {});
    Firmware = label(client, "Firmware", QStringLiteral("11.1"), {});
    int x = margin;
    for (QLabel* l : {VLabel, Version, Label7, Firmware}) {
        l->setFont(WidgetStyle::font(Face::Default, 13, true));
        const bool value = l == Version || l == Firmware;
        // Values reserve the width of a six-character version text so a longer number fits;
        // captions take their own text width. Each label is 2 px wider than that, and x steps on
        // by 24 after a value, 8 after a caption.
        const int width = value ? l->fontMetrics().horizontalAdvance(QStringLiteral("88.888"))
                                : l->fontMetrics().horizontalAdvance(l->text());
        l->setGeometry(x, 16, width + 2, 18);
        x += width + (value ? 24 : 8);
    }

    Panel2 = named(new QFrame(client), "Panel2");
    // Panel2 ends 4 px above the gauge row: with the numbers above, 273 - 4 - 48 = 221 px high.
    Panel2->setGeometry(margin, panelTop, w - 2 * margin, gaugeRowTop - 4 - panelTop);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Raised);
    WidgetStyle::setBackground(Panel2, QColor(192, 192, 192));

    if (prof.hasFreqBand) {
        freqband = label(Panel2, "freqband", QString(), {8, 8, 120, 18});
        freqband->setFont(WidgetStyle::font(Face::Arial, 13, true));
    }

    Gauge = named(new GaugeBar(client), "Gauge");
    Gauge->setGeometry(margin, gaugeRowTop + 8, w - 2 * margin, 22);
    Gauge->hide();

    // At most one of warnlabel and versionspanel is made, chosen by firmwareCheck; each lies over
    // the gauge row and starts hidden, and the other pointer stays null, which showdata tests
    // before use.
    if (prof.firmwareCheck == FirmwareCheck::AtRefresh) {
        warnlabel = label(
            client, "warnlabel",
            QStringLiteral("!!! diese Software erfordert eine Firmwareversion ab 1.02 um alle "
                           "Funktionen nutzen zu können !!!"),
            {margin, gaugeRowTop, w - 2 * margin, 38});
        warnlabel->setFont(WidgetStyle::font(Face::Default, 11));
        warnlabel->setAlignment(Qt::AlignCenter);
        warnlabel->setWordWrap(true);
        WidgetStyle::setTextColour(warnlabel, WidgetStyle::red);
        warnlabel->hide();
    } else if (prof.firmwareCheck == FirmwareCheck::AtSystemData) {
        versionspanel = named(new QFrame(client), "versionspanel");
        versionspanel->setGeometry(margin, gaugeRowTop, w - 2 * margin, 38);
        versionspanel->setFrameShape(QFrame::Panel);
        versionspanel->setFrameShadow(QFrame::Raised);
        WidgetStyle::setBackground(versionspanel, QColor(255, 255, 0));
        auto* first = label(versionspanel, "Label40",
                            QStringLiteral("ACHTUNG: diese PC-Software erfordert mindestens eine "
                                           "Geräte-Firmware mit der Versionsnummer"),
                            {});
        // The version number label starts 4 px after the first sentence's measured width, so it
        // follows that text whatever the font.
        first->setGeometry(8, 2, first->sizeHint().width(), 17);
        minverlabel = label(versionspanel, "minverlabel", QStringLiteral("minverlabel"),
                            {first->geometry().right() + 4, 2, 80, 17});
        minverlabel->setFont(WidgetStyle::font(Face::Default, 11, true));
        label(versionspanel, "Label41",
              QStringLiteral("um alle Funktionen nützen zu können. Die Unterschiede "
                             "sind in der aktuellsten Dokumentation aufgeführt!"),
              {8, 19, versionspanel->width() - 16, 17});
        versionspanel->hide();
    }

    // The info line, and under it the cause of a failure when there is one.
    // A message longer than the line ends in "…"; its whole text is in the
    // tooltip and the accessible name.
    info = named(new ElidedLabel(client), "info");
    // ElideRight keeps the start of a message readable; the info line's overflow ends in "…".
    info->setElideMode(Qt::ElideRight);
    info->setFullText(QStringLiteral("info-Zeile"));
    info->setGeometry(margin, infoTop - 4, w - 2 * margin, 17);
    info->setFont(WidgetStyle::font(Face::Default, 13, true));
    infodetail = label(client, "infodetail", QString(), {margin, infoTop + 12, w - 2 * margin, 14});
    infodetail->setFont(WidgetStyle::font(Face::Default, 11));
    WidgetStyle::setTextColour(infodetail, WidgetStyle::red);
    infodetail->hide();

    // Buttons left, homepage panel in the rest of the row.
    for (auto [button, name, text, colour] :
         {std::tuple{&LeseButton, "LeseButton", QStringLiteral("Auslesen"), WidgetStyle::green},
          std::tuple{&ProgButton, "ProgButton", QStringLiteral("Programmieren"),
                     WidgetStyle::green},
          std::tuple{&Breset, "Breset", QString::fromUtf8(look.bresetCaption), WidgetStyle::red}})
        *button = transferButton(client, name, text, colour);
    connect(LeseButton, &QPushButton::clicked, this, &MainWindowBase::LeseButtonClick);
    connect(ProgButton, &QPushButton::clicked, this, &MainWindowBase::ProgButtonClick);
    connect(Breset, &QPushButton::clicked, this, &MainWindowBase::BresetClick);

    urladd = label(client, "urladd", QStringLiteral("homepage:"), {});
    // placeButtonRow needs the three buttons and urladd, so it runs only after both are made.
    placeButtonRow();
    urladd->setFrameShape(QFrame::Panel);
    urladd->setFrameShadow(QFrame::Sunken);
    urladd->setAlignment(Qt::AlignCenter);
    urladd->setToolTip(QStringLiteral("per Doppelklick zur Homepage"));
    // The window filters urladd's events so a double click on the label reaches urladdDblClick.
    urladd->installEventFilter(this);

    // The system data listing (systemListing()) lies right of the client area,
    // beside this line: filled, not seen.
    Panel1 = named(new QFrame(client), "Panel1");
    // Panel1 sits at clientWidth + 4, beyond the client's fixed width, so it is out of view; the
    // lazy listings take its parent as theirs.
    Panel1->setGeometry(w + 4, panelTop, 1, 300);
    WidgetStyle::setBackground(Panel1, WidgetStyle::olive);
}

// The two text stores below are never seen; each is made when it is first
// filled, so the window's start lays out no text for them.

QPlainTextEdit* MainWindowBase::systemListing()
{
    // Made on the first call only, placed beyond the client's width like Panel1; its visibility
    // follows the profile's firmwareCheck.
    if (sysmemo)
        return sysmemo;
    sysmemo = named(new QPlainTextEdit(Panel1->parentWidget()), "sysmemo");
    sysmemo->setGeometry(windowProfileOf(prof).clientWidth + 8, panelTop, 160, 300);
    sysmemo->setFrameShape(QFrame::NoFrame);
    sysmemo->setFont(WidgetStyle::font(Face::Courier, 11));
    sysmemo->setFocusPolicy(Qt::NoFocus);
    sysmemo->setReadOnly(true);
    sysmemo->setVisible(prof.firmwareCheck == FirmwareCheck::AtSystemData);
    return sysmemo;
}

QPlainTextEdit* MainWindowBase::fileListing()
{
    if (!Memo1) {
        Memo1 = named(new QPlainTextEdit(Panel1->parentWidget()), "Memo1");
        Memo1->hide();
    }
    return Memo1;
}

void MainWindowBase::placeButtonRow()
{
    constexpr int buttonWidth = 104;
    const WindowProfile& look = windowProfileOf(prof);
    const int w = look.clientWidth;
    const int buttonsTop = look.clientHeight - statusBarHeight - 40;
    int x = margin;
    // Buttons moved into a device form's group have another parent and are skipped, so the rest
    // close up and urladd widens into the gap. Example: clientWidth 500 with all three buttons
    // ends x at 16 + 3*112 = 352, leaving urladd 500 - 16 - 352 = 132 px.
    for (QPushButton* button : {LeseButton, ProgButton, Breset}) {
        if (button->parentWidget() != centralWidget())
            continue; // placed by the device's form
        button->setGeometry(x, buttonsTop, buttonWidth, 32);
        x += buttonWidth + 8;
    }
    urladd->setGeometry(x, buttonsTop, w - margin - x, 32);
}

void MainWindowBase::buildStatusBar()
{
    SB1 = named(new QStatusBar(this), "SB1");
    SB1->setSizeGripEnabled(false);
    SB1->setFixedHeight(statusBarHeight);
    // Shows COM1 until the first refresh puts in the line's port name.
    statusPort = named(new QLabel(QStringLiteral("COM1")), "SB1Panel0");
    // 50 px, wider when a port name needs it ("error-COM").
    statusPort->setMinimumWidth(50);
    // A long file name is shortened in the middle, so the window keeps its size.
    statusFile = named(new ElidedLabel, "SB1Panel1");
    // The cast gives the initializer list one element type.
    for (QLabel* panel : {statusPort, static_cast<QLabel*>(statusFile)}) {
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    // The last panel takes the rest of the bar, so a long file name stays readable.
    SB1->addWidget(statusPort);
    SB1->addWidget(statusFile, 1);
    setStatusBar(SB1);
    // SetFixedSize makes the window take its layout's size hint and forbids resizing, matching the
    // client's fixed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindowBase::FormCreate()
{
    // The defaults go in first so the first refresh shows them; the info line is emptied and the
    // new-file name set before showdata puts it in the status bar.
    setDefaultImage(ownImage, prof);
    info->setFullText(QString());
    OpenDialog1.fileName = QLatin1String(prof.newFileName);
    showdata();
    inittimer->start();
}

void MainWindowBase::createStartWindows()
{
    portDialog = named(new TFSelectPort(this), "FSelectPort");
    // Port dialog errors and port switches show their messages over the main window, under its
    // title.
    portDialog->setErrorHandler(
        [this](const QString& message) { platform().showError(this, windowTitle(), message); });
    // After a port switch the refresh updates the port panel and the COM-Port menu text, also when
    // opening failed.
    portDialog->setApplyPort([this](const QString& name) {
        // Switching an open port reopens it at once; a failure is shown, the name kept.
        if (!line->setPortName(name))
            platform().showError(this, windowTitle(), line->errorString());
        showdata();
    });
}

void MainWindowBase::showdata()
{
    showDeviceTexts();
    // The model's refresh runs before the head labels and beepFor sounds what it returns, so the
    // labels below read the state after it.
    beepFor(model->refresh());
    Version->setText(QLatin1String(prof.softwareVersion));
    Firmware->setText(versionText(image.SDATA[2], image.SDATA[1]));
    if (warnlabel) {
        // The warning hides once the firmware reaches prof.minFirmware; below that it beeps and
        // shows, except when both version bytes are 0, which leaves it as it was with no beep.
        if (firmwareVersion(image.SDATA) >= prof.minFirmware) {
            warnlabel->hide();
        } else if (image.SDATA[2] != 0 || image.SDATA[1] != 0) {
            systemBeep();
            warnlabel->show();
        }
    }
    if (freqband)
        freqband->setText(freqBandText(image.SDATA));
    showHeadExtras();
    // The file panel shows the open dialog's file name, the new-file name after FormCreate.
    statusFile->setFullText(OpenDialog1.fileName);
    statusPort->setText(line->portName());
    MgetCom->setText(QStringLiteral("&COM-Port: ") + line->portName());
    showDeviceData();
    // A refreshed text longer than its field shows its beginning: a source of
    // "200.7" must not read as a plausible "00.7". Its beginning alone would
    // still read as one ("200."), so such a field is marked as well.
    for (EditField* field : Panel2->findChildren<EditField*>()) {
        field->showFromStart();
        markStoredValue(field);
    }
}

void MainWindowBase::editSetting(const QString& key, const QString& text)
{
    beepFor(model->apply(key, text).corrections);
    showdata();
}

void MainWindowBase::tickSetting(const QString& key, bool ticked)
{
    if (model->ticked(key) != ticked)
        editSetting(key, ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindowBase::markStoredValue(EditField* field)
{
    QString note = storedValueNote(field);
    // A device-specific note wins; only without one does a text too long for its field get the
    // generic note with its whole trimmed value; an empty note takes the mark away.
    if (note.isEmpty() && !field->showsWholeText())
        note = QStringLiteral("Gespeicherter Wert: ") + field->text().trimmed() +
               QStringLiteral(" (länger als das Feld)");
    field->markStoredValue(note);
}

void MainWindowBase::inittimerTimer()
{
    inittimer->stop();
    urladd->setText(QLatin1String(homepageHost));
    LeseButton->setFocus();
}

bool MainWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == urladd && event->type() == QEvent::MouseButtonDblClick) {
        urladdDblClick();
        // Returning true consumes the double click, so the label does nothing else with it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindowBase::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused push button presses it, as Space does. A Qt button
    // outside a dialog passes Enter on to its window, so it arrives here.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    // Auto-repeat is ignored so holding Enter presses once; the window check keeps buttons of
    // other top-level windows out.
    if (button && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && button->isEnabled() && button->window() == this) {
        button->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindowBase::urladdDblClick()
{
    systemBeep();
    // The beep sounds before the URL opens; urladd holds the host only after inittimerTimer has
    // run.
    platform().openUrl(QUrl(QStringLiteral("http://") + urladd->text()));
}

void MainWindowBase::Exit1Click()
{
    close();
}

void MainWindowBase::closeEvent(QCloseEvent* event)
{
    // A readout writes nothing to the device and may simply end.
    if (programmingRuns() &&
        platform().confirmRisk(this, windowTitle(),
                               QStringLiteral("Programmierung läuft. Trotzdem beenden?")) !=
            QMessageBox::Yes) {
        // Ignoring the event keeps the window and the line open; FormClose runs only when the
        // close goes ahead.
        event->ignore();
        return;
    }
    // Closing the line here happens before Qt closes the window.
    FormClose();
    QMainWindow::closeEvent(event);
}

void MainWindowBase::FormClose()
{
    line->close();
}

void MainWindowBase::showLineError(const QString& message)
{
    platform().showError(this, windowTitle(), message);
}
