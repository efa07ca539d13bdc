#include "sitecheckdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One pass of the event loop loads at most this many files, and stops early
// once it has taken this long: the window repaints and takes input between
// passes, and the progress moves visibly even on a fast disk.
constexpr int filesPerSlice = 16;
constexpr qint64 sliceMilliseconds = 20;

} // namespace

SiteCheckDialog::SiteCheckDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SiteCheckDialog"));
    setWindowTitle(QStringLiteral("Anlage prüfen"));
    resize(720, 360);

    folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("findings"));
    list->setWordWrap(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setFormat(QStringLiteral("%v von %m Dateien geladen"));
    progress->hide();

    auto* buttons = new QDialogButtonBox(this);
    closeButton = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    cancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->hide();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    nextSlice.setSingleShot(true);
    nextSlice.setInterval(0);
    connect(&nextSlice, &QTimer::timeout, this, &SiteCheckDialog::loadSome);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(list, 1);
    layout->addWidget(summary);
    layout->addWidget(progress);
    layout->addWidget(buttons);
}

void SiteCheckDialog::check(const QString& folder)
{
    loadingFolder = folder;
    loader = std::make_unique<SiteCheck::SiteLoader>(SiteCheck::SiteLoader::forFolder(folder));
    folderLabel->setText(QStringLiteral("Ordner: ") + QDir::toNativeSeparators(folder));
    list->clear();
    summary->clear();
    progress->setRange(0, 0); // busy until the folder is listed
    showChecking(true);
    nextSlice.start();
}

void SiteCheckDialog::loadSome()
{
    if (!loader)
        return;
    QElapsedTimer slice;
    slice.start();
    for (int n = 0; n < filesPerSlice && !loader->atEnd(); ++n) {
        loader->step();
        if (slice.elapsed() >= sliceMilliseconds)
            break;
    }
    if (!loader->atEnd()) {
        progress->setRange(0, loader->total());
        progress->setValue(loader->done());
        nextSlice.start();
        return;
    }
    const SiteCheck::Site site = loader->takeSite();
    loader.reset();
    showChecking(false);
    showFindings(loadingFolder, site, SiteCheck::checkSite(site));
}

void SiteCheckDialog::reject()
{
    if (loader) {
        nextSlice.stop();
        loader.reset();
        showChecking(false);
    }
    QDialog::reject();
}

void SiteCheckDialog::showChecking(bool checking)
{
    progress->setVisible(checking);
    cancelButton->setVisible(checking);
    closeButton->setVisible(!checking);
    (checking ? cancelButton : closeButton)->setDefault(true);
}

void SiteCheckDialog::showFindings(const QString& folder, const SiteCheck::Site& site,
                                   const std::vector<SiteCheck::Finding>& findings)
{
    folderLabel->setText(QStringLiteral("Ordner: ") + QDir::toNativeSeparators(folder));
    list->clear();
    for (const SiteCheck::Finding& f : findings) {
        auto* item = new QListWidgetItem(SiteCheck::findingLine(f), list);
        item->setForeground(f.kind == SiteCheck::Kind::Fehler ? QColor(Qt::red)
                                                              : QColor(Qt::darkBlue));
        item->setToolTip(f.files.join(QLatin1Char('\n')));
    }
    summary->setText(SiteCheck::summaryLine(site, findings));
}
