/*
 * Keeps each LinkHost display call as plain values that the headless program reads back through
 * its getters. The listing and refresh calls become signals instead, so code waiting in an event
 * loop learns when a system data block is in or a readout asks for its refresh.
 */
#include "headlesslinkhost.h"

HeadlessLinkHost::HeadlessLinkHost(QObject* parent) : QObject(parent) {}

void HeadlessLinkHost::showGauge(bool visible)
{
    gaugeShown = visible;
}

void HeadlessLinkHost::setGauge(int value)
{
    percent = value;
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
}

void HeadlessLinkHost::showSysListing(const QStringList& lines)
{
    Q_UNUSED(lines);
    // The listing lines are dropped; only the block's completion is reported.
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
