#pragma once

#include "loglines.h"

#include <QAbstractScrollArea>

class QTimer;

// The diagnostic log on screen: a multi-line text field that draws only the
// lines in view, so appending stays as cheap at a million lines as at ten.
// The user types into it like any text field: a caret, Enter splits a line,
// Backspace and Delete remove characters and join lines, Shift with the cursor
// keys or the mouse selects, Ctrl+A/C/X/V select all, copy, cut and paste.
// New lines follow at the end while the view follows the log: it stops when
// the user edits or scrolls back, and takes up again at Ctrl+End, when the
// user scrolls to the bottom, or when the window asks (a new run).
class LogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    const LogLines& lines() const { return log; }
    void setMemoryLimit(qsizetype bytes) { log.setMemoryLimit(bytes); }
    void appendLine(const QString& text);
    void clear();
    // Shows the end of the log and follows new lines from now on.
    void followEnd();
    bool isFollowing() const { return following; }

    qsizetype caretLine() const { return caret.line; }
    qsizetype caretColumn() const { return caret.column; }
    // The selected text, lines joined by line feeds, as Ctrl+C copies it.
    QString selectedText() const;
    // First line in view.
    qsizetype topLine() const;

protected:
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

    // Edits: each replaces the selection, if any, and stops following.
    void insertText(const QString& text);
    void deleteSelection();
    void deleteBackward();
    void deleteForward();
    void edited();

    LogLines log;
    Position caret;
    Position anchor;
    bool following = true;
    bool programmaticScroll = false;
    // Holds back the scroll bar's repainting while lines stream in.
    QTimer* barPaint = nullptr;
};
