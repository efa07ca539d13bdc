#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/diagstream.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Reception statistics of one diagnostic run: per detector how often and how
// regularly it was heard, its errors and values, and per run its frames,
// dropped fragments and receiver resets. Fed the frames the diagnostic stream
// took in, with their times; memory stays the same however long the run goes
// (the timeline keeps a fixed number of time bins).
namespace Survey {

using Diag::detectorCount;

// Milliseconds since the epoch: cheap to compare and subtract per frame.
using Msecs = qint64;

struct DetectorStats
{
    bool expected = false;
    qint64 infoFrames = 0;
    Msecs firstHeard = 0; // valid when infoFrames > 0
    Msecs lastHeard = 0;
    // The longest silence between two info frames, the run's start and its end
    // counting as edges: a detector that stops reporting shows it at once.
    Msecs longestGap = 0;
    Msecs longestGapStart = 0;
    qint64 errorFrames = 0; // error frames naming it, beginning or over
    Msecs timeInError = 0;
    std::optional<Msecs> errorSince; // an error that has begun and is not over
    qint64 inputChanges = 0;         // info frames whose d1..d4 differ from the one before
    int inputs = 0;                  // d1..d4 of the last info frame, bit 0 = d1
    int a1Min = 255, a1Max = 0, a1Last = 0;
    int a2Min = 255, a2Max = 0, a2Last = 0;

    bool heard() const { return infoFrames > 0; }
};

struct RunStats
{
    Msecs start = 0;
    Msecs end = 0; // the time of the report while the run goes on
    bool ended = false;
    qint64 frames = 0;
    qint64 fragmentsDropped = 0;
    qint64 resets = 0;
};

// Per detector and time bin: info frames heard, and whether an error or a gap
// beyond the tolerance covered the bin.
class Timeline
{
public:
    enum Flag : std::uint8_t { Error = 1, LongGap = 2 };
    static constexpr int binCount = 1024;
    static constexpr Msecs firstBinWidth = 100;

    void reset(Msecs origin);
    void addInfo(int detector, Msecs at);
    void mark(int detector, Msecs from, Msecs to, Flag flag);
    // Rebuilds stored bins: reset to an origin and a bin width, then each bin.
    void restore(Msecs origin, Msecs binWidth);
    void setBin(int detector, int bin, std::uint32_t count, std::uint8_t flags);

    Msecs origin() const { return start; }
    Msecs binWidth() const { return width; }
    // Bins in use up to `at`.
    int binsUpTo(Msecs at) const;
    std::uint32_t count(int detector, int bin) const { return counts[index(detector, bin)]; }
    std::uint8_t flags(int detector, int bin) const { return marks[index(detector, bin)]; }

private:
    static std::size_t index(int detector, int bin)
    {
        return std::size_t(detector - 1) * binCount + std::size_t(bin);
    }
    // Doubles the bin width until `at` falls into the bins.
    void cover(Msecs at);
    int binOf(Msecs at) const;

    Msecs start = 0;
    Msecs width = firstBinWidth;
    std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(detectorCount * binCount);
    std::vector<std::uint8_t> marks = std::vector<std::uint8_t>(detectorCount * binCount);
};

// The PC's clock set back during a run (a correction, the change from summer
// time): the run's time goes on from the moment before, so the step is no
// silence. `at` is the clock's time before the step, `back` how far it went back.
struct ClockStep
{
    Msecs at = 0;
    Msecs back = 0;
};

// The statistics of one run at a moment: open errors and the silence since the
// last frame are counted up to that moment.
struct Snapshot
{
    RunStats run;
    std::array<DetectorStats, detectorCount + 1> detectors; // index 1..32
    bool expectationKnown = false;
    std::optional<qint64> toleranceSeconds; // nothing: the receiver does not supervise
    // Steps back of the PC's clock during the run, the first few of them, and
    // how many there were in all.
    std::vector<ClockStep> clockSteps;
    qint64 clockStepCount = 0;
};

class Statistics : public DiagListener
{
public:
    Statistics();

    // Which detectors the receiver expects (index 1..32); without a call none
    // is known, and no detector counts as unexpected.
    void setExpected(const std::array<bool, detectorCount + 1>& expected);
    void setExpected(const ImageArray& image);
    // No presence list is known: nobody counts as expected or unexpected.
    void forgetExpected();
    // The receiver's supervision tolerance; nothing when it does not supervise.
    void setTolerance(std::optional<qint64> seconds);
    // From a receiver configuration: the presence list and the tolerance.
    void setConfiguration(const ImageArray& image);

    // A fresh run; what an earlier one gathered is dropped. Times handed in
    // afterwards may step back (the PC's clock set back): the run's time then
    // goes on from where it was, and the step is noted.
    void start(Msecs at);
    void frame(const Diag::Frame& frame, Msecs at);
    void fragment(Msecs at);
    void end(Msecs at);

    // DiagListener
    void frameDone(const Diag::Frame& frame, const QDateTime& at) override;
    void fragmentDropped(const QDateTime& at) override;
    void runStarted(const QDateTime& at) override;
    void runEnded(const QDateTime& at) override;

    // `at` on the clock that stamps the frames.
    Snapshot snapshot(Msecs at) const { return snapshotAt(std::max(at + clockShift, lastEvent)); }
    // The snapshot of an ended run, or of a running one at its last event.
    Snapshot snapshot() const { return snapshotAt(run.ended ? run.end : lastEvent); }
    const Timeline& timeline() const { return bins; }
    bool running() const { return started && !run.ended; }

    // The receiver's tolerance in seconds from its configuration.
    static std::optional<qint64> toleranceOf(const ImageArray& image);

private:
    void info(const Diag::Frame& frame, Msecs at);
    void error(const Diag::Frame& frame, Msecs at);
    void noteGap(DetectorStats& d, int n, Msecs from, Msecs to);
    void endError(DetectorStats& d, int n, Msecs at);
    // The snapshot at a moment of the run's own time.
    Snapshot snapshotAt(Msecs at) const;
    // `at` on the run's own time, which never steps back.
    Msecs runTime(Msecs at);

    RunStats run;
    std::array<DetectorStats, detectorCount + 1> detectors{};
    bool expectationKnown = false;
    std::optional<qint64> tolerance;
    Timeline bins;
    Msecs lastEvent = 0;
    Msecs clockShift = 0; // the clock's steps back so far, added to its times
    std::vector<ClockStep> clockSteps;
    qint64 clockStepCount = 0;
    bool started = false;
};

} // namespace Survey
