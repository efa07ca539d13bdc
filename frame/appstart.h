#pragma once

#include "deviceprofile.h"

#include <QApplication>

class QMainWindow;

// Application-wide settings of a program: name, style, font fallbacks, icon and
// the desktop's platform services.
void prepareApplication(const DeviceProfile& profile);
// Shows the main window at the program's first place.
void showMainWindow(QMainWindow& window, const DeviceProfile& profile);

// Program start: application object, main window (whose constructor runs its
// creation rule), the windows that follow it, then the message loop until the
// main window closes.
template <class Window> int runProgram(int argc, char** argv, const DeviceProfile& profile)
{
    QApplication app(argc, argv);
    prepareApplication(profile);
    Window window;
    window.createStartWindows();
    showMainWindow(window, profile);
    return app.exec();
}
