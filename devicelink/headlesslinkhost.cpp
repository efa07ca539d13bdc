#include "headlesslinkhost.h"

#include "transferlink.h"

HeadlessLinkHost::HeadlessLinkHost(QObject* parent) : QObject(parent)
{
    replyTimer.setSingleShot(true);
    resetTimer.setSingleShot(true);
    quietTimer.setSingleShot(true);
    // A timeout of 1000 ms must not come early: the default coarse timer may
    // fire up to 5 % before its time.
    replyTimer.setTimerType(Qt::PreciseTimer);
    resetTimer.setTimerType(Qt::PreciseTimer);
    quietTimer.setTimerType(Qt::PreciseTimer);
    connect(&replyTimer, &QTimer::timeout, this, &HeadlessLinkHost::replyTimerExpired);
    connect(&resetTimer, &QTimer::timeout, this, &HeadlessLinkHost::resetTimerExpired);
    connect(&quietTimer, &QTimer::timeout, this, &HeadlessLinkHost::quietTimerExpired);
}

void HeadlessLinkHost::armReplyTimer()
{
    replyTimer.start(TransferLink::replyTimeoutMs);
}

void HeadlessLinkHost::stopReplyTimer()
{
    replyTimer.stop();
}

void HeadlessLinkHost::startResetTimer()
{
    resetTimer.start(TransferLink::resetWindowMs);
}

void HeadlessLinkHost::stopResetTimer()
{
    resetTimer.stop();
}

void HeadlessLinkHost::armQuietTimer(int ms)
{
    quietTimer.start(ms);
}

void HeadlessLinkHost::stopQuietTimer()
{
    quietTimer.stop();
}

void HeadlessLinkHost::showGauge(bool visible)
{
    gaugeShown = visible;
}

void HeadlessLinkHost::setGauge(int value)
{
    percent = value;
}

void HeadlessLinkHost::showProgress(const TransferProgress& progress)
{
    emit progressChanged(progress);
}

QString HeadlessLinkHost::infoText() const
{
    return info;
}

void HeadlessLinkHost::setInfo(const QString& text, InfoColour newColour)
{
    setInfoText(text);
    colour = newColour;
}

void HeadlessLinkHost::setInfoText(const QString& text)
{
    info = text;
}

void HeadlessLinkHost::setInfoColour(InfoColour newColour)
{
    colour = newColour;
}

void HeadlessLinkHost::setTransferControlsEnabled(bool on)
{
    enabled = on;
    if (on)
        emit transferEnded();
}

void HeadlessLinkHost::showSysListing(const QStringList& lines)
{
    Q_UNUSED(lines);
    emit systemDataComplete();
}

void HeadlessLinkHost::setFirmwarePanel(bool visible, const QString& minVersion)
{
    Q_UNUSED(visible);
    Q_UNUSED(minVersion);
}

void HeadlessLinkHost::showdata()
{
    emit refreshRequested();
}
