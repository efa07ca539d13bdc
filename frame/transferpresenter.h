#pragma once

#include "devicelink/deviceprofile.h"
#include "devicelink/transferlistener.h"

#include <QString>
#include <QStringList>

// What a window shows of its transfers. It only shows: what a transfer came to
// is its Outcome (TransferLink::outcome), never read back from the info line.
class TransferView
{
public:
    virtual ~TransferView() = default;

    virtual void showGauge(bool visible) = 0;
    virtual void setGauge(int percent) = 0;

    virtual void setInfo(const QString& text, InfoColour colour) = 0;
    // Replaces the text and keeps the colour.
    virtual void setInfoText(const QString& text) = 0;
    // Why the last message's failure happened (a port that would not open), shown
    // with it until the next message.
    virtual void setInfoDetail(const QString& text) = 0;
    virtual void setInfoColour(InfoColour colour) = 0;

    // The two transfer buttons and their two menu items.
    virtual void setTransferControlsEnabled(bool enabled) = 0;
    virtual void showSysListing(const QStringList& lines) = 0;
    // The detector's firmware warning panel and the minimum version it names.
    virtual void setFirmwarePanel(bool visible, const QString& minVersion) = 0;
    // The refresh that ends a readout and a verify.
    virtual void showdata() = 0;
    // A comparison's readout is complete and its outcome shown; `checksumOk`
    // false: the image read has a checksum error.
    virtual void comparisonRead(bool checksumOk) = 0;
};

// Turns a transfer's events into what a window shows: the gauge, the phase
// messages and the outcome's words (infoLine) on the info line, the beep of a
// failure, the transfer controls, the system data listing, the firmware panel,
// the refresh and the comparison.
class TransferPresenter : public TransferListener
{
public:
    TransferPresenter(const DeviceProfile& profile, TransferView& view);

    void lineTaken(bool taken) override;
    void phaseStarted(TransferPhase phase) override;
    void progressed(const TransferProgress& progress) override;
    void replied() override;
    void systemDataRead(const SysDataArray& block, int count) override;
    void firmwareChecked(bool tooOld) override;
    void imageRead(Transfer transfer) override;
    void finished(const Outcome& outcome) override;

private:
    const DeviceProfile& profile;
    TransferView& view;
};
