#pragma once

#include "loglines.h"

#include <QAbstractScrollArea>

class QLineEdit;

// The diagnostic log on screen: a multi-line text field that draws only the
// lines in view, so appending stays as cheap at a million lines as at ten.
// Lines are selected with the mouse or the cursor keys (Shift extends, Ctrl+A
// selects all, Ctrl+C copies); a double-click, F2, Enter or typing edits the
// current line in place, Enter or leaving the line keeps the edit, Escape drops
// it. New lines follow at the end while the last line is in view.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    const LogLines& lines() const { return log; }
    void appendLine(const QString& text);
    void clear();

    qsizetype currentLine() const { return current; }
    // The selected lines, as Ctrl+C copies them.
    QString selectedText() const;
    bool isEditing() const;
    // Keeps what is typed into the line being edited.
    void commitEdit() { finishEditing(true); }
    // First line in view.
    qsizetype topLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int lineHeight() const;
    int linesInView() const;
    qsizetype lineAt(int y) const;
    QRect rowRect(qsizetype line) const;
    void updateScrollRange();
    void moveCurrent(qsizetype line, bool extend);
    void ensureVisible(qsizetype line);
    void startEditing(const QString& typed = QString());
    void finishEditing(bool keep);
    void placeEditor();
    bool eventFilter(QObject* watched, QEvent* event) override;

    LogLines log;
    qsizetype current = -1; // -1: no line chosen yet
    qsizetype anchor = -1;
    QLineEdit* editor = nullptr;
    qsizetype editedLine = -1;
};
