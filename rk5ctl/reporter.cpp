/*
 * Routes text to the right stream. Failures, successes and prompts clear the progress line first,
 * so they start on a clean line. Successes are dropped when quiet. Data goes to standard output
 * and leaves the progress line alone.
 */
#include "rk5ctl/reporter.h"

#include "rk5ctl/progressline.h"

#include <cstdio>

namespace {
void writeLine(std::FILE* out, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
} // namespace

void Reporter::failure(const QString& text) const
{
    progress.clear();
    writeLine(stderr, text);
}

void Reporter::success(const QString& text) const
{
    if (quiet)
        return;
    progress.clear();
    writeLine(stderr, text);
}

void Reporter::prompt(const QString& text) const
{
    progress.clear();
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void Reporter::data(const QString& text) const
{
    writeLine(stdout, text);
}

void print(FILE* stream, const QString& text)
{
    // Encodes as UTF-8 here, whereas Reporter's lines use the local 8-bit encoding.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}
