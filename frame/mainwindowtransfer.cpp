// The main window's transfer commands, the view its transfer presenter fills
// (gauge, info line, listings, firmware panel) and the port selection.
#include "frame/mainwindowbase.h"

#include "devicelink/serialline.h"
#include "frame/editfield.h"
#include "frame/elidedlabel.h"
#include "frame/gaugebar.h"
#include "frame/uselectport.h"
#include "frame/widgetstyle.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// --- transfer ---------------------------------------------------------------

void MainWindowBase::LeseButtonClick()
{
    confirmTypedValues();
    link().startReadout();
    // A readout or comparison that runs (whether started now or before) rests the form.
    const Transfer running = link().progress().transfer;
    if (link().transferRunning() && running != Transfer::Programming)
        lockSettings();
}

void MainWindowBase::ProgButtonClick()
{
    confirmTypedValues();
    link().startProgramming();
    // Programming rests the form from its start; its verify keeps it resting.
    const TransferProgress running = link().progress();
    if (link().transferRunning() && running.transfer == Transfer::Programming &&
        running.phase != TransferPhase::Verify)
        lockSettings();
}

void MainWindowBase::confirmTypedValues()
{
    // While a transfer runs the form rests; what is typed then waits for its end.
    if (link().busy())
        return;
    confirmPendingEdits(Panel2);
}

bool MainWindowBase::programmingRuns() const
{
    const TransferPhase phase = driver->link().phase();
    return phase == TransferPhase::Programming || phase == TransferPhase::Verify;
}

void MainWindowBase::BresetClick()
{
    link().sendReset();
}

void MainWindowBase::showGauge(bool visible)
{
    Gauge->setVisible(visible);
}

void MainWindowBase::setGauge(int percent)
{
    Gauge->setProgress(percent);
}

QString MainWindowBase::infoText() const
{
    return info->text();
}

void MainWindowBase::setInfo(const QString& text, InfoColour colour)
{
    setInfoText(text);
    setInfoColour(colour);
}

void MainWindowBase::setInfoText(const QString& text)
{
    info->setFullText(text);
    if (!infodetail->isHidden())
        setInfoDetail(QString());
}

void MainWindowBase::setInfoDetail(const QString& text)
{
    // Long causes (a device path) are shortened in the middle: the window keeps its size.
    infodetail->setText(
        infodetail->fontMetrics().elidedText(text, Qt::ElideMiddle, infodetail->width()));
    infodetail->setToolTip(text);
    infodetail->setAccessibleName(text);
    infodetail->setVisible(!text.isEmpty());
}

void MainWindowBase::setInfoColour(InfoColour colour)
{
    // Every received byte asks for black: only a change repaints the line.
    const QColor wanted = WidgetStyle::paintOf(colour);
    if (infoPaintShown == wanted)
        return;
    infoPaintShown = wanted;
    WidgetStyle::setTextColour(info, wanted);
}

void MainWindowBase::setTransferControlsEnabled(bool enabled)
{
    QWidget* client = centralWidget();
    if (!enabled && !focusBeforeTransfer) {
        // Disabling the focused button would pass the focus on to the reset
        // button, where a second Space or Enter would send a reset. The focus
        // waits on the client area instead, where no key acts.
        focusBeforeTransfer = focusWidget();
        if (focusBeforeTransfer == LeseButton || focusBeforeTransfer == ProgButton)
            client->setFocus(Qt::OtherFocusReason);
    }
    if (enabled)
        unlockSettings();
    for (QWidget* button : {static_cast<QWidget*>(LeseButton), static_cast<QWidget*>(ProgButton)})
        button->setEnabled(enabled);
    Datensenden1->setEnabled(enabled);
    Datenempfangen1->setEnabled(enabled);
    MVergleich->setEnabled(enabled); // a comparison is a readout too
    if (enabled && focusBeforeTransfer) {
        // Back to the control that had the focus, unless the user has moved it.
        // Not into a field: the transfer has replaced its text, and leaving it
        // again would commit a value nobody entered.
        const bool field = qobject_cast<EditField*>(focusBeforeTransfer.data()) ||
                           qobject_cast<ChoiceBox*>(focusBeforeTransfer.data());
        if (focusWidget() == client && !field && focusBeforeTransfer->isEnabled() &&
            focusBeforeTransfer->isVisible())
            focusBeforeTransfer->setFocus(Qt::OtherFocusReason);
        focusBeforeTransfer = nullptr;
    }
}

void MainWindowBase::showSysListing(const QStringList& lines)
{
    // Laying the listing out again takes as long as a few dozen round trips on a
    // fast line; a device read again mostly gives the same block, left as it is.
    const QString text = lines.join(QLatin1Char('\n'));
    QPlainTextEdit* listing = systemListing();
    if (listing->toPlainText() != text)
        listing->setPlainText(text);
}

void MainWindowBase::setFirmwarePanel(bool visible, const QString& minVersion)
{
    if (!versionspanel)
        return;
    if (visible)
        minverlabel->setText(minVersion);
    versionspanel->setVisible(visible);
}

// --- port selection ---------------------------------------------------------

void MainWindowBase::MgetComClick()
{
    portDialog->selectedport = line->portName();
    portDialog->exec();
}
