#pragma once

#include "sitecheck/siterules.h"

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
    // progress shown and "Abbrechen" offered, then checks them and lists the
    // findings, again a part at a time: the windows keep responding however
    // many files and findings there are.
    void check(const QString& folder);
    bool isChecking() const { return phase != Phase::Idle; }

    // Fills the dialog; the findings are in the order they are to be shown.
    void showFindings(const QString& folder, const SiteCheck::Site& site,
                      const std::vector<SiteCheck::Finding>& findings);

    // Closing the dialog while it checks cancels the check.
    void reject() override;

private:
    enum class Phase { Idle, Loading, Checking, Listing };

    void nextPart();
    void loadSome();
    void listSome();
    void addFinding(const SiteCheck::Finding& finding);
    void showChecking(bool checking);

    QLabel* folderLabel = nullptr;
    QListWidget* list = nullptr;
    QLabel* summary = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;

    Phase phase = Phase::Idle;
    std::unique_ptr<SiteCheck::SiteLoader> loader; // while loading
    SiteCheck::Site site;                          // once loaded
    std::vector<SiteCheck::Finding> findings;      // once checked
    std::size_t listed = 0;                        // findings in the list
    QTimer nextSlice;
};
