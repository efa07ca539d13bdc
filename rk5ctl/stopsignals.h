#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// While it lives, Ctrl+C, a hang-up or a request to terminate does not end the
// program at once: `stop` runs from the event loop instead, so a transfer can
// end with its own report. The former handling comes back at its end. Without
// POSIX signals it does nothing.
class StopSignals : public QObject
{
public:
    explicit StopSignals(std::function<void()> stop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::function<void()> stop;
    QSocketNotifier* notifier = nullptr;
};
