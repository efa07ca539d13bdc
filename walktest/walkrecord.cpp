/*
 * Tracks one run of the walk: for each detector it keeps the last reported input bits as a
 * baseline and counts every later bit change as a trigger of that input. Records are seeded from
 * the plan at construction and again at each runStarted, so planned detectors exist with their
 * expected inputs even if never heard, while an unplanned detector gains a record on its first
 * report. infoReport packs a diagnostic record into bits for report; unexpected, triggeredInputs
 * and missing read the records afterwards.
 */
#include "walktest/walkrecord.h"

namespace Walk {

WalkRecord::WalkRecord(Plan plan) : walkPlan(std::move(plan))
{
    resetRecords();
}

void WalkRecord::resetRecords()
{
    records.clear();
    for (const PlannedDetector& planned : walkPlan.detectors) {
        // operator[] creates the entry in the freshly cleared map; only planned detectors are
        // marked expected.
        DetectorRecord& r = records[planned.address];
        r.address = planned.address;
        r.expected = true;
        r.file = planned.file;
        for (int k = 1; k <= inputCount; ++k)
            r.inputs[std::size_t(k)].expected = planned.inputs[std::size_t(k)];
    }
}

void WalkRecord::runStarted(const QDateTime& at)
{
    // A run begins without a baseline: what was heard before is not part of it.
    resetRecords();
    started = at;
    ended = QDateTime();
}

void WalkRecord::infoReport(int detector, const Diag::DiagRecord& record, const QDateTime& at)
{
    std::uint8_t inputs = 0;
    for (int k = 1; k <= inputCount; ++k)
        inputs |= std::uint8_t((Diag::inputOf(record, k) != 0 ? 1 : 0) << (k - 1));
    report(detector, inputs, record.a1, record.a2, at);
}

void WalkRecord::report(int detector, std::uint8_t inputs, std::uint32_t a1, std::uint32_t a2,
                        const QDateTime& at)
{
    // Addresses that are not detectors are dropped before any record is made.
    if (!Diag::DiagRecords::isDetector(detector))
        return;
    DetectorRecord& r = records[detector];
    // Only the low four bits are inputs; 0xf0 becomes 0.
    inputs &= 0x0f;
    // The first report is only the baseline; the observer hears it, with input 0, just when the
    // detector is unplanned.
    if (!r.firstHeard.isValid()) {
        r.address = detector;
        r.firstHeard = at;
        r.bits = inputs;
        if (!r.expected && tell)
            tell({detector, 0, true, at});
        return;
    }
    // Each set bit of the XOR is a changed input: 0b0001 then 0b0010 give 0b0011, so inputs 1 and
    // 2.
    const std::uint8_t changed = r.bits ^ inputs;
    r.bits = inputs;
    for (int k = 1; k <= inputCount; ++k) {
        if (!((changed >> (k - 1)) & 1))
            continue;
        InputRecord& input = r.inputs[std::size_t(k)];
        const bool first = input.count == 0;
        // Time and analog values are kept from the first trigger only; later changes just raise
        // the count.
        if (first) {
            input.first = at;
            input.a1 = a1;
            input.a2 = a2;
        }
        ++input.count;
        if (tell)
            tell({detector, k, first, at});
    }
}

QList<int> WalkRecord::unexpected() const
{
    QList<int> heard;
    for (const auto& [address, r] : records)
        if (!r.expected && r.firstHeard.isValid())
            heard << address;
    return heard;
}

int WalkRecord::triggeredInputs() const
{
    int sum = 0;
    for (const auto& [address, r] : records)
        for (int k = 1; k <= inputCount; ++k)
            sum +=
                r.inputs[std::size_t(k)].expected && r.inputs[std::size_t(k)].triggered() ? 1 : 0;
    return sum;
}

QList<MissingInput> WalkRecord::missing() const
{
    QList<MissingInput> list;
    for (const auto& [address, r] : records)
        for (int k = 1; k <= inputCount; ++k)
            if (r.inputs[std::size_t(k)].expected && !r.inputs[std::size_t(k)].triggered())
                list.push_back({address, k});
    return list;
}

} // namespace Walk
