/*
 * Builds the text lines of a diagnostic log: clock times in the locale's long time format without
 * time-zone fields, run durations wrapped into one day, one line per diagnostic frame chosen by
 * its first byte, and the start and end lines of a run. `passesFilter` decides which frames reach
 * the log from the display options and the detector records.
 */
#include "diagnostics/diaglog.h"

#include "configvalues/codecs.h"

namespace Diag {

namespace {

// Spans are reduced modulo this, so a run of 25 hours shows as 01:00:00.
constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

// Drops the time zone fields ("t", "tt", ...) outside quoted literal text, and
// the blanks they leave.
QString withoutZone(const QString& pattern)
{
    QString result;
    bool quoted = false;
    for (const QChar c : pattern) {
        // The quote toggles before the check, so quote characters are kept, and a doubled quote
        // toggles twice and leaves quoting unchanged.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    // Collapses the blanks a dropped field leaves, so "HH:mm:ss t" becomes "HH:mm:ss".
    return result.simplified();
}

} // namespace

TimeFormats TimeFormats::of(const QLocale& locale)
{
    return {withoutZone(locale.timeFormat(QLocale::LongFormat)),
            locale.dateFormat(QLocale::ShortFormat)};
}

QString timeText(const QTime& time, const TimeFormats& formats)
{
    return time.toString(formats.longTime);
}

QString elapsedText(const QDateTime& from, const QDateTime& to, const TimeFormats& formats)
{
    // A clock set back gives a negative span; it wraps like any other day.
    qint64 span = from.msecsTo(to) % msecsPerDay;
    // `%` keeps the dividend's sign: a span of -1 hour stays -3600000 here and becomes 23:00:00.
    if (span < 0)
        span += msecsPerDay;
    // After wrapping, the span is below one day and fits in an int.
    return timeText(QTime::fromMSecsSinceStartOfDay(int(span)), formats);
}

QString frameText(const Frame& f)
{
    const QChar zero = QLatin1Char('0');
    // The first byte picks the frame kind; unknown kinds give empty text.
    switch (f[0]) {
    case ErrorFrame:
        return QStringLiteral("(") + QString::number(f[1]) + QStringLiteral(")") +
               (f[1] == 1 ? QStringLiteral("- FEHLER MELDER -  ")
                          : QStringLiteral("- FEHLER vorbei -  ")) +
               inttobin(f[2]) + QLatin1Char(' ') + inttobin(f[3]) + QLatin1Char(' ') +
               inttobin(f[4]) + QLatin1Char(' ') + inttobin(f[5]);
    case InfoFrame:
        return QStringLiteral("INFO ") + QStringLiteral(" Melder:") + fillString(2, zero, f[2]) +
               QStringLiteral(" Data:") + inttobin(f[3]) + QStringLiteral(" a1:") +
               fillString(3, zero, f[4]) + QStringLiteral(" a2:") + fillString(3, zero, f[5]);
    case SystemFrame:
        // Only a system frame with 1 in its second byte is shown; others give empty text.
        if (f[1] != 1)
            return QString();
        return QStringLiteral(" SYSTEM-INFO RESET  (RK5E-Firmware:") + QString::number(f[2]) +
               QLatin1Char('.') + fillString(2, zero, f[3]) + QLatin1Char(')');
    default:
        return QString();
    }
}

bool passesFilter(const Frame& frame, const DiagOptions& options, const DiagRecords& records)
{
    // Frames other than info frames pass only on `showError`; info frames need `showData`.
    if (frame[0] != InfoFrame)
        return options.showError;
    if (!options.showData)
        return false;
    const int n = frame[2];
    const bool hasRecord = DiagRecords::isDetector(n);
    // The number must name a detector with a record that is marked for the log.
    if (options.onlyLog && (!hasRecord || records.now(n).logMark != 1))
        return false;
    if (options.onlyChanges && !records.changedForLog(n, options.digital, options.analog))
        return false;
    return true;
}

QString startLine(const QDateTime& now, const TimeFormats& formats, int versionMajor,
                  int versionMinor)
{
    // The minor version is padded to two digits, so 3 and 7 give "v3.07".
    return QStringLiteral("  Start: ") + timeText(now.time(), formats) +
           QStringLiteral("    Datum: ") + now.date().toString(formats.shortDate) +
           QStringLiteral("   (RK5E.exe v") + QString::number(versionMajor) + QLatin1Char('.') +
           fillString(2, QLatin1Char('0'), versionMinor) + QLatin1Char(')');
}

QString endLine(const QDateTime& now, const QDateTime& runStart, const TimeFormats& formats)
{
    return QStringLiteral("  Ende:  ") + timeText(now.time(), formats) +
           QStringLiteral("    Diagnose-Dauer(hh:mm:ss): ") + elapsedText(runStart, now, formats);
}

} // namespace Diag
