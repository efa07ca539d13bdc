#include "rk5ctl/commandtable.h"

#include "rk5ctl/checkcommand.h"
#include "rk5ctl/devicecommand.h"
#include "rk5ctl/journalcommand.h"
#include "rk5ctl/reportcommand.h"
#include "rk5ctl/surveycommand.h"
#include "rk5ctl/walkcommand.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// clang-format off
const Command commands[] = {
    {"info",     Application::Core,                runDeviceCommand},
    {"read",     Application::Core,                runDeviceCommand},
    {"program",  Application::Core,                runDeviceCommand},
    {"verify",   Application::Core,                runDeviceCommand},
    {"reset",    Application::Core,                runDeviceCommand},
    {"ports",    Application::Core,                runDeviceCommand},
    {"show",     Application::Core,                runDeviceCommand},
    {"diff",     Application::Core,                runDeviceCommand},
    // The site check works on files alone and has options of its own.
    {"check",    Application::Core,                runCheckCommand},
    // The programming journal: a file of the user's, no port.
    {"journal",  Application::Core,                runJournalCommand},
    // The reception survey paints its timeline.
    {"listen",   Application::Offscreen,           runListenCommand},
    {"survey",   Application::Offscreen,           runSurveyCommand},
    // The walk test listens as listen does, and paints nothing.
    {"walktest", Application::Core,                runWalkCommand},
    // The site documentation needs fonts.
    {"report",   Application::OffscreenByDefault,  runReportCommand},
};
// clang-format on

// A line that begins with no command's name.
const Command noCommand = {nullptr, Application::Core, runDeviceCommand};

} // namespace

const Command& findCommand(const char* name)
{
    if (name) {
        for (const Command& command : commands) {
            if (std::strcmp(command.name, name) == 0)
                return command;
        }
    }
    return noCommand;
}

CommandLine commandLineOf(const Command& command, int argc, char** argv)
{
    // The words before the command's own: the program, and its name if it has one.
    const int skipped = command.name ? 2 : 1;
    const QStringList all = QCoreApplication::arguments();
    CommandLine line;
    if (command.name)
        line.command = all.value(1);
    line.arguments = all.mid(skipped);
    for (int i = skipped; i < argc; ++i)
        line.nativeArguments << QByteArray(argv[i]);
    return line;
}
