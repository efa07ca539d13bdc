#include "frame/editfield.h"

#include "frame/choiceboxaccessible.h"
#include "frame/systembeep.h"
#include "frame/widgetstyle.h"
#include "settings/radiosettings.h"
#include "settings/settingkeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>

namespace {

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

} // namespace

bool focusLeavesWithoutCommit(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason ||
           reason == Qt::ActiveWindowFocusReason || reason == focusAsideReason;
}

EditField::EditField(int typedLimit, EnterCommit enterCommit, QWidget* parent)
    : QLineEdit(parent), limit(typedLimit), enter(enterCommit)
{
    // Connected first: the textChanged that follows a user's edit keeps the text
    // pending, one from the program (setText, a refresh) does not.
    connect(this, &QLineEdit::textEdited, this, [this] {
        pending = true;
        userEdit = true;
    });
    // The text itself, not the signal's copy: a take-back below changes it again
    // before a stale textChanged of the edit it took back arrives.
    connect(this, &QLineEdit::textChanged, this, [this] {
        shownText = text();
        if (takingBack)
            return;
        if (!userEdit)
            pending = false;
        userEdit = false;
    });
    // textEdited comes only from the user (typing, pasting, dropping, undo), and
    // before textChanged, so shownText still holds the text before the edit.
    connect(this, &QLineEdit::textEdited, this, &EditField::limitTypedLength);
    // What the user types is theirs, not the stored value the mark speaks of.
    connect(this, &QLineEdit::textEdited, this, [this] { markStoredValue(QString()); });
}

void EditField::limitTypedLength(const QString& text)
{
    // An edit that makes the text longer than the limit is taken back, unless it
    // makes it shorter (a longer text the program showed can still be cut down).
    if (text.size() <= limit || text.size() <= shownText.size())
        return;
    const qsizetype cursor = cursorPosition() - (text.size() - shownText.size());
    takingBack = true;
    setText(shownText);
    takingBack = false;
    setCursorPosition(int(std::max<qsizetype>(0, cursor)));
}

void EditField::selectWholeText()
{
    setSelection(int(text().size()), -int(text().size()));
}

void EditField::showFromStart()
{
    setCursorPosition(0);
}

void EditField::markStoredValue(const QString& note)
{
    if (note == markNote)
        return;
    if (markNote.isEmpty()) {
        plainPalette = palette();
        plainToolTip = toolTip();
    }
    markNote = note;
    if (note.isEmpty()) {
        setPalette(plainPalette);
        setToolTip(plainToolTip);
        return;
    }
    WidgetStyle::setTextColour(this, WidgetStyle::red);
    setToolTip(note);
}

bool EditField::showsWholeText() const
{
    // The room QLineEdit draws its text in: the contents rectangle less the
    // text margins and its own margin of 2 px at each side.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(text()) <= contents.width() - 2 * 2;
}

void EditField::focusInEvent(QFocusEvent* event)
{
    enterDown = false;
    QLineEdit::focusInEvent(event);
    // Coming back from a menu or another window leaves the selection as it was.
    if (!focusLeavesWithoutCommit(event->reason()))
        selectWholeText();
}

void EditField::focusOutEvent(QFocusEvent* event)
{
    enterDown = false;
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!focusLeavesWithoutCommit(reason)) {
        pending = false;
        Q_EMIT committed();
    }
    // A menu or another window only borrows the keyboard: the caret stays.
    if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
        reason != Qt::ActiveWindowFocusReason)
        showFromStart();
}

void EditField::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        enterDown = true;
        if (enter == EnterCommit::OnKeyDown && !event->isAutoRepeat())
            commitByEnter();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditField::keyReleaseEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        // A release whose press went to a dialog or a menu is not the user
        // confirming this field.
        if (enter == EnterCommit::OnKeyUp && enterDown && !event->isAutoRepeat())
            commitByEnter();
        if (!event->isAutoRepeat())
            enterDown = false;
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void EditField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    selectWholeText();
    Q_EMIT clicked();
}

void EditField::commitByEnter()
{
    pending = false;
    Q_EMIT committed();
    selectWholeText();
}

void EditField::confirmPending()
{
    if (!pending)
        return;
    pending = false;
    Q_EMIT committed();
    // A field that keeps the keyboard selects its text as after Enter; one the
    // focus has left shows its beginning, as after leaving it.
    if (hasFocus())
        selectWholeText();
    else
        showFromStart();
}

void confirmPendingEdits(QWidget* form)
{
    if (!form)
        return;
    for (EditField* field : form->findChildren<EditField*>())
        field->confirmPending();
    for (ChoiceBox* box : form->findChildren<ChoiceBox*>())
        box->confirmPending();
}

ChoiceBox* transmitPowerBox(QWidget* parent, QLabel* caption)
{
    auto* box = new ChoiceBox(RadioSettings::powerItems(), parent);
    box->setObjectName(QLatin1String(SettingKeys::HFpower));
    box->setFont(WidgetStyle::font(WidgetStyle::Face::Courier, 13, true));
    WidgetStyle::setTextColour(box, WidgetStyle::green);
    box->setCurrentIndex(RadioSettings::highestPower); // "10"
    // A screen reader on Linux names a combo box by its label, elsewhere by the name.
    box->setAccessibleName(QStringLiteral("Sendeleistung (dBm)"));
    caption->setBuddy(box);
    return box;
}

ChoiceBox::ChoiceBox(const QStringList& items, QWidget* parent) : QComboBox(parent)
{
    installChoiceBoxAccessible();
    setEditable(true);
    // A combo box takes the focus from a wheel turn over it, and would then
    // change with that same turn: the focus comes by click and Tab only.
    setFocusPolicy(Qt::StrongFocus);
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: "1" must not become "10" behind the user's back.
    setCompleter(nullptr);
    addItems(items);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Leaving the box lets the base class match the typed text itself; the
        // text was taken just before.
        if (leaving)
            return;
        typed = false;
        Q_EMIT userChanged(index);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed = true; });
}

int ChoiceBox::itemMatching(const QString& text) const
{
    const QString wanted = withoutSpaces(text);
    for (int i = 0; i < count(); ++i)
        if (withoutSpaces(itemText(i)) == wanted)
            return i;
    return -1;
}

void ChoiceBox::showItem(int index)
{
    setCurrentIndex(index);
    if (currentText() != itemText(index))
        setEditText(itemText(index));
}

void ChoiceBox::takeTypedText()
{
    if (!typed)
        return;
    typed = false;
    const int index = itemMatching(currentText());
    if (index < 0) {
        systemBeep();
    } else {
        setCurrentIndex(index);
        setEditText(itemText(index));
    }
    Q_EMIT userChanged(index);
}

void ChoiceBox::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        if (!event->isAutoRepeat())
            takeTypedText();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ChoiceBox::focusOutEvent(QFocusEvent* event)
{
    if (!focusLeavesWithoutCommit(event->reason()))
        takeTypedText();
    leaving = true;
    QComboBox::focusOutEvent(event);
    leaving = false;
}

void ChoiceBox::wheelEvent(QWheelEvent* event)
{
    // Passed on to the form, as for any control the wheel does not act on.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
