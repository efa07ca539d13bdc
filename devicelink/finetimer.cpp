#include "devicelink/finetimer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

FineTimer::FineTimer(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0) {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Nothing to read: the timer was stopped or started again after it
            // ran out, before the event loop came round to it.
            if (::read(fd, &expirations, sizeof expirations) == sizeof expirations)
                ranOut();
        });
        return;
    }
#endif
    fallback = new QTimer(this);
    fallback->setSingleShot(true);
    fallback->setTimerType(Qt::PreciseTimer);
    connect(fallback, &QTimer::timeout, this, &FineTimer::ranOut);
}

FineTimer::~FineTimer()
{
#ifdef Q_OS_LINUX
    if (fd >= 0) {
        delete notifier;
        ::close(fd);
    }
#endif
}

void FineTimer::start(std::chrono::nanoseconds wait)
{
    active = true;
    lastWait = wait;
#ifdef Q_OS_LINUX
    if (fd >= 0) {
        using namespace std::chrono;
        // A zero time would disarm the timer: the shortest wait is 1 ns.
        const nanoseconds ns = std::max(wait, nanoseconds(1));
        itimerspec expiry{};
        expiry.it_value.tv_sec = time_t(duration_cast<seconds>(ns).count());
        expiry.it_value.tv_nsec = long((ns % seconds(1)).count());
        // Setting the time also drops an expiry not read yet.
        ::timerfd_settime(fd, 0, &expiry, nullptr);
        return;
    }
#endif
    // Rounded up: never earlier than asked.
    fallback->start(int(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
}

void FineTimer::stop()
{
    active = false;
#ifdef Q_OS_LINUX
    if (fd >= 0) {
        const itimerspec disarmed{};
        ::timerfd_settime(fd, 0, &disarmed, nullptr);
        return;
    }
#endif
    fallback->stop();
}

void FineTimer::ranOut()
{
    if (!active)
        return;
    active = false;
    emit timeout();
}
