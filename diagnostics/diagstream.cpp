#include "diagnostics/diagstream.h"

using namespace Diag;

void DiagStream::receive(std::uint8_t byte)
{
    if (pos == 0) {
        if (byte < ErrorFrame || byte > SystemFrame)
            return;
        frameData[0] = byte;
        pos = 1;
        control.startFrameTimer();
        return;
    }
    // Only the second byte has to come in time; a frame that stalls later stays
    // open until the next bytes complete it.
    control.stopFrameTimer();
    frameData[std::size_t(pos)] = byte;
    if (++pos < frameLength)
        return;
    pos = 0;
    processFrame();
}

void DiagStream::frameTimeout()
{
    control.stopFrameTimer();
    host.logLine(stringTimeoutLine);
    pos = 0;
    if (ear)
        ear->fragmentDropped(control.now());
}

void DiagStream::startRun(const QDateTime& now, bool relativeStamps)
{
    pos = 0;
    stampBase = relativeStamps ? now : QDateTime();
    started = now;
}

QString DiagStream::lineAt(const Frame& frame, const QDateTime& now) const
{
    QString line;
    if (now.isValid()) {
        line = stampBase.isValid() ? elapsedText(stampBase, now, timeFormats)
                                   : timeText(now.time(), timeFormats);
        line += QStringLiteral(": ");
    }
    return line + frameText(frame);
}

void DiagStream::processFrame()
{
    // A copy: the host's handlers may see the next frame start in frameData.
    const Frame frame = frameData;
    const DiagOptions opts = control.options();
    if (opts.rxSignal)
        host.rxSignal();

    if (frame[0] == ErrorFrame) {
        if (const int first = diagRecords.applyError(frame))
            for (int n = first; n <= detectorCount; ++n)
                host.rowChanged(n);
    } else if (frame[0] == InfoFrame) {
        if (diagRecords.applyInfo(frame))
            host.rowChanged(frame[2]);
    }

    // One reading of the clock: the line's stamp and the listener see the same time.
    const QDateTime at = opts.showTime || ear ? control.now() : QDateTime();
    if (passesFilter(frame, opts, diagRecords))
        host.logLine(lineAt(frame, opts.showTime ? at : QDateTime()));
    if (ear) {
        if (frame[0] == InfoFrame && DiagRecords::isDetector(frame[2]))
            ear->infoReport(frame[2], diagRecords.now(frame[2]), at);
        ear->frameDone(frame, at);
    }
}
