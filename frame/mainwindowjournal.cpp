// The main window's part of the programming journal: an entry for every
// programming and comparison with the device, and Datei > "Journal…".
#include "devicelink/serialline.h"
#include "frame/journaldialog.h"
#include "frame/mainwindowbase.h"
#include "journal/journalfacts.h"
#include "settings/devicekinds.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <utility>

void MainWindowBase::recordInJournal(const Outcome& outcome)
{
    using Kind = Outcome::Kind;
    const bool systemData = std::exchange(systemDataThisTransfer, false);
    if (outcome.transfer != Transfer::Programming && outcome.transfer != Transfer::Comparison) {
        // A readout tells what the device holds; it goes into no entry.
        if (outcome.transfer == Transfer::Readout && outcome.ok()) {
            knownDevice = image.RXTXData;
            knownPort = line->portName();
        }
        return;
    }
    journalNote.clear();
    // What the device held before, as far as this window has read it on this port.
    std::optional<ImageArray> before;
    if (knownDevice && knownPort == line->portName())
        before = knownDevice;

    JournalFacts facts;
    facts.profile = &prof;
    facts.outcome = outcome;
    if (systemData)
        facts.systemData = image.SDATA;
    facts.port = line->portName();
    if (OpenDialog1.fileName != QLatin1String(prof.newFileName))
        facts.file = QFileInfo(OpenDialog1.fileName).absoluteFilePath();
    facts.program = QLatin1String(prof.programName);
    facts.programVersion = QLatin1String(prof.softwareVersion);

    if (outcome.transfer == Transfer::Programming) {
        facts.transfer = JournalTransfer::Program;
        // As written (its checksum stored at the start), or as read back.
        facts.cells = image.EDATA;
        facts.previous = before;
        if (outcome.ok()) {
            knownDevice = image.RXTXData;
            knownPort = line->portName();
        } else if (outcome.phase == TransferPhase::Programming ||
                   outcome.phase == TransferPhase::Verify) {
            // Cut short or not confirmed while writing: what the device holds now
            // is not known.
            knownDevice.reset();
        }
    } else {
        facts.transfer = JournalTransfer::Verify;
        ImageArray form;
        if (outcome.ok() || outcome.kind == Kind::ChecksumError) {
            // The device was read whole: its entry says where it differs from
            // the form, and counts as failed when it does, as a verify would.
            const ImageArray device = image.RXTXData;
            const int differences = int(formAgainstDevice(device, form).size());
            facts.previous = device;
            facts.outcomeText = comparisonWords(differences, outcome.ok());
            if (outcome.ok() && differences > 0)
                facts.outcome.kind = Kind::VerifyFailed;
            knownDevice = device;
            knownPort = line->portName();
        } else {
            form = image.EDATA;
            storeChecksum(form, prof);
        }
        facts.cells = form;
    }

    const JournalWrite written = recordTransfer(facts);
    if (!written.ok) {
        journalNote = QStringLiteral("Journaleintrag fehlt: ") + written.cause;
        showJournalNote();
    }
}

void MainWindowBase::showJournalNote()
{
    if (journalNote.isEmpty())
        return;
    // After the cause of the transfer's failure, when one is shown.
    const QString shown = infodetail->isHidden() ? QString() : infodetail->toolTip();
    setInfoDetail(shown.isEmpty() ? journalNote : shown + QStringLiteral("; ") + journalNote);
}

void MainWindowBase::MJournalClick()
{
    auto* dialog = new JournalDialog(readJournal(), DeviceKinds::nameOf(prof), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
