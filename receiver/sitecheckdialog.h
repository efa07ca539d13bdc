#pragma once

#include "siterules.h"

#include <QDialog>

class QLabel;
class QListWidget;

// The findings of a site check: Fehler first, in red, then the Hinweise, and
// the summary line below. Hidden, not destroyed, when closed.
class SiteCheckDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SiteCheckDialog(QWidget* parent = nullptr);

    // Fills the dialog; the findings are in the order they are to be shown.
    void showFindings(const QString& folder, const SiteCheck::Site& site,
                      const std::vector<SiteCheck::Finding>& findings);

private:
    QLabel* folderLabel = nullptr;
    QListWidget* list = nullptr;
    QLabel* summary = nullptr;
};
