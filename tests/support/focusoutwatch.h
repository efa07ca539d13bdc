#pragma once

#include <QEvent>
#include <QFocusEvent>
#include <QList>
#include <QObject>
#include <QWidget>

// Records the reasons of the focus-out events a widget receives, so a test can
// show that a menu took the keyboard (Qt::PopupFocusReason) and not a control.
class FocusOutWatch : public QObject
{
public:
    explicit FocusOutWatch(QWidget* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            reasons << static_cast<QFocusEvent*>(event)->reason();
        return false;
    }
    QList<Qt::FocusReason> reasons;
};
