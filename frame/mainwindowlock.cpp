// The settings form while a transfer runs, and the keyboard focus when a
// control it rests on is disabled.
#include "frame/editfield.h"
#include "frame/mainwindowbase.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <utility>

void MainWindowBase::putFocusAside()
{
    centralWidget()->setFocus(focusAsideReason);
}

namespace {

// The controls of the settings form that take input; a combo box's own line
// edit goes with its box.
bool takesInput(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w))
        return true;
    return qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parentWidget());
}

} // namespace

void MainWindowBase::lockSettings()
{
    if (settingsLocked)
        return;
    settingsLocked = true;
    // A pending entry stays pending: the refresh at the end replaces it.
    if (QWidget* focus = focusWidget(); focus && focus != Breset && Panel2->isAncestorOf(focus))
        putFocusAside();
    // The reset button keeps working during a transfer, also where a form
    // holds it inside its settings group.
    for (QWidget* w : Panel2->findChildren<QWidget*>()) {
        if (w == Breset || !takesInput(w) || w->testAttribute(Qt::WA_ForceDisabled))
            continue;
        lockedControls << w;
        w->setEnabled(false);
    }
    for (QAction* command : {Laden1, Speichern1, MgetCom, MDiagnose})
        if (command)
            command->setEnabled(false);
}

void MainWindowBase::unlockSettings()
{
    if (!settingsLocked)
        return;
    settingsLocked = false;
    for (const QPointer<QWidget>& w : std::as_const(lockedControls))
        if (w)
            w->setEnabled(true);
    lockedControls.clear();
    for (QAction* command : {Laden1, Speichern1, MgetCom, MDiagnose})
        if (command)
            command->setEnabled(true);
}

void MainWindowBase::setControlEnabled(QWidget* control, bool enabled)
{
    if (settingsLocked) {
        lockedControls.removeAll(control);
        if (enabled)
            lockedControls << control;
        return;
    }
    // Qt would hand the focus of a control being disabled to the next one in the
    // chain, often an edit field, which the next click would then commit.
    if (!enabled && control->isEnabled()) {
        QWidget* focus = focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus)))
            putFocusAside();
    }
    control->setEnabled(enabled);
}
