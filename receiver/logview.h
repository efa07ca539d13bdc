#pragma once

#include "diagnostics/loglines.h"

#include <QAbstractScrollArea>
#include <deque>

class QTimer;

// The diagnostic log on screen: a multi-line text field that draws only the
// lines in view, so appending stays as cheap at a million lines as at ten.
// The user types into it like any text field: a caret, Enter splits a line,
// Backspace and Delete remove characters and join lines, Shift with the cursor
// keys or the mouse selects, Ctrl+A/C/X/V select all, copy, cut and paste.
// New lines follow at the end while the view follows the log: it stops when
// the user edits or scrolls back, and takes up again at Ctrl+End, when the
// user scrolls to the bottom, or when the window asks (a new run).
// Edits can be undone and redone (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z); lines that
// arrive are not edits. The undo history keeps its newest steps within a bound.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    const LogLines& lines() const { return log; }
    void setMemoryLimit(qsizetype bytes) { log.setMemoryLimit(bytes); }
    void appendLine(const QString& text);
    void clear();
    // Takes every line out as one edit the user can undo (Ctrl+Z), and follows
    // new lines from the empty log on.
    void clearAsEdit();
    // Shows the end of the log and follows new lines from now on.
    void followEnd();
    bool isFollowing() const { return following; }

    qsizetype caretLine() const { return caret.line; }
    qsizetype caretColumn() const { return caret.column; }
    // The selected text, lines joined by line feeds, as Ctrl+C copies it.
    QString selectedText() const;
    // First line in view.
    qsizetype topLine() const;

    void undo();
    void redo();
    qsizetype undoSteps() const { return qsizetype(undone.size()); }
    // The undo history keeps at most this many steps, and drops its oldest steps
    // while the lines it holds in memory pass `bytes`.
    void setUndoLimits(qsizetype steps, qint64 bytes);

    // The text as a screen reader reads it: lines joined by line feeds.
    qint64 characterCount() const;
    qint64 caretOffset() const { return offsetOf(caret); }
    qint64 anchorOffset() const { return offsetOf(anchor); }
    QString textBetween(qint64 from, qint64 to) const;
    // The line that holds `offset`: its first character, and one past its line feed.
    void lineAround(qint64 offset, qint64& start, qint64& end) const;
    void setSelection(qint64 anchorAt, qint64 caretAt);
    QRect characterRect(qint64 offset) const;
    qint64 offsetAt(const QPoint& point) const;

Q_SIGNALS:
    // Whether old lines cannot move to disk, and why; sent when that changes.
    void diskFailing(bool failing, const QString& cause);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    int lineHeight() const;
    int linesInView() const;
    int xOf(const QString& text, qsizetype column) const;
    Position positionAt(const QPoint& point) const;
    QRect rowRect(qsizetype line) const;
    QString lineText(qsizetype line) const;
    qsizetype lastLine() const;
    void updateScrollRange();
    void setScroll(int top);
    bool hasSelection() const { return caret != anchor; }

    void moveCaret(Position to, bool extend);
    void ensureCaretVisible();
    void repaintLines(qsizetype first, qsizetype last);

    qint64 offsetOf(Position at) const;
    Position positionOf(qint64 offset) const;

    // Edits: each replaces the selection, if any, and stops following.
    void insertText(const QString& text, bool typed = false);
    void deleteSelection();
    void deleteBackward();
    void deleteForward();
    // Puts `lines` in place of `n` lines from `first` on, as one undo step.
    void applyEdit(qsizetype first, qsizetype n, const QStringList& lines, Position after,
                   bool typed);
    void edited();
    void trimUndo();
    void forgetUndo();
    void caretChanged();
    void checkDisk();

    // An edit: where its lines start, how many it put there and took out, the
    // lines it took out (or, once undone, the lines it had put there).
    struct Step
    {
        qsizetype first = 0;
        qsizetype inserted = 0;
        qsizetype removed = 0;
        LogLines::Piece piece = 0;
        Position caretBefore;
        Position anchorBefore;
        Position caretAfter;
    };

    LogLines log;
    Position caret;
    Position anchor;
    bool following = true;
    bool programmaticScroll = false;
    // Holds back the scroll bar's repainting while lines stream in.
    QTimer* barPaint = nullptr;
    std::deque<Step> undone; // steps that can be undone, oldest first
    std::deque<Step> redone; // steps that can be redone, the next last
    bool typingOpen = false; // the next typed characters join the last step
    qsizetype maxSteps = 1000;
    qint64 maxUndoBytes = 16 * 1024 * 1024;
    bool diskWasFailing = false;
};
