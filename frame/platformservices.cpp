#include "frame/platformservices.h"

#include "frame/systembeep.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

PlatformServices::~PlatformServices() = default;

QWidget* dialogParent(QWidget* wanted)
{
    // While a modal window is open every other window is blocked, and so is a box
    // that belongs to one of them: it would stand behind the modal window where
    // it cannot be reached. Such a box belongs to the modal window instead.
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w = wanted; w && modal; w = w->parentWidget())
        if (w == modal)
            return wanted;
    return modal ? modal : wanted;
}

void PlatformServices::beep()
{
    QApplication::beep();
}

QDateTime PlatformServices::now() const
{
    return QDateTime::currentDateTime();
}

QMessageBox::StandardButton PlatformServices::confirm(QWidget* parent, const QString& title,
                                                      const QString& question)
{
    return QMessageBox::question(dialogParent(parent), title, question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

QMessageBox::StandardButton PlatformServices::confirmRisk(QWidget* parent, const QString& title,
                                                          const QString& question)
{
    return QMessageBox::question(dialogParent(parent), title, question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Qt reads the patterns from the parentheses; add them if the text has none.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        filters << description;
    }
    return filters;
}

namespace {

// The file dialog's folder contents without the picture Qt's file system model
// gives the first column's heading: that model makes a new image for each
// request, so each paint of the heading left one more pixmap in the
// application's pixmap cache, and a window grew with every load and save.
class FileDialogContents : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DecorationRole)
            return {};
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// The name field shows the last name selected, so that typing replaces it. A
// kept dialog would otherwise show it with the caret at its end, and a typed
// name would be appended. Selected again once the dialog is up, since showing
// it may set the field's text anew.
void selectNameOnShow(QFileDialog& dialog)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return;
    name->selectAll();
    QTimer::singleShot(0, name, [name] {
        if (name->isVisible())
            name->selectAll();
    });
}

// A popup the dialog opened (the list of names that completes a typed path,
// the file type list) can outlive it: Enter that accepts the dialog from the
// name field leaves the completion list open. It would stay over the window and
// take the next click and the next keys into the hidden dialog.
void closeLeftPopups()
{
    for (int i = 0; i < 16; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

} // namespace

QString PlatformServices::chooseFile(QWidget* parent, const FileDialogSettings& settings)
{
    // One dialog per window, kept between uses: every new file dialog leaves its
    // icons behind in Qt's caches, so a window would grow with each load and save.
    const QString name = QStringLiteral("fileDialog");
    QWidget* const owner = dialogParent(parent);
    QFileDialog* dialog =
        owner ? owner->findChild<QFileDialog*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    std::unique_ptr<QFileDialog> withoutWindow;
    if (!dialog) {
        dialog = new QFileDialog(owner);
        dialog->setObjectName(name);
        dialog->setProxyModel(new FileDialogContents(dialog));
        if (!owner)
            withoutWindow.reset(dialog);
    }
    dialog->setWindowTitle(settings.title);
    dialog->setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(settings.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(qtNameFilters(settings.filter));
    dialog->setDefaultSuffix(settings.defaultSuffix);
    const QFileInfo current(settings.fileName);
    if (current.isAbsolute())
        dialog->setDirectory(current.absolutePath());
    dialog->selectFile(current.fileName());
    selectNameOnShow(*dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    closeLeftPopups();
    if (!accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

QString PlatformServices::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString folder = QFileDialog::getExistingDirectory(dialogParent(parent), title, start);
    closeLeftPopups();
    return folder;
}

bool PlatformServices::openUrl(const QUrl& url)
{
#ifdef Q_OS_UNIX
    // xdg-open starts even when no program takes the file's type and fails only
    // afterwards, unseen: ask first whether the desktop names one.
    if (url.isLocalFile() &&
        !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), type});
        if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit &&
            query.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
#endif
    return QDesktopServices::openUrl(url);
}

namespace {
// The one box of showError, reused so a burst of errors does not stack windows.
QPointer<QMessageBox>& errorBox()
{
    static QPointer<QMessageBox> box;
    return box;
}
} // namespace

void PlatformServices::withdrawError()
{
    if (QMessageBox* box = errorBox())
        box->close();
}

void PlatformServices::showError(QWidget* parent, const QString& title, const QString& text)
{
    // Not modal: an error of the serial line must not hold up the transfer's timers.
    QPointer<QMessageBox>& box = errorBox();
    parent = dialogParent(parent);
    if (!box) {
        box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
    } else {
        if (box->parentWidget() != parent)
            box->setParent(parent, box->windowFlags());
        box->setWindowTitle(title);
        box->setText(text);
    }
    box->show();
    box->raise();
}

namespace {
PlatformServices* installed = nullptr;

PlatformServices& desktopServices()
{
    static PlatformServices desktop;
    return desktop;
}
} // namespace

PlatformServices& platform()
{
    return installed ? *installed : desktopServices();
}

void setPlatform(PlatformServices* services)
{
    installed = services;
    setBeepHandler([] { platform().beep(); });
}
