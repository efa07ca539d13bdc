#pragma once

#include "sitecheck/sitefiles.h"
#include "sitecheck/sitefindings.h"

#include <vector>

namespace SiteCheck {

// Checks one installation: the files that did not load, the number of
// receivers, then each detector and output unit against each receiver and
// against each other. Fehler first, each kind in the order found.
std::vector<Finding> checkSite(const Site& site);

} // namespace SiteCheck
