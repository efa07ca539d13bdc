/*
 * Supplies the frames the simulator sends, as steps of a pause and the bytes that follow it, each
 * from next() until it returns nullopt. ScriptFeed replays a parsed text script, once or repeated;
 * GeneratorFeed sends random info frames at a fixed rate with an error frame every fortieth step;
 * SiteFeed runs each detector on its own jittered interval on a virtual clock, with three events
 * per cycle; WalkFeed reports each detector once, then turns inputs on and off one at a time. All
 * frames are built by frame(). The random feeds reseed in restart(), so a restart repeats the same
 * sequence.
 */
#include "devsim/framefeed.h"

#include "configvalues/codecs.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

using namespace std::chrono;

namespace {

QByteArray frame(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes += char(std::uint8_t(v));
    return bytes;
}

// An error frame naming one detector in its mask bytes.
QByteArray errorFrame(bool begins, int detector)
{
    QByteArray bytes = frame({1, begins ? 1 : 0, 0, 0, 0, 0, 0});
    // Detectors 1..32 map onto bytes 5 down to 2: detector 1 sets bit 0 of byte 5, detector 9 bit
    // 0 of byte 4, detector 32 bit 7 of byte 2.
    const int value = 5 - (detector - 1) / 8;
    bytes[value] = char(1 << ((detector - 1) % 8));
    return bytes;
}

} // namespace

std::optional<ScriptFeed> ScriptFeed::parse(const QString& text, bool repeat, QString& error)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    ScriptFeed feed;
    feed.repeat = repeat;
    microseconds pause{0};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Text after a '#' is dropped, so a comment-only line counts as empty.
        const QString line = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&error, i](const QString& why) {
            error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return std::optional<ScriptFeed>();
        };
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        if (words.constFirst() == QLatin1String("wait")) {
            // A wait line must have exactly one number. Pauses add up and go to the next byte
            // line: two "wait 100" lines before "1 2" give one step of 200 ms then bytes 1 and 2.
            const auto ms =
                words.size() == 2 ? parseInteger(words[1], 0, 3'600'000) : std::optional<qint64>();
            if (!ms)
                return fail(QStringLiteral("'wait' needs a number of milliseconds 0..3600000"));
            pause += milliseconds(*ms);
            continue;
        }
        QByteArray bytes;
        for (const QString& word : words) {
            const auto value = parseInteger(word, 0, 255);
            if (!value)
                return fail(QStringLiteral("'%1' is no byte value 0..255").arg(word));
            bytes += char(std::uint8_t(*value));
        }
        feed.script.append({pause, bytes});
        // Cleared so the pause applies to one step only.
        pause = microseconds(0);
    }
    // A pause at the end holds back the repetition.
    if (pause.count() > 0)
        feed.script.append({pause, QByteArray()});
    // A script of only comments is refused; one of only waits yields a single step with no bytes
    // and is accepted.
    if (feed.script.isEmpty()) {
        error = QStringLiteral("the script sends nothing");
        return std::nullopt;
    }
    return feed;
}

std::optional<FrameFeed::Step> ScriptFeed::next()
{
    // At the end a repeating script starts over; parse() leaves at least one step, so the wrap
    // always has one to return.
    if (position >= script.size()) {
        if (!repeat)
            return std::nullopt;
        position = 0;
    }
    return script[position++];
}

GeneratorFeed::GeneratorFeed(double framesPerSecond, QList<int> detectorList, std::uint32_t seed)
    : interval(microseconds(qint64(1e6 / std::clamp(framesPerSecond, 0.001, maxFramesPerSecond)))),
      detectors(std::move(detectorList)), seed(seed)
{
    restart();
}

void GeneratorFeed::restart()
{
    random.seed(seed);
    turn = 0;
    sent = 0;
    missing = 0;
    std::fill(std::begin(inputs), std::end(inputs), 0);
    // Each detector's analog value starts at 100 + 4n, so detector 5 starts at 120.
    for (int n = 0; n <= 32; ++n)
        analog[n] = std::uint8_t(100 + 4 * n);
}

QByteArray GeneratorFeed::infoFrame(int detector)
{
    auto& in = inputs[detector];
    // One frame in ten flips one of the four low input bits.
    if (random() % 10 == 0)
        in ^= std::uint8_t(1u << (random() % 4));
    auto& a1 = analog[detector];
    // The value moves by -3..+3 each frame and stays within 0..255.
    a1 = std::uint8_t(std::clamp(int(a1) + int(random() % 7) - 3, 0, 255));
    return frame({2, 0, detector, in, a1, 255 - a1, 0});
}

std::optional<FrameFeed::Step> GeneratorFeed::next()
{
    const quint64 index = sent++;
    // The first step is the same fixed frame without a pause, sent even when the detector list is
    // empty.
    if (index == 0)
        return Step{microseconds(0), frame({3, 1, 1, 2, 0, 0, 0})};
    if (detectors.isEmpty())
        return std::nullopt;
    // Every fortieth frame one detector drops out, or the one that did reports back.
    if (index % 40 == 0) {
        // Steps 40, 80, 120 alternate: a random detector drops out, returns, then another drops
        // out.
        if (missing == 0) {
            missing = detectors[qsizetype(random() % quint32(detectors.size()))];
            return Step{interval, errorFrame(true, missing)};
        }
        const int back = missing;
        missing = 0;
        return Step{interval, errorFrame(false, back)};
    }
    int detector = detectors[turn++ % detectors.size()];
    // The missing detector's turn passes to the next in rotation: with 1, 2, 3 and 2 missing, 3
    // reports instead. A sole detector keeps reporting.
    if (detector == missing && detectors.size() > 1)
        detector = detectors[turn++ % detectors.size()];
    return Step{interval, infoFrame(detector)};
}

std::optional<QList<int>> GeneratorFeed::parseDetectors(const QString& text)
{
    QList<int> result;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // Each comma-separated part is a number or a range a-b within 1..32; a reversed range such
        // as 3-1 is refused.
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        if (ends.size() > 2)
            return std::nullopt;
        // For a single number both ends come from the same word.
        const auto from = parseInteger(ends.constFirst().trimmed(), 1, 32);
        const auto to = parseInteger(ends.constLast().trimmed(), 1, 32);
        if (!from || !to || *from > *to)
            return std::nullopt;
        // A detector named twice is kept once, in first-seen order: "1-3,2" gives 1, 2, 3.
        for (qint64 n = *from; n <= *to; ++n)
            if (!result.contains(int(n)))
                result.append(int(n));
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

SiteFeed::SiteFeed(microseconds interval, QList<int> detectorList, std::uint32_t seed)
    : base(std::max(interval, microseconds(1000))), detectors(std::move(detectorList)), seed(seed)
{
    restart();
}

void SiteFeed::restart()
{
    random.seed(seed);
    now = microseconds(0);
    due.clear();
    for (qsizetype i = 0; i < detectors.size(); ++i)
        due.append(jittered(intervalOf(i)) / 4);
    cycle = -1;
    eventsSent = 0;
    started = false;
}

microseconds SiteFeed::intervalOf(qsizetype index)
{
    // The interval grows by 15 % per index, repeating every four: 1.00, 1.15, 1.30, 1.45 times the
    // base.
    return microseconds(qint64(double(base.count()) * (1.0 + 0.15 * double(index % 4))));
}

microseconds SiteFeed::jittered(microseconds interval)
{
    // random() % 2001 gives 0..2000 in steps of 1/10000.
    const double spread = (double(random() % 2001) - 1000.0) / 10000.0; // -10 % .. +10 %
    return microseconds(qint64(double(interval.count()) * (1.0 + spread)));
}

double SiteFeed::phase(microseconds at) const
{
    const qint64 cycleLength = base.count() * cycleIntervals;
    // The position within the cycle, counted in base intervals from 0 up to cycleIntervals.
    return double(at.count() % cycleLength) / double(base.count());
}

bool SiteFeed::silent(int detector, microseconds at) const
{
    // Only the last of two or more detectors goes quiet, for phases 30 up to 45.
    if (detectors.size() < 2 || detector != detectors.constLast())
        return false;
    const double p = phase(at);
    return p >= 30 && p < 45;
}

std::optional<FrameFeed::Step> SiteFeed::next()
{
    if (!started) {
        started = true;
        return Step{microseconds(0), frame({3, 1, 1, 2, 0, 0, 0})};
    }
    if (detectors.isEmpty())
        return std::nullopt;
    // The next special event of the cycle: error begins at 60, is over at 65,
    // reset at 80.
    static constexpr double eventPhase[] = {60, 65, 80};
    const qint64 cycleLength = base.count() * cycleIntervals;
    const qint64 thisCycle = now.count() / cycleLength;
    // Entering a new cycle on the virtual clock resets the event count.
    if (thisCycle != cycle) {
        cycle = thisCycle;
        eventsSent = 0;
    }
    microseconds eventAt = microseconds::max();
    // After the third event no event remains, so detectors fill the rest of the cycle.
    if (eventsSent < 3)
        eventAt = microseconds(thisCycle * cycleLength +
                               qint64(eventPhase[eventsSent] * double(base.count())));
    // The detector due first.
    qsizetype first = 0;
    for (qsizetype i = 1; i < due.size(); ++i)
        if (due[i] < due[first])
            first = i;
    // On a tie the event goes first; the pause runs from the virtual clock's present time to the
    // event.
    if (eventAt <= due[first]) {
        const microseconds pause = eventAt - now;
        now = eventAt;
        const int kind = eventsSent++;
        // Event 0 begins and event 1 ends an error on the first detector; event 2 is the fixed
        // frame.
        if (kind == 2)
            return Step{pause, frame({3, 1, 1, 2, 0, 0, 0})};
        return Step{pause, errorFrame(kind == 0, detectors.constFirst())};
    }
    const microseconds at = due[first];
    // Each report schedules the next with fresh jitter.
    due[first] = at + jittered(intervalOf(first));
    const microseconds pause = at - now;
    now = at;
    const int detector = detectors[first];
    // A silent detector still uses its slot: the empty step carries the pause, so the clock keeps
    // pace.
    if (silent(detector, at))
        return Step{pause, QByteArray()};
    // The analog value is 100 + detector + 0..4, and one frame in sixteen reports input bit 0 set.
    const int a1 = 100 + detector + int(random() % 5);
    return Step{pause, frame({2, 0, detector, int(random() % 16 == 0 ? 1 : 0), a1, 255 - a1, 0})};
}

WalkFeed::WalkFeed(QList<int> detectors, QList<Input> inputs, std::chrono::microseconds pace)
{
    const auto report = [](int detector, int bits) {
        return frame({2, 0, detector, bits, 100 + detector, 200 - detector, 0});
    };
    // Each detector first reports all inputs off, with no pause.
    for (const int n : std::as_const(detectors))
        steps.push_back({std::chrono::microseconds(0), report(n, 0)});
    if (!inputs.isEmpty())
        inputs.removeLast();
    for (const Input& in : std::as_const(inputs)) {
        // Input n, counted from 1, sets bit n - 1; the next step clears it.
        steps.push_back({pace, report(in.detector, 1 << (in.input - 1))});
        steps.push_back({pace, report(in.detector, 0)});
    }
}

std::optional<FrameFeed::Step> WalkFeed::next()
{
    if (position >= steps.size())
        return std::nullopt;
    return steps.at(position++);
}

std::chrono::microseconds WalkFeed::paceFor(qsizetype inputs)
{
    const microseconds most = milliseconds(400);
    if (inputs <= 0)
        return most;
    // At most 400 ms, less when needed to fit all 2 × inputs steps into 20 s: 100 inputs give 100
    // ms.
    return std::min<microseconds>(most, microseconds(seconds(20)) / (2 * inputs));
}
