#pragma once

#include "detector/urk5m.h"
#include "outputunit/urk5oc1.h"
#include "receiver/urk5e.h"
#include "tests/support/simulatedline.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <memory>

enum class Tool { Receiver, OutputUnit, Detector };
Q_DECLARE_METATYPE(Tool)

inline const DeviceProfile& profileOf(Tool tool)
{
    switch (tool) {
    case Tool::Receiver:
        return receiverProfile;
    case Tool::OutputUnit:
        return outputUnitProfile;
    case Tool::Detector:
        break;
    }
    return detectorProfile;
}

inline DeviceSimulator::DeviceType deviceOf(Tool tool)
{
    switch (tool) {
    case Tool::Receiver:
        return DeviceSimulator::DeviceType::Receiver;
    case Tool::OutputUnit:
        return DeviceSimulator::DeviceType::OutputUnit;
    case Tool::Detector:
        break;
    }
    return DeviceSimulator::DeviceType::Detector;
}

// True when the label shows its whole text.
inline bool textFits(const QLabel* l)
{
    const QRect room = l->contentsRect();
    if (l->wordWrap())
        return l->heightForWidth(l->width()) <= l->height();
    return l->fontMetrics().horizontalAdvance(l->text()) <= room.width() &&
           l->fontMetrics().height() <= room.height() + 2;
}

// A tool's main window as the program creates it at start, on `line` (the
// window takes it over; nullptr: a real serial port).
inline std::unique_ptr<MainWindowBase> makeToolWindow(Tool tool, SerialLine* line = nullptr)
{
    std::unique_ptr<MainWindowBase> window;
    switch (tool) {
    case Tool::Receiver:
        window = std::make_unique<TFRK5E>(line);
        break;
    case Tool::OutputUnit:
        window = std::make_unique<TFRK5EOC1>(line);
        break;
    case Tool::Detector:
        window = std::make_unique<TFRK5M>(line);
        break;
    }
    window->createStartWindows();
    return window;
}

// A tool's main window on a simulated line, as the program creates it at start.
struct ToolWindow
{
    explicit ToolWindow(Tool tool)
        : line(new SimulatedLine(deviceOf(tool))), window(makeToolWindow(tool, line))
    {
        line->announceReplies = true;
    }

    template <class T = QLabel> T* control(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) const { return control<QLabel>(name)->text(); }
    QColor infoColour() const
    {
        return control<QLabel>("info")->palette().color(QPalette::WindowText);
    }
    void click(const char* name) const { control<QPushButton>(name)->click(); }

    SimulatedLine* line; // owned by the window
    std::unique_ptr<MainWindowBase> window;
};

// The image as a fresh window of the tool leaves it after one refresh: version
// cells stamped, derived and clamped cells set. Tests of what reaches the image
// (files, transfers) compare with this, the refresh having its own tests.
inline ImageArray afterRefresh(Tool tool, const ImageArray& cells)
{
    ToolWindow t(tool);
    t.window->settings().load(cells);
    t.window->showdata();
    return t.window->image.EDATA;
}

// The window's image with the given cells changed, as a file load would put it
// there; the form is not refreshed.
inline void setCells(MainWindowBase& window, const QList<QPair<int, int>>& values)
{
    ImageArray cells = window.image.EDATA;
    for (const auto& [cell, value] : values)
        cells[std::size_t(cell)] = std::uint8_t(value);
    window.settings().load(cells);
}
