/*
 * Counts beeps through an installed handler until destruction clears it; take() reads and zeroes
 * the tally.
 */
#pragma once

#include "frame/systembeep.h"

// Counts the system beeps sounded while it lives.
class BeepCounter
{
public:
    BeepCounter()
    {
        setBeepHandler([this] { ++count; });
    }
    ~BeepCounter() { setBeepHandler({}); }
    // Deleted: the installed handler captures `this`.
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    int take()
    {
        const int n = count;
        count = 0;
        return n;
    }

    int count = 0;
};
