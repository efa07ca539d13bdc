#pragma once

#include <QStringList>

// `rk5ctl listen` (a diagnostic run without a window) and `rk5ctl survey
// LOGFILE` (the same statistics from a saved log). `arguments` are those after
// the command's name. Both need a GUI application (for painting the timeline):
// runSurveyProgram makes one and runs the command named in argv[1].
int runSurveyProgram(int argc, char** argv);
int runListenCommand(const QStringList& arguments);
int runSurveyCommand(const QStringList& arguments);

QString listenUsage();
QString surveyUsage();
