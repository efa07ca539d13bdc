#pragma once

#include "devicelink/deviceprofile.h"
#include "frame/platformservices.h"

#include <QApplication>
#include <QRect>
#include <functional>
#include <optional>

class MainWindowBase;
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
// area, or on `available` when given. On a screen too small for it, the window
// fits the area with its title bar on it: its client area goes into a scroll
// area ("clientScroll"), which follows the keyboard focus. A window that fits
// stays exactly as designed.
void showMainWindow(QMainWindow& window, const DeviceProfile& profile,
                    std::optional<QRect> available = std::nullopt);
// Shows any top-level window of a program by the same rule: at `designed` (or
// centred), moved to fit its screen's available area with room for its title bar.
// A sizeable window (`shrinkToFit`) that is larger than the area first shrinks
// to fit it, as far as its layout allows.
void showPlaced(QWidget& window, QPoint designed, bool centred,
                std::optional<QRect> available = std::nullopt, bool shrinkToFit = false);
// The same with the window's own way to fit a room (its size without the frame)
// that is smaller than it: `fit` runs before the window is shown and again when
// the real frame turns out larger than assumed.
void showPlacedFitting(QWidget& window, QPoint designed, bool centred,
                       std::optional<QRect> available, const std::function<void(QSize)>& fit);

// Where a window near `near` may lie on that widget's screen: the screen's
// available area less the frame a window manager adds, so that a window of at
// most this size placed inside it lies whole on the screen, title bar included.
QRect roomOnScreen(const QWidget& near);

// The width a window needs for its title to be read whole in a window manager's
// title bar: the title in a bold face somewhat larger than the application's,
// beside the window icon and the close, minimize and maximize buttons, which
// some window managers draw even for a fixed-size dialog.
int widthForTitle(const QString& title);

// The serial line a program starts with: a real port, traced into a file when
// the command line says `--trace FILE` (or `--trace=FILE`) or the environment
// RK5_TRACE=FILE (the command line wins). nullptr means an untraced real port,
// which the window makes itself. When the trace file cannot be created,
// `error` says why and the port is not traced.
SerialLine* programSerialLine(const QStringList& arguments, QString& error);

// What a window program's own arguments ask for. Anything else (Qt's options,
// unknown ones) is left alone, as it always was.
struct ProgramArguments
{
    bool help = false;
    bool version = false;
    QString file; // the configuration file to load at start
};
// `arguments` with the program name first. Read twice: from the raw argv before
// any application object exists, for help and version, which need no display;
// then from the application's arguments, which no longer hold Qt's own options,
// for the file.
ProgramArguments parseProgramArguments(const QStringList& arguments);
QStringList rawArguments(int argc, char** argv);
// The program's help text, naming its man page.
QString programHelp(const DeviceProfile& profile);
QString programVersion(const DeviceProfile& profile);
// Prints help or version when asked for; true when the program is to end then.
bool answerHelpOrVersion(int argc, char** argv, const DeviceProfile& profile);
// Watches the application object's connection to the display. Qt ends a program
// that reaches none with an abort and a page of plugin advice; while a guard
// lives, that ends instead with one line naming DISPLAY and WAYLAND_DISPLAY on
// stderr and exit status 1. What Qt reports on the way is held back, and passed
// on as usual once the connection stands (connected()).
class DisplayGuard
{
public:
    explicit DisplayGuard(const DeviceProfile& profile);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
    void connected();
};
// The line a program without a display ends with, from the values of DISPLAY and
// WAYLAND_DISPLAY (empty: not set).
QString noDisplayMessage(const QString& program, const QString& display,
                         const QString& waylandDisplay);

// Loads the file named on the command line, if any, as Datei -> Laden would.
void loadStartFile(MainWindowBase& window, const QStringList& arguments);

// Program start: help or version without a display, else the application
// object, main window (whose constructor runs its creation rule), the windows
// that follow it, the file named on the command line, then the message loop
// until the main window closes.
template <class Window> int runProgram(int argc, char** argv, const DeviceProfile& profile)
{
    if (answerHelpOrVersion(argc, argv, profile))
        return 0;
    DisplayGuard display(profile);
    QApplication app(argc, argv);
    display.connected();
    prepareApplication(profile);
    QString traceError;
    Window window(programSerialLine(QCoreApplication::arguments(), traceError));
    window.createStartWindows();
    showMainWindow(window, profile);
    if (!traceError.isEmpty())
        platform().showError(&window, window.windowTitle(), traceError);
    loadStartFile(window, QCoreApplication::arguments());
    return app.exec();
}
