/*
 * Keeps two arrays of per-detector records, the current state and a copy from before the last
 * frame that touched each detector. applyError and applyInfo save the previous state, update, then
 * compare, so changedForLog and the grid texts read both arrays after each frame. The presence
 * list is loaded from and adopted into the configuration image through the receiver settings code.
 */
#include "diagnostics/diagrecords.h"

#include "configvalues/codecs.h"
#include "settings/receivermodel.h"
#include "settings/receiversettings.h"

namespace Diag {

void DiagRecords::reset()
{
    // Default records have logMark 1 and every other field 0, so after a reset every detector
    // passes the log-mark filter.
    diagNow.fill(DiagRecord{});
    diagPrev = diagNow;
}

int DiagRecords::applyError(const Frame& frame)
{
    // The whole array is saved because an error frame may clear any detector. Bytes 2..5 are
    // masks: frame[5] = 0x05 clears detectors 1 and 3, as maskDetector(5,0) = 1 and
    // maskDetector(5,2) = 3.
    diagPrev = diagNow;
    for (int value = 2; value <= 5; ++value)
        for (int bit = 0; bit < 8; ++bit)
            if ((frame[std::size_t(value)] >> bit) & 1)
                now(maskDetector(value, bit)).present = 0;
    // A mask bit on an already absent detector changes nothing; the caller rewrites rows from the
    // returned detector through 32.
    for (int n = 1; n <= detectorCount; ++n)
        if (now(n).present != prev(n).present)
            return n;
    return 0;
}

bool DiagRecords::applyInfo(const Frame& frame)
{
    const int n = frame[2];
    if (!isDetector(n))
        return false;
    // Only this detector's previous record is saved, so the others keep their earlier before/after
    // pair.
    diagPrev[std::size_t(n)] = diagNow[std::size_t(n)];
    DiagRecord& r = now(n);
    r.present = 1;
    // The low four bits of byte 3 are inputs d1..d4; 0x0A gives d2 = 1 and d4 = 1.
    r.d1 = frame[3] & 1;
    r.d2 = (frame[3] >> 1) & 1;
    r.d3 = (frame[3] >> 2) & 1;
    r.d4 = (frame[3] >> 3) & 1;
    r.a1 = frame[4];
    r.a2 = frame[5];
    const DiagRecord& p = prev(n);
    // `expected` and `logMark` are not touched by a frame.
    return r.present != p.present || r.d1 != p.d1 || r.d2 != p.d2 || r.d3 != p.d3 || r.d4 != p.d4 ||
           r.a1 != p.a1 || r.a2 != p.a2;
}

bool DiagRecords::changedForLog(int n, bool digital, bool analog) const
{
    if (!isDetector(n))
        return false;
    const DiagRecord& r = now(n);
    const DiagRecord& p = prev(n);
    if (r.present != p.present)
        return true;
    if (digital && (r.d1 != p.d1 || r.d2 != p.d2 || r.d3 != p.d3 || r.d4 != p.d4))
        return true;
    return analog && (r.a1 != p.a1 || r.a2 != p.a2);
}

void DiagRecords::toggleLogMark(int n)
{
    if (!isDetector(n))
        return;
    std::uint32_t& mark = now(n).logMark;
    mark = mark == 0 ? 1 : 0;
}

void DiagRecords::loadExpected(const ImageArray& image)
{
    for (int n = 1; n <= detectorCount; ++n)
        now(n).expected = ReceiverSettings::isExpected(image, n) ? 1 : 0;
}

void DiagRecords::adoptPresent(ImageArray& image) const
{
    ReceiverModel(image).adoptPresent([this](int n) { return isPresent(n); });
}

QString detectorLabel(int n)
{
    return QStringLiteral("   ") + fillString(2, QLatin1Char('0'), n);
}

std::uint32_t inputOf(const DiagRecord& record, int k)
{
    switch (k) {
    case 1:
        return record.d1;
    case 2:
        return record.d2;
    case 3:
        return record.d3;
    default:
        return record.d4;
    }
}

QString cellText(const DiagRecord& record, int column)
{
    switch (column) {
    case 0:
        return record.expected != 0 ? QStringLiteral(">") : QString();
    case 2:
        return record.present == 0 ? QStringLiteral(" fehlt") : QStringLiteral("anwesend");
    case 3:
    case 4:
    case 5:
    case 6:
        // Columns 3..6 map to inputs 1..4 through column - 2.
        return inputOf(record, column - 2) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case 7:
        return fillString(3, QLatin1Char('0'), int(record.a1));
    case 8:
        return fillString(3, QLatin1Char('0'), int(record.a2));
    case logColumn:
        return record.logMark != 0 ? QStringLiteral("*") : QStringLiteral("-");
    default:
        return QString();
    }
}

} // namespace Diag
