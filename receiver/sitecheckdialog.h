#pragma once

#include "siterules.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The findings of a site check: Fehler first, in red, then the Hinweise, and
// the summary line below. Hidden, not destroyed, when closed.
class SiteCheckDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SiteCheckDialog(QWidget* parent = nullptr);

    // Loads the folder's files a few at a time from the event loop, the
    // progress shown and "Abbrechen" offered, so that the windows never stop
    // responding however many files there are; then checks them and shows the
    // findings.
    void check(const QString& folder);
    bool isChecking() const { return loader != nullptr; }

    // Fills the dialog; the findings are in the order they are to be shown.
    void showFindings(const QString& folder, const SiteCheck::Site& site,
                      const std::vector<SiteCheck::Finding>& findings);

    // Closing the dialog while it loads cancels the check.
    void reject() override;

private:
    void loadSome();
    void showChecking(bool checking);

    QLabel* folderLabel = nullptr;
    QListWidget* list = nullptr;
    QLabel* summary = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;

    std::unique_ptr<SiteCheck::SiteLoader> loader; // while a check loads
    QString loadingFolder;
    QTimer nextSlice;
};
