#pragma once

#include <QString>
#include <cstdio>

class ProgressLine;

// Where rk5ctl's words go: results and failures to standard error (after the
// progress line is cleared), data to standard output. Quiet suppresses every
// message of a success, never a failure.
class Reporter
{
public:
    Reporter(ProgressLine& progress, bool quiet) : progress(progress), quiet(quiet) {}

    void failure(const QString& text) const;
    void success(const QString& text) const;
    // Text the user must see also when quiet (the series prompt).
    void prompt(const QString& text) const;
    void data(const QString& text) const;
    bool isQuiet() const { return quiet; }

private:
    ProgressLine& progress;
    bool quiet;
};

// Writes `text` as UTF-8 to `stream` and flushes it, so it is seen at once.
void print(FILE* stream, const QString& text);
