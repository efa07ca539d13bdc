#pragma once

#include "rk5ctl/commandline.h"
#include "rk5ctl/surveyoptions.h"

// `rk5ctl listen` (a diagnostic run without a window) and `rk5ctl survey
// LOGFILE` (the same statistics from a saved log). Both paint the timeline, so
// they run under a QGuiApplication.

// The entries: the words after the command's name parsed, checked and run.
// Return the exit status.
int runListenCommand(const CommandLine& line);
int runSurveyCommand(const CommandLine& line);

// The commands on checked options. Return the exit status.
int listenOnPort(const ListenOptions& options);
int surveyLog(const SurveyOptions& options);
