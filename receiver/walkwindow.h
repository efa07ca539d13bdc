#pragma once

#include "frame/platformservices.h"
#include "walktest/walkrecord.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class DiagListeners;
class DiagRun;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// "Begehung": the walk through a site, heard by the diagnostic window's run.
// Lists the inputs the site expects, detector by detector, and ticks each as
// the receiver reports it triggered, with the time, a1, a2 and the count; says
// what is still missing, which detectors have no file and which detectors were
// heard that the site does not expect. Saves the record as JSON. Not modal: it
// sits beside the diagnostic window, whose child it is.
//
// Its record listens to the run beside the reception statistics. The view is
// redrawn when an input is triggered, at most once per refreshMs, never per
// frame: a busy line costs it nothing.
class WalkWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshMs = 100;

    // `port` names the run's port for the JSON record.
    WalkWindow(DiagListeners& listeners, const DiagRun& run, std::function<QString()> port,
               QWidget* parent);
    ~WalkWindow() override;

    // A fresh walk of the site in `folder` by its plan. While the run goes on,
    // the walk starts now; otherwise with the next START.
    void begin(const QString& folder, Walk::Plan plan);
    const Walk::WalkRecord& record() const { return *walk; }

    FileDialogSettings jsonDialog;

public Q_SLOTS:
    void refresh();
    // "Neu beginnen": the same plan, nothing heard yet.
    void restart();
    void saveJson();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A new record of `plan` in place of the old one, listening to the run.
    void fresh(Walk::Plan plan);
    void fillList();
    void triggered();

    DiagListeners& listeners;
    const DiagRun& run;
    std::function<QString()> port;
    std::unique_ptr<Walk::WalkRecord> walk;
    // The list's row of each expected input, by detector and input.
    std::map<std::pair<int, int>, QTreeWidgetItem*> rows;

    QLabel* folderLabel = nullptr;
    QLabel* summary = nullptr;
    QTreeWidget* list = nullptr;
    QLabel* missing = nullptr;
    QListWidget* notes = nullptr;
    QPushButton* ButNeu = nullptr;
    QPushButton* ButJson = nullptr;
    QPushButton* ButClose = nullptr;
    QTimer* pending = nullptr;
};
