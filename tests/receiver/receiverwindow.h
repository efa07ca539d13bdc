#pragma once

#include "tests/support/toolwindows.h"

#include <QAbstractButton>
#include <QtTest>

using CellList = QList<QPair<int, int>>;

// The checkable controls of the form that are checked, by name, sorted.
inline QStringList checkedNames(const ToolWindow& t)
{
    QStringList names;
    for (QAbstractButton* b : t.control<QWidget>("Panel2")->findChildren<QAbstractButton*>())
        if (b->isChecked())
            names << b->objectName();
    names.sort();
    return names;
}

inline QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A window shown and active, so focus and clicks behave as for a user.
struct ShownReceiver : ToolWindow
{
    ShownReceiver() : ToolWindow(Tool::Receiver)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    const ImageArray& cells() const { return window->image.EDATA; }
    // Puts an image into the window, as a file load does, without the refresh.
    void setCells(const ImageArray& image) const { window->settings().load(image); }
    // Sets cells and refreshes, as a readout or a file load does.
    void load(const CellList& values) const
    {
        ::setCells(*window, values);
        window->showdata();
    }
    void clickInto(const char* name) const
    {
        auto* w = control<QWidget>(name);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }
    void type(const char* field, const QString& text) const
    {
        clickInto(field);
        QTest::keyClicks(control<QWidget>(field), text);
    }
};
