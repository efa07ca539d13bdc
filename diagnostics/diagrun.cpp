#include "diagnostics/diagrun.h"

#include "devicelink/deviceprofile.h"
#include "devicelink/serialline.h"

#include <QTimer>

DiagRun::DiagRun(SerialLine& serialLine, QObject* parent)
    : QObject(parent), line(serialLine), frameTimer(new QTimer(this))
{
    frameTimer->setObjectName(QStringLiteral("timeoutstring"));
    frameTimer->setInterval(frameTimeoutMs);
    connect(frameTimer, &QTimer::timeout, this, &DiagRun::frameTimeout);
    connect(&line, &SerialLine::charactersReceived, this, &DiagRun::receive);
    // Queued: the run ends, and a window may open a message, outside the line's
    // own handler.
    connect(&line, &SerialLine::lineError, this, &DiagRun::lineFailed, Qt::QueuedConnection);
}

DiagRun::~DiagRun() = default;

bool DiagRun::openLine(QString& why)
{
    line.close();
    if (!line.open()) {
        why = line.errorString();
        return false;
    }
    line.clearInput();
    return true;
}

void DiagRun::start()
{
    // One reading of the clock for the start line, the stamps and the listener.
    const QDateTime at = now();
    isRunning = true;
    if (commands)
        Q_EMIT logLine(Diag::startLine(at, diag.formats(), receiverProfile.versionMajor,
                                       receiverProfile.versionMinor));
    diag.startRun(at, relativeStamps);
    if (DiagListener* listener = diag.listener())
        listener->runStarted(at);
}

void DiagRun::stop()
{
    if (!isRunning)
        return;
    line.close();
    isRunning = false;
    const QDateTime at = now();
    if (commands)
        Q_EMIT logLine(Diag::endLine(at, diag.runStart(), diag.formats()));
    if (DiagListener* listener = diag.listener())
        listener->runEnded(at);
}

void DiagRun::receive()
{
    if (!line.isOpen())
        return;
    std::uint8_t byte = 0;
    while (line.readByte(byte))
        diag.receive(byte);
}

void DiagRun::frameTimeout()
{
    diag.frameTimeout();
}

void DiagRun::startFrameTimer()
{
    frameTimer->start();
}

void DiagRun::stopFrameTimer()
{
    frameTimer->stop();
}

void DiagRun::lineFailed(const QString& cause)
{
    if (!isRunning) {
        Q_EMIT idleLineError(cause);
        return;
    }
    // The line is gone (adapter pulled, device end closed): nothing more can
    // arrive, so the run ends as STOP ends it.
    stop();
    Q_EMIT lineLost(cause);
}
