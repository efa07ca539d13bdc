/*
 * Builds the receiver tool's settings controls, wires their commit and click signals to rules that
 * hand each value to the settings model, and adds the site check and site documentation commands
 * to the file menu. The refresh methods copy the model into the controls, and the rules copy the
 * controls back into the model. Setting a control during a refresh also fires its rule, which
 * finds the stored value unchanged. The diagnostic window is created on first use and receives the
 * spare serial line once. The documentation PDF is written on a worker thread, and its result is
 * reported through the status line when the thread finishes.
 */
#include "receiver/urk5e.h"

#include "devicelink/serialline.h"
#include "frame/appstart.h"
#include "frame/editfield.h"
#include "generated/projectversion.h"
#include "receiver/sitecheckdialog.h"
#include "receiver/udiagnose.h"
#include "settings/settingkeys.h"
#include "sitereport/reportrender.h"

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
namespace Keys = SettingKeys;

TFRK5E::TFRK5E(SerialLine* line, QWidget* parent, SerialLine* diagnosticLine)
    : MainWindowBase(receiverProfile, line, parent), diagnosticLine(diagnosticLine)
{
    // Owned here until the diagnostic window is created and takes it over.
    if (diagnosticLine)
        diagnosticLine->setParent(this);
    // Must run before the connects below, because it creates timeout, raster, HFkanal and zusmul;
    // FormCreate also comes after it, once the controls exist.
    buildSettingsForm();
    // The edit fields select their text on a click themselves; each commits here.
    connect(timeout, &EditField::committed, this, &TFRK5E::timeoutExit);
    connect(raster, &EditField::committed, this, &TFRK5E::rasterExit);
    connect(HFkanal, &EditField::committed, this, &TFRK5E::HFkanalExit);
    connect(zusmul, &EditField::committed, this, &TFRK5E::zusmulExit);
    FormCreate();
    // Found by object name; if the action is absent, nothing is connected.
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
        // The resulting order is separator, Anlage prüfen, Anlagendokumentation, then N1.
        datei->insertActions(beforeExit, {check, doku});
    }
}

TFRK5E::~TFRK5E()
{
    // The document being written needs nothing of the window; let it finish.
    if (reportThread)
        reportThread->wait();
}

// std::exchange passes the spare line to the first window and clears the member; later calls
// return the same window, and with no line the window gets null.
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
    // FormCreate runs on every opening, after the main port is closed, not only when the window is
    // created.
    Fdiagnose->FormCreate();
    showPlaced(*Fdiagnose, {}, true, std::nullopt, true);
    // Brings the window to the front even when it is already shown.
    Fdiagnose->raise();
    Fdiagnose->activateWindow();
}

void TFRK5E::MAnlageClick()
{
    confirmTypedValues();
    // First offered: the folder of the file last loaded or saved.
    QString start = siteFolder;
    // The fallback applies only while no site folder is stored and the last file name is absolute;
    // for example, C:/anlagen/a/x.ini offers C:/anlagen/a, while an empty or relative name offers
    // nothing.
    if (start.isEmpty() && QFileInfo(OpenDialog1.fileName).isAbsolute())
        start = QFileInfo(OpenDialog1.fileName).absolutePath();
    const QString folder = platform().chooseFolder(this, QStringLiteral("Anlage prüfen"), start);
    // Cancelling leaves siteFolder unchanged.
    if (folder.isEmpty())
        return;
    siteFolder = folder;
    // Created once and reused; each call runs a fresh check before showing the dialog.
    if (!siteDialog)
        siteDialog = new SiteCheckDialog(this);
    siteDialog->check(folder);
    siteDialog->open();
}

void TFRK5E::MDokuClick()
{
    // Only one documentation is written at a time; the menu item is also disabled until the thread
    // finishes.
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
    // The date is taken on this thread before the start: platform().now() when it is valid,
    // otherwise the system date.
    const QDate today = platform().now().isValid() ? platform().now().date() : QDate::currentDate();
    // The worker captures only copied values and the shared result, never this.
    reportThread = QThread::create([folder, file, today, result] {
        *result =
            SiteReport::writeFolderReport(folder, file, today, QStringLiteral(PROJECT_VERSION));
    });
    // Runs in this window's thread; deleteLater is used because the thread object is still
    // emitting, and clearing the pointer lets the next MDokuClick run.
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
        // The text is black only when every file loaded and the PDF opened; otherwise it is red,
        // even though the file was written.
        setInfo(text, result->notLoadable.isEmpty() && shown ? InfoColour::Black : InfoColour::Red);
    });
    // Started only after finished is connected, so the result cannot be missed.
    reportThread->start();
}

// --- refresh ----------------------------------------------------------------
//
// The controls show what the model holds; a box or button the refresh sets
// runs its rule, which finds nothing to store.

void TFRK5E::showHeadExtras()
{
    // The channel delay the model's refresh has derived.
    Lzdelay->setText(QString::number(image.EDATA[RS::delayCell]));
}

void TFRK5E::showDeviceData()
{
    const SettingsModel& model = settings();
    const auto ticked = [&model](const char* key) { return model.ticked(QLatin1String(key)); };
    (ticked(Keys::RBzeitraster) ? RBzeitraster : RBereignis)->setChecked(true);
    CBfremd->setChecked(ticked(Keys::CBfremd));
    const bool receiveOnly = ticked(Keys::CBmonitor);
    CBmonitor->setChecked(receiveOnly);
    // In receive-only operation, the mode buttons are greyed but keep their selection.
    setControlEnabled(RBzeitraster, !receiveOnly);
    setControlEnabled(RBereignis, !receiveOnly);

    HFkanal->setText(model.text(QLatin1String(Keys::HFkanal)));
    HFpower->showItem(model.choice(QLatin1String(Keys::HFpower)));

    // Box n lives in CB[n-1] and uses the key presenceBox(n).
    for (int n = 1; n <= RS::detectorCount; ++n)
        CB[std::size_t(n - 1)]->setChecked(model.ticked(Keys::presenceBox(n)));

    for (EditField* field : {timeout, raster, zusmul})
        field->setText(model.text(field->objectName()));
    // The stored int is cast to Unit and mapped to its button.
    unitButton(RS::Unit(model.choice(QLatin1String(Keys::timeoutUnit))))->setChecked(true);
}

// Unit::None, and any stored value outside the four cases, falls through the switch to RBoff.
QRadioButton* TFRK5E::unitButton(RS::Unit unit) const
{
    switch (unit) {
    case RS::Unit::Seconds:
        return RBsec;
    case RS::Unit::Minutes:
        return RBmin;
    case RS::Unit::Hours:
        return RBstd;
    case RS::Unit::None:
        break;
    }
    return RBoff;
}

// --- rules ------------------------------------------------------------------

void TFRK5E::CBnClick(int n)
{
    // n is 1-based, matching the keys; the box comes from CB[n-1].
    tickSetting(Keys::presenceBox(n), CB[std::size_t(n - 1)]->isChecked());
}

void TFRK5E::CBfremdClick()
{
    tickSetting(QLatin1String(Keys::CBfremd), CBfremd->isChecked());
}

void TFRK5E::CBmonitorClick()
{
    tickSetting(QLatin1String(Keys::CBmonitor), CBmonitor->isChecked());
}

void TFRK5E::RBereignisClick()
{
    // Event mode is stored as an unticked RBzeitraster, because both buttons share that key.
    tickSetting(QLatin1String(Keys::RBzeitraster), false);
}

void TFRK5E::RBzeitrasterClick()
{
    tickSetting(QLatin1String(Keys::RBzeitraster), true);
}

// The unit buttons show their choice themselves: no refresh. Selecting the
// button of the unit shown, as the refresh does, is no edit.
void TFRK5E::selectUnit(RS::Unit unit)
{
    const QString key = QLatin1String(Keys::timeoutUnit);
    // For example, when the stored choice is Minutes and the refresh checks RBmin, RBminClick
    // reaches this point, the values are equal, and nothing is applied; the model is given the
    // button's name, not the number.
    if (settings().choice(key) != int(unit))
        settings().apply(key, RS::unitButton(unit));
}

void TFRK5E::RBoffClick()
{
    selectUnit(RS::Unit::None);
}

void TFRK5E::RBsecClick()
{
    selectUnit(RS::Unit::Seconds);
}

void TFRK5E::RBminClick()
{
    selectUnit(RS::Unit::Minutes);
}

void TFRK5E::RBstdClick()
{
    selectUnit(RS::Unit::Hours);
}

void TFRK5E::HFpowerChange(int index)
{
    // A negative index means no item is chosen, so the displayed text is stored instead.
    editSetting(QLatin1String(Keys::HFpower),
                index >= 0 ? HFpower->itemText(index) : HFpower->currentText());
}

void TFRK5E::commit(EditField* field)
{
    // The text is stored exactly as typed, under the field's object name.
    editSetting(field->objectName(), field->text());
}

void TFRK5E::timeoutExit()
{
    commit(timeout);
}

void TFRK5E::rasterExit()
{
    commit(raster);
}

void TFRK5E::HFkanalExit()
{
    commit(HFkanal);
}

void TFRK5E::zusmulExit()
{
    // The model keeps the multiplier as plain decimal text; the refresh shows it
    // and derives the channel delay from it.
    commit(zusmul);
}
