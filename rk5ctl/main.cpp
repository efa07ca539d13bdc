// rk5ctl: the three devices from the command line, on the windows' transfer
// engine. `rk5ctl --help` lists the commands and exit statuses.
#include "generated/projectversion.h"
#include "rk5ctl/commandtable.h"
#include "rk5ctl/quietruntime.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>

namespace {

// Fonts need a platform; a command line has no display to rely on.
bool platformNamed(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> makeApplication(Application application, int& argc, char** argv)
{
    switch (application) {
    case Application::Core:
        return std::make_unique<QCoreApplication>(argc, argv);
    case Application::Offscreen:
        // No window ever opens.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    case Application::OffscreenByDefault:
        if (!platformNamed(argc, argv))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    }
    dropMissingRuntimeFolderWarning();
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    const Command& command = findCommand(argc > 1 ? argv[1] : nullptr);
    const std::unique_ptr<QCoreApplication> app = makeApplication(command.application, argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rk5ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    return command.run(commandLineOf(command, argc, argv));
}
