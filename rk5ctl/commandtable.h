#pragma once

#include "rk5ctl/commandline.h"

// The application a command runs under.
enum class Application {
    Core,      // QCoreApplication: files and serial ports only
    Offscreen, // QGuiApplication, always on the offscreen platform: it paints, never a window
    // QGuiApplication on the offscreen platform unless QT_QPA_PLATFORM or
    // -platform names another: fonts for a document
    OffscreenByDefault,
};

// One of rk5ctl's commands: its name, the application it needs, its entry.
struct Command
{
    const char* name;
    Application application;
    int (*run)(const CommandLine& line); // returns the exit status
};

// The command `name` (the line's first word; nullptr for none). A line that does
// not begin with a command's name (an option first, an unknown word, nothing)
// gets the device commands' entry, which finds the command among the words or
// refuses the line.
const Command& findCommand(const char* name);

// The command's part of the line, from the running application's arguments
// (the application takes its own options out of them) and `argv` as passed.
CommandLine commandLineOf(const Command& command, int argc, char** argv);
