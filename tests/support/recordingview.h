#pragma once

#include "frame/transferpresenter.h"

#include <QList>
#include <QStringList>

// What a window would show of its transfers, kept as values: the view of a
// TransferPresenter in tests that drive the transfer engine without a window.
class RecordingView : public TransferView
{
public:
    void showGauge(bool visible) override { gaugeVisible = visible; }
    void setGauge(int percent) override { gauge << percent; }
    QString infoText() const { return info; }
    void setInfo(const QString& text, InfoColour c) override
    {
        info = text;
        colour = c;
    }
    void setInfoText(const QString& text) override { info = text; }
    void setInfoDetail(const QString& text) override { detail = text; }
    void setInfoColour(InfoColour c) override { colour = c; }
    void setTransferControlsEnabled(bool enabled) override { controlsEnabled = enabled; }
    void showSysListing(const QStringList& lines) override { listing = lines; }
    void setFirmwarePanel(bool visible, const QString& minVersion) override
    {
        panelVisible = visible;
        minver = minVersion;
    }
    void showdata() override { ++refreshes; }
    // The comparison's dialog is the window's.
    void comparisonRead(bool checksumOk) override { Q_UNUSED(checksumOk); }

    bool gaugeVisible = false;
    QList<int> gauge;
    QString info;
    InfoColour colour = InfoColour::Black;
    QString detail;
    bool controlsEnabled = true;
    QStringList listing;
    bool panelVisible = false;
    QString minver;
    int refreshes = 0;
};
