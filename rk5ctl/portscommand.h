#pragma once

#include "rk5ctl/exitstatus.h"

#include <QString>

struct CtlOptions;
class Reporter;

// `rk5ctl ports`: the serial ports the port dialog lists, each with the line
// the dialog shows for it, then every binding with its target.
ExitStatus listPorts(const CtlOptions& options, const Reporter& reporter);

// Why a COM name may have opened nothing: the device it stands for, the fixed
// mapping, and how to bind the name to another device. Empty for a device path
// and for a name whose device is there (then the port's own message says all).
QString portNameHint(const QString& port);
