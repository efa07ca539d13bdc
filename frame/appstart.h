#pragma once

#include "deviceprofile.h"
#include "platformservices.h"

#include <QApplication>
#include <QRect>
#include <optional>

class QMainWindow;
class SerialLine;

// Application-wide settings of a program: name, style, font fallbacks, icon and
// the desktop's platform services.
void prepareApplication(const DeviceProfile& profile);
// Loads Qt's own German texts for the standard dialogs and buttons, whatever the
// system's language: the whole interface is German. False when they are missing.
bool installGermanQtTexts();
// The first place of a window frame of `frameSize`: the designed place (or the
// centre) when the window fits `available` there; otherwise moved just enough
// to fit, or centred when it cannot fit at all.
QPoint firstPlace(const QSize& frameSize, const QRect& available, const DeviceProfile& profile);
QPoint firstPlace(const QSize& frameSize, const QRect& available, QPoint designed, bool centred);
// Shows the main window at the program's first place on its screen's available
// area, or on `available` when given.
void showMainWindow(QMainWindow& window, const DeviceProfile& profile,
                    std::optional<QRect> available = std::nullopt);
// Shows any top-level window of a program by the same rule: at `designed` (or
// centred), moved to fit its screen's available area with room for its title bar.
// A sizeable window (`shrinkToFit`) that is larger than the area first shrinks
// to fit it, as far as its layout allows.
void showPlaced(QWidget& window, QPoint designed, bool centred,
                std::optional<QRect> available = std::nullopt, bool shrinkToFit = false);

// The serial line a program starts with: a real port, traced into a file when
// the command line says `--trace FILE` (or `--trace=FILE`) or the environment
// RK5_TRACE=FILE (the command line wins). nullptr means an untraced real port,
// which the window makes itself. When the trace file cannot be created,
// `error` says why and the port is not traced.
SerialLine* programSerialLine(const QStringList& arguments, QString& error);

// Program start: application object, main window (whose constructor runs its
// creation rule), the windows that follow it, then the message loop until the
// main window closes.
template <class Window> int runProgram(int argc, char** argv, const DeviceProfile& profile)
{
    QApplication app(argc, argv);
    prepareApplication(profile);
    QString traceError;
    Window window(programSerialLine(QCoreApplication::arguments(), traceError));
    window.createStartWindows();
    showMainWindow(window, profile);
    if (!traceError.isEmpty())
        platform().showError(&window, window.windowTitle(), traceError);
    return app.exec();
}
