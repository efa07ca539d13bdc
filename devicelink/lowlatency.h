#pragma once

#include <functional>
#include <optional>

// Low-latency mode of a serial driver (Linux). USB adapters such as FTDI's hold
// received bytes back for their latency timer (16 ms) unless the driver is asked
// for low latency; each request/reply round trip of a transfer would wait that
// long. Drivers that do not know the request (a pseudo-terminal) or refuse it
// are left as they are: the port works all the same, only slower on USB.
namespace LowLatency {

// The ioctl call, replaceable so tests can record the requests and play drivers
// that refuse them. Returns -1 on failure, as ioctl does.
using Ioctl = std::function<int(int fd, unsigned long request, void* argument)>;
// Replaces the system's ioctl; an empty function restores it.
void setIoctl(Ioctl call);

// Asks the driver of the open terminal `fd` for low latency. Returns the driver's
// flags as they were, to be restored with restore(), or nothing when nothing was
// changed (a refusal, or the mode was already on).
std::optional<int> enable(int fd);
// Sets the driver's flags back to `flags`; a refusal is ignored.
void restore(int fd, int flags);

} // namespace LowLatency
