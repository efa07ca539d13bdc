// The main window's comparison with the device: Kommunikation > "Mit Gerät
// vergleichen…". The readout runs on the window's transfer link into an image
// of its own, so the form, EDATA and VDATA stay as they are until the user
// takes the device's settings over.
#include "comparedialog.h"
#include "editfield.h"
#include "mainwindowbase.h"

void MainWindowBase::MVergleichClick()
{
    link().compareReadout(comparedImage);
}

void MainWindowBase::comparisonRead(bool checksumOk)
{
    // A checksum error is on the info line, as after a readout: no list.
    if (!checksumOk)
        return;
    // The form as programming would write it, its checksum included.
    ImageArray form = image.EDATA;
    storeChecksum(form, prof);
    const ImageArray device = comparedImage;
    const std::vector<SettingDifference> differences = compareSettings(
        settingsCatalogue(form), form, settingsCatalogue(device), device, prof.progCount);
    auto* dialog = new CompareDialog(differences, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, device] { takeDeviceSettings(device); });
    connect(dialog, &QDialog::rejected, this,
            [this, count = int(differences.size())] { reportComparison(count); });
    dialog->open();
}

void MainWindowBase::takeDeviceSettings(const ImageArray& device)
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
    image.EDATA = device;
    imageTaken = true;
    showdata();
}

void MainWindowBase::reportComparison(int differences)
{
    // Nothing was read into the form: the info line says what the comparison found.
    QString found = QStringLiteral("keine Unterschiede");
    if (differences == 1)
        found = QStringLiteral("1 Unterschied");
    else if (differences > 1)
        found = QStringLiteral("%1 Unterschiede").arg(differences);
    setInfo(QStringLiteral("Vergleich mit dem Gerät: ") + found, InfoColour::Black);
}
