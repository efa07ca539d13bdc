#pragma once

#include "devicelink/configimage.h"
#include "settings/radiosettings.h"

#include <QString>
#include <array>
#include <cstdint>

// The receiver's diagnostic frames and the per-detector records they update.
// Plain logic: the diagnostic window shows the records in its presence grid.
namespace Diag {

inline constexpr int detectorCount = RadioSettings::detectorCount;
inline constexpr int frameLength = 7;

// Seven received bytes; byte 0 is the frame type.
using Frame = std::array<std::uint8_t, frameLength>;

enum FrameType : std::uint8_t { ErrorFrame = 1, InfoFrame = 2, SystemFrame = 3 };

struct DiagRecord
{
    std::uint32_t expected = 0; // in the main window's presence list
    std::uint8_t present = 0;   // heard since the last error frame naming it
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
    std::uint32_t d3 = 0;
    std::uint32_t d4 = 0;
    std::uint32_t a1 = 0;
    std::uint32_t a2 = 0;
    std::uint32_t logMark = 1; // its info lines pass the "nur 'log'" filter

    bool operator==(const DiagRecord&) const = default;
};

// The detector a mask bit of an error frame stands for: value 5 holds
// detectors 1..8, value 4 9..16, value 3 17..24, value 2 25..32, bit 0 first.
constexpr int maskDetector(int value, int bit)
{
    return (5 - value) * 8 + bit + 1;
}

// The current records and their state before the last frame that touched them,
// indexed by detector number 1..32 (index 0 is unused).
class DiagRecords
{
public:
    DiagRecords() { reset(); }

    // Every record zero with its log mark set; the previous copy the same.
    void reset();

    // Clears `present` of every detector the frame's masks name. Returns the
    // first detector whose presence changed, 0 when none did.
    int applyError(const Frame& frame);
    // Takes the report of the frame's detector (1..32). Returns whether any shown
    // field of its record changed; false for a detector number out of range.
    bool applyInfo(const Frame& frame);

    // The filter's change test for detector n after its info frame.
    bool changedForLog(int n, bool digital, bool analog) const;

    // Flips the detector's log mark (0 becomes 1, anything else 0).
    void toggleLogMark(int n);

    // `expected` of every record from the presence list in image cells 32..35.
    void loadExpected(const ImageArray& image);
    // Detector n has been heard since the records were cleared.
    bool isPresent(int n) const { return now(n).present == 1; }
    // Replaces the presence list with the detectors that are present, through
    // the receiver's settings model as the window's adoption does.
    void adoptPresent(ImageArray& image) const;

    static bool isDetector(int n) { return n >= 1 && n <= detectorCount; }

    const DiagRecord& now(int n) const { return diagNow[std::size_t(n)]; }
    const DiagRecord& prev(int n) const { return diagPrev[std::size_t(n)]; }
    DiagRecord& now(int n) { return diagNow[std::size_t(n)]; }

private:
    std::array<DiagRecord, detectorCount + 1> diagNow;
    std::array<DiagRecord, detectorCount + 1> diagPrev;
};

// Texts of the presence grid: column 1 of row n, and the other columns of a
// detector's row as the row rewrite sets them (column 1 is left to the caller).
QString detectorLabel(int n);
QString cellText(const DiagRecord& record, int column);
inline constexpr int gridColumns = 10;
inline constexpr int logColumn = 9;

// The value of input k (1..4) of a record.
std::uint32_t inputOf(const DiagRecord& record, int k);

} // namespace Diag
