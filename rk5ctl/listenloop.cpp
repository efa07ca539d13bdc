/*
 * Runs a diagnostic session on one serial port until something ends it. The constructor routes
 * DiagRun's log lines into the LogWriter. It also makes a lost line, a failing log or the end
 * timer quit the shared event loop, each setting its own exit status. begin opens the port and the
 * log and starts the run, the caller runs exec, and end stops everything and returns the status.
 * On Unix, termination signals reach the same event loop through a socket pair.
 */
#include "rk5ctl/listenloop.h"

#include "configvalues/safesavefile.h"
#include "rk5ctl/portscommand.h"
#include "rk5ctl/reporter.h"

#include <QSocketNotifier>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// The notifier watches end 0 and the signal handler writes to end 1; both stay -1 until
// catchSignals succeeds. There is one pair per process.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte; the result is ignored, since the byte only
// has to wake the notifier.
extern "C" void noteEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
#endif

} // namespace

bool checkOutput(const QString& path, const char* what)
{
    // An empty path asks for no output and always passes.
    if (path.isEmpty())
        return true;
    SafeSaveFile probe(path);
    if (probe.open(QIODevice::WriteOnly))
        return true;
    print(stderr, QStringLiteral("%1 %2: %3\n").arg(QLatin1String(what), path, probe.errorString()));
    return false;
}

ListenLoop::ListenLoop(const QString& port) : portName(port)
{
    line.setPortName(port);
    QObject::connect(&diagRun, &DiagRun::logLine, &log, &LogWriter::append);
    QObject::connect(&diagRun, &DiagRun::lineLost, &eventLoop, [this](const QString& cause) {
        // The status is set before quitting, so end returns PortError and reports `lostCause`.
        ending = ExitStatus::PortError;
        lostCause = cause;
        eventLoop.quit();
    });
    QObject::connect(&log, &LogWriter::failed, &eventLoop, [this](const QString& cause) {
        print(stderr, QStringLiteral("Log %1: %2\n").arg(logName, cause));
        ending = ExitStatus::FileError;
        eventLoop.quit();
    });
    endTimer.setSingleShot(true);
    // A coarse timer may end an 8-hour run minutes early.
    endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&endTimer, &QTimer::timeout, &eventLoop, &QEventLoop::quit);
}

ListenLoop::~ListenLoop()
{
    releaseSignals();
}

void ListenLoop::catchSignals()
{
#ifdef Q_OS_UNIX
    // SIGINT, SIGTERM and SIGHUP end the run as STOP does, from the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &eventLoop,
                         [this] { eventLoop.quit(); });
        struct sigaction action = {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaction(signal, &action, nullptr);
    }
#endif
}

void ListenLoop::releaseSignals()
{
#ifdef Q_OS_UNIX
    if (!signalNotifier)
        return;
    // The default actions come back before the notifier goes, so a later signal ends the process
    // as usual.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    signalNotifier.reset();
#endif
}

bool ListenLoop::begin(const QString& logFile, std::optional<qint64> duration, ExitStatus& status)
{
    logName = logFile;
    catchSignals();
    QString why;
    // A port that will not open gives status 4 and, where portNameHint has one, a hint on how the
    // name maps to a device.
    if (!diagRun.openLine(why)) {
        print(stderr, QStringLiteral("!!! Fehler bei Öffnen von %1 !!!\n%2\n").arg(portName, why));
        if (const QString hint = portNameHint(portName); !hint.isEmpty())
            print(stderr, hint + QLatin1Char('\n'));
        status = ExitStatus::PortError;
        return false;
    }
    if (!logFile.isEmpty() && !log.open(logFile, why)) {
        // The port is closed again so that a false return from begin leaves nothing open.
        line.close();
        print(stderr, QStringLiteral("Log %1: %2\n").arg(logFile, why));
        status = ExitStatus::FileError;
        return false;
    }
    diagRun.start();
    // QTimer takes the duration in milliseconds; without a duration, only STOP, a signal, a lost
    // line or a log failure ends the run.
    if (duration)
        endTimer.start(int(*duration));
    return true;
}

ExitStatus ListenLoop::end()
{
    endTimer.stop();
    diagRun.stop();
    log.close();
    // A lost line is reported only here, after the run has stopped and the log is closed.
    if (!lostCause.isEmpty())
        print(stderr, QStringLiteral("!!! Verbindung zu %1 verloren !!!\n%2\n").arg(portName, lostCause));
    releaseSignals();
    return ending;
}
