/*
 * Shows a walk through a site as a list of its expected detector inputs and keeps it current while
 * the diagnostic run reports triggers. fresh builds a ViewedRecord of the plan, takes the old
 * record out of the run's listeners and adds the new one, rebuilds the rows from the record's
 * expected detectors and inputs, and redraws. A trigger reported to the record, or a new run start
 * that clears it, only starts the single-shot pending timer. Its timeout calls refresh, which
 * rereads every row, the summary, the missing line and the notes from the record. saveJson writes
 * the same record, with the port's name, as indented JSON.
 */
#include "receiver/walkwindow.h"

#include "configvalues/safesavefile.h"
#include "diagnostics/diaglisteners.h"
#include "diagnostics/diagrun.h"
#include "frame/appstart.h"
#include "frame/systembeep.h"
#include "frame/widgetstyle.h"
#include "walktest/walkjson.h"
#include "walktest/walktext.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Walk;

namespace {

// Column indices of the tree. ColumnCount stays last, so it equals the number of columns and
// bounds the loops that run from TimeColumn to the last column.
enum Column { NameColumn, TimeColumn, A1Column, A2Column, CountColumn, ColumnCount };

QString summaryText(const WalkRecord& record)
{
    // For example, 3 triggered of 8 expected gives "Begehung: 3 von 8 erwarteten Eingängen
    // ausgelöst".
    return QStringLiteral("Begehung: %1 von %2 erwarteten Eingängen ausgelöst")
        .arg(record.triggeredInputs())
        .arg(record.expectedInputs());
}

QString missingText(const WalkRecord& record)
{
    // The text depends only on whether missing() is empty; refresh picks the colour separately
    // from complete().
    QStringList names;
    for (const MissingInput& m : record.missing())
        names << inputName(m.detector, m.input);
    return names.isEmpty() ? QStringLiteral("Alle erwarteten Eingänge ausgelöst.")
                           : QStringLiteral("Fehlt: %1").arg(names.join(QStringLiteral(", ")));
}

// The record, which tells the view when a new run has cleared it as well.
class ViewedRecord final : public WalkRecord
{
public:
    ViewedRecord(Plan plan, std::function<void()> cleared)
        : WalkRecord(std::move(plan)), cleared(std::move(cleared))
    {}
    // The base runs first, so the view is told only after the record has taken the new start.
    void runStarted(const QDateTime& at) override
    {
        WalkRecord::runStarted(at);
        cleared();
    }

private:
    std::function<void()> cleared;
};

} // namespace

// Until begin is called, walk is a plain record of an empty plan that is not in the listeners, so
// record() and refresh already have something to read.
WalkWindow::WalkWindow(DiagListeners& listenerList, const DiagRun& diagRun,
                       std::function<QString()> portName, QWidget* parent)
    : QWidget(parent, Qt::Window), listeners(listenerList), run(diagRun), port(std::move(portName)),
      walk(std::make_unique<WalkRecord>(Plan{}))
{
    setObjectName(QStringLiteral("Fbegehung"));
    setWindowTitle(QStringLiteral("Begehung"));
    setWindowModality(Qt::NonModal);

    folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setWordWrap(true);
    // With an ignored horizontal size policy, a long folder path wraps inside the window instead
    // of widening it.
    folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setFont(WidgetStyle::font(WidgetStyle::Face::Arial, 13, true));
    WidgetStyle::setTextColour(summary, WidgetStyle::navy);

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("inputs"));
    list->setAccessibleName(QStringLiteral("Erwartete Eingänge"));
    list->setColumnCount(ColumnCount);
    list->setHeaderLabels({QStringLiteral("Melder / Eingang"), QStringLiteral("Zeit"),
                           QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("Anzahl")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(false);
    // Only the name column stretches; the time, a1, a2 and count columns take the width of their
    // contents.
    list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int c = TimeColumn; c < ColumnCount; ++c)
        list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    missing = new QLabel(this);
    missing->setObjectName(QStringLiteral("missing"));
    missing->setWordWrap(true);
    missing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    missing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes = new QListWidget(this);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setAccessibleName(QStringLiteral("Hinweise"));
    notes->setWordWrap(true);

    ButNeu = new QPushButton(QStringLiteral("&Neu beginnen"), this);
    ButNeu->setObjectName(QStringLiteral("ButNeu"));
    ButJson = new QPushButton(QStringLiteral("&JSON speichern…"), this);
    ButJson->setObjectName(QStringLiteral("ButJson"));
    ButClose = new QPushButton(QStringLiteral("&Schließen"), this);
    ButClose->setObjectName(QStringLiteral("ButClose"));
    connect(ButNeu, &QPushButton::clicked, this, &WalkWindow::restart);
    connect(ButJson, &QPushButton::clicked, this, &WalkWindow::saveJson);
    connect(ButClose, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButNeu);
    buttons->addWidget(ButJson);
    buttons->addStretch();
    buttons->addWidget(ButClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(summary);
    layout->addWidget(list, 3);
    layout->addWidget(missing);
    layout->addWidget(notes, 1);
    layout->addLayout(buttons);

    // saveJson stores the chosen name back into fileName, so the next dialog offers the last file
    // saved.
    jsonDialog = {QStringLiteral("Begehung speichern"),
                  QStringLiteral("JSON (*.json)|*.json|alle Dateien (*.*)|*.*"),
                  QStringLiteral("json"), QStringLiteral("begehung.json"), true};

    // Triggers come in bursts, a faulty input at every frame: the view follows
    // them a few times a second.
    pending = new QTimer(this);
    // Single-shot timer: triggered starts it only while it is idle. Triggers at 0, 30 and 80 ms
    // therefore give one refresh at 100 ms, and a trigger at 120 ms gives the next one at 220 ms.
    pending->setSingleShot(true);
    pending->setInterval(refreshMs);
    connect(pending, &QTimer::timeout, this, &WalkWindow::refresh);
}

WalkWindow::~WalkWindow()
{
    // This runs in the body, before the members are destroyed, so the listeners lose the record
    // before the unique_ptr frees it.
    listeners.remove(walk.get());
}

void WalkWindow::begin(const QString& folder, Plan plan)
{
    folderLabel->setText(QStringLiteral("Anlage: ") + QDir::toNativeSeparators(folder));
    fresh(std::move(plan));
}

void WalkWindow::restart()
{
    // fresh takes its plan by value, so the current plan is copied into the argument before fresh
    // replaces and frees the record that owns it.
    fresh(walk->plan());
}

void WalkWindow::fresh(Plan plan)
{
    // The old record leaves the listeners before the assignment below destroys it.
    listeners.remove(walk.get());
    // Both the clear callback and the trigger observer only call triggered. The lambdas capture
    // this, and the window owns the record.
    walk = std::make_unique<ViewedRecord>(std::move(plan), [this] { triggered(); });
    walk->setObserver([this](const Trigger&) { triggered(); });
    // Begun during a run, the walk begins now: each detector's next report is
    // its baseline.
    if (run.running())
        walk->runStarted(run.now());
    // The record is added after its runStarted, so the run's listeners only see it once its start
    // is set. The runStarted call also starts pending through the clear callback, and the refresh
    // below stops it again.
    listeners.add(walk.get());
    fillList();
    refresh();
}

void WalkWindow::triggered()
{
    if (!pending->isActive())
        pending->start();
}

void WalkWindow::fillList()
{
    // rows points at items of the list. clear() deletes those items, so the map is emptied
    // together with them.
    list->clear();
    rows.clear();
    for (const auto& [address, r] : walk->detectors()) {
        // Detectors the plan does not expect get no rows; refresh lists the record's unexpected()
        // entries in the notes instead.
        if (!r.expected)
            continue;
        // Detector and input rows are all top-level items. The input rows are indented only by the
        // leading spaces of their text.
        auto* detector = new QTreeWidgetItem(list);
        detector->setText(NameColumn, QStringLiteral("Melder %1  (%2)")
                                          .arg(address)
                                          .arg(r.file.isEmpty() ? withoutFileText() : r.file));
        detector->setFirstColumnSpanned(true);
        QFont bold = detector->font(NameColumn);
        bold.setBold(true);
        detector->setFont(NameColumn, bold);
        // Inputs are indexed by their number from 1 to inputCount, and only the expected ones get
        // a row.
        for (int k = 1; k <= inputCount; ++k) {
            if (!r.inputs[std::size_t(k)].expected)
                continue;
            auto* input = new QTreeWidgetItem(list);
            input->setText(NameColumn, QStringLiteral("    Eingang %1").arg(k));
            // The row carries its detector address and input number in two user roles.
            input->setData(NameColumn, Qt::UserRole, address);
            input->setData(NameColumn, Qt::UserRole + 1, k);
            // Ticked by what the receiver heard, never by a click.
            input->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            for (int c = TimeColumn; c < ColumnCount; ++c)
                input->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            // This is the key refresh walks. It exists only for expected inputs of expected
            // detectors.
            rows[{address, k}] = input;
        }
    }
}

void WalkWindow::refresh()
{
    // Stopping the timer here means a direct call, from fresh or showEvent, also cancels a redraw
    // that is still waiting.
    pending->stop();
    summary->setText(summaryText(*walk));
    for (const auto& [key, item] : rows) {
        // at() finds each key, because the rows were built by fillList from this same record, and
        // fresh calls fillList each time it replaces the record.
        const InputRecord& input = walk->detectors().at(key.first).inputs[std::size_t(key.second)];
        item->setCheckState(NameColumn, input.triggered() ? Qt::Checked : Qt::Unchecked);
        // Until an input is triggered, its time, a1, a2 and count cells stay empty. Once it is,
        // the time shown is that of its first trigger.
        item->setText(TimeColumn, input.triggered()
                                      ? input.first.toString(QStringLiteral("HH:mm:ss"))
                                      : QString());
        item->setText(A1Column, input.triggered() ? QString::number(input.a1) : QString());
        item->setText(A2Column, input.triggered() ? QString::number(input.a2) : QString());
        item->setText(CountColumn, input.triggered() ? QString::number(input.count) : QString());
    }
    missing->setText(missingText(*walk));
    // Navy once the record is complete, red while anything is missing.
    WidgetStyle::setTextColour(missing, walk->complete() ? WidgetStyle::navy : WidgetStyle::red);

    QStringList lines;
    for (const auto& [address, r] : walk->detectors())
        if (r.expected && r.file.isEmpty())
            lines << QStringLiteral("Melder %1: %2").arg(address).arg(withoutFileText());
    for (const int n : walk->unexpected())
        lines << QStringLiteral("Hinweis: %1").arg(unexpectedText(n));
    QStringList shown;
    for (int i = 0; i < notes->count(); ++i)
        shown << notes->item(i)->text();
    // The notes are rebuilt only when their text has changed. A refresh that finds the same lines
    // leaves the list, its selection and its scroll position untouched.
    if (shown != lines) {
        notes->clear();
        notes->addItems(lines);
    }
}

void WalkWindow::saveJson()
{
    const QString chosen = platform().chooseFile(this, jsonDialog);
    // An empty choice, such as a cancelled dialog, only beeps and writes nothing.
    if (chosen.isEmpty()) {
        systemBeep();
        return;
    }
    jsonDialog.fileName = chosen;
    QString why;
    // Without a port callback, the record is written with an empty port name. A failed save shows
    // the path and the reason under the window's title.
    if (!saveWholeFile(chosen,
                       QJsonDocument(walkJson(*walk, port ? port() : QString()))
                           .toJson(QJsonDocument::Indented),
                       why))
        platform().showError(this, windowTitle(), chosen + QStringLiteral(": ") + why);
}

void WalkWindow::showEvent(QShowEvent* event)
{
    // Its own size where the screen has it; on a small screen it keeps within
    // it and the lists scroll.
    if (!event->spontaneous()) {
        // Non-spontaneous shows come from the program, not the window system. On those, the window
        // takes 720×640 bounded by the room on screen: a room of 1024×600 gives 720×600. It moves
        // to the room's top-left corner only if it would not fit where it is.
        const QRect room = roomOnScreen(parentWidget() ? *parentWidget() : *this);
        resize(QSize(720, 640).boundedTo(room.size()));
        if (!room.contains(QRect(pos(), size())))
            move(room.topLeft());
    }
    QWidget::showEvent(event);
    // Showing redraws at once, so the window does not open with stale rows while the timer waits.
    refresh();
}

void WalkWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it, as it closes the other dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a bare Escape closes. Any other key, or Escape with modifiers, goes to QWidget.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
