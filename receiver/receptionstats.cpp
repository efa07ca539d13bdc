/*
 * A non-modal window that shows reception statistics as a text table and a timeline picture, and
 * saves them as JSON or as a picture. Each refresh takes a snapshot of the shared Statistics at
 * the platform's current time. It renders the judged report text into the table and a
 * TimelinePicture into the label. The timer drives refresh only between showEvent and hideEvent.
 * The statistics are held by reference, so they must outlive the window.
 */
#include "receiver/receptionstats.h"

#include "configvalues/safesavefile.h"
#include "frame/appstart.h"
#include "frame/systembeep.h"
#include "frame/widgetstyle.h"
#include "survey/surveyreport.h"
#include "survey/timelinepicture.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

using namespace Survey;

// The stats member binds a reference to the caller's Statistics; this window reads it on each
// refresh and save.
ReceptionStatsWindow::ReceptionStatsWindow(const Statistics& statistics, QWidget* parent)
    : QWidget(parent, Qt::Window), stats(statistics)
{
    setObjectName(QStringLiteral("Fempfangsstatistik"));
    setWindowTitle(QStringLiteral("Empfangsstatistik"));
    setWindowModality(Qt::NonModal);

    table = new QPlainTextEdit(this);
    table->setObjectName(QStringLiteral("Tabelle"));
    table->setReadOnly(true);
    table->setLineWrapMode(QPlainTextEdit::NoWrap);
    table->setFont(WidgetStyle::font(WidgetStyle::Face::Courier, 11));
    timeline = new QLabel(this);
    timeline->setObjectName(QStringLiteral("Zeitleiste"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(timeline);
    // Not resizable: the label keeps the picture's own size, so a wide timeline scrolls instead of
    // being squeezed; refresh sets that size.
    scroll->setWidgetResizable(false);
    ButJson = new QPushButton(QStringLiteral("&JSON speichern…"), this);
    ButJson->setObjectName(QStringLiteral("ButJson"));
    ButBild = new QPushButton(QStringLiteral("&Bild speichern…"), this);
    ButBild->setObjectName(QStringLiteral("ButBild"));
    connect(ButJson, &QPushButton::clicked, this, &ReceptionStatsWindow::saveJson);
    connect(ButBild, &QPushButton::clicked, this, &ReceptionStatsWindow::savePicture);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButJson);
    buttons->addWidget(ButBild);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Stretch 3 against 2: of the spare height the picture gets three fifths and the table two
    // fifths.
    layout->addWidget(scroll, 3);
    layout->addWidget(table, 2);
    layout->addLayout(buttons);

    // The file name is overwritten with each chosen path, so the next dialog opens at the file
    // saved last.
    jsonDialog = {QStringLiteral("Statistik speichern"),
                  QStringLiteral("JSON (*.json)|*.json|alle Dateien (*.*)|*.*"),
                  QStringLiteral("json"), QStringLiteral("empfang.json"), true};
    pictureDialog = {QStringLiteral("Bild speichern"),
                     QStringLiteral("PNG-Bild (*.png)|*.png|SVG-Bild (*.svg)|*.svg"),
                     QStringLiteral("png"), QStringLiteral("empfang.png"), true};

    // Created stopped; showEvent starts it and hideEvent stops it.
    timer = new QTimer(this);
    timer->setInterval(refreshMs);
    connect(timer, &QTimer::timeout, this, &ReceptionStatsWindow::refresh);
}

Snapshot ReceptionStatsWindow::current() const
{
    // Each call takes its own snapshot at the moment of the call, so a save does not reuse the one
    // on screen.
    return stats.snapshot(platform().now().toMSecsSinceEpoch());
}

void ReceptionStatsWindow::refresh()
{
    const Snapshot s = current();
    // The report and its judgement come from the same snapshot, so the verdict matches the numbers
    // beside it.
    table->setPlainText(reportText(s, judge(s)));
    const QImage picture = TimelinePicture(s, stats.timeline()).image();
    timeline->setPixmap(QPixmap::fromImage(picture));
    // Needed because the scroll area does not resize the label; without it a grown picture would
    // be clipped.
    timeline->resize(picture.size());
}

void ReceptionStatsWindow::showEvent(QShowEvent* event)
{
    // The whole timeline's width where the screen has it; on a small screen the
    // window keeps within it (less room for the window manager's frame) and its
    // picture and table scroll.
    if (!event->spontaneous()) {
        // Sized only for a show the program asks for, not one the window system makes. Example:
        // with 1280×700 room the height 760 is cut to 700.
        const QRect room = roomOnScreen(parentWidget() ? *parentWidget() : *this);
        resize(QSize(TimelinePicture::width + 40, 760).boundedTo(room.size()));
        if (!room.contains(QRect(pos(), size())))
            move(room.topLeft());
    }
    QWidget::showEvent(event);
    // Shown filled at once, not empty until the first tick a second later.
    refresh();
    timer->start();
}

void ReceptionStatsWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it, as it closes the other dialogs; the table and picture
    // pass it on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReceptionStatsWindow::hideEvent(QHideEvent* event)
{
    // Hidden, it costs nothing.
    timer->stop();
    QWidget::hideEvent(event);
}

void ReceptionStatsWindow::saveJson()
{
    const QString chosen = platform().chooseFile(this, jsonDialog);
    // An empty path means the dialog was cancelled: beep and keep the last file name.
    if (chosen.isEmpty()) {
        systemBeep();
        return;
    }
    jsonDialog.fileName = chosen;
    const Snapshot s = current();
    QString why;
    // On failure saveWholeFile fills why, shown as "path: why".
    if (!saveWholeFile(chosen,
                       QJsonDocument(reportJson(s, judge(s), stats.timeline()))
                           .toJson(QJsonDocument::Indented),
                       why))
        platform().showError(this, windowTitle(), chosen + QStringLiteral(": ") + why);
}

void ReceptionStatsWindow::savePicture()
{
    const QString chosen = platform().chooseFile(this, pictureDialog);
    if (chosen.isEmpty()) {
        systemBeep();
        return;
    }
    pictureDialog.fileName = chosen;
    QString why;
    if (!TimelinePicture(current(), stats.timeline()).save(chosen, why))
        platform().showError(this, windowTitle(), chosen + QStringLiteral(": ") + why);
}
