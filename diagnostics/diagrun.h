#pragma once

#include "diagnostics/diagstream.h"

#include <QObject>
#include <functional>

class QTimer;
class SerialLine;

// One diagnostic run of the receiver, driven alike by the diagnostic window's
// START and STOP and by rk5ctl listen: the port closed, opened and emptied, the
// start line, the received bytes cut into frames by the diagnostic stream under
// the 50 ms frame timer (objectName "timeoutstring"), the end line. A line that
// fails during the run ends it as STOP does. Nothing is ever sent to the
// receiver.
//
// The run is its stream's DiagControl (the frame timer, the clock, the options
// set on it); what the stream tells comes out as signals. A listener (the
// reception statistics; several through DiagListeners) hears every frame and
// the run's start and end.
class DiagRun : public QObject, private DiagControl
{
    Q_OBJECT
public:
    static constexpr int frameTimeoutMs = 50;

    explicit DiagRun(SerialLine& line, QObject* parent = nullptr);
    ~DiagRun() override;

    // The log options, read at every frame.
    void setOptions(const Diag::DiagOptions& options) { logOptions = options; }
    // "Kommandos": the start and end lines are written.
    void setCommands(bool on) { commands = on; }
    // "relativ": the stamps count from the start of the next run.
    void setRelativeStamps(bool on) { relativeStamps = on; }
    // The clock that stamps the lines and the listener's times; the PC's unless set.
    void setClock(std::function<QDateTime()> clock) { readClock = std::move(clock); }
    QDateTime now() const override { return readClock(); }
    void setListener(DiagListener* listener) { diag.setListener(listener); }

    Diag::DiagRecords& records() { return diag.records(); }
    const Diag::DiagRecords& records() const { return diag.records(); }
    const DiagStream& stream() const { return diag; }

    // Closes, opens and empties the port: what waited on the line before the
    // run is not part of it. False, with the port's cause in `why`, when it
    // would not open.
    bool openLine(QString& why);
    // Begins the run on the opened port: the start line, the stamps' base; an
    // open frame of an earlier run is dropped.
    void start();
    // Ends the run: the port closed, the end line. The records and an open
    // frame are left as they are. Nothing when no run is going on.
    void stop();
    bool running() const { return isRunning; }

public Q_SLOTS:
    // Reads what the line holds into the stream; a notice that arrives after
    // the port was closed finds nothing to read.
    void receive();
    // The frame timer ran out: the open frame is dropped.
    void frameTimeout();

Q_SIGNALS:
    // A complete frame with "Rx-Signal" set: the receive indicator flashes.
    void rxSignal();
    // The presence row of `detector` (1..32) is to be rewritten from its record.
    void rowChanged(int detector);
    void logLine(const QString& line);
    // The line failed during the run; the run has been stopped as stop() does.
    void lineLost(const QString& cause);
    // The line reported a failure while no run was going on.
    void idleLineError(const QString& cause);

private:
    // The stream's DiagHost: what it tells, passed on as the signals above.
    class Relay final : public DiagHost
    {
    public:
        explicit Relay(DiagRun& run) : run(run) {}
        void rxSignal() override { Q_EMIT run.rxSignal(); }
        void rowChanged(int detector) override { Q_EMIT run.rowChanged(detector); }
        void logLine(const QString& line) override { Q_EMIT run.logLine(line); }

    private:
        DiagRun& run;
    };

    // DiagControl
    void startFrameTimer() override;
    void stopFrameTimer() override;
    Diag::DiagOptions options() const override { return logOptions; }

    void lineFailed(const QString& cause);

    SerialLine& line;
    Relay relay{*this};
    DiagStream diag{*this, relay};
    QTimer* frameTimer;
    Diag::DiagOptions logOptions;
    bool commands = true;
    bool relativeStamps = false;
    bool isRunning = false;
    std::function<QDateTime()> readClock = [] { return QDateTime::currentDateTime(); };
};
