#include "frame/transferpresenter.h"

#include "devicelink/transferlink.h"
#include "frame/systembeep.h"

TransferPresenter::TransferPresenter(const DeviceProfile& profile, TransferView& view)
    : profile(profile), view(view)
{}

void TransferPresenter::lineTaken(bool taken)
{
    if (!taken)
        view.showGauge(false);
    view.setTransferControlsEnabled(!taken);
}

void TransferPresenter::phaseStarted(TransferPhase phase)
{
    // The reset's message leaves the colour as it was.
    if (phase == TransferPhase::Reset) {
        view.setInfoText(phaseText(phase));
        return;
    }
    if (phase == TransferPhase::SystemData)
        view.showGauge(true);
    view.setInfo(phaseText(phase), InfoColour::Black);
}

void TransferPresenter::progressed(const TransferProgress& progress)
{
    view.setGauge(progress.percent);
}

void TransferPresenter::replied()
{
    // Every reply turns the info line black again.
    view.setInfoColour(InfoColour::Black);
}

void TransferPresenter::systemDataRead(const SysDataArray& block, int count)
{
    QStringList listing;
    for (int i = 0; i < count; ++i)
        listing << sysListingLine(i, block[i]);
    view.showSysListing(listing);
}

void TransferPresenter::firmwareChecked(bool tooOld)
{
    if (!tooOld) {
        view.setFirmwarePanel(false, QString());
        return;
    }
    systemBeep();
    view.setFirmwarePanel(true, QStringLiteral(" v") + versionText(profile.minFirmware / 256,
                                                                   profile.minFirmware % 256));
}

void TransferPresenter::imageRead(Transfer transfer)
{
    // A comparison leaves the form as it is; it is shown when it has ended.
    if (transfer != Transfer::Comparison)
        view.showdata();
}

void TransferPresenter::finished(const Outcome& outcome)
{
    using Kind = Outcome::Kind;
    // A readout stopped by its program has nothing to tell: the device is as it was.
    if (outcome.kind == Kind::Interrupted && outcome.transfer != Transfer::Programming)
        return;
    const InfoLine shown = infoLine(outcome, profile);
    view.setInfo(shown.text, shown.colour);
    if (!shown.detail.isEmpty())
        view.setInfoDetail(shown.detail);
    switch (outcome.kind) {
    case Kind::PortFailed:
    case Kind::NoReply:
    case Kind::EchoRefused:
    case Kind::LineBusy:
    case Kind::Disturbed:
    case Kind::LineLost:
        // The port, the line or the device failed: the message comes with a beep.
        systemBeep();
        break;
    default:
        break;
    }
    if (outcome.transfer == Transfer::Comparison &&
        (outcome.ok() || outcome.kind == Kind::ChecksumError))
        view.comparisonRead(outcome.ok());
}
