#pragma once

#include "frame/editfield.h"
#include "frame/mainwindowbase.h"
#include "tests/support/fakeplatform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// What the end-to-end tests of a form share: a configuration folder of their own
// (where rk5sim binds COM1), the desktop's dialogs answered, and the form driven
// by the names of its controls, with the mouse and the keyboard as a user does.
class FormEndToEnd
{
protected:
    static constexpr int transferMs = 15000;

    FormEndToEnd() { qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit()); }

    template <class T = EditField> T* control(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) const { return control(name)->text(); }
    QString info() const { return control<QLabel>("info")->text(); }
    // Clicks a check box or radio button on its indicator.
    void clickBox(const char* name) const
    {
        QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton, {}, QPoint(6, 8));
    }
    // Clicks into the field (which selects its text), types, then ends with `end`.
    void type(const char* name, const QString& typed, Qt::Key end) const
    {
        QTest::mouseClick(control(name), Qt::LeftButton);
        QTest::keyClicks(control(name), typed);
        QTest::keyClick(control(name), end);
    }

    QTemporaryDir configHome;
    FakePlatform fake;
    std::unique_ptr<MainWindowBase> window;
};
