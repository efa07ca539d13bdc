/*
 * Keeps one process-wide beep callback; systemBeep calls it only when one is set and stays silent
 * otherwise, and beepFor repeats it.
 */
#include "frame/systembeep.h"

namespace {
std::function<void()>& beepHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void systemBeep()
{
    if (beepHandler())
        beepHandler()();
}

void setBeepHandler(std::function<void()> handler)
{
    beepHandler() = std::move(handler);
}

void beepFor(int corrections)
{
    for (int i = 0; i < corrections; ++i)
        systemBeep();
}
