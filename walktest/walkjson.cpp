/*
 * Turns a WalkRecord into one JSON object of four parts: the run, the planned detectors, the
 * detectors heard but not planned, and a summary. detectorJson writes the same per-detector shape
 * for both detector arrays, and timeValue formats every time, turning an unset one into null. The
 * summary's counts come from the record, while the list of missing inputs is built here with a
 * readable name for each one.
 */
#include "walktest/walkjson.h"

#include "walktest/walktext.h"

#include <QJsonArray>
#include <cstdlib>

namespace Walk {

namespace {

QJsonValue timeValue(const QDateTime& at)
{
    // An invalid time, such as a run not yet ended or an input never triggered, becomes null.
    if (!at.isValid())
        return QJsonValue::Null;
    // The wall clock with its offset, "+00:00" too: a reader elsewhere gets the
    // moment, and sees that the time is the site's local one.
    const int offset = at.offsetFromUtc() / 60;
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(QChar(offset < 0 ? u'-' : u'+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject detectorJson(const DetectorRecord& r)
{
    QJsonObject o;
    o[QStringLiteral("detector")] = r.address;
    o[QStringLiteral("expected")] = r.expected;
    // File and note are written only for planned detectors; an unplanned detector's record carries
    // no file.
    if (r.expected) {
        o[QStringLiteral("file")] = r.file.isEmpty() ? QJsonValue::Null : QJsonValue(r.file);
        if (r.file.isEmpty())
            o[QStringLiteral("note")] = withoutFileText();
    }
    o[QStringLiteral("firstHeard")] = timeValue(r.firstHeard);
    QJsonArray inputs;
    for (int k = 1; k <= inputCount; ++k) {
        const InputRecord& input = r.inputs[std::size_t(k)];
        QJsonObject i;
        i[QStringLiteral("input")] = k;
        i[QStringLiteral("expected")] = input.expected;
        i[QStringLiteral("triggered")] = input.triggered();
        i[QStringLiteral("first")] = timeValue(input.first);
        i[QStringLiteral("count")] = input.count;
        // a1 and a2 are the analog values of the first trigger, null before any; qint64 holds
        // every uint32 value, which a plain int would not.
        i[QStringLiteral("a1")] =
            input.triggered() ? QJsonValue(qint64(input.a1)) : QJsonValue::Null;
        i[QStringLiteral("a2")] =
            input.triggered() ? QJsonValue(qint64(input.a2)) : QJsonValue::Null;
        inputs.append(i);
    }
    o[QStringLiteral("inputs")] = inputs;
    return o;
}

} // namespace

QJsonObject walkJson(const WalkRecord& record, const QString& port)
{
    QJsonObject run;
    run[QStringLiteral("start")] = timeValue(record.runStart());
    run[QStringLiteral("end")] = timeValue(record.runEnd());
    run[QStringLiteral("port")] = port;
    run[QStringLiteral("site")] = record.plan().receiverFile;

    QJsonArray detectors;
    QJsonArray unexpected;
    // A detector lands in one array at most: planned ones always, unplanned ones only once heard.
    for (const auto& [address, r] : record.detectors()) {
        if (r.expected) {
            detectors.append(detectorJson(r));
        } else if (r.firstHeard.isValid()) {
            QJsonObject o = detectorJson(r);
            o[QStringLiteral("hint")] = unexpectedText(address);
            unexpected.append(o);
        }
    }

    QJsonArray missing;
    for (const MissingInput& m : record.missing())
        missing.append(QJsonObject{{QStringLiteral("detector"), m.detector},
                                   {QStringLiteral("input"), m.input},
                                   {QStringLiteral("name"), inputName(m.detector, m.input)}});
    QJsonObject summary;
    summary[QStringLiteral("expectedInputs")] = record.expectedInputs();
    summary[QStringLiteral("triggered")] = record.triggeredInputs();
    // The number of entries built above, not a separate count from the record.
    summary[QStringLiteral("missing")] = int(missing.size());
    summary[QStringLiteral("complete")] = record.complete();
    summary[QStringLiteral("missingInputs")] = missing;

    return QJsonObject{{QStringLiteral("run"), run},
                       {QStringLiteral("detectors"), detectors},
                       {QStringLiteral("unexpected"), unexpected},
                       {QStringLiteral("summary"), summary}};
}

} // namespace Walk
