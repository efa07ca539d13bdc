#pragma once

#include <QString>
#include <cstdio>

// The transfer's phase and percentage on one line of standard error that is
// rewritten in place. Only on a terminal: redirected, nothing is written.
class ProgressLine
{
public:
    explicit ProgressLine(std::FILE* stream = stderr);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool active() const { return enabled; }
    void setEnabled(bool on) { enabled = on && terminal; }
    // Shows the phase (the link's info text, its quotes removed) and percent.
    void show(const QString& phase, int percent);
    // Removes the line, so the next message starts on a clean line.
    void clear();

private:
    std::FILE* out;
    bool terminal;
    bool enabled;
    int shownLength = 0;
};
