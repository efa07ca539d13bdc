#pragma once

#include <QStringList>

// `rk5ctl check PATH...`: checks one installation's configuration files against
// each other. `arguments` are those after "check". Returns the exit status.
int runCheckCommand(const QStringList& arguments);

// The help text of the check, with its rules.
QString checkUsage();
