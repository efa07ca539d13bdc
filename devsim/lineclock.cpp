/*
 * Each direction's free time moves one byte time past the later of when seen and when free.
 */
#include "devsim/lineclock.h"

#include <algorithm>

LineClock::TimePoint LineClock::arrival(TimePoint seen)
{
    inFree = std::max(seen, inFree) + byteTime;
    return inFree;
}

LineClock::TimePoint LineClock::departure(TimePoint ready)
{
    outFree = std::max(ready, outFree) + byteTime;
    return outFree;
}
