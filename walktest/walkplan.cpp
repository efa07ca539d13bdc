/*
 * Builds the walk plan from a loaded site: the single receiver's presence list decides which
 * detector addresses are expected, and each detector's own file, found by the address stored in
 * it, decides which inputs. A detector without such a file is planned with all four inputs.
 * planOfFolder loads the folder first and puts the folder before any reason, unless the folder
 * itself could not be listed.
 */
#include "walktest/walkplan.h"

#include "diagnostics/diagrecords.h"
#include "settings/detectorsettings.h"
#include "settings/receiversettings.h"

#include <algorithm>

namespace Walk {

int PlannedDetector::expectedInputs() const
{
    // Starts past index 0, which is unused, so inputs {false, true, true, false, false} count 2.
    return int(std::count(inputs.begin() + 1, inputs.end(), true));
}

const PlannedDetector* Plan::find(int address) const
{
    const auto it =
        std::find_if(detectors.begin(), detectors.end(),
                     [address](const PlannedDetector& d) { return d.address == address; });
    return it == detectors.end() ? nullptr : &*it;
}

int Plan::expectedInputs() const
{
    int sum = 0;
    for (const PlannedDetector& d : detectors)
        sum += d.expectedInputs();
    return sum;
}

std::optional<Plan> planOf(const SiteCheck::Site& site, QString& why)
{
    const int receivers = site.count(DeviceKind::Receiver);
    if (receivers != 1) {
        why =
            receivers == 0
                ? QStringLiteral("keine Empfänger-Datei (.e01)")
                : QStringLiteral("%1 Empfänger-Dateien (.e01), erwartet genau eine").arg(receivers);
        // A folder that could not be listed says why.
        if (receivers == 0 && site.files.empty() && !site.failures.empty())
            why = QStringLiteral("%1: %2").arg(site.failures.front().label,
                                               site.failures.front().why);
        return std::nullopt;
    }
    // Only reached when the receiver count is one, so this search is expected to find that file.
    const auto receiver =
        std::find_if(site.files.begin(), site.files.end(),
                     [](const SiteCheck::SiteFile& f) { return f.kind == DeviceKind::Receiver; });
    Plan plan;
    plan.receiverFile = receiver->label;
    // Addresses are visited in ascending order, so the plan's detectors come sorted by address.
    for (int n = 1; n <= Diag::detectorCount; ++n) {
        if (!ReceiverSettings::isExpected(receiver->image, n))
            continue;
        PlannedDetector planned;
        planned.address = n;
        // The first file in site order holding this address wins; later files with the same
        // address are ignored.
        const auto own =
            std::find_if(site.files.begin(), site.files.end(), [n](const SiteCheck::SiteFile& f) {
                return f.kind == DeviceKind::Detector &&
                       f.image[DetectorSettings::addressCell] == n;
            });
        if (own == site.files.end()) {
            // No own file: every input is expected, with index 0 set back to false so
            // expectedInputs counts 4.
            planned.inputs.fill(true);
            planned.inputs[0] = false;
        } else {
            planned.file = own->label;
            for (int k = 1; k <= inputCount; ++k)
                planned.inputs[std::size_t(k)] = DetectorSettings::inputActive(own->image, k);
        }
        plan.detectors.push_back(planned);
    }
    return plan;
}

std::optional<Plan> planOfFolder(const QString& folder, QString& why)
{
    const SiteCheck::Site site = SiteCheck::loadFolder(folder);
    auto plan = planOf(site, why);
    // A folder that could not be listed is named by its failure already.
    if (!plan && !(site.files.empty() && !site.failures.empty()))
        why = QStringLiteral("%1: %2").arg(folder, why);
    return plan;
}

} // namespace Walk
