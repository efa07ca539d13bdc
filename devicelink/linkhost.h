#pragma once

#include "transferoutcome.h"

#include <QString>
#include <QStringList>

// What the transfer logic asks its window to do: timers, progress, the info
// line, the transfer controls, the system data listing and the refresh.
class LinkHost
{
public:
    virtual ~LinkHost() = default;

    // Reply timeout: stop, then start again with a full 1000 ms.
    virtual void armReplyTimer() = 0;
    virtual void stopReplyTimer() = 0;
    // Reset window of 200 ms.
    virtual void startResetTimer() = 0;
    virtual void stopResetTimer() = 0;
    // Quiet timer: the line must stay quiet this long (TransferLink::quiettimerTimer).
    // Started again by each call.
    virtual void armQuietTimer(int ms) = 0;
    virtual void stopQuietTimer() = 0;

    virtual void showGauge(bool visible) = 0;
    virtual void setGauge(int percent) = 0;
    // The phase and position of a running transfer, with every gauge step.
    virtual void showProgress(const TransferProgress& progress) { Q_UNUSED(progress); }

    virtual QString infoText() const = 0;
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
