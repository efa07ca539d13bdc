#pragma once

#include "settings/settingscatalogue.h"

#include <QDialog>

class QPushButton;

// The outcome of a comparison with the device: every setting in which form and
// device differ (name, value in the form, value in the device), or "Keine
// Unterschiede". A fault of the device's image (its checksum) is named above the
// list. "Gerät übernehmen" accepts the dialog (only with a difference to take),
// "Schließen" rejects it. It opens as large as its list, within the screen.
class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    // `fault` empty: the device's image is sound.
    CompareDialog(const std::vector<SettingDifference>& differences, const QString& fault = {},
                  QWidget* parent = nullptr);

    QPushButton* takeButton() const { return take; }
    QPushButton* closeButton() const { return close; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* take = nullptr;
    QPushButton* close = nullptr;
};
