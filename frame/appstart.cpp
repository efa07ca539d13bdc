#include "appstart.h"

#include "platformservices.h"
#include "qserialportline.h"
#include "tracingline.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <algorithm>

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

} // namespace

SerialLine* programSerialLine(const QStringList& arguments, QString& error)
{
    QString path = qEnvironmentVariable("RK5_TRACE");
    const QString option = QStringLiteral("--trace");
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
    QCoreApplication::setApplicationName(
        QLatin1String(profile.applicationTitle ? profile.applicationTitle : profile.programName));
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
    return firstPlace(frameSize, available, {profile.designLeft, profile.designTop},
                      profile.centredOnDesktop);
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
    showPlaced(window, {profile.designLeft, profile.designTop}, profile.centredOnDesktop,
               available);
}

void showPlaced(QWidget& window, QPoint designed, bool centred, std::optional<QRect> available,
                bool shrinkToFit)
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
    // Only the height gives way: every screen the programs are made for is wide
    // enough, and the window's minimum size keeps the layout whole.
    const auto fit = [&window, shrinkToFit](const QSize& room) {
        if (shrinkToFit && window.height() > room.height())
            window.resize(window.width(), room.height());
    };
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
