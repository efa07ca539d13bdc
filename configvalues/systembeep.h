#pragma once

#include <functional>

// The one place every part of the suite sounds the system's alert. The
// application installs the real sound at start; tests install a counter.
void systemBeep();
void setBeepHandler(std::function<void()> handler);
// How many beeps have sounded since the program started, whatever the handler:
// lets a caller tell whether an entry it passed on was corrected.
unsigned long beepsSounded();
