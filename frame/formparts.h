#pragma once

#include <QObject>
#include <QRadioButton>
#include <QString>

// Small pieces the forms are built with.

// Gives a control the name the form's rules and tests know it by.
template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
template <class W> W* named(W* widget, const char* name)
{
    return named(widget, QString::fromLatin1(name));
}

// Runs `rule` each time `button` becomes selected, whether the user or the
// program selected it: the forms' click rules also run for program-made changes.
template <class Window>
void onSelected(QRadioButton* button, Window* window, void (Window::*rule)())
{
    QObject::connect(button, &QRadioButton::toggled, window, [window, rule](bool selected) {
        if (selected)
            (window->*rule)();
    });
}
