#include "appstart.h"

#include "platformservices.h"

#include <QIcon>
#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>

void prepareApplication(const DeviceProfile& profile)
{
    QCoreApplication::setApplicationName(
        QLatin1String(profile.applicationTitle ? profile.applicationTitle : profile.programName));
    // Fusion honours the forms' colours on every desktop.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(profile.programName))));
    setPlatform(nullptr);
}

void showMainWindow(QMainWindow& window, const DeviceProfile& profile)
{
    window.adjustSize();
    if (profile.centredOnDesktop) {
        if (const QScreen* screen = window.screen()) {
            QRect frame = window.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    } else {
        window.move(profile.designLeft, profile.designTop);
    }
    window.show();
}
