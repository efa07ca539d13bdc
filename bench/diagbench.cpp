// Feeds RK5E's diagnostic window frames at the line's maximum rate (137 frames
// a second on 9600 baud) without real time: the bytes go straight into the
// window's line and the event loop runs after every frame, so each frame is
// received, logged and painted as on a busy line. Reports the processor share
// at the line rate, the cost of a log line as the log grows, the slowest frame
// and the peak memory, the lines moved to disk, then the save of the whole log:
// the click, the time until the file is written while frames go on arriving,
// and the slowest frame meanwhile. With a number of hours ("24h") it runs that much line time
// instead; with "store" after it, it feeds the log store alone, without the window.
//   QT_QPA_PLATFORM=offscreen build/bench/diagbench [lines | hours h] [store]
//   (default 1000000 lines)
#include "bench/procstatus.h"
#include "devicelink/serialline.h"
#include "devsim/framefeed.h"
#include "diagnostics/diaglog.h"
#include "frame/platformservices.h"
#include "receiver/logview.h"
#include "receiver/receptionstats.h"
#include "receiver/udiagnose.h"
#include "receiver/urk5e.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

class QuietPlatform : public PlatformServices
{
public:
    void beep() override {}
    QDateTime now() const override { return clock; }
    QString chooseFile(QWidget*, const FileDialogSettings&) override { return saveAs; }
    QDateTime clock{QDate(2026, 12, 17), QTime(8, 0)};
    QString saveAs;
};

// A line whose received bytes the benchmark puts in.
class FeedLine : public SerialLine
{
public:
    QString portName() const override { return name; }
    bool setPortName(const QString& n) override
    {
        name = n;
        return true;
    }
    bool open() override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool transmit(const QByteArray&) override { return false; }
    void clearOutput() override {}
    void clearInput() override { at = rx.size(); }
    bool readByte(std::uint8_t& byte) override
    {
        if (at >= rx.size())
            return false;
        byte = std::uint8_t(rx[at++]);
        return true;
    }
    QString errorString() const override { return {}; }

    void deliver(const QByteArray& bytes)
    {
        rx = bytes;
        at = 0;
        emit charactersReceived();
    }

private:
    QString name = QStringLiteral("COM1");
    QByteArray rx;
    qsizetype at = 0;
    bool opened = false;
};

// Processor time of the calling thread: a frame's own cost, without the time
// other programs of a loaded machine take from it.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The log store alone, without the window: the same lines as a run writes
// (time stamp and frame text), appended as fast as it takes them. Shows the
// memory held and the lines moved to disk over a long run, then the save.
int storeOnly(qsizetype target, double rate)
{
    GeneratorFeed feed(rate, {1, 2, 3, 4, 5, 6, 7, 8, 12, 17, 25, 32});
    const Diag::TimeFormats formats = Diag::TimeFormats::of(QLocale::system());
    QDateTime clock(QDate(2026, 12, 17), QTime(8, 0));
    LogLines log;
    std::printf("diagbench (log store only): %lld lines at %.1f frames/s (%.2f h of line time)\n",
                static_cast<long long>(target), rate, double(target) / rate / 3600.0);
    std::printf("%12s %14s %10s %10s %10s\n", "lines", "us/line(cpu)", "RSS MB", "held MB",
                "disk MB");
    constexpr qsizetype window = 100'000;
    double sampleCpu = cpuSeconds();
    double worstUs = 0;
    while (log.size() < target) {
        const QByteArray bytes = feed.next()->bytes;
        Diag::Frame frame{};
        std::copy_n(bytes.constBegin(), std::min<qsizetype>(bytes.size(), Diag::frameLength),
                    frame.begin());
        clock = clock.addMSecs(7);
        QElapsedTimer one;
        one.start();
        log.append(Diag::timeText(clock.time(), formats) + QStringLiteral(": ") +
                   Diag::frameText(frame));
        worstUs = std::max(worstUs, double(one.nsecsElapsed()) / 1e3);
        if (log.size() % window == 0 || log.size() == target) {
            const double cpu = cpuSeconds();
            std::printf("%12lld %14.2f %10.1f %10.1f %10.1f\n", static_cast<long long>(log.size()),
                        (cpu - sampleCpu) * 1e6 / double(window),
                        double(statusKb("VmRSS:")) / 1024.0,
                        double(log.heldBytes()) / (1024.0 * 1024.0),
                        double(log.bytesOnDisk()) / (1024.0 * 1024.0));
            std::fflush(stdout);
            sampleCpu = cpu;
        }
    }
    std::printf("slowest append (a segment moved to disk): %.2f ms\n", worstUs / 1000.0);
    std::printf("peak memory (VmHWM): %.1f MB\n", double(statusKb("VmHWM:")) / 1024.0);
    QTemporaryDir dir;
    QSaveFile file(dir.filePath(QStringLiteral("RK5E.log")));
    QElapsedTimer saveClock;
    saveClock.start();
    const bool saved = file.open(QIODevice::WriteOnly) && log.writeTo(file) && file.commit();
    std::printf("save of the whole log: %s, %.2f s wall, %.1f MB\n", saved ? "ok" : "FAILED",
                double(saveClock.nsecsElapsed()) / 1e9,
                double(QFileInfo(dir.filePath(QStringLiteral("RK5E.log"))).size()) /
                    (1024.0 * 1024.0));
    std::printf("peak memory after saving (VmHWM): %.1f MB\n", double(statusKb("VmHWM:")) / 1024.0);
    return saved ? 0 : 1;
}

// The log view alone, filled to `target` lines, then the edits that touch the
// whole log: Ctrl+A and a key, its undo and redo, each timed as one event.
int editsOnly(qsizetype target)
{
    LogView view;
    view.resize(800, 500);
    view.show();
    for (qsizetype i = 0; i < target; ++i) {
        view.appendLine(QStringLiteral("10:15:02: INFO  Melder:%1 Data:00000101 a1:128 a2:003")
                            .arg(i % 32 + 1, 2, 10, QLatin1Char('0')));
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    std::printf("diagbench (log view edits): %lld lines, %.1f MB on disk\n",
                static_cast<long long>(view.lines().size()),
                double(view.lines().bytesOnDisk()) / (1024.0 * 1024.0));
    const auto timed = [&view](const char* what, Qt::Key key, Qt::KeyboardModifiers modifiers,
                               const QString& text = QString()) {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::processEvents();
        std::printf("%-28s %8.2f ms, %lld lines\n", what, double(clock.nsecsElapsed()) / 1e6,
                    static_cast<long long>(view.lines().size()));
    };
    view.setFocus();
    timed("Ctrl+A", Qt::Key_A, Qt::ControlModifier);
    timed("a key over everything", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    timed("Ctrl+Z", Qt::Key_Z, Qt::ControlModifier);
    timed("Ctrl+Y", Qt::Key_Y, Qt::ControlModifier);
    timed("Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier);
    timed("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    timed("a key in the first line", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    timed("Ctrl+End", Qt::Key_End, Qt::ControlModifier);
    std::printf("peak memory (VmHWM): %.1f MB\n", double(statusKb("VmHWM:")) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuietPlatform platformStub;
    setPlatform(&platformStub);
    constexpr double rate = GeneratorFeed::maxFramesPerSecond;
    const QByteArray argument = argc > 1 ? QByteArray(argv[1]) : QByteArray("1000000");
    const qsizetype target = argument.endsWith('h')
                                 ? qsizetype(argument.chopped(1).toDouble() * 3600.0 * rate)
                                 : argument.toLongLong();
    if (argc > 2 && QByteArray(argv[2]) == "store")
        return storeOnly(target, rate);
    if (argc > 2 && QByteArray(argv[2]) == "edit")
        return editsOnly(target);
    const bool withStatistics = argc > 2 && QByteArray(argv[2]) == "stats";
    constexpr qsizetype window = 1000; // lines per cost sample

    auto* line = new FeedLine;
    TFRK5E mainWindow(nullptr, nullptr, line);
    mainWindow.createStartWindows();
    mainWindow.findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger();
    auto* diag = mainWindow.findChild<TFdiagnose*>(QStringLiteral("Fdiagnose"));
    auto* log = diag->findChild<LogView*>(QStringLiteral("Mdata"));
    diag->findChild<QPushButton*>(QStringLiteral("ButStart"))->click();
    if (withStatistics)
        diag->findChild<QPushButton*>(QStringLiteral("ButStatistik"))->click();
    QCoreApplication::processEvents();

    GeneratorFeed feed(rate, {1, 2, 3, 4, 5, 6, 7, 8, 12, 17, 25, 32});
    std::printf("diagbench: %lld log lines at %.1f frames/s (%.2f h of line time)\n",
                static_cast<long long>(target), rate, double(target) / rate / 3600.0);
    std::printf("%12s %14s %14s %10s %10s %10s\n", "lines", "us/line(cpu)", "us/line(wall)",
                "RSS MB", "log MB", "disk MB");

    QList<qsizetype> checkpoints{1000,      10'000,    100'000,   300'000,
                                 1'000'000, 3'000'000, 6'000'000, 10'000'000};
    checkpoints.append(target);
    double worstFrameMs = 0;
    double worstFrameCpuMs = 0;
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    double sampleCpu = cpuStart;
    qint64 sampleWall = 0;
    qsizetype reported = 0;
    qsizetype frames = 0;
    while (log->lines().size() < target) {
        const auto step = feed.next();
        QElapsedTimer frameClock;
        frameClock.start();
        const double frameCpu = threadCpuMs();
        platformStub.clock = platformStub.clock.addMSecs(7);
        line->deliver(step->bytes);
        QCoreApplication::processEvents();
        worstFrameMs = std::max(worstFrameMs, double(frameClock.nsecsElapsed()) / 1e6);
        worstFrameCpuMs = std::max(worstFrameCpuMs, threadCpuMs() - frameCpu);
        ++frames;

        const qsizetype lines = log->lines().size();
        // The cost of a line: the last `window` lines before a checkpoint.
        for (const qsizetype c : checkpoints)
            if (lines == c - window && c <= target) {
                sampleCpu = cpuSeconds();
                sampleWall = wall.nsecsElapsed();
            }
        if (checkpoints.contains(lines) && lines >= window && lines != reported) {
            reported = lines;
            const double cpuUs = (cpuSeconds() - sampleCpu) * 1e6 / double(window);
            const double wallUs = double(wall.nsecsElapsed() - sampleWall) / 1e3 / double(window);
            std::printf("%12lld %14.1f %14.1f %10.1f %10.1f %10.1f\n",
                        static_cast<long long>(lines), cpuUs, wallUs,
                        double(statusKb("VmRSS:")) / 1024.0,
                        double(log->lines().heldBytes()) / (1024.0 * 1024.0),
                        double(log->lines().bytesOnDisk()) / (1024.0 * 1024.0));
            std::fflush(stdout);
        }
    }
    const double cpuUsed = cpuSeconds() - cpuStart;
    const double lineSeconds = double(frames) / rate;
    std::printf("frames fed: %lld, CPU %.1f s, wall %.1f s for %.0f s of line time\n",
                static_cast<long long>(frames), cpuUsed, double(wall.nsecsElapsed()) / 1e9,
                lineSeconds);
    std::printf("CPU share at the line rate: %.2f %%\n", 100.0 * cpuUsed / lineSeconds);
    std::printf("slowest frame (receive, log, paint): %.2f ms wall, %.2f ms CPU\n", worstFrameMs,
                worstFrameCpuMs);
    if (auto* stats = withStatistics ? diag->findChild<ReceptionStatsWindow*>() : nullptr) {
        // The statistics themselves are counted in the cost per line above; the
        // window adds one refresh (table, timeline picture, paint) a second.
        constexpr int refreshes = 20;
        const double refreshCpu = threadCpuMs();
        for (int i = 0; i < refreshes; ++i) {
            stats->refresh();
            stats->repaint();
        }
        const double perRefreshMs = (threadCpuMs() - refreshCpu) / refreshes;
        std::printf("Empfangsstatistik: %.2f ms CPU per refresh, %.2f %% of a core at one refresh "
                    "every %d ms\n",
                    perRefreshMs, perRefreshMs / ReceptionStatsWindow::refreshMs * 100.0,
                    ReceptionStatsWindow::refreshMs);
    }
    std::printf("peak memory (VmHWM): %.1f MB\n", double(statusKb("VmHWM:")) / 1024.0);

    QTemporaryDir dir;
    platformStub.saveAs = dir.filePath(QStringLiteral("RK5E.log"));
    QElapsedTimer saveClock;
    saveClock.start();
    const double saveCpu = cpuSeconds();
    diag->findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    const double clickMs = double(saveClock.nsecsElapsed()) / 1e6;
    // The run goes on while the file is written: frames keep arriving.
    double worstDuringSave = 0;
    double worstCpuDuringSave = 0;
    qsizetype framesDuringSave = 0;
    while (diag->isSaving()) {
        QElapsedTimer frameClock;
        frameClock.start();
        const double frameCpu = threadCpuMs();
        platformStub.clock = platformStub.clock.addMSecs(7);
        line->deliver(feed.next()->bytes);
        QCoreApplication::processEvents();
        worstDuringSave = std::max(worstDuringSave, double(frameClock.nsecsElapsed()) / 1e6);
        worstCpuDuringSave = std::max(worstCpuDuringSave, threadCpuMs() - frameCpu);
        ++framesDuringSave;
    }
    std::printf("save of the whole log: click %.2f ms, written after %.2f s wall, %.2f s CPU, "
                "%.1f MB; %lld frames meanwhile, slowest %.2f ms wall, %.2f ms CPU\n",
                clickMs, double(saveClock.nsecsElapsed()) / 1e9, cpuSeconds() - saveCpu,
                double(QFileInfo(platformStub.saveAs).size()) / (1024.0 * 1024.0),
                static_cast<long long>(framesDuringSave), worstDuringSave, worstCpuDuringSave);
    std::printf("peak memory after saving (VmHWM): %.1f MB\n", double(statusKb("VmHWM:")) / 1024.0);
    return 0;
}
