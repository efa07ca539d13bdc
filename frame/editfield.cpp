#include "editfield.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

bool focusLeavesWithoutCommit(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason ||
           reason == Qt::ActiveWindowFocusReason;
}

EditField::EditField(int typedLimit, EnterCommit enterCommit, QWidget* parent)
    : QLineEdit(parent), limit(typedLimit), enter(enterCommit)
{
    // The text itself, not the signal's copy: a take-back below changes it again
    // before a stale textChanged of the edit it took back arrives.
    connect(this, &QLineEdit::textChanged, this, [this] { shownText = text(); });
    // textEdited comes only from the user (typing, pasting, dropping, undo), and
    // before textChanged, so shownText still holds the text before the edit.
    connect(this, &QLineEdit::textEdited, this, &EditField::limitTypedLength);
}

void EditField::limitTypedLength(const QString& text)
{
    // An edit that makes the text longer than the limit is taken back, unless it
    // makes it shorter (a longer text the program showed can still be cut down).
    if (text.size() <= limit || text.size() <= shownText.size())
        return;
    const qsizetype cursor = cursorPosition() - (text.size() - shownText.size());
    setText(shownText);
    setCursorPosition(int(std::max<qsizetype>(0, cursor)));
}

void EditField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from a menu or another window leaves the selection as it was.
    if (!focusLeavesWithoutCommit(event->reason()))
        selectAll();
}

void EditField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!focusLeavesWithoutCommit(event->reason()))
        Q_EMIT committed();
}

void EditField::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        if (enter == EnterCommit::OnKeyDown)
            commitByEnter();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditField::keyReleaseEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        if (enter == EnterCommit::OnKeyUp && !event->isAutoRepeat())
            commitByEnter();
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void EditField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    selectAll();
    Q_EMIT clicked();
}

void EditField::commitByEnter()
{
    Q_EMIT committed();
    selectAll();
}

ChoiceBox::ChoiceBox(const QStringList& items, QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    addItems(items);
    connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT userChanged(index); });
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { Q_EMIT userChanged(findText(text, Qt::MatchExactly)); });
}
