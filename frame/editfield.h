#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// An edit field of the settings forms. The window's rules are wired to its
// signals:
// - clicked(): a mouse click into the field (the field has already selected its
//   whole text, so typing replaces it; focus arriving selects it too);
// - committed(): the typed text is to be taken into the image. It is emitted when
//   the focus moves to another control of the window and when Enter goes down or
//   comes up (one of the two, chosen per field). An Enter release counts only
//   when the field also received that key's press: the release of an Enter that
//   confirmed a dialog or chose a menu command does not commit. A menu opening,
//   the menu bar taking the keyboard, the window losing activation or the program
//   putting the focus aside do not commit by themselves; a command that works on
//   the image (a transfer, a save, a comparison) first confirms a pending text
//   with confirmPending(), as Enter would. After an Enter commit the field
//   selects its whole text again.
//
// The field shows its text from the start whenever it does not have the focus
// (a text too long for the field shows its beginning, not its end), and the
// whole-text selection keeps the caret at the start for the same reason.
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

    // Selects the whole text with the caret at its start, so the field shows
    // the beginning of a text longer than itself.
    void selectWholeText();
    // Scrolls back to the start of the text, as after a refresh.
    void showFromStart();
    // Marks the text as a stored value the field cannot show as it is stored:
    // red, with `note` (naming the whole value) as its tooltip in place of the
    // field's hint. An empty note takes the mark away; so does typing.
    void markStoredValue(const QString& note);
    // Whether the whole text fits into the field, so none of it is hidden.
    bool showsWholeText() const;
    // Commits a pending text as Enter would; nothing when none is pending.
    void confirmPending();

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
    QString shownText;     // the text as the last change left it
    QString markNote;      // see markStoredValue
    QPalette plainPalette; // colours and hint while no mark is shown
    QString plainToolTip;
    bool enterDown = false; // this field received the press of the Enter now held
    // The user has typed into the field since its text was last set by the
    // program or committed.
    bool pending = false;
    bool userEdit = false; // a textChanged that follows belongs to the user's edit
    bool takingBack = false;
};

// The transmit power list of the receiver and detector forms: an editable combo
// box whose userChanged(index) reports the user's choice. A choice from the list
// (click, arrow keys, the wheel) reports at once. Typed text reports when Enter
// goes down or the focus moves to another control, like an edit field: the item
// whose text it matches with spaces ignored ("4" is " 4"), or -1 with the
// correction beep when it matches none. The wheel acts only while the box has
// the focus and never gives it the focus, so scrolling past it changes nothing.
// Changes the program makes report nothing.
class ChoiceBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ChoiceBox(const QStringList& items, QWidget* parent = nullptr);

    // The item whose text equals `text` with all spaces ignored, or -1.
    int itemMatching(const QString& text) const;
    // Shows item `index` as the refresh does: selecting the item the box shows
    // already would leave typed text in place, so the item's text is put back.
    void showItem(int index);
    // Text typed and not yet taken is taken now, as Enter would.
    void confirmPending() { takeTypedText(); }

Q_SIGNALS:
    void userChanged(int index);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void takeTypedText();

    bool typed = false;   // text typed since the last choice
    bool leaving = false; // the base class's own handling of leaving runs
};

// The receiver's and the detector's transmit power box "HFpower": the power
// list in green Courier, showing the highest power, named for a screen reader
// and given to `caption` as its buddy.
ChoiceBox* transmitPowerBox(QWidget* parent, QLabel* caption);

// Confirms, as Enter would, the text typed but not yet committed in any edit
// field or transmit power box under `form`, so a command that works on the image
// (a transfer, a save, a comparison, a site check) takes what the user sees.
// Corrections beep as for Enter.
void confirmPendingEdits(QWidget* form);

// True for the focus changes that must not commit a field: a menu or the menu bar
// taking the keyboard, another window becoming active, or the program putting the
// focus aside (focusAsideReason).
bool focusLeavesWithoutCommit(Qt::FocusReason reason);

// The reason the program gives when it moves the focus out of the form without
// the user leaving a field: a transfer starting, or a refresh disabling the
// focused control.
constexpr Qt::FocusReason focusAsideReason = Qt::NoFocusReason;
