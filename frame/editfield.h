#pragma once

#include <QComboBox>
#include <QLineEdit>

// An edit field of the settings forms. The window's rules are wired to its
// signals:
// - clicked(): a mouse click into the field (the field has already selected its
//   whole text, so typing replaces it; focus arriving selects it too);
// - committed(): the typed text is to be taken into the image. It is emitted when
//   the focus moves to another control of the window and when Enter goes down or
//   comes up (one of the two, chosen per field). A menu opening, the menu bar
//   taking the keyboard or the window losing activation do not commit: menu
//   commands work on the image as it was, and the next refresh replaces the
//   pending text. After an Enter commit the field selects its whole text again.
//
// The typed-length limit applies to what the user types or pastes only; the
// program may show a longer text (a stored 200 in a two-character field).
class EditField : public QLineEdit
{
    Q_OBJECT
public:
    enum class EnterCommit { OnKeyUp, OnKeyDown };

    EditField(int typedLimit, EnterCommit enter, QWidget* parent = nullptr);

    int typedLimit() const { return limit; }

Q_SIGNALS:
    void clicked();
    void committed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void commitByEnter();
    void limitTypedLength(const QString& text);

    int limit;
    EnterCommit enter;
    QString shownText; // the text as the last change left it
};

// The transmit power list of the receiver and detector forms: an editable combo
// box whose userChanged(index) reports a choice from the list or typed text (the
// index of the item that matches the typed text exactly, or -1). Changes the
// program makes report nothing.
class ChoiceBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ChoiceBox(const QStringList& items, QWidget* parent = nullptr);

Q_SIGNALS:
    void userChanged(int index);
};

// True for the focus changes that must not commit a field: a menu or the menu bar
// taking the keyboard, or another window becoming active.
bool focusLeavesWithoutCommit(Qt::FocusReason reason);
