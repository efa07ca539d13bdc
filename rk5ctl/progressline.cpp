/*
 * Draws one progress line on a stream and rewrites it in place by returning the cursor with a
 * carriage return. It remembers the length of the last line it drew, so a shorter line or a clear
 * can blank out what is left. Nothing is written unless enabled, and enabled can only be true when
 * the stream is a terminal.
 */
#include "rk5ctl/progressline.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

ProgressLine::ProgressLine(std::FILE* stream)
    : out(stream), terminal(isatty(fileno(stream)) != 0), enabled(terminal)
{}

void ProgressLine::show(const QString& phase, int percent)
{
    if (!enabled)
        return;
    QString text = phase;
    text.remove(QLatin1Char('"'));
    // Width 3 right-aligns the percent, so 5 becomes "  5 %" and the figure stays in the same
    // column as it grows.
    text += QStringLiteral(" %1 %").arg(percent, 3);
    const QByteArray bytes = text.toLocal8Bit();
    // Blanks cover what is left of a longer line before.
    const int pad = shownLength > bytes.size() ? shownLength - int(bytes.size()) : 0;
    std::fprintf(out, "\r%s%*s", bytes.constData(), pad, "");
    std::fflush(out);
    shownLength = int(bytes.size());
}

void ProgressLine::clear()
{
    if (!enabled || shownLength == 0)
        return;
    std::fprintf(out, "\r%*s\r", shownLength, "");
    std::fflush(out);
    shownLength = 0;
}
