/*
 * Gathers one run's reception statistics from the diagnostic stream's frames, fed either through
 * the DiagListener callbacks or by calling start, frame, fragment and end directly. Frames and
 * fragments count only between start and end; before a start and after an end they are ignored.
 * Every incoming time passes through runTime first, so a clock set back never makes the run's time
 * go backwards. Info and error frames update each detector's DetectorStats and mark the Timeline,
 * whose fixed 1024 bins per detector double in width whenever a time outruns them. snapshotAt
 * copies the state and counts open errors and silences up to a given moment without changing it.
 */
#include "survey/surveystats.h"

#include "settings/receiversettings.h"

#include <algorithm>

namespace Survey {

namespace RS = ReceiverSettings;

namespace {
// A clock step back shorter than this is not worth a note.
constexpr Msecs noticedStep = 1000;
// The steps noted one by one; of more only the number is kept.
constexpr std::size_t keptSteps = 5;
} // namespace

// --- timeline -----------------------------------------------------------------

void Timeline::reset(Msecs origin)
{
    start = origin;
    width = firstBinWidth;
    // A fresh run starts with 100 ms bins, so 1024 bins first cover 102.4 s.
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(marks.begin(), marks.end(), 0);
}

void Timeline::cover(Msecs at)
{
    // Example: start 0, width 100, at 150000 gives bin 1500, past 1024, so the bins merge once and
    // the width becomes 200, giving bin 750. Merging in place works because bin b is written only
    // after bins 2b and 2b+1 are read, and later reads lie above b.
    while ((at - start) / width >= binCount) {
        // Two neighbouring bins become one: the count adds up, the marks join.
        for (int d = 1; d <= detectorCount; ++d) {
            for (int b = 0; b < binCount / 2; ++b) {
                const std::size_t to = index(d, b);
                const std::size_t a = index(d, 2 * b);
                counts[to] = counts[a] + counts[a + 1];
                marks[to] = std::uint8_t(marks[a] | marks[a + 1]);
            }
            std::fill_n(counts.begin() + std::ptrdiff_t(index(d, binCount / 2)), binCount / 2, 0);
            std::fill_n(marks.begin() + std::ptrdiff_t(index(d, binCount / 2)), binCount / 2, 0);
        }
        width *= 2;
    }
}

void Timeline::restore(Msecs origin, Msecs binWidth)
{
    reset(origin);
    // At least 1 ms, since binOf and binsUpTo divide by the width.
    width = std::max<Msecs>(binWidth, 1);
}

void Timeline::setBin(int detector, int bin, std::uint32_t count, std::uint8_t flags)
{
    counts[index(detector, bin)] = count;
    marks[index(detector, bin)] = flags;
}

int Timeline::binOf(Msecs at) const
{
    // Times before the origin fall into bin 0, and later ones into the last bin; addInfo and mark
    // call cover first, so the clamp does not squeeze a recent time into that bin.
    return int(std::clamp<Msecs>((at - start) / width, 0, binCount - 1));
}

int Timeline::binsUpTo(Msecs at) const
{
    // Counts bins 0 through the one holding `at`. Example: width 100 and at 250 ms past the origin
    // gives 3.
    return int(std::clamp<Msecs>((at - start) / width + 1, 1, binCount));
}

void Timeline::addInfo(int detector, Msecs at)
{
    cover(at);
    ++counts[index(detector, binOf(at))];
}

void Timeline::mark(int detector, Msecs from, Msecs to, Flag flag)
{
    // Both ends of the span are marked inclusively; covering `to` is enough because `from` lies
    // before it.
    cover(to);
    for (int b = binOf(from), last = binOf(to); b <= last; ++b)
        marks[index(detector, b)] |= flag;
}

// --- statistics ---------------------------------------------------------------

Statistics::Statistics()
{
    start(0);
    // start(0) sets every field to an empty run; running() then stays false until a real start, so
    // frames are ignored.
    started = false;
}

void Statistics::setExpected(const std::array<bool, detectorCount + 1>& expected)
{
    expectationKnown = true;
    for (int n = 1; n <= detectorCount; ++n)
        detectors[std::size_t(n)].expected = expected[std::size_t(n)];
}

void Statistics::setExpected(const ImageArray& image)
{
    std::array<bool, detectorCount + 1> expected{};
    for (int n = 1; n <= detectorCount; ++n)
        expected[std::size_t(n)] = RS::isExpected(image, n);
    setExpected(expected);
}

void Statistics::forgetExpected()
{
    expectationKnown = false;
    for (int n = 1; n <= detectorCount; ++n)
        detectors[std::size_t(n)].expected = false;
}

void Statistics::setTolerance(std::optional<qint64> seconds)
{
    tolerance = seconds;
}

void Statistics::setConfiguration(const ImageArray& image)
{
    setExpected(image);
    setTolerance(toleranceOf(image));
}

std::optional<qint64> Statistics::toleranceOf(const ImageArray& image)
{
    return RS::toleranceSeconds(image);
}

void Statistics::start(Msecs at)
{
    // The presence list survives a new run because it comes from the configuration, not from the
    // run.
    run = RunStats{};
    run.start = at;
    for (int n = 1; n <= detectorCount; ++n) {
        const bool expected = detectors[std::size_t(n)].expected;
        detectors[std::size_t(n)] = DetectorStats{};
        detectors[std::size_t(n)].expected = expected;
    }
    bins.reset(at);
    // lastEvent is the floor for runTime, so no frame is timed before the start.
    lastEvent = at;
    clockShift = 0;
    clockSteps.clear();
    clockStepCount = 0;
    started = true;
}

void Statistics::end(Msecs at)
{
    // A second end, or an end without a start, changes nothing.
    if (!started || run.ended)
        return;
    lastEvent = runTime(at);
    run.end = lastEvent;
    for (int n = 1; n <= detectorCount; ++n) {
        DetectorStats& d = detectors[std::size_t(n)];
        if (d.errorSince)
            endError(d, n, run.end);
        // The silence from the last frame to the end counts as a gap, so an expected detector
        // never heard gets the whole run as its gap.
        if (d.heard() || d.expected)
            noteGap(d, n, d.heard() ? d.lastHeard : run.start, run.end);
    }
    run.ended = true;
}

void Statistics::frameDone(const Diag::Frame& f, const QDateTime& at)
{
    frame(f, at.toMSecsSinceEpoch());
}

void Statistics::fragmentDropped(const QDateTime& at)
{
    fragment(at.toMSecsSinceEpoch());
}

void Statistics::runStarted(const QDateTime& at)
{
    start(at.toMSecsSinceEpoch());
}

void Statistics::runEnded(const QDateTime& at)
{
    end(at.toMSecsSinceEpoch());
}

void Statistics::fragment(Msecs at)
{
    if (!running())
        return;
    lastEvent = runTime(at);
    ++run.fragmentsDropped;
}

void Statistics::frame(const Diag::Frame& f, Msecs at)
{
    if (!running())
        return;
    at = runTime(at);
    lastEvent = at;
    ++run.frames;
    switch (f[0]) {
    case Diag::InfoFrame:
        info(f, at);
        break;
    case Diag::ErrorFrame:
        error(f, at);
        break;
    case Diag::SystemFrame:
        // A system frame whose second byte is 1 counts as a receiver reset.
        if (f[1] == 1)
            ++run.resets;
        break;
    default:
        break;
    }
}

Msecs Statistics::runTime(Msecs at)
{
    // A clock set back does not make time run backwards within the run: what
    // follows is counted on from the moment before the step.
    at += clockShift;
    if (at >= lastEvent)
        return at;
    // Example: lastEvent 10000, shift 0, at 7000 gives back 3000 and shift 3000, notes the step at
    // 10000 and returns 10000. A later 7500 becomes 10500. Steps under 1 s shift the time without
    // being noted, and past five noted steps only the count grows.
    const Msecs back = lastEvent - at;
    clockShift += back;
    if (back >= noticedStep) {
        if (clockSteps.size() < keptSteps)
            clockSteps.push_back({lastEvent - (clockShift - back), back});
        ++clockStepCount;
    }
    return lastEvent;
}

void Statistics::noteGap(DetectorStats& d, int n, Msecs from, Msecs to)
{
    const Msecs gap = to - from;
    if (gap > d.longestGap) {
        d.longestGap = gap;
        d.longestGapStart = from;
    }
    // Example: with a tolerance of 60 s, a gap of 61000 ms is marked, and one of exactly 60000 ms
    // is not.
    if (tolerance && gap > *tolerance * 1000)
        bins.mark(n, from, to, Timeline::LongGap);
}

void Statistics::info(const Diag::Frame& f, Msecs at)
{
    const int n = f[2];
    if (!Diag::DiagRecords::isDetector(n))
        return;
    DetectorStats& d = detectors[std::size_t(n)];
    // Only the low four bits of the fourth byte hold d1..d4.
    const int inputs = f[3] & 0x0f;
    // On the first frame the gap is measured from the run's start, so a detector silent at the
    // start shows it.
    noteGap(d, n, d.heard() ? d.lastHeard : run.start, at);
    if (!d.heard())
        d.firstHeard = at;
    else if (inputs != d.inputs)
        ++d.inputChanges;
    d.lastHeard = at;
    ++d.infoFrames;
    d.inputs = inputs;
    d.a1Last = f[4];
    d.a2Last = f[5];
    // The minima start at 255, so the first value sets them.
    d.a1Min = std::min(d.a1Min, d.a1Last);
    d.a1Max = std::max(d.a1Max, d.a1Last);
    d.a2Min = std::min(d.a2Min, d.a2Last);
    d.a2Max = std::max(d.a2Max, d.a2Last);
    bins.addInfo(n, at);
}

void Statistics::endError(DetectorStats& d, int n, Msecs at)
{
    d.timeInError += at - *d.errorSince;
    bins.mark(n, *d.errorSince, at, Timeline::Error);
    d.errorSince.reset();
}

void Statistics::error(const Diag::Frame& f, Msecs at)
{
    // The second byte tells whether the error begins; bytes 2 to 5 are bit masks, one bit per
    // detector. A begin while an error is open marks only that moment, and an end with no open
    // error is only counted.
    const bool begins = f[1] == 1;
    for (int value = 2; value <= 5; ++value) {
        for (int bit = 0; bit < 8; ++bit) {
            if (((f[std::size_t(value)] >> bit) & 1) == 0)
                continue;
            const int n = Diag::maskDetector(value, bit);
            DetectorStats& d = detectors[std::size_t(n)];
            ++d.errorFrames;
            if (begins && !d.errorSince)
                d.errorSince = at;
            else if (!begins && d.errorSince)
                endError(d, n, at);
            else if (begins)
                bins.mark(n, at, at, Timeline::Error);
        }
    }
}

Snapshot Statistics::snapshotAt(Msecs at) const
{
    Snapshot s;
    s.run = run;
    s.detectors = detectors;
    s.expectationKnown = expectationKnown;
    s.toleranceSeconds = tolerance;
    s.clockSteps = clockSteps;
    s.clockStepCount = clockStepCount;
    // An ended run already closed its errors and gaps in end().
    if (run.ended)
        return s;
    // The copy is extended to `at`; the Timeline is not marked here, since this method is const.
    s.run.end = at;
    // What is still open counts up to now.
    for (int n = 1; n <= detectorCount; ++n) {
        DetectorStats& d = s.detectors[std::size_t(n)];
        if (d.errorSince) {
            d.timeInError += at - *d.errorSince;
        }
        if (d.heard() || d.expected) {
            const Msecs from = d.heard() ? d.lastHeard : run.start;
            if (at - from > d.longestGap) {
                d.longestGap = at - from;
                d.longestGapStart = from;
            }
        }
    }
    return s;
}

} // namespace Survey
