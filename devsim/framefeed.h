#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

// The diagnostic frames a receiver sends by itself while a tool listens: read
// from a script of bytes and pauses, or made up by a generator at a given rate
// for a given set of detectors. Pure logic: it hands out steps, the session
// writes them to the line when they are due.
class FrameFeed
{
public:
    // Wait `pause`, then send `bytes` (which may be empty).
    struct Step
    {
        std::chrono::microseconds pause{0};
        QByteArray bytes;
    };

    virtual ~FrameFeed() = default;
    // The next step, or nothing when the feed has ended.
    virtual std::optional<Step> next() = 0;
    // Starts again from the beginning (a new listener).
    virtual void restart() = 0;
};

// A script, one entry per line:
//   1 1 0 0 0 64 0     bytes to send (0..255, decimal or $hex / 0x hex; spaces
//                      or commas between them): a frame, part of one, or junk
//   wait 120           a pause in milliseconds before the next entry
//   # ...              a comment; blank lines are ignored too
class ScriptFeed : public FrameFeed
{
public:
    // The longest script read; --repeat plays a script for longer.
    static constexpr qint64 maxScriptBytes = 1024 * 1024;

    // Parses the script; on a bad line returns nothing and sets `error`.
    static std::optional<ScriptFeed> parse(const QString& text, bool repeat, QString& error);

    std::optional<Step> next() override;
    void restart() override { position = 0; }

    const QList<Step>& steps() const { return script; }

private:
    QList<Step> script;
    qsizetype position = 0;
    bool repeat = false;
};

// Made-up traffic of a set of detectors: a reset report of the receiver first,
// then each detector's info frame in turn at `framesPerSecond`, its inputs and
// analog values drifting; now and then one detector drops out (an error frame)
// and reports again later.
class GeneratorFeed : public FrameFeed
{
public:
    // The fastest a 9600-baud line carries seven-byte frames.
    static constexpr double maxFramesPerSecond = 9600.0 / 70.0;

    GeneratorFeed(double framesPerSecond, QList<int> detectors, std::uint32_t seed = 1);

    std::optional<Step> next() override;
    void restart() override;

    // "1-8,12,17" -> 1..8, 12, 17; nothing when the text is no such list of 1..32.
    static std::optional<QList<int>> parseDetectors(const QString& text);

private:
    QByteArray infoFrame(int detector);

    std::chrono::microseconds interval;
    QList<int> detectors;
    std::uint32_t seed;
    std::mt19937 random;
    qsizetype turn = 0;
    quint64 sent = 0;
    int missing = 0; // the detector dropped out, 0 for none
    std::uint8_t inputs[33] = {};
    std::uint8_t analog[33] = {};
};

// Made-up traffic of a site over hours: each detector reports at its own
// interval (the base interval, 15 % longer for every further detector up to
// the fourth, then again) with a jitter of 10 %. The traffic repeats in
// cycles of 100 base intervals; in each the last detector is silent from
// interval 30 to 45, the first one is in error from interval 60 to 65 (an
// error frame when it begins and one when it is over), and the receiver is
// reset at interval 80. The first cycle begins with a reset report.
class SiteFeed : public FrameFeed
{
public:
    SiteFeed(std::chrono::microseconds interval, QList<int> detectors, std::uint32_t seed = 1);

    std::optional<Step> next() override;
    void restart() override;

    // Where in its cycle a moment lies, in base intervals (0 <= result < 100).
    double phase(std::chrono::microseconds at) const;
    static constexpr int cycleIntervals = 100;

private:
    std::chrono::microseconds intervalOf(qsizetype index);
    std::chrono::microseconds jittered(std::chrono::microseconds interval);
    bool silent(int detector, std::chrono::microseconds at) const;

    std::chrono::microseconds base;
    QList<int> detectors;
    std::uint32_t seed;
    std::mt19937 random;
    std::chrono::microseconds now{0};
    QList<std::chrono::microseconds> due;
    qint64 cycle = -1;  // the cycle whose special events were sent
    int eventsSent = 0; // of the current cycle: error begins, error over, reset
    bool started = false;
};

// A walk through a site: each detector's report with no input set (the
// listener's baseline), then one input after the other switched on and, a
// pause later, off again, each in its detector's report; the last input of the
// list is left out, as a walk that missed one. Then the feed ends.
class WalkFeed : public FrameFeed
{
public:
    struct Input
    {
        int detector = 0; // 1..32
        int input = 0;    // 1..4
    };

    // `detectors`: every detector of the site; `inputs`: those to trigger, in order.
    WalkFeed(QList<int> detectors, QList<Input> inputs, std::chrono::microseconds pace);

    std::optional<Step> next() override;
    void restart() override { position = 0; }

    // The pace that walks `inputs` in about twenty seconds, at most 400 ms a step.
    static std::chrono::microseconds paceFor(qsizetype inputs);

private:
    QList<Step> steps;
    qsizetype position = 0;
};

// Another feed with its pauses shortened by a factor: hours of traffic in minutes.
class ScaledFeed : public FrameFeed
{
public:
    ScaledFeed(std::unique_ptr<FrameFeed> feed, double factor)
        : inner(std::move(feed)), factor(factor)
    {}
    std::optional<Step> next() override
    {
        auto step = inner->next();
        if (step)
            step->pause = std::chrono::microseconds(qint64(double(step->pause.count()) / factor));
        return step;
    }
    void restart() override { inner->restart(); }

private:
    std::unique_ptr<FrameFeed> inner;
    double factor;
};
