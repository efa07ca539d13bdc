/*
 * Builds the table of detector inputs and the outputs that follow them. crossReference first lists
 * every input of every detector file, ordered by stored address. It then adds each switched-on
 * output as a follower of the matching row, creating a new row where no detector file supplies
 * one. Only those added rows are sorted afterwards.
 */
#include "sitereport/crossreference.h"

#include "settings/detectorsettings.h"
#include "settings/outputsettings.h"

#include <algorithm>

namespace SiteReport {

namespace DS = DetectorSettings;
namespace OS = OutputSettings;
using SiteCheck::SiteFile;

int detectorAddress(const SiteFile& detector)
{
    return detector.image[std::size_t(DS::addressCell)];
}

OutputSource outputSource(const SiteFile& unit, int output)
{
    const int cell = OS::detectorCell(output);
    return {unit.image[std::size_t(cell)], unit.image[std::size_t(cell + OS::inputCellOffset)],
            OS::flagTicked(unit.image, OS::Flag::On, output)};
}

std::vector<InputUse> crossReference(const SiteCheck::Site& site)
{
    std::vector<const SiteFile*> detectors;
    for (const SiteFile& f : site.files)
        if (f.kind == DeviceKind::Detector)
            detectors.push_back(&f);
    // stable_sort keeps files that share an address in their site order.
    std::stable_sort(detectors.begin(), detectors.end(), [](const SiteFile* a, const SiteFile* b) {
        return detectorAddress(*a) < detectorAddress(*b);
    });

    std::vector<InputUse> uses;
    for (const SiteFile* d : detectors)
        for (int input = 1; input <= OS::maxInput; ++input)
            uses.push_back(
                {detectorAddress(*d), input, d->label, DS::inputActive(d->image, input), {}});
    const std::size_t known = uses.size();

    for (const SiteFile& unit : site.files) {
        if (unit.kind != DeviceKind::OutputUnit)
            continue;
        for (int n = 1; n <= OS::outputCount; ++n) {
            const OutputSource s = outputSource(unit, n);
            if (!s.on || s.detector == 0)
                continue;
            bool found = false;
            // All rows are searched, including those added for earlier outputs, so two outputs
            // following the same missing input share one row. A duplicated address gives the
            // output to the rows of both files.
            for (InputUse& use : uses)
                if (use.detector == s.detector && use.input == s.input) {
                    use.followers.push_back({unit.label, n});
                    found = true;
                }
            if (!found)
                uses.push_back({s.detector, s.input, QString(), false, {{unit.label, n}}});
        }
    }
    // Rows from detector files stay in address order. Only the added rows, whose detectorFile is
    // empty, are sorted by address and then input.
    std::stable_sort(uses.begin() + std::ptrdiff_t(known), uses.end(),
                     [](const InputUse& a, const InputUse& b) {
                         return std::pair(a.detector, a.input) < std::pair(b.detector, b.input);
                     });
    return uses;
}

} // namespace SiteReport
