/*
 * Drives a diagnostic run on a SerialLine without any window. Received bytes go into the
 * DiagStream, which feeds the statistics as its listener and calls back through DiagHost for the
 * frame timer, options, clock and log lines. A run begins with openLine and then start(), or with
 * both at once, and ends with stop() or when the line fails.
 */
#include "diagrunner.h"

#include "deviceprofile.h"
#include "serialline.h"

namespace {
// The interval of the frame timer that the stream starts and stops through DiagHost; each expiry
// calls frameTimeout.
constexpr int frameTimeoutMs = 50;
}

DiagRunner::DiagRunner(SerialLine& serialLine, Survey::Statistics& statistics, QObject* parent)
    : QObject(parent), line(serialLine), stats(statistics)
{
    frameTimer.setInterval(frameTimeoutMs);
    connect(&frameTimer, &QTimer::timeout, this, [this] { diag.frameTimeout(); });
    connect(&line, &SerialLine::charactersReceived, this, &DiagRunner::received);
    // Queued, as in the window: the run ends outside the line's own handler.
    connect(
        &line, &SerialLine::lineError, this,
        [this](const QString& cause) {
            // Line errors that arrive outside a run are ignored.
            if (!isRunning)
                return;
            stop();
            Q_EMIT lineLost(cause);
        },
        Qt::QueuedConnection);
    diag.listener = &stats;
}

void DiagRunner::setLogMarks(const std::array<bool, Diag::detectorCount + 1>& marks)
{
    // Index 0 is left unused; detectors run from 1 to detectorCount.
    for (int n = 1; n <= Diag::detectorCount; ++n)
        diag.records.now(n).logMark = marks[std::size_t(n)] ? 1 : 0;
}

bool DiagRunner::openLine(QString& why)
{
    // The port set-up of the window's START: closed, opened, emptied.
    line.close();
    if (!line.open()) {
        why = line.errorString();
        return false;
    }
    // Discards bytes that arrived before the run.
    line.clearInput();
    return true;
}

bool DiagRunner::start(QString& why)
{
    if (!openLine(why))
        return false;
    start();
    return true;
}

void DiagRunner::start()
{
    // One clock reading serves the start line, the stream's run start and the statistics.
    const QDateTime at = clock();
    isRunning = true;
    if (commands)
        Q_EMIT logLine(Diag::startLine(at, diag.formats, receiverProfile.versionMajor,
                                       receiverProfile.versionMinor));
    diag.startRun(at, relativeStamps);
    stats.start(at.toMSecsSinceEpoch());
}

void DiagRunner::stop()
{
    if (!isRunning)
        return;
    line.close();
    frameTimer.stop();
    isRunning = false;
    const QDateTime at = clock();
    if (commands)
        Q_EMIT logLine(Diag::endLine(at, diag.runStart, diag.formats));
    stats.end(at.toMSecsSinceEpoch());
}

void DiagRunner::received()
{
    if (!line.isOpen())
        return;
    std::uint8_t byte = 0;
    while (line.readByte(byte))
        diag.receive(byte);
}
