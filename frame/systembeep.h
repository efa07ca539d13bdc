#pragma once

#include <functional>

// The one place every part of the suite sounds the system's alert. The
// application installs the real sound at start; tests install a counter.
void systemBeep();
void setBeepHandler(std::function<void()> handler);
// One beep for each correction the rules of an entry made (a form's commit).
void beepFor(int corrections);
