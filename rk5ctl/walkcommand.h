#pragma once

#include "rk5ctl/commandline.h"
#include "rk5ctl/walkoptions.h"

// `rk5ctl walktest --site FOLDER`: the walk test on the diagnostic run of
// rk5ctl listen. Returns the exit status.
int runWalkCommand(const CommandLine& line);
int walkOnPort(const WalkOptions& options);
