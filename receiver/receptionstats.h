#pragma once

#include "frame/platformservices.h"
#include "survey/surveystats.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// "Empfangsstatistik": the reception statistics of the diagnostic window's
// current run, the table in words and the timeline, refreshed every second
// while it is shown; saves them as JSON and as a picture. Not modal: it sits
// beside the diagnostic window (whose child it is, so the modal diagnostic
// window leaves it usable).
class ReceptionStatsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshMs = 1000;

    ReceptionStatsWindow(const Survey::Statistics& stats, QWidget* parent);

    FileDialogSettings jsonDialog;
    FileDialogSettings pictureDialog;

public Q_SLOTS:
    void refresh();
    void saveJson();
    void savePicture();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Survey::Snapshot current() const;

    const Survey::Statistics& stats;
    QPlainTextEdit* table = nullptr;
    QLabel* timeline = nullptr;
    QPushButton* ButJson = nullptr;
    QPushButton* ButBild = nullptr;
    QTimer* timer = nullptr;
};
