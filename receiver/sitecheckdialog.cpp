/*
 * A dialog that checks a site folder without blocking the event loop. A single-shot zero-delay
 * timer runs nextPart, which does one slice of the current phase and restarts the timer until the
 * phase is Idle. The phases run Loading, then Checking, then Listing. The loader lives only while
 * loading; the site and findings are kept until the last finding is listed and are then released.
 * reject cancels a running check, while showFindings fills the list in one go without any phase.
 */
#include "receiver/sitecheckdialog.h"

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
// The time is checked after each file, so one slow file can make a pass run past 20 ms.
constexpr qint64 sliceMilliseconds = 20;
// Findings added to the list in one pass; the list lays them out in batches.
constexpr std::size_t findingsPerSlice = 200;

} // namespace

// Both buttons have the reject role, so either one ends in reject(); showChecking keeps only one
// of them visible.
SiteCheckDialog::SiteCheckDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SiteCheckDialog"));
    setWindowTitle(QStringLiteral("Anlage prüfen"));
    resize(720, 360);

    folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("findings"));
    list->setAccessibleName(QStringLiteral("Befunde"));
    list->setWordWrap(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Laid out a batch at a time: thousands of wrapped lines at once would stall.
    list->setLayoutMode(QListView::Batched);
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
    // Interval 0 fires once the pending events are handled, so painting and input come between
    // slices.
    nextSlice.setInterval(0);
    connect(&nextSlice, &QTimer::timeout, this, &SiteCheckDialog::nextPart);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(list, 1);
    layout->addWidget(summary);
    layout->addWidget(progress);
    layout->addWidget(buttons);
}

void SiteCheckDialog::check(const QString& folder)
{
    // Replaces any earlier loader; the first slice runs on the next timer pass, not here.
    loader = std::make_unique<SiteCheck::SiteLoader>(SiteCheck::SiteLoader::forFolder(folder));
    phase = Phase::Loading;
    folderLabel->setText(QStringLiteral("Ordner: ") + QDir::toNativeSeparators(folder));
    list->clear();
    summary->clear();
    // A range of 0 to 0 shows a busy bar; loadSome sets the real range after its first pass.
    progress->setRange(0, 0); // busy until the folder is listed
    showChecking(true);
    nextSlice.start();
}

void SiteCheckDialog::nextPart()
{
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::Loading:
        loadSome();
        break;
    case Phase::Checking:
        // The rules take one pass of their own: they are quick, but listing
        // thousands of findings is not.
        findings = SiteCheck::checkSite(site);
        // listSome resumes from this index on each pass.
        listed = 0;
        phase = Phase::Listing;
        break;
    case Phase::Listing:
        listSome();
        break;
    }
    // The chain ends only at Idle; reject stops the timer to end it early.
    if (phase != Phase::Idle)
        nextSlice.start();
}

void SiteCheckDialog::loadSome()
{
    QElapsedTimer slice;
    slice.start();
    // atEnd is tested before each step, so an empty folder takes no steps and goes straight on to
    // Checking.
    for (int n = 0; n < filesPerSlice && !loader->atEnd(); ++n) {
        loader->step();
        if (slice.elapsed() >= sliceMilliseconds)
            break;
    }
    // The total is read anew on each pass.
    progress->setRange(0, loader->total());
    progress->setValue(loader->done());
    if (!loader->atEnd())
        return;
    // Only at the end: the site is taken, the loader is freed and the rules run on the next pass.
    site = loader->takeSite();
    loader.reset();
    phase = Phase::Checking;
}

void SiteCheckDialog::listSome()
{
    // For example, 450 findings list as 0–199, 200–399 and then 400–449; the third pass finishes.
    const std::size_t end = std::min(findings.size(), listed + findingsPerSlice);
    for (; listed < end; ++listed)
        addFinding(findings[listed]);
    if (listed < findings.size())
        return;
    // The summary comes only after every finding is listed; the data is then released and the
    // buttons swap back.
    summary->setText(SiteCheck::summaryLine(site, findings));
    site = {};
    findings.clear();
    phase = Phase::Idle;
    showChecking(false);
}

void SiteCheckDialog::reject()
{
    // Only a running check is cancelled; the partial list is cleared so no half result is shown.
    if (isChecking()) {
        nextSlice.stop();
        loader.reset();
        site = {};
        findings.clear();
        phase = Phase::Idle;
        list->clear();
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

void SiteCheckDialog::addFinding(const SiteCheck::Finding& finding)
{
    auto* item = new QListWidgetItem(SiteCheck::findingLine(finding), list);
    item->setForeground(finding.kind == SiteCheck::Kind::Fehler ? QColor(Qt::red)
                                                                : QColor(Qt::darkBlue));
    // The tooltip lists the finding's files, one per line.
    item->setToolTip(finding.files.join(QLatin1Char('\n')));
}

// Everything is listed in one pass and the phase is left as it is.
void SiteCheckDialog::showFindings(const QString& folder, const SiteCheck::Site& site,
                                   const std::vector<SiteCheck::Finding>& findings)
{
    folderLabel->setText(QStringLiteral("Ordner: ") + QDir::toNativeSeparators(folder));
    list->clear();
    for (const SiteCheck::Finding& f : findings)
        addFinding(f);
    summary->setText(SiteCheck::summaryLine(site, findings));
}
