/*
 * Reads the JSON that reportJson writes back into a StoredSurvey. readSurveyFile checks the path's
 * kind and size and hands the bytes to readSurveyJson. readSurveyJson parses them, checks the
 * top-level shape, then fills the snapshot through readRun, readDetector, readFinding and
 * readTimeline. Every field reader throws Bad with a German reason on a missing, mistyped or
 * out-of-range value, and the single catch turns that into the error text and an empty result. The
 * detector numbers met in "detectors" are gathered in a set so that timeline rows can only name
 * those detectors.
 */
#include "survey/surveyjson.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <set>

namespace Survey {

namespace {

// A survey of 32 detectors and 1024 bins each stays well below this.
constexpr qint64 largestFile = 32LL * 1024 * 1024;

// Carries the reason a value was refused from any nested reader up to the one catch in
// readSurveyJson, so the readers need no error returns of their own.
struct Bad
{
    QString why;
};

// A whole number 0..max; a fraction, a negative or a text is refused.
qint64 count(const QJsonObject& o, const char* key, qint64 max = qint64(1) << 52)
{
    const QJsonValue v = o[QLatin1String(key)];
    const double d = v.toDouble(-1);
    // For example 3.0 is read as 3, while 3.5 fails the floor test, -1 fails the sign test, and
    // 256 fails when max is 255.
    if (!v.isDouble() || d < 0 || d > double(max) || d != std::floor(d))
        throw Bad{QStringLiteral("\"%1\" ist keine Anzahl").arg(QLatin1String(key))};
    return qint64(d);
}

// Seconds as milliseconds.
Msecs seconds(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o[QLatin1String(key)];
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > 1e12)
        throw Bad{QStringLiteral("\"%1\" ist keine Dauer").arg(QLatin1String(key))};
    // Rounded to the nearest millisecond, so 1.5 seconds becomes 1500 ms. The 1e12 cap keeps the
    // product far inside qint64.
    return Msecs(std::llround(d * 1000));
}

Msecs moment(const QJsonValue& v, const char* key)
{
    const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // The parse runs first and the type is checked after, so a non-string value and a string that
    // is no ISO stamp are refused alike.
    if (!v.isString() || !at.isValid())
        throw Bad{QStringLiteral("\"%1\" ist kein Zeitpunkt").arg(QLatin1String(key))};
    return at.toMSecsSinceEpoch();
}

bool flag(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o[QLatin1String(key)];
    // Only a JSON true or false is taken; 0, 1, "true" or a missing key throw.
    if (!v.isBool())
        throw Bad{QStringLiteral("\"%1\" ist weder true noch false").arg(QLatin1String(key))};
    return v.toBool();
}

void analog(const QJsonObject& o, const char* key, int& min, int& max, int& last)
{
    // toObject gives an empty object when the key is missing or is no object, and count then
    // throws on "min". Each of the three values must lie in 0..255.
    const QJsonObject a = o[QLatin1String(key)].toObject();
    min = int(count(a, "min", 255));
    max = int(count(a, "max", 255));
    last = int(count(a, "last", 255));
}

void readRun(const QJsonObject& run, StoredSurvey& out)
{
    Snapshot& s = out.snapshot;
    s.run.start = moment(run[QStringLiteral("start")], "start");
    // The end is derived from the start plus the stored duration; the stored "end" text is never
    // read. Example: start 10:00:00, seconds 90.5 gives end 10:01:30.500.
    s.run.end = s.run.start + seconds(run, "seconds");
    s.run.frames = count(run, "frames");
    s.run.fragmentsDropped = count(run, "fragmentsDropped");
    s.run.resets = count(run, "resets");
    s.run.ended = flag(run, "ended");
    s.expectationKnown = flag(run, "expectationKnown");
    // Only an explicit null means no tolerance. A missing key reads as Undefined, not null, so
    // count refuses it.
    const QJsonValue tolerance = run[QStringLiteral("toleranceSeconds")];
    if (!tolerance.isNull())
        s.toleranceSeconds = count(run, "toleranceSeconds", 1LL << 32);
}

void readDetector(const QJsonObject& o, Snapshot& s)
{
    const qint64 n = count(o, "detector", detectorCount);
    // count already caps n at detectorCount; this refuses 0, leaving 1..detectorCount as the index
    // into detectors.
    if (n < 1)
        throw Bad{QStringLiteral("Melder 0 gibt es nicht")};
    DetectorStats& d = s.detectors[std::size_t(n)];
    d.expected = flag(o, "expected");
    d.infoFrames = count(o, "infoFrames");
    // The stored "heard" must agree with what d.heard() gives once infoFrames is set, so a file
    // whose flag contradicts its counts is refused.
    if (flag(o, "heard") != d.heard())
        throw Bad{QStringLiteral("Melder %1: \"heard\" passt nicht zu \"infoFrames\"").arg(n)};
    // reportJson writes null times and no a1/a2 for a detector never heard, so these are read only
    // for a heard one and stay at their defaults otherwise.
    if (d.heard()) {
        d.firstHeard = moment(o[QStringLiteral("firstHeard")], "firstHeard");
        d.lastHeard = moment(o[QStringLiteral("lastHeard")], "lastHeard");
        analog(o, "a1", d.a1Min, d.a1Max, d.a1Last);
        analog(o, "a2", d.a2Min, d.a2Max, d.a2Last);
    }
    d.longestGap = seconds(o, "longestGapSeconds");
    d.longestGapStart = moment(o[QStringLiteral("longestGapStart")], "longestGapStart");
    d.errorFrames = count(o, "errorFrames");
    d.timeInError = seconds(o, "secondsInError");
    d.inputChanges = count(o, "inputChanges");
    const QJsonValue since = o[QStringLiteral("errorSince")];
    // Only the timeline form of reportJson writes "errorSince" as a string. Without it, a detector
    // still in error at the end of an unfinished run is given the run's end as its start of error.
    // After an ended run it stays unset.
    if (since.isString())
        d.errorSince = moment(since, "errorSince");
    else if (flag(o, "inErrorAtEnd") && !s.run.ended)
        d.errorSince = s.run.end; // begun at a moment the file does not hold
}

SiteCheck::Finding readFinding(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    const QString kind = o[QStringLiteral("kind")].toString();
    const QString text = o[QStringLiteral("text")].toString();
    // Any kind other than the two known texts is refused. rule and files may be missing and then
    // read as empty.
    if (kind != SiteCheck::kindText(SiteCheck::Kind::Fehler) &&
        kind != SiteCheck::kindText(SiteCheck::Kind::Hinweis))
        throw Bad{QStringLiteral("ein Befund ist weder Fehler noch Hinweis")};
    if (text.isEmpty())
        throw Bad{QStringLiteral("ein Befund ohne Text")};
    SiteCheck::Finding f;
    f.kind = kind == SiteCheck::kindText(SiteCheck::Kind::Fehler) ? SiteCheck::Kind::Fehler
                                                                  : SiteCheck::Kind::Hinweis;
    f.rule = o[QStringLiteral("rule")].toString();
    f.text = text;
    for (const QJsonValue& file : o[QStringLiteral("files")].toArray())
        f.files << file.toString();
    return f;
}

std::unique_ptr<Timeline> readTimeline(const QJsonObject& t, const std::set<int>& listed,
                                       Snapshot& s)
{
    auto timeline = std::make_unique<Timeline>();
    // The width starts at the first bin width and only ever doubles.
    const qint64 width = count(t, "binMilliseconds", Timeline::firstBinWidth << 40);
    // The quotient by the first width must be a power of two. With first width W, 4W passes (4 & 3
    // == 0), 6W fails (6 & 5 == 4), and 3W/2 fails the remainder test.
    if (width < Timeline::firstBinWidth || width % Timeline::firstBinWidth != 0 ||
        ((width / Timeline::firstBinWidth) & (width / Timeline::firstBinWidth - 1)) != 0)
        throw Bad{QStringLiteral("\"binMilliseconds\" ist keine Breite der Zeitleiste")};
    // Every row must then hold exactly this many counts and marks.
    const int bins = int(count(t, "bins", Timeline::binCount));
    timeline->restore(moment(t[QStringLiteral("origin")], "origin"), width);
    for (const QJsonValue& v : t[QStringLiteral("detectors")].toArray()) {
        const QJsonObject row = v.toObject();
        const int n = int(count(row, "detector", detectorCount));
        const QJsonArray counts = row[QStringLiteral("counts")].toArray();
        const QJsonArray marks = row[QStringLiteral("marks")].toArray();
        // A row may name only a detector listed in "detectors", since its lastHeard is checked
        // against that entry below.
        if (listed.count(n) == 0 || counts.size() != bins || marks.size() != bins)
            throw Bad{QStringLiteral("die Zeitleiste von Melder %1 passt nicht").arg(n)};
        DetectorStats& d = s.detectors[std::size_t(n)];
        if (d.heard()) {
            const Msecs last = moment(row[QStringLiteral("lastHeard")], "lastHeard");
            // The detector entry's lastHeard was written to the second and this one to the
            // millisecond. They must lie within a second of each other, and the finer one replaces
            // the coarser.
            if (std::abs(last - d.lastHeard) >= 1000)
                throw Bad{QStringLiteral("die Zeitleiste von Melder %1 passt nicht").arg(n)};
            d.lastHeard = last;
        }
        for (int b = 0; b < bins; ++b) {
            // toInt(-1) returns -1 for a fraction or text, so such a mark is refused. Counts must
            // be whole numbers that fit in 32 bits; marks may hold only the Error and LongGap
            // bits.
            const double c = counts[b].toDouble(-1);
            const int m = marks[b].toInt(-1);
            if (c < 0 || c > 4294967295.0 || c != std::floor(c) || m < 0 ||
                m > (Timeline::Error | Timeline::LongGap))
                throw Bad{QStringLiteral("die Zeitleiste von Melder %1 passt nicht").arg(n)};
            timeline->setBin(n, b, std::uint32_t(c), std::uint8_t(m));
        }
    }
    return timeline;
}

// What the JSON parser found wrong, in German (its own texts are English).
QString parseErrorText(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("Objekt ohne Ende");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("Doppelpunkt fehlt");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("Liste ohne Ende");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("Komma fehlt");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("ungültiger Wert");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("Ende in einer Zahl");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("ungültige Zahl");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("ungültige Escape-Sequenz");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("ungültiges UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("Zeichenkette ohne Ende");
    case QJsonParseError::MissingObject:
        return QStringLiteral("Objekt erwartet");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("zu tief verschachtelt");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("Dokument zu groß");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("weiterer Text nach dem Ende");
    case QJsonParseError::NoError:
        break;
    }
    // NoError and any code the switch does not list fall through to the number; the caller only
    // asks for a code after a failed parse.
    return QStringLiteral("Fehler %1").arg(int(error));
}

} // namespace

std::optional<StoredSurvey> readSurveyJson(const QByteArray& bytes, QString& error)
{
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        error = QStringLiteral("kein gültiges JSON (%1 bei Zeichen %2)")
                    .arg(parseErrorText(parsed.error))
                    .arg(parsed.offset);
        return std::nullopt;
    }
    // A document whose root is an array yields an empty object here, which then fails the shape
    // check below.
    const QJsonObject root = doc.object();
    if (!root[QStringLiteral("run")].isObject() || !root[QStringLiteral("detectors")].isArray() ||
        !root[QStringLiteral("findings")].isArray()) {
        error = QStringLiteral("keine Empfangsstatistik (wie rk5ctl listen oder survey sie mit "
                               "--json schreiben)");
        return std::nullopt;
    }
    try {
        StoredSurvey out;
        readRun(root[QStringLiteral("run")].toObject(), out);
        std::set<int> listed;
        for (const QJsonValue& v : root[QStringLiteral("detectors")].toArray()) {
            const QJsonObject o = v.toObject();
            const int n = int(count(o, "detector", detectorCount));
            // A second entry for the same detector would overwrite the first, so it is refused
            // instead.
            if (!listed.insert(n).second)
                throw Bad{QStringLiteral("Melder %1 steht zweimal darin").arg(n)};
            readDetector(o, out.snapshot);
        }
        for (const QJsonValue& v : root[QStringLiteral("findings")].toArray())
            out.findings.push_back(readFinding(v));
        // The timeline is optional; without one, `timeline` stays null and the times stay at
        // second precision.
        if (root[QStringLiteral("timeline")].isObject()) {
            out.timeline =
                readTimeline(root[QStringLiteral("timeline")].toObject(), listed, out.snapshot);
            // The bins begin with the run; its start is stored there to the millisecond.
            const Msecs origin = out.timeline->origin();
            // The run's start was stored to the second, the origin to the millisecond. Within a
            // second, start moves to the origin and end moves by the same amount, keeping the
            // duration. Example: start 12:00:00 with origin 12:00:00.400 moves both by +400 ms.
            if (std::abs(origin - out.snapshot.run.start) >= 1000)
                throw Bad{QStringLiteral("die Zeitleiste beginnt nicht mit dem Lauf")};
            out.snapshot.run.end += origin - out.snapshot.run.start;
            out.snapshot.run.start = origin;
        }
        return out;
    } catch (const Bad& bad) {
        error = QStringLiteral("keine lesbare Empfangsstatistik: %1").arg(bad.why);
        return std::nullopt;
    }
}

std::optional<StoredSurvey> readSurveyFile(const QString& path, QString& error)
{
    // The path is checked before opening, so a directory or device gets its own message and is
    // never read.
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("nicht gefunden");
        return std::nullopt;
    }
    if (!info.isFile()) {
        error = QStringLiteral("keine Datei");
        return std::nullopt;
    }
    if (info.size() > largestFile) {
        error = QStringLiteral("zu groß für eine Empfangsstatistik");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("nicht lesbar: %1").arg(file.errorString());
        return std::nullopt;
    }
    // The read stops one byte past the limit, so a file that grew after the size check is never
    // read whole.
    return readSurveyJson(file.read(largestFile + 1), error);
}

} // namespace Survey
