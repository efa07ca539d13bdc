#pragma once

#include <QObject>
#include <chrono>

class QSocketNotifier;
class QTimer;

// A single-shot timer that runs out within microseconds of its time. Qt's
// timers round what is left of a wait up to whole milliseconds whenever the
// event loop goes to sleep, so a short wait started while the loop is busy
// (painting the window a transfer has just disabled) ends up to 1 ms late.
// On Linux this one sleeps on a timerfd; elsewhere it is a precise QTimer.
class FineTimer : public QObject
{
    Q_OBJECT
public:
    explicit FineTimer(QObject* parent = nullptr);
    ~FineTimer() override;

    // Starts the timer again: timeout() comes `wait` from now, never earlier.
    void start(std::chrono::nanoseconds wait);
    void stop();
    bool isActive() const { return active; }
    // The wait of the last start().
    std::chrono::nanoseconds interval() const { return lastWait; }

Q_SIGNALS:
    void timeout();

private:
    void ranOut();

    bool active = false;
    std::chrono::nanoseconds lastWait{0};
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* fallback = nullptr;
};
