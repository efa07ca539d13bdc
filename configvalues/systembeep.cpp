/*
 * Keeps one process-wide beep handler and a counter; each systemBeep counts first, then runs the
 * handler if one is installed.
 */
#include "systembeep.h"

namespace {
std::function<void()>& beepHandler()
{
    static std::function<void()> handler;
    return handler;
}
unsigned long sounded = 0;
} // namespace

void systemBeep()
{
    ++sounded;
    if (beepHandler())
        beepHandler()();
}

void setBeepHandler(std::function<void()> handler)
{
    beepHandler() = std::move(handler);
}

unsigned long beepsSounded()
{
    return sounded;
}
