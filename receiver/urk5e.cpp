#include "urk5e.h"

#include "appstart.h"
#include "editfield.h"
#include "projectversion.h"
#include "reportrender.h"
#include "serialline.h"
#include "sitecheckdialog.h"
#include "systembeep.h"
#include "udiagnose.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QThread>
#include <QUrl>
#include <memory>
#include <utility>

namespace RS = ReceiverSettings;

TFRK5E::TFRK5E(SerialLine* line, QWidget* parent, SerialLine* diagnosticLine)
    : MainWindowBase(receiverProfile, line, parent), diagnosticLine(diagnosticLine)
{
    // Owned here until the diagnostic window is created and takes it over.
    if (diagnosticLine)
        diagnosticLine->setParent(this);
    buildSettingsForm();
    // The edit fields select their text on a click themselves; each commits here.
    connect(timeout, &EditField::committed, this, &TFRK5E::timeoutExit);
    connect(raster, &EditField::committed, this, &TFRK5E::rasterExit);
    connect(HFkanal, &EditField::committed, this, &TFRK5E::HFkanalExit);
    connect(zusmul, &EditField::committed, this, &TFRK5E::zusmulExit);
    FormCreate();
    if (auto* menuItem = findChild<QAction*>(QStringLiteral("MDiagnose")))
        connect(menuItem, &QAction::triggered, this, &TFRK5E::MDiagnoseClick);
    if (auto* datei = findChild<QMenu*>(QStringLiteral("MDatei"))) {
        // Between the file commands and Exit, which stays last.
        QAction* beforeExit = findChild<QAction*>(QStringLiteral("N1"));
        QAction* check = new QAction(QStringLiteral("&Anlage prüfen…"), datei);
        check->setObjectName(QStringLiteral("MAnlage"));
        connect(check, &QAction::triggered, this, &TFRK5E::MAnlageClick);
        QAction* doku = new QAction(QStringLiteral("Anlagen&dokumentation…"), datei);
        doku->setObjectName(QStringLiteral("MDoku"));
        connect(doku, &QAction::triggered, this, &TFRK5E::MDokuClick);
        datei->insertSeparator(beforeExit);
        datei->insertActions(beforeExit, {check, doku});
    }
}

TFRK5E::~TFRK5E()
{
    // The document being written needs nothing of the window; let it finish.
    if (reportThread)
        reportThread->wait();
}

TFdiagnose* TFRK5E::diagnoseWindow()
{
    if (!Fdiagnose)
        Fdiagnose = new TFdiagnose(*this, std::exchange(diagnosticLine, nullptr));
    return Fdiagnose;
}

void TFRK5E::MDiagnoseClick()
{
    diagnoseWindow();
    // The two ports of the line are never open together.
    RS232().close();
    Fdiagnose->FormCreate();
    showPlaced(*Fdiagnose, {}, true, std::nullopt, true);
    Fdiagnose->raise();
    Fdiagnose->activateWindow();
}

void TFRK5E::MAnlageClick()
{
    confirmTypedValues();
    // First offered: the folder of the file last loaded or saved.
    QString start = siteFolder;
    if (start.isEmpty() && QFileInfo(OpenDialog1.fileName).isAbsolute())
        start = QFileInfo(OpenDialog1.fileName).absolutePath();
    const QString folder = platform().chooseFolder(this, QStringLiteral("Anlage prüfen"), start);
    if (folder.isEmpty())
        return;
    siteFolder = folder;
    if (!siteDialog)
        siteDialog = new SiteCheckDialog(this);
    siteDialog->check(folder);
    siteDialog->open();
}

void TFRK5E::MDokuClick()
{
    if (reportThread)
        return;
    confirmTypedValues();
    QString start = siteFolder;
    if (start.isEmpty() && QFileInfo(OpenDialog1.fileName).isAbsolute())
        start = QFileInfo(OpenDialog1.fileName).absolutePath();
    const QString folder =
        platform().chooseFolder(this, QStringLiteral("Anlagendokumentation"), start);
    if (folder.isEmpty())
        return;
    siteFolder = folder;
    FileDialogSettings where;
    where.title = QStringLiteral("Anlagendokumentation speichern");
    where.filter = QStringLiteral("PDF-Dokument (*.pdf)|*.pdf");
    where.defaultSuffix = QStringLiteral("pdf");
    where.fileName = QDir(folder).filePath(QDir(folder).dirName() + QStringLiteral(".pdf"));
    where.save = true;
    const QString file = platform().chooseFile(this, where);
    if (file.isEmpty())
        return;

    setInfo(QStringLiteral("Anlagendokumentation wird geschrieben …"), InfoColour::Black);
    if (auto* item = findChild<QAction*>(QStringLiteral("MDoku")))
        item->setEnabled(false);
    // Loading, checking and laying out a large site takes a moment: the window
    // stays usable meanwhile.
    auto result = std::make_shared<SiteReport::FolderReport>();
    const QDate today = platform().now().isValid() ? platform().now().date() : QDate::currentDate();
    reportThread = QThread::create([folder, file, today, result] {
        *result =
            SiteReport::writeFolderReport(folder, file, today, QStringLiteral(PROJECT_VERSION));
    });
    connect(reportThread, &QThread::finished, this, [this, file, result] {
        reportThread->deleteLater();
        reportThread = nullptr;
        if (auto* item = findChild<QAction*>(QStringLiteral("MDoku")))
            item->setEnabled(true);
        if (!result->written) {
            setInfo(QStringLiteral("Anlagendokumentation nicht geschrieben: ") + result->error,
                    InfoColour::Red);
            return;
        }
        QString text =
            QStringLiteral("Anlagendokumentation geschrieben: ") + QDir::toNativeSeparators(file);
        if (!result->notLoadable.isEmpty())
            text += QStringLiteral(" (nicht ladbar: %1)")
                        .arg(result->notLoadable.join(QStringLiteral(", ")));
        const bool shown = platform().openUrl(QUrl::fromLocalFile(file));
        if (!shown)
            text += QStringLiteral("; kein Programm zum Anzeigen von PDF-Dateien gefunden");
        setInfo(text, result->notLoadable.isEmpty() && shown ? InfoColour::Black : InfoColour::Red);
    });
    reportThread->start();
}

// --- refresh ----------------------------------------------------------------
//
// Setting a box or button that changes state runs its rule, as a click would;
// those rules write back what the control was set from and refresh again, so
// only the unit buttons can change the image here (cell 37).

void TFRK5E::showHeadExtras()
{
    const int delay = RS::deriveChannelDelay(image.EDATA, RS::multiplierOf(zusmul->text()));
    Lzdelay->setText(QString::number(delay));
}

void TFRK5E::showDeviceData()
{
    const ImageArray& e = image.EDATA; // rules raised below write the same array
    if (RS::bitSet(e, RS::modeCell, RS::timeRasterBit))
        RBzeitraster->setChecked(true);
    else
        RBereignis->setChecked(true);
    CBfremd->setChecked(RS::bitSet(e, RS::modeCell, RS::foreignBit));
    const bool receiveOnly = RS::bitSet(e, RS::modeCell, RS::monitorBit);
    CBmonitor->setChecked(receiveOnly);
    setControlEnabled(RBzeitraster, !receiveOnly);
    setControlEnabled(RBereignis, !receiveOnly);

    HFkanal->setText(RS::fieldText(e, RS::Field::Channel));

    // Selecting the item the box shows already leaves typed text in place.
    const int power = RS::clampPower(image.EDATA);
    HFpower->setCurrentIndex(power);
    if (HFpower->currentText() != HFpower->itemText(power))
        HFpower->setEditText(HFpower->itemText(power));

    for (int n = 1; n <= RS::detectorCount; ++n)
        CB[std::size_t(n - 1)]->setChecked(RS::isExpected(e, n));

    timeout->setText(RS::fieldText(e, RS::Field::Timeout));
    raster->setText(RS::fieldText(e, RS::Field::Raster));

    switch (RS::unitShown(e[RS::unitCell])) {
    case RS::Unit::Seconds:
        RBsec->setChecked(true);
        break;
    case RS::Unit::Minutes:
        RBmin->setChecked(true);
        break;
    case RS::Unit::Hours:
        RBstd->setChecked(true);
        break;
    case RS::Unit::None:
        RBoff->setChecked(true);
        break;
    }
}

// --- rules ------------------------------------------------------------------

void TFRK5E::CBnClick(int n)
{
    RS::setExpected(image.EDATA, n, CB[std::size_t(n - 1)]->isChecked());
    showdata();
}

void TFRK5E::CBfremdClick()
{
    RS::setBit(image.EDATA, RS::modeCell, RS::foreignBit, CBfremd->isChecked());
    showdata();
}

void TFRK5E::CBmonitorClick()
{
    RS::setBit(image.EDATA, RS::modeCell, RS::monitorBit, CBmonitor->isChecked());
    showdata();
}

void TFRK5E::RBereignisClick()
{
    RS::setBit(image.EDATA, RS::modeCell, RS::timeRasterBit, false);
    showdata();
}

void TFRK5E::RBzeitrasterClick()
{
    RS::setBit(image.EDATA, RS::modeCell, RS::timeRasterBit, true);
    showdata();
}

// The unit buttons show their choice themselves: no refresh.
void TFRK5E::RBoffClick()
{
    RS::storeUnit(image.EDATA, RS::Unit::None);
}

void TFRK5E::RBsecClick()
{
    RS::storeUnit(image.EDATA, RS::Unit::Seconds);
}

void TFRK5E::RBminClick()
{
    RS::storeUnit(image.EDATA, RS::Unit::Minutes);
}

void TFRK5E::RBstdClick()
{
    RS::storeUnit(image.EDATA, RS::Unit::Hours);
}

void TFRK5E::HFpowerChange(int index)
{
    RS::storePower(image.EDATA, index);
    showdata();
}

void TFRK5E::commit(RS::Field field, EditField* source)
{
    beepFor(RS::commitField(image.EDATA, field, source->text()).corrections);
    showdata();
}

void TFRK5E::timeoutExit()
{
    commit(RS::Field::Timeout, timeout);
}

void TFRK5E::rasterExit()
{
    commit(RS::Field::Raster, raster);
}

void TFRK5E::HFkanalExit()
{
    commit(RS::Field::Channel, HFkanal);
}

void TFRK5E::zusmulExit()
{
    const Checked<int> multiplier = RS::parseField(RS::Field::Multiplier, zusmul->text());
    beepFor(multiplier.corrections);
    zusmul->setText(QString::number(multiplier.value));
    showdata();
}
