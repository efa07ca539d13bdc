#pragma once

#include <chrono>

// A virtual 9600-baud line in both directions, for replies paced like a real
// device's. Each byte takes ten bit times on its line; a reply can only start
// once its request has fully arrived and the way back is free.
class LineClock
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // Start bit, eight data bits, stop bit at 9600 baud.
    static constexpr std::chrono::nanoseconds byteTime{10'000'000'000LL / 9600};

    // When a byte the tool wrote, seen at `seen`, has fully arrived: bytes queue
    // behind each other on the way in.
    TimePoint arrival(TimePoint seen);
    // When a reply sent for a request complete at `ready` has fully reached the
    // tool: replies queue behind each other on the way back.
    TimePoint departure(TimePoint ready);

private:
    TimePoint inFree{};
    TimePoint outFree{};
};
