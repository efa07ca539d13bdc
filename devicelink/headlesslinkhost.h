#pragma once

#include "linkhost.h"

#include <QObject>
#include <QTimer>

// A LinkHost without a window, for programs that drive TransferLink from the
// command line: the two timers are real QTimers whose expiry is signalled, and
// the info line, gauge, listing and firmware warning are kept as values that
// the program reads and reports.
class HeadlessLinkHost : public QObject, public LinkHost
{
    Q_OBJECT
public:
    explicit HeadlessLinkHost(QObject* parent = nullptr);

    InfoColour infoColour() const { return colour; }
    bool gaugeVisible() const { return gaugeShown; }
    int gauge() const { return percent; }
    bool controlsEnabled() const { return enabled; }

    // LinkHost
    void armReplyTimer() override;
    void stopReplyTimer() override;
    void startResetTimer() override;
    void stopResetTimer() override;
    void armQuietTimer(int ms) override;
    void stopQuietTimer() override;
    void showGauge(bool visible) override;
    void setGauge(int percent) override;
    void showProgress(const TransferProgress& progress) override;
    QString infoText() const override;
    void setInfo(const QString& text, InfoColour colour) override;
    void setInfoText(const QString& text) override;
    void setInfoColour(InfoColour colour) override;
    void setTransferControlsEnabled(bool enabled) override;
    void showSysListing(const QStringList& lines) override;
    void setFirmwarePanel(bool visible, const QString& minVersion) override;
    void showdata() override;

Q_SIGNALS:
    // Connect to TransferLink::Timer1Timer, resettimerTimer and quiettimerTimer.
    void replyTimerExpired();
    void resetTimerExpired();
    void quietTimerExpired();
    // A running transfer moved on.
    void progressChanged(const TransferProgress& progress);
    // A system data block is complete (the listing has been replaced).
    void systemDataComplete();
    // The link asked for the refresh that ends a readout or a verify.
    void refreshRequested();
    // The transfer controls are enabled again: the transfer is over.
    void transferEnded();

private:
    QTimer replyTimer;
    QTimer resetTimer;
    QTimer quietTimer;
    QString info;
    InfoColour colour = InfoColour::Black;
    bool gaugeShown = false;
    int percent = 0;
    bool enabled = true;
};
