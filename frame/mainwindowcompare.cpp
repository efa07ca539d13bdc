// The main window's comparison with the device: Kommunikation > "Mit Gerät
// vergleichen…". The readout runs on the window's transfer link into an image
// of its own, so the form, EDATA and VDATA stay as they are until the user
// takes the device's settings over.
#include "comparedialog.h"
#include "mainwindowbase.h"

void MainWindowBase::MVergleichClick()
{
    link.compareReadout(comparedImage);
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
    auto* dialog =
        new CompareDialog(compareSettings(settingsCatalogue(form), form, settingsCatalogue(device),
                                          device, prof.progCount),
                          this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, device] {
        // As a readout ends: the device's image becomes the form's.
        image.EDATA = device;
        showdata();
    });
    dialog->open();
}
