// The edits of the log view and their undo history.

#include "receiver/logview.h"

#include <QAccessible>
#include <QScrollBar>
#include <algorithm>
#include <limits>

// --- edits --------------------------------------------------------------------

void LogView::insertText(const QString& text, bool typed)
{
    // Carriage returns are dropped so CRLF text gives plain lines; split yields one more piece
    // than there are line feeds, so "x\ny" gives 2 pieces and "" gives one empty piece.
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    QStringList lines = clean.split(QLatin1Char('\n'));
    const Position from = std::min(caret, anchor);
    const Position to = std::max(caret, anchor);
    const QString before = lineText(from.line).left(from.column);
    const QString after = lineText(to.line).mid(to.column);
    const qsizetype pieces = lines.size();
    // The caret after the edit sits at the end of the inserted text. Inserting "x" after "ab"
    // gives {line, 3}; inserting "x\ny" gives {line + 1, 1}.
    const Position end{from.line + pieces - 1,
                       (pieces == 1 ? before.size() : 0) + lines.last().size()};
    lines.first().prepend(before);
    lines.last().append(after);
    // Lines from.line to to.line are replaced by the new ones; an empty log has no line to
    // replace, so the count is 0. Only single-line typing without a selection can merge into the
    // previous step.
    applyEdit(from.line, log.isEmpty() ? 0 : to.line - from.line + 1, lines, end,
              typed && pieces == 1 && !hasSelection());
}

void LogView::deleteSelection()
{
    if (!hasSelection())
        return;
    const Position from = std::min(caret, anchor);
    const Position to = std::max(caret, anchor);
    const QString joined = log.line(from.line).left(from.column) + log.line(to.line).mid(to.column);
    // When everything is selected and nothing remains, all lines go, so the log becomes empty
    // rather than holding one empty line.
    if (joined.isEmpty() && from.line == 0 && to.line == lastLine())
        applyEdit(0, log.size(), {}, from, false);
    else
        applyEdit(from.line, to.line - from.line + 1, {joined}, from, false);
}

void LogView::deleteBackward()
{
    if (hasSelection()) {
        deleteSelection();
    } else if (caret.column > 0) {
        QString text = log.line(caret.line);
        text.remove(caret.column - 1, 1);
        // Removes the character left of the caret within the line.
        applyEdit(caret.line, 1, {text}, {caret.line, caret.column - 1}, false);
    } else if (caret.line > 0) {
        const QString previous = log.line(caret.line - 1);
        applyEdit(caret.line - 1, 2, {previous + log.line(caret.line)},
                  {caret.line - 1, previous.size()}, false);
    }
}

void LogView::deleteForward()
{
    if (hasSelection()) {
        deleteSelection();
    } else if (log.isEmpty()) {
        return;
    } else if (caret.column < log.line(caret.line).size()) {
        QString text = log.line(caret.line);
        text.remove(caret.column, 1);
        applyEdit(caret.line, 1, {text}, caret, false);
    } else if (caret.line < lastLine()) {
        applyEdit(caret.line, 2, {log.line(caret.line) + log.line(caret.line + 1)}, caret, false);
    }
}

// Merging requires that the last step replaced exactly one line with one at the same index and
// that the caret has not moved since. The line then changes in place while the step keeps its
// original piece, so one undo restores the text before the whole typing run.
void LogView::applyEdit(qsizetype first, qsizetype n, const QStringList& lines, Position after,
                        bool typed)
{
    // Characters typed one after another on one line are one step.
    if (typed && typingOpen && !undone.empty() && undone.back().first == first &&
        undone.back().inserted == 1 && n == 1 && lines.size() == 1 &&
        undone.back().caretAfter == caret) {
        log.replace(first, lines.first());
        undone.back().caretAfter = after;
    } else {
        // exchange returns a handle to the lines it took out; 0 means the edit failed and nothing
        // changed.
        const LogLines::Piece taken = log.exchange(first, n, lines);
        if (taken == 0)
            return; // a line on disk could not be read: the log stays as it was
        // A new edit ends the redo history, and the lines its steps held are released.
        for (const Step& step : redone)
            log.dropPiece(step.piece);
        redone.clear();
        undone.push_back({first, lines.size(), n, taken, caret, anchor, after});
        trimUndo();
    }
    // A typing run stays open only after a typed edit.
    typingOpen = typed;
    caret = anchor = after;
    caretChanged();
    edited();
}

// Clearing goes through applyEdit, so it can be undone.
void LogView::clearAsEdit()
{
    if (!log.isEmpty()) {
        applyEdit(0, log.size(), {}, Position{}, false);
        horizontalScrollBar()->setValue(0);
    }
    followEnd();
}

void LogView::undo()
{
    if (undone.empty())
        return;
    Step step = undone.back();
    // The step's inserted lines are swapped back for the saved piece, and the returned piece,
    // which holds the lines taken out, is kept for redo. On failure both stacks stay as they were.
    const LogLines::Piece back = log.exchange(step.first, step.inserted, step.piece);
    if (back == 0)
        return;
    undone.pop_back();
    step.piece = back;
    redone.push_back(step);
    typingOpen = false;
    // The caret and the selection as they were before the edit.
    caret = step.caretBefore;
    anchor = step.anchorBefore;
    caretChanged();
    edited();
}

void LogView::redo()
{
    if (redone.empty())
        return;
    Step step = redone.back();
    // Mirrors undo: the step's removed line count goes back out for the saved piece.
    const LogLines::Piece back = log.exchange(step.first, step.removed, step.piece);
    if (back == 0)
        return;
    redone.pop_back();
    step.piece = back;
    undone.push_back(step);
    typingOpen = false;
    caret = anchor = step.caretAfter;
    caretChanged();
    edited();
}

void LogView::setUndoLimits(qsizetype steps, qint64 bytes)
{
    // At least one step is always allowed.
    maxSteps = std::max<qsizetype>(1, steps);
    maxUndoBytes = bytes;
    trimUndo();
}

// Drops the oldest steps past the bound; the log keeps every line. The newest
// step stays: its lines are no more than the log held before it.
void LogView::trimUndo()
{
    // The loop never drops the last remaining step, whichever stack holds it.
    while (qsizetype(undone.size() + redone.size()) > 1 &&
           (qsizetype(undone.size() + redone.size()) > maxSteps ||
            log.pieceBytesInMemory() > maxUndoBytes)) {
        // Old undo steps go first; the front of redone, the step farthest from the current text,
        // is dropped only when undone is down to one step and redo steps remain.
        std::deque<Step>& from = undone.size() > 1 || redone.empty() ? undone : redone;
        log.dropPiece(from.front().piece);
        from.pop_front();
    }
}

// Releases every piece still held, and clears both histories.
void LogView::forgetUndo()
{
    for (const Step& step : undone)
        log.dropPiece(step.piece);
    for (const Step& step : redone)
        log.dropPiece(step.piece);
    undone.clear();
    redone.clear();
    typingOpen = false;
}

void LogView::edited()
{
    // The user works on the text: new lines no longer pull the view away from it.
    following = false;
    // Positions kept from before may lie past the end after lines were taken out.
    const auto valid = [this](Position p) {
        // Positions kept from before may lie past the end after lines were taken out.
        p.line = std::clamp<qsizetype>(p.line, 0, lastLine());
        p.column = std::clamp<qsizetype>(p.column, 0, lineText(p.line).size());
        return p;
    };
    caret = valid(caret);
    anchor = valid(anchor);
    updateScrollRange();
    ensureCaretVisible();
    viewport()->update();
    checkDisk();
    // Screen readers are told the text changed only when accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
}

void LogView::caretChanged()
{
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(
            this, int(std::min<qint64>(caretOffset(), std::numeric_limits<int>::max())));
        QAccessible::updateAccessibility(&moved);
    }
}
