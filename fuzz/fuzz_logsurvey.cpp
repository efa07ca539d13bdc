// The reader of saved diagnostic logs given arbitrary bytes. It must end with a
// verdict (surveyed, or a reason), and what it surveyed must hold together: no
// more info frames than frames, a run that ends no earlier than it starts, and
// no detector heard before the run began.

#include "fuzz/fuzzcheck.h"
#include "survey/logsurvey.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Survey::Statistics stats;
    stats.setTolerance(60);
    const Diag::TimeFormats formats{QStringLiteral("HH:mm:ss"), QStringLiteral("dd.MM.yy")};
    const Survey::LogSurveyOutcome outcome = Survey::surveyLog(buffer, stats, formats);
    FUZZ_CHECK(outcome.ok != !outcome.error.isEmpty());
    if (!outcome.ok)
        return 0;
    const Survey::Snapshot s = stats.snapshot();
    FUZZ_CHECK(s.run.end >= s.run.start);
    qint64 infos = 0;
    for (int n = 1; n <= Survey::detectorCount; ++n) {
        const Survey::DetectorStats& d = s.detectors[std::size_t(n)];
        infos += d.infoFrames;
        FUZZ_CHECK(!d.heard() || (d.firstHeard >= s.run.start && d.lastHeard <= s.run.end));
        FUZZ_CHECK(d.longestGap <= s.run.end - s.run.start);
        FUZZ_CHECK(d.timeInError <= s.run.end - s.run.start);
    }
    FUZZ_CHECK(infos <= s.run.frames);
    return 0;
}
