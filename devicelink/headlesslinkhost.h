#pragma once

#include "linkhost.h"

#include <QObject>

// A LinkHost without a window, for programs that drive TransferLink from the
// command line (through a LinkDriver): the info line and gauge are kept as
// values that the program reads and reports.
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
    void showGauge(bool visible) override;
    void setGauge(int percent) override;
    QString infoText() const;
    void setInfo(const QString& text, InfoColour colour) override;
    void setInfoText(const QString& text) override;
    void setInfoColour(InfoColour colour) override;
    void setTransferControlsEnabled(bool enabled) override;
    void showSysListing(const QStringList& lines) override;
    void setFirmwarePanel(bool visible, const QString& minVersion) override;
    void showdata() override;

Q_SIGNALS:
    // A system data block is complete.
    void systemDataComplete();
    // The link asked for the refresh that ends a readout or a verify.
    void refreshRequested();

private:
    QString info;
    InfoColour colour = InfoColour::Black;
    bool gaugeShown = false;
    int percent = 0;
    bool enabled = true;
};
