#pragma once

#include "diagnostics/diaglog.h"
#include "diagnostics/diagrecords.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// What the frame stream needs from whatever runs it: the 50 ms frame timer, the
// clock and the log's options. DiagRun is the real one; tests and fuzzing set
// the time and fire the timer themselves.
class DiagControl
{
public:
    virtual ~DiagControl() = default;

    // The frame timer, running from a frame's type byte to its second byte.
    virtual void startFrameTimer() = 0;
    virtual void stopFrameTimer() = 0;
    virtual QDateTime now() const = 0;
    // The log options as they are at this frame.
    virtual Diag::DiagOptions options() const = 0;
};

// What the frame stream tells whoever shows it: a frame for the receive
// indicator, a record's row changed, a line for the log.
class DiagHost
{
public:
    virtual ~DiagHost() = default;

    // A complete frame with "Rx-Signal" ticked: the receive indicator flashes.
    virtual void rxSignal() = 0;
    // Grid row `detector` (1..32) is to be rewritten from its record.
    virtual void rowChanged(int detector) = 0;
    virtual void logLine(const QString& line) = 0;
};

// Told of what the stream took in, after the records: every complete frame and
// every fragment the frame timer dropped (the reception statistics), each
// detector's report as its record now holds it (the walk test); and, from
// DiagRun, the start and the end of each run.
class DiagListener
{
public:
    virtual ~DiagListener() = default;
    virtual void frameDone(const Diag::Frame& frame, const QDateTime& at) = 0;
    // The info frame of `detector` (1..32) was taken into its record; before frameDone.
    virtual void infoReport(int detector, const Diag::DiagRecord& record, const QDateTime& at)
    {
        Q_UNUSED(detector);
        Q_UNUSED(record);
        Q_UNUSED(at);
    }
    virtual void fragmentDropped(const QDateTime& at) = 0;
    virtual void runStarted(const QDateTime& at) { Q_UNUSED(at); }
    virtual void runEnded(const QDateTime& at) { Q_UNUSED(at); }
};

// The receiver's diagnostic byte stream cut into seven-byte frames, the records
// they update and the log lines they write. Bytes arrive one at a time, a frame
// may be spread over any number of receive events; a type byte (1..3) opens a
// frame, any other byte while none is open is dropped, which resynchronises a
// stream joined in the middle of a frame.
class DiagStream
{
public:
    DiagStream(DiagControl& control, DiagHost& host) : control(control), host(host) {}

    void receive(std::uint8_t byte);
    // The frame timer fired: the open frame is dropped.
    void frameTimeout();

    // A run starts: an open frame is dropped; stamps are relative to `now` or
    // absolute until the next start.
    void startRun(const QDateTime& now, bool relativeStamps);

    // The records the frames update; the owner loads the presence list into
    // them, flips log marks and adopts the present detectors.
    Diag::DiagRecords& records() { return diagRecords; }
    const Diag::DiagRecords& records() const { return diagRecords; }
    // How many bytes of the open frame have come; 0 when none is open.
    int framePos() const { return pos; }
    // When the latest run started.
    const QDateTime& runStart() const { return started; }
    const Diag::TimeFormats& formats() const { return timeFormats; }
    void setFormats(const Diag::TimeFormats& formats) { timeFormats = formats; }
    void setListener(DiagListener* listener) { ear = listener; }
    DiagListener* listener() const { return ear; }

private:
    void processFrame();
    // The line with the stamp of `now`, without a stamp when `now` is invalid.
    QString lineAt(const Diag::Frame& frame, const QDateTime& now) const;

    DiagControl& control;
    DiagHost& host;
    Diag::DiagRecords diagRecords;
    int pos = 0;
    Diag::Frame frameData{};
    QDateTime stampBase; // invalid: absolute stamps
    QDateTime started;
    Diag::TimeFormats timeFormats = Diag::TimeFormats::of(QLocale::system());
    DiagListener* ear = nullptr;
};
