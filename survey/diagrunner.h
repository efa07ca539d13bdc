#pragma once

#include "diagstream.h"
#include "surveystats.h"

#include <QObject>
#include <QTimer>
#include <functional>

class SerialLine;

// A diagnostic run without a window, as the diagnostic window's START and STOP
// run it: the port opened and emptied, the start line, the frames through the
// diagnostic stream with the window's options and stamps, the end line; the
// statistics fed alongside.
class DiagRunner : public QObject, private DiagHost
{
    Q_OBJECT
public:
    DiagRunner(SerialLine& line, Survey::Statistics& stats, QObject* parent = nullptr);

    Diag::DiagOptions logOptions; // the window's check boxes
    bool commands = true;         // "Kommandos": start and end lines
    bool relativeStamps = false;  // "relativ"
    // The detectors whose info lines pass "nur 'log'" (index 1..32).
    void setLogMarks(const std::array<bool, Diag::detectorCount + 1>& marks);
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // Opens and empties the port; false (with the port's cause in `why`) when
    // it would not open. The run begins with start().
    bool openLine(QString& why);
    // Begins the run on the opened port: the start line, the stamps' base.
    void start();
    // Both: the port opened, then the run begun.
    bool start(QString& why);
    // Ends the run as STOP does; nothing when none is going on.
    void stop();
    bool running() const { return isRunning; }

    const DiagStream& stream() const { return diag; }

Q_SIGNALS:
    void logLine(const QString& line);
    // The line failed during the run; the run has been stopped.
    void lineLost(const QString& cause);

private:
    // DiagHost
    void startFrameTimer() override { frameTimer.start(); }
    void stopFrameTimer() override { frameTimer.stop(); }
    Diag::DiagOptions options() const override { return logOptions; }
    void flashIndicator() override {}
    void writeline(int) override {}
    void appendLog(const QString& line) override { Q_EMIT logLine(line); }
    QDateTime now() const override { return clock(); }

    void received();

    SerialLine& line;
    Survey::Statistics& stats;
    DiagStream diag{*this};
    QTimer frameTimer;
    bool isRunning = false;
};
