#pragma once

#include "diagnostics/diagstream.h"
#include "walktest/walkplan.h"

#include <QDateTime>
#include <QList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>

// What the receiver heard during a walk: for each detector heard or expected,
// which of its digital inputs changed, when first, how often, and the analog
// values of that first report. The first report of a detector in a run sets
// its baseline only; from then on every input whose bit differs from the
// detector's report before counts as triggered.
//
// Fed by the diagnostic run as its listener, or by report() directly.
namespace Walk {

struct InputRecord
{
    bool expected = false;
    int count = 0;        // changes heard
    QDateTime first;      // the first change
    std::uint32_t a1 = 0; // of the report with the first change
    std::uint32_t a2 = 0;

    bool triggered() const { return count > 0; }
};

struct DetectorRecord
{
    int address = 0;
    bool expected = false; // in the receiver's presence list
    QString file;          // expected: its configuration file, empty for none
    QDateTime firstHeard;  // invalid: not heard in this run
    std::uint8_t bits = 0; // the inputs of its latest report, bit 0 = input 1
    std::array<InputRecord, inputCount + 1> inputs{}; // index 1..4
};

// An input that changed: its detector's record holds the count and the first time.
struct Trigger
{
    int detector = 0;
    int input = 0;
    bool first = false; // its first change in this run
    QDateTime at;
};

struct MissingInput
{
    int detector = 0;
    int input = 0;
};

class WalkRecord : public DiagListener
{
public:
    explicit WalkRecord(Plan plan);

    // Told of each change: every input triggered, and a detector the site does
    // not expect heard for the first time (input 0).
    void setObserver(std::function<void(const Trigger&)> observer) { tell = std::move(observer); }

    // One report of `detector`: its inputs (bit 0 = input 1), a1 and a2.
    void report(int detector, std::uint8_t inputs, std::uint32_t a1, std::uint32_t a2,
                const QDateTime& at);

    // DiagListener
    void infoReport(int detector, const Diag::DiagRecord& record, const QDateTime& at) override;
    void frameDone(const Diag::Frame&, const QDateTime&) override {}
    void fragmentDropped(const QDateTime&) override {}
    void runStarted(const QDateTime& at) override;
    void runEnded(const QDateTime& at) override { ended = at; }

    const Plan& plan() const { return walkPlan; }
    // By address: every expected detector, and every other one heard.
    const std::map<int, DetectorRecord>& detectors() const { return records; }
    // Detectors heard that the site does not expect, by address.
    QList<int> unexpected() const;
    int expectedInputs() const { return walkPlan.expectedInputs(); }
    int triggeredInputs() const;
    QList<MissingInput> missing() const;
    bool complete() const { return triggeredInputs() == expectedInputs(); }

    const QDateTime& runStart() const { return started; }
    const QDateTime& runEnd() const { return ended; }

private:
    void resetRecords();

    Plan walkPlan;
    std::map<int, DetectorRecord> records;
    QDateTime started;
    QDateTime ended;
    std::function<void(const Trigger&)> tell;
};

} // namespace Walk
