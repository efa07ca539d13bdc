#pragma once

#include "devicelink/qserialportline.h"
#include "diagnostics/diagrun.h"
#include "rk5ctl/exitstatus.h"
#include "survey/logwriter.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class QSocketNotifier;

// The diagnostic run of rk5ctl listen and walktest on a port, from the port's
// opening to the end line: the log written as it goes, the run ended as STOP
// ends it by SIGINT, SIGTERM or SIGHUP, the end of the duration, a lost line,
// a log that cannot be written, or the command itself (quit()).
class ListenLoop
{
public:
    explicit ListenLoop(const QString& port);
    ~ListenLoop();
    ListenLoop(const ListenLoop&) = delete;
    ListenLoop& operator=(const ListenLoop&) = delete;

    DiagRun& run() { return diagRun; }
    // What the command's own timers and handlers run on.
    QEventLoop& loop() { return eventLoop; }

    // The port first, then the log (none for an empty name): one that will not
    // open leaves the log as it was. Then the run starts, and its end after
    // `duration` is armed. False after reporting why, with the exit status in
    // `status`; the port is closed again.
    bool begin(const QString& logFile, std::optional<qint64> duration, ExitStatus& status);
    // Until the run is ended.
    void exec() { eventLoop.exec(); }
    void quit() { eventLoop.quit(); }
    // Ends the run (the end line), closes the log and reports a lost line; the
    // signals are handled as by default again. Ok, PortError for a lost line,
    // FileError for a log that could not be written.
    ExitStatus end();

private:
    void catchSignals();
    void releaseSignals();

    QString portName;
    QString logName;
    LogWriter log;
    QSerialPortLine line;
    DiagRun diagRun{line};
    QEventLoop eventLoop;
    QTimer endTimer;
    ExitStatus ending = ExitStatus::Ok;
    QString lostCause;
    std::unique_ptr<QSocketNotifier> signalNotifier;
};

// A refused output path is reported before the run, not after hours of it, in
// the words the save at the end would find: a save is begun and dropped, which
// leaves the path as it was. False after reporting; `what` names the output.
bool checkOutput(const QString& path, const char* what);
