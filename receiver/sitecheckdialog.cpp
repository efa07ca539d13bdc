#include "sitecheckdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(list, 1);
    layout->addWidget(summary);
    layout->addWidget(buttons);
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
