/*
 * Switches a Linux serial driver to low latency by reading its serial_struct, adding
 * ASYNC_LOW_LATENCY and writing it back, and returns the old flags so restore() can write them
 * again. Every ioctl goes through a replaceable hook. Elsewhere nothing changes.
 */
#include "devicelink/lowlatency.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace LowLatency {

namespace {

Ioctl& hook()
{
    // Empty until setIoctl() fills it; while empty, the system's ioctl is called.
    static Ioctl call;
    return call;
}

#ifdef Q_OS_LINUX
int callIoctl(int fd, unsigned long request, void* argument)
{
    if (hook())
        return hook()(fd, request, argument);
    return ::ioctl(fd, request, argument);
}
#endif

} // namespace

void setIoctl(Ioctl call)
{
    hook() = std::move(call);
}

std::optional<int> enable(int fd)
{
#ifdef Q_OS_LINUX
    if (fd < 0)
        return std::nullopt;
    serial_struct serial{};
    if (callIoctl(fd, TIOCGSERIAL, &serial) != 0)
        return std::nullopt;
    const int before = serial.flags;
    // Nothing is returned, so a later restore() cannot turn off a mode the driver already had.
    if (before & ASYNC_LOW_LATENCY)
        return std::nullopt;
    serial.flags |= ASYNC_LOW_LATENCY;
    if (callIoctl(fd, TIOCSSERIAL, &serial) != 0)
        return std::nullopt;
    return before;
#else
    Q_UNUSED(fd);
    return std::nullopt;
#endif
}

void restore(int fd, int flags)
{
#ifdef Q_OS_LINUX
    serial_struct serial{};
    if (fd < 0 || callIoctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags = flags;
    callIoctl(fd, TIOCSSERIAL, &serial);
#else
    Q_UNUSED(fd);
    Q_UNUSED(flags);
#endif
}

} // namespace LowLatency
