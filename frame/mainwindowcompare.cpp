// The main window's comparison with the device: Kommunikation > "Mit Gerät
// vergleichen…". The readout runs on the window's transfer link into an image
// of its own, so the form, EDATA and VDATA stay as they are until the user
// takes the device's settings over.
#include "frame/comparedialog.h"
#include "frame/editfield.h"
#include "frame/mainwindowbase.h"
#include "settings/devicekinds.h"

void MainWindowBase::MVergleichClick()
{
    confirmTypedValues();
    link().compareReadout(comparedImage);
}

namespace {

// What a readout shows for an image with a wrong checksum.
InfoLine checksumError(const DeviceProfile& profile)
{
    Outcome fault;
    fault.kind = Outcome::Kind::ChecksumError;
    return infoLine(fault, profile);
}

// The same fault, named by a comparison: it is the device's image that has it.
QString checksumFault(const DeviceProfile& profile)
{
    return checksumError(profile).text + QStringLiteral(" im Gerät");
}

} // namespace

void MainWindowBase::comparisonRead(bool checksumOk)
{
    // A device whose stored checksum is wrong is compared all the same: the form
    // was not replaced, and the list shows what programming would change. The
    // fault is named above the list and on the info line.
    // The form was not replaced: the info line says a comparison is shown,
    // not what the readout before it said.
    if (checksumOk)
        setInfo(QStringLiteral("Vergleich mit dem Gerät angezeigt"), InfoColour::Black);
    else
        setInfo(QStringLiteral("Vergleich mit dem Gerät angezeigt - ") + checksumFault(prof),
                InfoColour::Red);
    ImageArray form;
    const ImageArray device = comparedImage;
    const std::vector<SettingDifference> differences = formAgainstDevice(device, form);
    auto* dialog =
        new CompareDialog(differences, checksumOk ? QString() : checksumFault(prof), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, device, checksumOk] { takeDeviceSettings(device, checksumOk); });
    connect(dialog, &QDialog::rejected, this, [this, checksumOk, count = int(differences.size())] {
        reportComparison(count, checksumOk);
    });
    dialog->open();
}

std::vector<SettingDifference> MainWindowBase::formAgainstDevice(const ImageArray& device,
                                                                 ImageArray& form) const
{
    // The form as programming would write it, its checksum included.
    form = image.EDATA;
    storeChecksum(form, prof);
    return compareSettings(DeviceKinds::catalogue(prof, form), form,
                           DeviceKinds::catalogue(prof, device), device, prof.progCount);
}

void MainWindowBase::takeDeviceSettings(const ImageArray& device, bool checksumOk)
{
    // As a readout ends: the device's image becomes the form's, and the focus
    // does not go back into a field whose text the refresh replaces, where the
    // next click would commit it (a committed address resets the repeat
    // interval just taken from the device).
    const QWidget* focus = focusWidget();
    const bool inField =
        focus && (qobject_cast<const EditField*>(focus) || qobject_cast<const ChoiceBox*>(focus) ||
                  qobject_cast<const ChoiceBox*>(focus->parentWidget()));
    if (inField)
        putFocusAside();
    settings().load(device);
    imageTaken = true;
    // Taking the device over ends as a readout ends, and the info line says so:
    // the image read, or its faulty checksum.
    Outcome read;
    read.transfer = Transfer::Readout;
    const InfoLine shown = checksumOk ? infoLine(read, prof) : checksumError(prof);
    setInfo(shown.text, shown.colour);
    showJournalNote();
    showdata();
}

QString MainWindowBase::comparisonWords(int differences, bool checksumOk) const
{
    QString found = QStringLiteral("keine Unterschiede");
    if (differences == 1)
        found = QStringLiteral("1 Unterschied");
    else if (differences > 1)
        found = QStringLiteral("%1 Unterschiede").arg(differences);
    QString words = QStringLiteral("Vergleich mit dem Gerät: ") + found;
    if (!checksumOk)
        words += QStringLiteral(" - ") + checksumFault(prof);
    return words;
}

void MainWindowBase::reportComparison(int differences, bool checksumOk)
{
    // Nothing was read into the form: the info line says what the comparison found.
    setInfo(comparisonWords(differences, checksumOk),
            checksumOk ? InfoColour::Black : InfoColour::Red);
    showJournalNote();
}
