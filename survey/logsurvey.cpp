#include "survey/logsurvey.h"

#include "configvalues/filecauses.h"

#include <QFile>
#include <QFileInfo>
#include <bitset>
#include <optional>

namespace Survey {

namespace {

constexpr qint64 maxLineLength = 4096;
constexpr Msecs msecsPerDay = 24LL * 3600 * 1000;
// A stamp that lies back by up to this much is the PC's clock set back (a
// correction, the change from summer time); further back it is the next day.
constexpr Msecs largestClockStepBack = 65LL * 60 * 1000;
// Consecutive info lines of one detector, none of them identical, from which on
// the reader is told that the log may hold changes only.
constexpr int changeOnlyDoubt = 50;
// Identical consecutive pairs that a complete log of these values would hold at
// the least, while the log holds none: then it holds changes only.
constexpr double changeOnlyEvidence = 5.0;

const QString startPrefix = QStringLiteral("  Start: ");
const QString datePrefix = QStringLiteral("    Datum: ");
const QString versionPrefix = QStringLiteral("   (RK5E.exe v");
const QString endPrefix = QStringLiteral("  Ende:  ");
const QString durationPrefix = QStringLiteral("    Diagnose-Dauer(hh:mm:ss): ");
const QString infoPrefix = QStringLiteral("INFO  Melder:");
const QString resetPrefix = QStringLiteral(" SYSTEM-INFO RESET  (RK5E-Firmware:");
const QString errorBegins = QStringLiteral("- FEHLER MELDER -  ");
const QString errorOver = QStringLiteral("- FEHLER vorbei -  ");

// A number of exactly `digits` decimal digits at `at`, or -1.
int digitsAt(QStringView text, qsizetype at, int digits)
{
    if (at < 0 || at + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const QChar c = text[at + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Eight binary digits at `at`, most significant first, or -1.
int bitsAt(QStringView text, qsizetype at)
{
    if (at < 0 || at + 8 > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < 8; ++i) {
        const QChar c = text[at + i];
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return -1;
        value = value * 2 + (c == QLatin1Char('1') ? 1 : 0);
    }
    return value;
}

// A decimal number 0..255 running to `end` (or the text's end).
int byteNumber(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= 255 ? value : -1;
}

// "512 Bytes", "3,5 MB", "1,0 GB"
QString byteCount(qint64 bytes)
{
    const QLocale german(QLocale::German);
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 Bytes").arg(german.toString(bytes));
    if (bytes < 1000LL * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(german.toString(double(bytes) / 1e6, 'f', 1));
    return QStringLiteral("%1 GB").arg(german.toString(double(bytes) / 1e9, 'f', 1));
}

// A line no program or person wrote as text: NUL or other control bytes.
bool unreadable(QByteArrayView bytes)
{
    for (const char c : bytes)
        if ((unsigned char)c < 0x20 && c != '\t')
            return true;
    return false;
}

class LogReader
{
public:
    LogReader(Statistics& stats, const Diag::TimeFormats& formats) : stats(stats), formats(formats)
    {}

    void line(QStringView text);
    LogSurveyOutcome finish(qint64 lines);

private:
    std::optional<Msecs> timeOfDay(QStringView text) const;
    // The moment of a time of day, rising across midnight.
    Msecs moment(Msecs ofDay);
    bool frameText(QStringView text, Diag::Frame& frame) const;
    void startLine(QStringView text);
    void frameLine(QStringView stamp, QStringView rest);
    void noteInfo(const Diag::Frame& frame);

    Statistics& stats;
    const Diag::TimeFormats& formats;
    int runs = 0;
    bool inRun = false;
    bool ended = false;
    Msecs day = 0;        // the start of the day of the last stamp
    Msecs lastOfDay = -1; // the last stamp's time of day
    Msecs startOfDay = 0;
    bool relativeChecked = false;
    bool relative = false;
    bool unstampedFrames = false;
    bool beforeStart = false;
    qint64 infoLines = 0;
    qint64 errorLines = 0;
    // Per detector: the data of its last info line, -1 after an error naming it.
    qint64 lastData[detectorCount + 1] = {};
    qint64 samePairs = 0;
    qint64 changedPairs = 0;
    // Per detector: consecutive pairs, and the values seen of d1..d4, a1 and a2.
    struct Spread
    {
        qint64 pairs = 0;
        std::bitset<256> seen[3];
    };
    Spread spread[detectorCount + 1];

public:
    qint64 skippedBytes = 0;
    qint64 skippedLines = 0;
    qint64 firstSkippedLine = 0;
};

std::optional<Msecs> LogReader::timeOfDay(QStringView text) const
{
    // The usual forms first, without a parser: "H:mm:ss" and "HH:mm:ss".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if ((colon == 1 || colon == 2) && text.size() == colon + 6 && text[colon + 3] == u':') {
        const int h = digitsAt(text, 0, int(colon));
        const int m = digitsAt(text, colon + 1, 2);
        const int s = digitsAt(text, colon + 4, 2);
        if (h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60)
            return (Msecs(h) * 3600 + m * 60 + s) * 1000;
    }
    const QTime time = QTime::fromString(text.toString(), formats.longTime);
    if (!time.isValid())
        return std::nullopt;
    return Msecs(time.msecsSinceStartOfDay());
}

Msecs LogReader::moment(Msecs ofDay)
{
    // A stamp earlier than the one before is the next day, unless it lies back
    // by no more than a clock correction; a stamp far later is the clock set
    // back across midnight. The statistics count a step back as no silence.
    if (lastOfDay >= 0 && ofDay < lastOfDay && lastOfDay - ofDay > largestClockStepBack)
        day += msecsPerDay;
    else if (lastOfDay >= 0 && ofDay - lastOfDay > msecsPerDay - largestClockStepBack)
        day -= msecsPerDay;
    lastOfDay = ofDay;
    return day + ofDay;
}

void LogReader::startLine(QStringView text)
{
    const qsizetype dateAt = text.indexOf(datePrefix);
    const qsizetype versionAt = text.indexOf(versionPrefix);
    if (dateAt < 0 || versionAt < dateAt)
        return;
    const auto time =
        timeOfDay(text.mid(startPrefix.size(), dateAt - startPrefix.size()).trimmed());
    const QString dateText =
        text.mid(dateAt + datePrefix.size(), versionAt - dateAt - datePrefix.size())
            .trimmed()
            .toString();
    QDate date = QDate::fromString(dateText, formats.shortDate);
    for (const char* form : {"dd.MM.yy", "dd.MM.yyyy", "yyyy-MM-dd", "M/d/yy", "d/M/yy"}) {
        if (date.isValid())
            break;
        date = QDate::fromString(dateText, QLatin1String(form));
    }
    if (!time || !date.isValid())
        return;
    // Two-digit years are read as 19xx by Qt; logs are of this century.
    if (date.year() < 1970)
        date = date.addYears(100);
    ++runs;
    inRun = true;
    ended = false;
    relativeChecked = false;
    day = QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
    lastOfDay = *time;
    startOfDay = *time;
    std::fill(std::begin(lastData), std::end(lastData), -1);
    std::fill(std::begin(spread), std::end(spread), Spread{});
    samePairs = changedPairs = 0;
    stats.start(day + *time);
}

bool LogReader::frameText(QStringView text, Diag::Frame& frame) const
{
    frame.fill(0);
    if (text.isEmpty()) {
        frame[0] = Diag::SystemFrame; // a system frame that reports no reset
        return true;
    }
    if (text.startsWith(infoPrefix)) {
        // "INFO  Melder:05 Data:00000101 a1:128 a2:003"
        const qsizetype at = infoPrefix.size();
        const int n = digitsAt(text, at, 2);
        if (n < 0 || text.mid(at + 2, 6) != u" Data:")
            return false;
        const int data = bitsAt(text, at + 8);
        if (data < 0 || text.mid(at + 16, 4) != u" a1:")
            return false;
        const qsizetype a2At = text.indexOf(u" a2:", at + 20);
        if (a2At < 0)
            return false;
        const int a1 = byteNumber(text.mid(at + 20, a2At - at - 20));
        const int a2 = byteNumber(text.mid(a2At + 4));
        if (a1 < 0 || a2 < 0)
            return false;
        frame = {Diag::InfoFrame,  0, std::uint8_t(n), std::uint8_t(data), std::uint8_t(a1),
                 std::uint8_t(a2), 0};
        return n <= 255;
    }
    if (text.startsWith(resetPrefix) && text.endsWith(u')')) {
        const QStringView version =
            text.mid(resetPrefix.size(), text.size() - resetPrefix.size() - 1);
        const qsizetype dot = version.indexOf(u'.');
        const int major = byteNumber(version.left(dot));
        const int minor = byteNumber(version.mid(dot + 1));
        if (dot < 0 || major < 0 || minor < 0)
            return false;
        frame = {Diag::SystemFrame, 1, std::uint8_t(major), std::uint8_t(minor), 0, 0, 0};
        return true;
    }
    if (text.startsWith(u'(')) {
        // "(1)- FEHLER MELDER -  00000000 00000000 00000000 01000000"
        const qsizetype close = text.indexOf(u')');
        const int value = close > 0 ? byteNumber(text.mid(1, close - 1)) : -1;
        if (value < 0)
            return false;
        const QStringView kind = text.mid(close + 1, errorBegins.size());
        if (kind != (value == 1 ? errorBegins : errorOver))
            return false;
        const qsizetype masks = close + 1 + errorBegins.size();
        if (text.size() != masks + 35)
            return false;
        frame[0] = Diag::ErrorFrame;
        frame[1] = std::uint8_t(value);
        for (int i = 0; i < 4; ++i) {
            const int bits = bitsAt(text, masks + 9 * i);
            if (bits < 0 || (i < 3 && text[masks + 9 * i + 8] != u' '))
                return false;
            frame[std::size_t(2 + i)] = std::uint8_t(bits);
        }
        return true;
    }
    return false;
}

void LogReader::noteInfo(const Diag::Frame& frame)
{
    ++infoLines;
    const int n = frame[2];
    if (!Diag::DiagRecords::isDetector(n))
        return;
    const qint64 data = qint64(frame[3]) << 16 | qint64(frame[4]) << 8 | frame[5];
    Spread& values = spread[n];
    if (lastData[n] >= 0) {
        ++(lastData[n] == data ? samePairs : changedPairs);
        ++values.pairs;
    }
    lastData[n] = data;
    for (int i = 0; i < 3; ++i)
        values.seen[i].set(frame[std::size_t(3 + i)]);
}

void LogReader::frameLine(QStringView stamp, QStringView rest)
{
    Diag::Frame frame;
    const auto ofDay = timeOfDay(stamp);
    if (!ofDay || !frameText(rest, frame))
        return; // a typed note that looks like a stamp
    if (!inRun) {
        beforeStart = true;
        return;
    }
    if (!relativeChecked) {
        // An elapsed time is near 0:00:00; a time of day near the start line's.
        relativeChecked = true;
        const Msecs sinceStart = ((*ofDay - startOfDay) % msecsPerDay + msecsPerDay) % msecsPerDay;
        relative = *ofDay < sinceStart;
    }
    const Msecs at = moment(*ofDay);
    if (frame[0] == Diag::InfoFrame) {
        noteInfo(frame);
    } else {
        ++errorLines;
        if (frame[0] == Diag::ErrorFrame)
            for (int value = 2; value <= 5; ++value)
                for (int bit = 0; bit < 8; ++bit)
                    if ((frame[std::size_t(value)] >> bit) & 1)
                        lastData[Diag::maskDetector(value, bit)] = -1;
    }
    stats.frame(frame, at);
}

void LogReader::line(QStringView text)
{
    if (text == Diag::stringTimeoutLine) {
        if (inRun)
            stats.fragment(day + std::max<Msecs>(lastOfDay, 0));
        return;
    }
    if (text.startsWith(startPrefix)) {
        startLine(text);
        return;
    }
    if (text.startsWith(endPrefix)) {
        const qsizetype durationAt = text.indexOf(durationPrefix);
        const auto ofDay = timeOfDay(text.mid(endPrefix.size(), durationAt - endPrefix.size()));
        if (inRun && durationAt > 0 && ofDay) {
            stats.end(moment(*ofDay));
            inRun = false;
            ended = true;
        }
        return;
    }
    Diag::Frame frame;
    if (frameText(text, frame) && !text.isEmpty()) {
        unstampedFrames = true;
        return;
    }
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon > 0 && colon <= 16)
        frameLine(text.left(colon), text.mid(colon + 2));
}

LogSurveyOutcome LogReader::finish(qint64 lines)
{
    LogSurveyOutcome out;
    out.lines = lines;
    const QString missing = QStringLiteral("Der Log ist so nicht auswertbar: ");
    if (runs == 0) {
        out.error = missing + (unstampedFrames || beforeStart || lines > 0
                                   ? QStringLiteral("er enthält keine Startzeile (Option "
                                                    "\"Kommandos\" war nicht angehakt)")
                                   : QStringLiteral("er ist leer"));
        return out;
    }
    if (unstampedFrames) {
        out.error = missing + QStringLiteral("die Meldungen haben keinen Zeitstempel (Option "
                                             "\"Zeitstempel\" war nicht angehakt)");
        return out;
    }
    if (relative) {
        out.error = missing + QStringLiteral("die Zeitstempel sind relativ (Option \"absolut\" "
                                             "war nicht gewählt)");
        return out;
    }
    if (infoLines == 0) {
        out.error = missing + QStringLiteral("er enthält keine Melder-Infos (Option "
                                             "\"Melder-Infos\" war nicht angehakt)");
        return out;
    }
    if (samePairs == 0) {
        // A complete log repeats a report whose values did not change. However
        // the values were spread, two in a row are alike at least as often as
        // if each took each of its values equally often: so many identical
        // pairs are to be expected at the least.
        double identical = 0;
        for (const Spread& values : spread) {
            double alike = 1;
            for (const auto& seen : values.seen)
                alike /= double(std::max<std::size_t>(seen.count(), 1));
            identical += double(values.pairs) * alike;
        }
        if (identical >= changeOnlyEvidence) {
            out.error = missing + QStringLiteral("er enthält nur geänderte Meldungen (Option "
                                                 "\"nur Änderungen\" war angehakt)");
            return out;
        }
        if (changedPairs >= changeOnlyDoubt)
            out.notes
                << QStringLiteral(
                       "Keine Melder-Info gleicht der vorigen desselben Melders (%1 Paare): die "
                       "Messwerte ändern sich mit jeder Meldung, oder \"nur Änderungen\" war "
                       "angehakt; dann fehlen Meldungen, und Lücken sind keine Funkpausen")
                       .arg(changedPairs);
    }
    if (skippedLines > 0)
        out.notes << QStringLiteral("%1 ohne lesbaren Inhalt übersprungen (%2, die erste in "
                                    "Zeile %3)")
                         .arg(byteCount(skippedBytes))
                         .arg(skippedLines == 1 ? QStringLiteral("1 Zeile")
                                                : QStringLiteral("%1 Zeilen").arg(skippedLines))
                         .arg(firstSkippedLine);
    if (errorLines == 0)
        out.notes << QStringLiteral("Der Log enthält keine Fehler- oder Systemmeldungen; war "
                                    "\"Fehlermeldungen\" angehakt?");
    if (runs > 1)
        out.notes
            << QStringLiteral("Der Log enthält %1 Läufe; ausgewertet ist der letzte.").arg(runs);
    if (!ended) {
        out.notes << QStringLiteral("Der Lauf hat keine Endzeile; er endet mit seiner letzten "
                                    "Meldung.");
        stats.end(day + std::max<Msecs>(lastOfDay, 0));
    }
    out.ok = true;
    return out;
}

} // namespace

LogSurveyOutcome surveyLog(QIODevice& in, Statistics& stats, const Diag::TimeFormats& formats)
{
    LogReader reader(stats, formats);
    qint64 lines = 0;
    QByteArray buffer(maxLineLength + 1, Qt::Uninitialized);
    bool first = true;
    const auto skipped = [&reader, &lines](qint64 bytes) {
        if (reader.skippedLines++ == 0)
            reader.firstSkippedLine = lines;
        reader.skippedBytes += bytes;
    };
    while (true) {
        const qint64 got = in.readLine(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        QByteArrayView bytes(buffer.constData(), got);
        const bool whole = bytes.endsWith('\n');
        ++lines;
        if (!whole && got >= maxLineLength) {
            // Longer than any line the log holds: skipped to its end.
            qint64 length = got;
            while (true) {
                const qint64 more = in.readLine(buffer.data(), buffer.size());
                if (more <= 0)
                    break;
                length += more;
                if (buffer[more - 1] == '\n')
                    break;
            }
            skipped(length);
            first = false;
            continue;
        }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (first && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        first = false;
        if (unreadable(bytes)) {
            skipped(got);
            continue;
        }
        reader.line(QString::fromLatin1(bytes));
    }
    return reader.finish(lines);
}

LogSurveyOutcome surveyLogFile(const QString& path, Statistics& stats)
{
    LogSurveyOutcome out;
    const QFileInfo info(path);
    if (!info.exists()) {
        out.error = QStringLiteral("%1: Datei nicht gefunden").arg(path);
        return out;
    }
    if (!info.isFile()) {
        const QString why = FileCauses::ofNonRegular(path);
        out.error =
            QStringLiteral("%1: %2").arg(path, why.isEmpty() ? FileCauses::notRegular() : why);
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("%1: %2").arg(path, FileCauses::ofQFile(file));
        return out;
    }
    out = surveyLog(file, stats);
    if (!out.ok)
        out.error = QStringLiteral("%1: %2").arg(path, out.error);
    return out;
}

} // namespace Survey
