#pragma once

#include "sitecheck/sitefiles.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// What a walk through the building has to trigger: the detectors in the
// receiver's presence list, each with the digital inputs its own configuration
// switches on.
namespace Walk {

inline constexpr int inputCount = 4;

struct PlannedDetector
{
    int address = 0;
    QString file; // the detector's configuration file; empty: none in the folder
    std::array<bool, inputCount + 1> inputs{}; // index 1..4: the input is to be triggered

    bool withoutFile() const { return file.isEmpty(); }
    int expectedInputs() const;
};

struct Plan
{
    QString receiverFile;
    std::vector<PlannedDetector> detectors; // by address

    // The detector with this address, nullptr when the site does not expect it.
    const PlannedDetector* find(int address) const;
    int expectedInputs() const;
};

// The plan from a site as loaded: nothing, with the German reason in `why`,
// unless the site holds exactly one receiver. A detector in the presence list
// without a file of its address counts with all four inputs; of two files with
// one address the first (by name) counts.
std::optional<Plan> planOf(const SiteCheck::Site& site, QString& why);
// The site folder loaded and planned; the reason names the folder.
std::optional<Plan> planOfFolder(const QString& folder, QString& why);

} // namespace Walk
