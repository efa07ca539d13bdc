#pragma once

#include "diaglog.h"
#include "diagrecords.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// What the frame stream asks of the window that shows it.
class DiagHost
{
public:
    virtual ~DiagHost() = default;

    // The 50 ms frame timer, running from a frame's type byte to its second byte.
    virtual void startFrameTimer() = 0;
    virtual void stopFrameTimer() = 0;
    virtual Diag::DiagOptions options() const = 0;
    // Turns the receive indicator on and restarts its timer.
    virtual void flashIndicator() = 0;
    // Rewrites grid row `detector` (1..32) from its record.
    virtual void writeline(int detector) = 0;
    virtual void appendLog(const QString& line) = 0;
    virtual QDateTime now() const = 0;
};

// Told of what the stream took in, after the records: every complete frame and
// every fragment the frame timer dropped (the reception statistics).
class DiagListener
{
public:
    virtual ~DiagListener() = default;
    virtual void frameDone(const Diag::Frame& frame, const QDateTime& at) = 0;
    virtual void fragmentDropped(const QDateTime& at) = 0;
};

// The receiver's diagnostic byte stream cut into seven-byte frames, the records
// they update and the log lines they write. Bytes arrive one at a time, a frame
// may be spread over any number of receive events; a type byte (1..3) opens a
// frame, any other byte while none is open is dropped, which resynchronises a
// stream joined in the middle of a frame.
class DiagStream
{
public:
    explicit DiagStream(DiagHost& host) : host(host) {}

    void receive(std::uint8_t byte);
    // The frame timer fired: the open frame is dropped.
    void frameTimeout();

    // A run starts: an open frame is dropped; stamps are relative to `now` or
    // absolute until the next start.
    void startRun(const QDateTime& now, bool relativeStamps);

    // The stamp and text of a frame's line, as the log shows it.
    QString lineOf(const Diag::Frame& frame, bool showTime) const;

    Diag::DiagRecords records;
    int framePos = 0;
    Diag::Frame frameData{};
    QDateTime stampBase; // invalid: absolute stamps
    QDateTime runStart;
    Diag::TimeFormats formats = Diag::TimeFormats::of(QLocale::system());
    DiagListener* listener = nullptr;

private:
    void processFrame();
    // The line with the stamp of `now`, without a stamp when `now` is invalid.
    QString lineAt(const Diag::Frame& frame, const QDateTime& now) const;

    DiagHost& host;
};
