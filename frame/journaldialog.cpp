/*
 * Builds a read-only journal dialog from a JournalRead: a red label lists the read failure and the
 * per-line notes, the entries of one device kind become word blocks in a non-wrapping plain-text
 * listing, and Schließen rejects the dialog. Sizing waits for showEvent, which measures the
 * listing's text, fits the window to it within the screen and scrolls to the last line.
 */
#include "frame/journaldialog.h"

#include "frame/appstart.h"
#include "frame/widgetstyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

JournalDialog::JournalDialog(const JournalRead& read, const QString& deviceKind, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("JournalDialog"));
    setWindowTitle(QStringLiteral("Journal"));
    auto* layout = new QVBoxLayout(this);

    // What could not be read comes first, in red: the list below may lack entries.
    QStringList problems = read.notes;
    // The failure is put first so it reads before the per-line notes; with neither, no label is
    // made at all.
    if (!read.failure.isEmpty())
        problems.prepend(QStringLiteral("Journal kann nicht gelesen werden: ") + read.failure);
    if (!problems.isEmpty()) {
        auto* notes = new QLabel(problems.join(QLatin1Char('\n')), this);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setWordWrap(true);
        WidgetStyle::setTextColour(notes, WidgetStyle::paintOf(InfoColour::Red));
        layout->addWidget(notes);
    }

    JournalFilter filter;
    filter.deviceKind = deviceKind;
    QStringList blocks;
    for (const JournalEntry& entry : filterEntries(read.entries, filter))
        blocks << entryWords(entry).join(QLatin1Char('\n'));
    listing = new QPlainTextEdit(this);
    listing->setObjectName(QStringLiteral("entries"));
    listing->setAccessibleName(QStringLiteral("Journaleinträge"));
    listing->setReadOnly(true);
    listing->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Entries are separated by a blank line; an empty filter result shows a placeholder, so the
    // listing is never blank.
    listing->setPlainText(blocks.isEmpty() ? QStringLiteral("Keine Einträge")
                                           : blocks.join(QStringLiteral("\n\n")));
    layout->addWidget(listing);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString JournalDialog::text() const
{
    return listing->toPlainText();
}

void JournalDialog::showEvent(QShowEvent* event)
{
    // As wide as the longest line and as high as the text, within the screen it
    // opens on (less room for the window manager's frame), and wide enough for
    // its title; a longer journal scrolls, its newest entry in view.
    const QSize room = roomOnScreen(parentWidget() ? *parentWidget() : *this).size();
    const QFontMetrics metrics(listing->font());
    const QStringList lines = listing->toPlainText().split(QLatin1Char('\n'));
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // Both sides of the frame and the document margin count; the scroll bar's width is reserved
    // whether or not it appears.
    const int frame = 2 * listing->frameWidth() + 2 * int(listing->document()->documentMargin());
    const int scrollBar = listing->verticalScrollBar()->sizeHint().width();
    const QSize text(textWidth + frame + scrollBar,
                     int(lines.size()) * metrics.lineSpacing() + frame);
    // What the dialog adds around the listing: layout margins, the notes label and the button row.
    const QSize around = sizeHint() - listing->sizeHint();
    const QSize wanted =
        (text + around).expandedTo(QSize(widthForTitle(windowTitle()), 0)).expandedTo(sizeHint());
    // Example: a wanted 900×1400 on 1200×1000 of room becomes 900×1000, and the listing then
    // scrolls.
    resize(wanted.boundedTo(room));
    listing->moveCursor(QTextCursor::End);
    // End then StartOfLine puts the last line in view scrolled fully left, so a wide line does not
    // start cut off.
    listing->moveCursor(QTextCursor::StartOfLine);
    QDialog::showEvent(event);
}
