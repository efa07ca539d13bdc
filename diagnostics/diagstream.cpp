#include "diagstream.h"

using namespace Diag;

void DiagStream::receive(std::uint8_t byte)
{
    if (framePos == 0) {
        if (byte < ErrorFrame || byte > SystemFrame)
            return;
        frameData[0] = byte;
        framePos = 1;
        host.startFrameTimer();
        return;
    }
    // Only the second byte has to come in time; a frame that stalls later stays
    // open until the next bytes complete it.
    host.stopFrameTimer();
    frameData[std::size_t(framePos)] = byte;
    if (++framePos < frameLength)
        return;
    framePos = 0;
    processFrame();
}

void DiagStream::frameTimeout()
{
    host.stopFrameTimer();
    host.appendLog(stringTimeoutLine);
    framePos = 0;
    if (listener)
        listener->fragmentDropped(host.now());
}

void DiagStream::startRun(const QDateTime& now, bool relativeStamps)
{
    framePos = 0;
    stampBase = relativeStamps ? now : QDateTime();
    runStart = now;
}

QString DiagStream::lineOf(const Frame& frame, bool showTime) const
{
    return lineAt(frame, showTime ? host.now() : QDateTime());
}

QString DiagStream::lineAt(const Frame& frame, const QDateTime& now) const
{
    QString line;
    if (now.isValid()) {
        line = stampBase.isValid() ? elapsedText(stampBase, now, formats)
                                   : timeText(now.time(), formats);
        line += QStringLiteral(": ");
    }
    return line + frameText(frame);
}

void DiagStream::processFrame()
{
    // A copy: the host's handlers may see the next frame start in frameData.
    const Frame frame = frameData;
    const DiagOptions opts = host.options();
    if (opts.rxSignal)
        host.flashIndicator();

    if (frame[0] == ErrorFrame) {
        if (const int first = records.applyError(frame))
            for (int n = first; n <= detectorCount; ++n)
                host.writeline(n);
    } else if (frame[0] == InfoFrame) {
        if (records.applyInfo(frame))
            host.writeline(frame[2]);
    }

    // One reading of the clock: the line's stamp and the listener see the same time.
    const QDateTime at = opts.showTime || listener ? host.now() : QDateTime();
    if (passesFilter(frame, opts, records))
        host.appendLog(lineAt(frame, opts.showTime ? at : QDateTime()));
    if (listener)
        listener->frameDone(frame, at);
}
