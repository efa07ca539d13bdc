#pragma once

#include "sitecheck/sitefiles.h"

#include <QString>
#include <vector>

// Which outputs follow which detector input, over all output units of a site.
namespace SiteReport {

// One output of one output unit.
struct OutputRef
{
    QString file; // the output unit's label
    int output = 0;
};

struct InputUse
{
    int detector = 0; // the address
    int input = 0;
    QString detectorFile; // empty: no detector file has this address
    bool active = false;  // the input is ticked in the detector's file
    std::vector<OutputRef> followers;

    // An active input no output follows.
    bool unused() const { return active && followers.empty(); }
    // Outputs follow an input that no detector file drives.
    bool undriven() const { return !active && !followers.empty(); }
};

// Every input 1..4 of every detector file (by address, then file), then the
// inputs outputs follow that no detector file has. Only outputs switched on
// whose source names a detector (not the error indicator) follow an input.
std::vector<InputUse> crossReference(const SiteCheck::Site& site);

// The source of output n (1..16) of an output unit: detector 0 for the error
// indicator.
struct OutputSource
{
    int detector = 0;
    int input = 0;
    bool on = false;
};
OutputSource outputSource(const SiteCheck::SiteFile& unit, int output);

// The address stored in a detector file.
int detectorAddress(const SiteCheck::SiteFile& detector);

} // namespace SiteReport
