#pragma once

#include "rk5ctl/commandline.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// `rk5ctl check PATH...`: checks one installation's configuration files against
// each other.

// The check's command line as given, before any check.
struct CheckArguments
{
    QString unparsable; // the parser's refusal
    bool help = false;
    QStringList paths;
    bool json = false;
};

struct CheckOptions
{
    QStringList paths;
    bool json = false;
};

CheckArguments parseCheckArguments(const QStringList& arguments);
CheckedLine<CheckOptions> checkCheckArguments(const CheckArguments& arguments);
// Checks the files. `nativeArguments`: the command line's words as the system
// passed them, so that a path that is not valid text in the locale's encoding
// still names its file. Returns the exit status.
int checkInstallation(const CheckOptions& options, const QList<QByteArray>& nativeArguments);

// The entry: the words after "check" parsed, checked and run. Returns the exit status.
int runCheckCommand(const CommandLine& line);

// The help text of the check, with its rules.
QString checkUsage();
