#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// `rk5ctl check PATH...`: checks one installation's configuration files against
// each other. `arguments` are those after "check"; `nativeArguments` the same
// as the system passed them, so that a path that is not valid text in the
// locale's encoding still names its file. Returns the exit status.
int runCheckCommand(const QStringList& arguments, const QList<QByteArray>& nativeArguments = {});

// The help text of the check, with its rules.
QString checkUsage();
