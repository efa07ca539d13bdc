#pragma once

#include "diagnostics/diagrecords.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The lines of the diagnostic log: what each frame, the start and the end of a
// run write, their time stamps, and the filter that decides which frame lines
// enter the log.
namespace Diag {

// The log options of the diagnostic window, read at every complete frame.
struct DiagOptions
{
    bool rxSignal = true;     // "Rx-Signal": flash the receive indicator
    bool showTime = true;     // "Zeitstempel"
    bool showError = true;    // "Fehlermeldungen": error and system frames
    bool showData = true;     // "Melder-Infos": info frames
    bool onlyLog = false;     // "nur 'log'" rather than "alle"
    bool onlyChanges = false; // "nur Änderungen"
    bool digital = true;      // "digitale d1..d4": input changes count
    bool analog = true;       // "analoge a1,a2": analog changes count
};

// The platform's long time and short date formats. Qt's long time format ends
// in the time zone, which a time of day in the log does not carry (nor does an
// elapsed time), so it is left out.
struct TimeFormats
{
    QString longTime;
    QString shortDate;

    static TimeFormats of(const QLocale& locale);
};

QString timeText(const QTime& time, const TimeFormats& formats);
// The time from `from` to `to` as a time of day: only its part below 24 hours.
QString elapsedText(const QDateTime& from, const QDateTime& to, const TimeFormats& formats);

// The part of a frame's line after the time stamp.
QString frameText(const Frame& frame);

// Whether a complete frame's line enters the log. Info frames of a detector
// number outside 1..32 have no record: they pass neither the log-mark nor the
// change filter.
bool passesFilter(const Frame& frame, const DiagOptions& options, const DiagRecords& records);

QString startLine(const QDateTime& now, const TimeFormats& formats, int versionMajor,
                  int versionMinor);
QString endLine(const QDateTime& now, const QDateTime& runStart, const TimeFormats& formats);

inline const QString stringTimeoutLine = QStringLiteral("  -- String timeout --  ");

} // namespace Diag
