#pragma once

#include "transferoutcome.h"

#include <QString>
#include <QStringList>

// How the transfer logic shows itself: the gauge, the info line, the transfer
// controls, the system data listing and the refresh. It only shows: what a
// transfer came to is its Outcome (TransferLink::outcome), never read back from
// the info line.
class LinkHost
{
public:
    virtual ~LinkHost() = default;

    virtual void showGauge(bool visible) = 0;
    virtual void setGauge(int percent) = 0;

    virtual void setInfo(const QString& text, InfoColour colour) = 0;
    // Replaces the text and keeps the colour.
    virtual void setInfoText(const QString& text) = 0;
    // Why the last message's failure happened (a port that would not open), shown
    // with it until the next message; a host without room for it may ignore it.
    virtual void setInfoDetail(const QString& text) { Q_UNUSED(text); }
    virtual void setInfoColour(InfoColour colour) = 0;

    // The two transfer buttons and their two menu items.
    virtual void setTransferControlsEnabled(bool enabled) = 0;
    virtual void showSysListing(const QStringList& lines) = 0;
    // The detector's firmware warning panel and the minimum version it names.
    virtual void setFirmwarePanel(bool visible, const QString& minVersion) = 0;
    virtual void showdata() = 0;
    // A comparison's readout is complete (TransferLink::compareReadout);
    // `checksumOk` false: the image read has a checksum error, already reported.
    virtual void comparisonRead(bool checksumOk) { Q_UNUSED(checksumOk); }
};
