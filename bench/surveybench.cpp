// Runs line time of the receiver's diagnostic stream at the line's maximum
// rate (137 frames a second) through the path of rk5ctl listen, without real
// time: the generator's frames into the diagnostic stream, the log lines into
// a file as --log writes them, the statistics and their timeline bins; at the
// end the table, the JSON and the timeline picture (SVG and PNG). Reports the
// time, the processor time per frame and its share of one core at the line
// rate, and the peak memory.
//   QT_QPA_PLATFORM=offscreen build/bench/surveybench [hours]   (default 24)
#include "bench/procstatus.h"
#include "devsim/framefeed.h"
#include "diagnostics/diagstream.h"
#include "survey/surveyreport.h"
#include "survey/timelinepicture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Adds user and system time from getrusage, each as whole seconds plus microseconds over 1e6, so
// the difference of two calls is the processor time spent between them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Serves as both the control and the host of the DiagStream. Timers, options and signals do
// nothing, so nothing runs on real time. now() reports the simulated clock that main advances
// frame by frame. logLine collects each line as Latin-1 with CRLF in pending, which main writes to
// the log file.
struct BenchHost : DiagControl, DiagHost
{
    void startFrameTimer() override {}
    void stopFrameTimer() override {}
    Diag::DiagOptions options() const override { return {}; }
    void rxSignal() override {}
    void rowChanged(int) override {}
    void logLine(const QString& line) override
    {
        pending += line.toLatin1();
        pending += "\r\n";
    }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(clock); }
    qint64 clock = 0;
    QByteArray pending;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Text that is not a number reads as 0 hours, so the loop below runs no frame.
    const double hours = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 24.0;
    QTemporaryDir folder;
    QFile log(folder.filePath(QStringLiteral("survey.log")));
    // Unbuffered, so each write of the collected lines reaches the file at once and its cost falls
    // inside the timed run.
    log.open(QIODevice::WriteOnly | QIODevice::Unbuffered);

    Survey::Statistics stats;
    // Indexed by detector number, slot 0 unused; detectors 1..8 are the same ones the feed below
    // sends.
    std::array<bool, Survey::detectorCount + 1> expected{};
    for (int n = 1; n <= 8; ++n)
        expected[std::size_t(n)] = true;
    stats.setExpected(expected);
    stats.setTolerance(600);
    BenchHost host;
    DiagStream stream(host, host);
    stream.setListener(&stats);
    GeneratorFeed feed(GeneratorFeed::maxFramesPerSecond, {1, 2, 3, 4, 5, 6, 7, 8});

    // A fixed start instant keeps the timestamps, and so the log and the timeline bins, the same
    // from run to run.
    const qint64 start = QDateTime(QDate(2026, 12, 17), QTime(18, 0)).toMSecsSinceEpoch();
    const qint64 end = start + qint64(hours * 3600 * 1000);
    host.clock = start;
    stream.startRun(host.now(), false);
    stats.start(start);
    const long rssBefore = statusKb("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    // The pauses are summed in a double so that parts of a millisecond add up instead of being cut
    // off at every frame. At 137 frames a second a pause is about 7.3 ms, and host.clock only
    // takes the whole milliseconds of the running sum.
    double clock = double(start);
    qint64 frames = 0;
    // Log lines are written in batches at most every 500 ms of simulated time, not once per line.
    qint64 nextFlush = start + 500;
    long rssMid = 0;
    while (host.clock < end) {
        const auto step = feed.next();
        clock += double(step->pause.count()) / 1000.0;
        host.clock = qint64(clock);
        for (const char byte : step->bytes)
            stream.receive(std::uint8_t(byte));
        ++frames;
        if (host.clock >= nextFlush) {
            log.write(host.pending);
            host.pending.clear();
            nextFlush = host.clock + 500;
        }
        // One sample after a million frames, about 2 h of line time at 137 frames a second; a
        // shorter run leaves it at 0.
        if (frames == 1000000)
            rssMid = statusKb("VmRSS:");
    }
    // Writes the lines collected since the last batch before the statistics are closed.
    log.write(host.pending);
    stats.end(end);
    const double cpuRun = cpuSeconds() - cpu0;
    const qint64 wallRun = wall.elapsed();

    wall.restart();
    // The table, the JSON and the picture are timed apart from the run.
    const double cpu1 = cpuSeconds();
    const Survey::Snapshot s = stats.snapshot();
    const auto findings = Survey::judge(s);
    const QString table = Survey::reportText(s, findings);
    const QByteArray json = QJsonDocument(Survey::reportJson(s, findings)).toJson();
    const Survey::TimelinePicture picture(s, stats.timeline());
    const QByteArray svg = picture.svg();
    QString why;
    picture.save(folder.filePath(QStringLiteral("t.png")), why);
    const double cpuOut = cpuSeconds() - cpu1;

    std::printf("line time            %.1f h, %lld frames, log %.0f MB\n", hours,
                static_cast<long long>(frames), double(log.size()) / 1e6);
    std::printf("run                  %.2f s wall, %.2f s CPU\n", double(wallRun) / 1000.0, cpuRun);
    std::printf("CPU per frame        %.2f us\n", cpuRun / double(frames) * 1e6);
    // Processor time per frame times 137 frames a second, as a percentage: 2 µs a frame gives
    // 0.0274 %.
    std::printf("share at 137/s       %.3f %% of one core\n",
                cpuRun / double(frames) * 137.0 * 100.0);
    std::printf("table, JSON, picture %.0f ms CPU (SVG %lld bytes, %d shapes)\n", cpuOut * 1000,
                static_cast<long long>(svg.size()), int(picture.shapes().size()));
    // VmHWM is the process's peak resident size.
    std::printf("memory               RSS %ld KB at start, %ld KB after 1M frames, %ld KB at "
                "end, peak %ld KB\n",
                rssBefore, rssMid, statusKb("VmRSS:"), statusKb("VmHWM:"));
    std::printf("findings             %d (table %lld chars, JSON %lld bytes)\n",
                int(findings.size()), static_cast<long long>(table.size()),
                static_cast<long long>(json.size()));
    return 0;
}
