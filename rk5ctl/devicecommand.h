#pragma once

#include "rk5ctl/commandline.h"

struct CtlOptions;

// The device commands (info, read, program, verify, reset, ports, show, diff),
// and every line that begins with no command's name: the command is found
// among its words, the line checked, and the command run. Returns the exit status.
int runDeviceCommand(const CommandLine& line);

// Runs checked options: ports lists the ports, every other command runs on a
// session with the port. Returns the exit status.
int runDeviceOptions(const CtlOptions& options);
