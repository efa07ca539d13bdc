// The site check over installations of 41, 551 and 1101 files (one receiver, 32
// detectors and the rest output units, written by sitefarm), and once more with
// 1101 files whose receiver expects no detector (3236 Fehler to list):
// - the processor time of the whole process `rk5ctl check FOLDER` (user +
//   system, the median of the runs);
// - RK5E's dialog loading and checking the folder: the longest the event loop
//   waited between two passes (the worst stall of the window, up to half a
//   second after the last finding was listed; wall clock, and the processor
//   time of that pass, which a loaded machine does not stretch) and the time
//   until the findings were all listed.
//   QT_QPA_PLATFORM=offscreen build/bench/sitecheckbench [runs]   (default 5)
#include "receiver/sitecheckdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the program with its output discarded; the child's processor time in
// seconds, or -1 when it failed to run.
double childCpu(const QStringList& command, int* status = nullptr)
{
    std::vector<QByteArray> args;
    for (const QString& a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            std::_Exit(127);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    int waited = 0;
    rusage usage{};
    if (::wait4(child, &waited, 0, &usage) != child || !WIFEXITED(waited))
        return -1;
    if (status)
        *status = WEXITSTATUS(waited);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sets line `cell` of a configuration file (the cell's value) to `value`.
bool setCell(const QString& path, int cell, const QByteArray& value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lines[cell] = value + '\r';
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(lines.join('\n')) > 0;
}

struct WindowFigures
{
    double worstStallMs = 0;
    double worstStallCpuMs = 0;
    double untilShownMs = 0;
};

qint64 threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The dialog checks the folder while a zero timer measures how long the event
// loop is kept from each next pass.
WindowFigures windowCheck(const QString& folder)
{
    SiteCheckDialog dialog;
    dialog.show();
    QElapsedTimer clock;
    qint64 lastPass = 0;
    qint64 worst = 0;
    qint64 lastCpu = threadCpuNs();
    qint64 worstCpu = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastPass);
        lastPass = now;
        const qint64 cpu = threadCpuNs();
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    clock.start();
    heartbeat.start();
    dialog.check(folder);
    while (dialog.isChecking())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 shown = clock.nsecsElapsed();
    // The list lays out and paints its lines after the last is added.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    return {double(worst) / 1e6, double(worstCpu) / 1e6, double(shown) / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    QTemporaryDir work;
    if (!work.isValid())
        return 3;

    std::printf("%-36s %14s %16s %17s %14s\n", "installation", "rk5ctl CPU ms", "window stall ms",
                "(its CPU ms)", "window all ms");
    struct Case
    {
        int files;
        bool noneExpected;
    };
    for (const Case c : {Case{41, false}, Case{551, false}, Case{1101, false}, Case{1101, true}}) {
        const QString folder =
            work.filePath(QStringLiteral("anlage%1%2").arg(c.files).arg(c.noneExpected ? "f" : ""));
        if (childCpu({QStringLiteral(SITEFARM_PATH), folder, QStringLiteral("32"),
                      QString::number(c.files - 33)}) < 0)
            return 3;
        // Presence list cells 32..35 cleared: no detector expected.
        for (int cell = 32; c.noneExpected && cell <= 35; ++cell)
            if (!setCell(folder + QStringLiteral("/empfaenger.e01"), cell, "0"))
                return 3;
        std::vector<double> cpu, stall, stallCpu, all;
        int status = 0;
        for (int r = 0; r < runs; ++r) {
            cpu.push_back(
                childCpu({QStringLiteral(RK5CTL_PATH), QStringLiteral("check"), folder}, &status) *
                1000);
            const WindowFigures w = windowCheck(folder);
            stall.push_back(w.worstStallMs);
            stallCpu.push_back(w.worstStallCpuMs);
            all.push_back(w.untilShownMs);
        }
        const QByteArray name = QStringLiteral("%1 files%2 (exit %3)")
                                    .arg(c.files)
                                    .arg(c.noneExpected ? ", none expected" : "")
                                    .arg(status)
                                    .toUtf8();
        std::printf("%-36s %14.1f %16.1f %17.1f %14.1f\n", name.constData(), median(cpu),
                    median(stall), median(stallCpu), median(all));
    }
    return 0;
}
