#include "frame/appstart.h"

#include "devicelink/qserialportline.h"
#include "devicelink/tracingline.h"
#include "frame/mainwindowbase.h"
#include "frame/platformservices.h"
#include "frame/windowprofile.h"
#include "generated/projectversion.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLayout>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Room for the title bar and borders before the window manager has told them.
constexpr QMargins assumedFrame{4, 30, 4, 4};

// Moves `start` along one axis just enough for [start, start + size) to lie in
// [low, high). When it cannot, it is centred, but never starts before `low`:
// the title bar must stay reachable to move the window.
int fitAxis(int start, int size, int low, int high)
{
    if (size > high - low)
        return std::max(low, low + (high - low - size) / 2);
    return std::clamp(start, low, high - size);
}

const QString traceOption = QStringLiteral("--trace");

// The size a window of `natural` size takes in `room` when its client area
// scrolls, with the scroll bars it then needs.
QSize scrolledWindowSize(const QSize& natural, const QSize& room, int scrollBarExtent)
{
    // A scroll bar down the side takes width, one across takes height, and
    // either may make the other necessary.
    bool down = false;
    bool across = false;
    for (int i = 0; i < 2; ++i) {
        down = natural.height() + (across ? scrollBarExtent : 0) > room.height();
        across = natural.width() + (down ? scrollBarExtent : 0) > room.width();
    }
    return {std::min(natural.width() + (down ? scrollBarExtent : 0), room.width()),
            std::min(natural.height() + (across ? scrollBarExtent : 0), room.height())};
}

// Scrolls a control of the form into view when the user brings the focus to it
// with the keyboard (Tab, Shift+Tab, a shortcut). The program moving the focus
// (the start-up timer onto "Auslesen", the end of a transfer) leaves the view
// where it is, so the window opens at the top of its form.
class FocusFollower : public QObject
{
public:
    explicit FocusFollower(QScrollArea* scroll) : QObject(scroll), scroll(scroll) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (scroll->widget() && scroll->widget()->isAncestorOf(widget))
            scroll->ensureWidgetVisible(widget);
        return false;
    }

private:
    QScrollArea* scroll;
};

// Makes the main window fit `room`, its size without the window frame.
void fitMainWindow(QMainWindow& window, const QSize& room)
{
    auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
    QWidget* client = scroll ? scroll->widget() : window.centralWidget();
    if (!client)
        return;
    // Menu bar and status bar stay as they are; only the client area gives way.
    const QSize natural(client->width(),
                        client->height() + window.height() - window.centralWidget()->height());
    if (!scroll && natural.width() <= room.width() && natural.height() <= room.height())
        return;
    const int extent = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    const QSize size = scrolledWindowSize(natural, room, extent);
    if (!scroll) {
        scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("clientScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area itself is no stop of the Tab chain; the form's fields are.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(window.takeCentralWidget());
        window.setCentralWidget(scroll);
        qApp->installEventFilter(new FocusFollower(scroll));
    }
    window.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    window.setFixedSize(size);
}

} // namespace

ProgramArguments parseProgramArguments(const QStringList& arguments)
{
    ProgramArguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (optionsEnded || !argument.startsWith(QLatin1Char('-'))) {
            // The first file counts; a file manager hands over one.
            if (parsed.file.isEmpty() && !argument.isEmpty())
                parsed.file = argument;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            parsed.help = true;
        } else if (argument == QLatin1String("--version")) {
            parsed.version = true;
        } else if (argument == traceOption) {
            ++i; // its value is no file
        }
    }
    return parsed;
}

QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString programHelp(const DeviceProfile& profile)
{
    const QString name = QLatin1String(profile.programName);
    // The caption without the program's name and its dashes: "RK5E - Funksystem
    // Empfänger (Grundgerät) -" says "Funksystem Empfänger (Grundgerät)".
    QString device = QString::fromUtf8(windowProfileOf(profile).windowCaption).simplified();
    static const QRegularExpression caption(QStringLiteral("^\\S+ - (.*) -$"));
    if (const QRegularExpressionMatch match = caption.match(device); match.hasMatch())
        device = match.captured(1);
    return QStringLiteral(
               "Usage: %1 [FILE] [--trace FILE]\n"
               "%2\n"
               "Reads, programs and verifies the device's configuration over a serial\n"
               "port, in a window.\n"
               "\n"
               "  FILE            Load this configuration file (*.%3) at start, as\n"
               "                  Datei > Laden does.\n"
               "  --trace FILE    Write every byte sent and received to FILE (the\n"
               "                  environment variable RK5_TRACE=FILE does the same).\n"
               "  -h, --help      Show this help and exit.\n"
               "  --version       Show the version and exit.\n"
               "\n"
               "Qt's standard options (-platform, -style, ...) are accepted as well.\n"
               "Serial ports are named COM1, COM2, ...; the manual tells which device a\n"
               "name opens and how to bind a name to an adapter: man %1\n")
        .arg(name, device, QLatin1String(profile.fileExtension));
}

QString programVersion(const DeviceProfile& profile)
{
    return QStringLiteral("%1 %2 (rk5tools %3)\n")
        .arg(QLatin1String(profile.programName), QLatin1String(profile.softwareVersion),
             QStringLiteral(PROJECT_VERSION));
}

bool answerHelpOrVersion(int argc, char** argv, const DeviceProfile& profile)
{
    const ProgramArguments parsed = parseProgramArguments(rawArguments(argc, argv));
    if (!parsed.help && !parsed.version)
        return false;
    const QString text = parsed.help ? programHelp(profile) : programVersion(profile);
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The state of the one guard a program has.
struct DisplayGuardState
{
    QtMessageHandler previous = nullptr;
    QByteArray program;
    QList<HeldMessage> held;
};
DisplayGuardState* guardState = nullptr;

void guardMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!guardState)
        return;
    if (type != QtFatalMsg) {
        guardState->held.append({type, QByteArray(context.category), text});
        return;
    }
    // Qt gives up only when no platform could be started: the display is out of reach.
    const QString line =
        noDisplayMessage(QString::fromLatin1(guardState->program), qEnvironmentVariable("DISPLAY"),
                         qEnvironmentVariable("WAYLAND_DISPLAY"));
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Nothing else is to run: Qt is half set up and would abort on its way out.
    std::_Exit(1);
}

} // namespace

QString noDisplayMessage(const QString& program, const QString& display,
                         const QString& waylandDisplay)
{
    const auto shown = [](const char* name, const QString& value) {
        return QLatin1String(name) +
               (value.isEmpty() ? QStringLiteral(" nicht gesetzt") : QStringLiteral("=") + value);
    };
    return QStringLiteral("%1: keine grafische Anzeige erreichbar (%2, %3)")
        .arg(program, shown("DISPLAY", display), shown("WAYLAND_DISPLAY", waylandDisplay));
}

DisplayGuard::DisplayGuard(const DeviceProfile& profile)
{
    guardState = new DisplayGuardState{nullptr, QByteArray(profile.programName), {}};
    guardState->previous = qInstallMessageHandler(guardMessages);
}

DisplayGuard::~DisplayGuard()
{
    connected();
}

void DisplayGuard::connected()
{
    if (!guardState)
        return;
    const std::unique_ptr<DisplayGuardState> state(std::exchange(guardState, nullptr));
    qInstallMessageHandler(state->previous);
    for (const HeldMessage& m : state->held)
        qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()),
                          m.text);
}

void loadStartFile(MainWindowBase& window, const QStringList& arguments)
{
    const QString file = parseProgramArguments(arguments).file;
    if (!file.isEmpty())
        window.loadFile(QFileInfo(file).absoluteFilePath());
}

SerialLine* programSerialLine(const QStringList& arguments, QString& error)
{
    QString path = qEnvironmentVariable("RK5_TRACE");
    const QString& option = traceOption;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == option && i + 1 < arguments.size())
            path = arguments.at(++i);
        else if (argument.startsWith(option + QLatin1Char('=')))
            path = argument.mid(option.size() + 1);
    }
    if (path.isEmpty())
        return nullptr;
    QString why;
    SerialLine* line = TracingLine::wrap(new QSerialPortLine, path, why);
    if (!why.isEmpty())
        error = QStringLiteral("Die Trace-Datei %1 kann nicht angelegt werden: %2").arg(path, why);
    return line;
}

void prepareApplication(const DeviceProfile& profile)
{
    const char* title = windowProfileOf(profile).applicationTitle;
    QCoreApplication::setApplicationName(QLatin1String(title ? title : profile.programName));
    // Fusion honours the forms' colours on every desktop.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(profile.programName))));
    // Ties the window to its installed launcher (and icon) on every desktop.
    QGuiApplication::setDesktopFileName(
        QStringLiteral("org.example.rk5tools.%1").arg(QLatin1String(profile.programName)));
    setPlatform(nullptr);
    installGermanQtTexts();
}

bool installGermanQtTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QPoint firstPlace(const QSize& frameSize, const QRect& available, const DeviceProfile& profile)
{
    const WindowProfile& look = windowProfileOf(profile);
    return firstPlace(frameSize, available, {look.designLeft, look.designTop}, look.centredOnDesktop);
}

QPoint firstPlace(const QSize& frameSize, const QRect& available, QPoint designed, bool centred)
{
    QRect frame(designed, frameSize);
    if (centred)
        frame.moveCenter(available.center());
    return {fitAxis(frame.left(), frameSize.width(), available.left(),
                    available.left() + available.width()),
            fitAxis(frame.top(), frameSize.height(), available.top(),
                    available.top() + available.height())};
}

void showMainWindow(QMainWindow& window, const DeviceProfile& profile,
                    std::optional<QRect> available)
{
    window.adjustSize();
    const WindowProfile& look = windowProfileOf(profile);
    showPlacedFitting(window, {look.designLeft, look.designTop}, look.centredOnDesktop,
                      available, [&window](const QSize& room) { fitMainWindow(window, room); });
}

void showPlaced(QWidget& window, QPoint designed, bool centred, std::optional<QRect> available,
                bool shrinkToFit)
{
    // Only the height gives way: every screen the programs are made for is wide
    // enough, and the window's minimum size keeps the layout whole.
    showPlacedFitting(window, designed, centred, available,
                      [&window, shrinkToFit](const QSize& room) {
                          if (shrinkToFit && window.height() > room.height())
                              window.resize(window.width(), room.height());
                      });
}

QRect roomOnScreen(const QWidget& near)
{
    const QScreen* screen = near.screen();
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(assumedFrame);
}

int widthForTitle(const QString& title)
{
    QFont face = QApplication::font();
    face.setBold(true);
    if (face.pixelSize() > 0)
        face.setPixelSize(face.pixelSize() * 5 / 4);
    else
        face.setPointSizeF(face.pointSizeF() * 1.25);
    // Icon, three buttons and the label's padding of an ordinary title bar.
    constexpr int titleBarFurniture = 4 * 24 + 2 * 16;
    return QFontMetrics(face).horizontalAdvance(title) + titleBarFurniture;
}

void showPlacedFitting(QWidget& window, QPoint designed, bool centred,
                       std::optional<QRect> available, const std::function<void(QSize)>& fit)
{
    const auto area = [&window, available] {
        if (available)
            return *available;
        const QScreen* screen = window.screen();
        return screen ? screen->availableGeometry() : QRect();
    };
    if (area().isEmpty()) {
        window.move(designed);
        window.show();
        return;
    }
    fit(area().size().shrunkBy(assumedFrame));
    const QSize assumed = window.size().grownBy(assumedFrame);
    window.move(firstPlace(assumed, area(), designed, centred));
    window.show();
    // Once the window manager has framed the window, its real frame may be taller
    // than assumed; move it again only if it no longer fits.
    QTimer::singleShot(0, &window, [&window, designed, centred, area, fit] {
        const QRect frame = window.frameGeometry();
        if (area().contains(frame))
            return;
        fit(area().size() - (frame.size() - window.size()));
        window.move(firstPlace(window.frameGeometry().size(), area(), designed, centred));
    });
}
