#include "logview.h"

#include "logviewaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <compare>
#include <cstdlib>
#include <limits>

namespace {
constexpr int textIndent = 2;
// Characters kept in view beside the caret when the view scrolls sideways to it.
constexpr int caretRoom = 4;
// The scroll bar shows the log's growth at most this often: redrawing it for
// every line would cost more than the line itself.
constexpr int barPaintMs = 40;

bool isKey(const QKeyEvent* event, Qt::KeyboardModifiers modifiers, int key)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == modifiers && event->key() == key;
}

bool isUndoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Undo) || isKey(event, Qt::ControlModifier, Qt::Key_Z);
}

bool isRedoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Redo) || isKey(event, Qt::ControlModifier, Qt::Key_Y) ||
           isKey(event, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}
} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setAccessibleName(QStringLiteral("Log"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    barPaint = new QTimer(this);
    barPaint->setSingleShot(true);
    barPaint->setInterval(barPaintMs);
    connect(barPaint, &QTimer::timeout, this, [this] {
        verticalScrollBar()->setUpdatesEnabled(true);
        verticalScrollBar()->update();
    });
    // The user scrolling to the bottom follows the log again; scrolling back stops it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!programmaticScroll)
            following = value >= verticalScrollBar()->maximum();
    });
}

// --- geometry -----------------------------------------------------------------

int LogView::lineHeight() const
{
    return std::max(1, fontMetrics().height());
}

int LogView::linesInView() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

qsizetype LogView::topLine() const
{
    return verticalScrollBar()->value();
}

QString LogView::lineText(qsizetype line) const
{
    return line < log.size() ? log.line(line) : QString();
}

qsizetype LogView::lastLine() const
{
    return std::max<qsizetype>(0, log.size() - 1);
}

int LogView::xOf(const QString& text, qsizetype column) const
{
    return textIndent + fontMetrics().horizontalAdvance(text.left(column));
}

LogView::Position LogView::positionAt(const QPoint& point) const
{
    const qsizetype line =
        std::clamp<qsizetype>(topLine() + std::max(0, point.y()) / lineHeight(), 0, lastLine());
    const QString text = lineText(line);
    const int x = point.x() + horizontalScrollBar()->value();
    // The character boundary nearest to the point.
    qsizetype column = 0;
    int left = textIndent;
    while (column < text.size()) {
        const int width = fontMetrics().horizontalAdvance(text.at(column));
        if (x < left + width / 2)
            break;
        left += width;
        ++column;
    }
    return {line, column};
}

QRect LogView::rowRect(qsizetype line) const
{
    const qsizetype offset = line - topLine();
    if (offset < 0 || offset > linesInView())
        return {};
    return {0, int(offset) * lineHeight(), viewport()->width(), lineHeight()};
}

void LogView::updateScrollRange()
{
    programmaticScroll = true;
    QScrollBar* bar = verticalScrollBar();
    const int inView = linesInView();
    // The scroll bar counts in int; a log beyond that scrolls to its last int line.
    const qsizetype top = std::max<qsizetype>(0, log.size() - inView);
    bar->setRange(0, int(std::min<qsizetype>(top, std::numeric_limits<int>::max())));
    bar->setPageStep(inView);

    // Sideways: as wide as the longest line (the font is fixed-width), and at
    // least as wide as the caret's line.
    QScrollBar* across = horizontalScrollBar();
    const int charWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
    const qsizetype longest = std::min<qsizetype>(log.longestLine(), 1 << 20);
    const int caretWidth = xOf(lineText(caret.line), caret.column);
    const int width =
        std::max(textIndent + int(longest) * charWidth, caretWidth) + caretRoom * charWidth;
    across->setRange(0, std::max(0, width - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(charWidth);
    programmaticScroll = false;
}

void LogView::setScroll(int top)
{
    programmaticScroll = true;
    verticalScrollBar()->setValue(top);
    programmaticScroll = false;
}

void LogView::scrollContentsBy(int dx, int dy)
{
    if (dx == 0 && std::abs(dy) < linesInView())
        viewport()->scroll(0, dy * lineHeight());
    else
        viewport()->update();
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    if (following)
        setScroll(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollRange();
}

// --- the log ------------------------------------------------------------------

void LogView::appendLine(const QString& text)
{
    const qsizetype added = log.size();
    log.append(text);
    if (!barPaint->isActive()) {
        verticalScrollBar()->setUpdatesEnabled(false);
        barPaint->start();
    }
    updateScrollRange();
    // Following scrolls the lines in view up (a blit) and paints the strip that
    // comes free; otherwise only the new line's row is painted, if it is in view.
    if (following)
        setScroll(verticalScrollBar()->maximum());
    if (added == 0) {
        viewport()->update();
        return;
    }
    const QRect row = rowRect(added);
    if (row.intersects(viewport()->rect()))
        viewport()->update(row);
    checkDisk();
}

void LogView::checkDisk()
{
    if (log.diskFailing() != diskWasFailing) {
        diskWasFailing = log.diskFailing();
        emit diskFailing(diskWasFailing, log.diskError());
    }
}

void LogView::clear()
{
    forgetUndo();
    log.clear();
    caret = anchor = Position{};
    following = true;
    updateScrollRange();
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    checkDisk();
}

void LogView::followEnd()
{
    following = true;
    setScroll(verticalScrollBar()->maximum());
}

QString LogView::selectedText() const
{
    if (!hasSelection() || log.isEmpty())
        return QString();
    const Position from = std::min(caret, anchor);
    const Position to = std::max(caret, anchor);
    if (from.line == to.line)
        return log.line(from.line).mid(from.column, to.column - from.column);
    QStringList lines{log.line(from.line).mid(from.column)};
    for (qsizetype i = from.line + 1; i < to.line; ++i)
        lines << log.line(i);
    lines << log.line(to.line).left(to.column);
    return lines.join(QLatin1Char('\n'));
}

// --- painting -----------------------------------------------------------------

void LogView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int shift = -horizontalScrollBar()->value();
    const QRect dirty = event->rect();
    const qsizetype first = topLine() + dirty.top() / height;
    const qsizetype last = std::min(log.size(), topLine() + dirty.bottom() / height + 1);
    const Position from = std::min(caret, anchor);
    const Position to = std::max(caret, anchor);
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int lineEndWidth = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (qsizetype i = first; i < last; ++i) {
        const int top = int(i - topLine()) * height;
        const QString text = log.line(i);
        p.setPen(pal.color(group, QPalette::Text));
        p.drawText(shift + textIndent, top + ascent, text);
        if (hasSelection() && i >= from.line && i <= to.line) {
            const int left = shift + xOf(text, i == from.line ? from.column : 0);
            const int right = shift + xOf(text, i == to.line ? to.column : text.size()) +
                              (i < to.line ? lineEndWidth : 0);
            const QRect selected(left, top, right - left, height);
            p.fillRect(selected, pal.brush(group, QPalette::Highlight));
            p.save();
            p.setClipRect(selected);
            p.setPen(pal.color(group, QPalette::HighlightedText));
            p.drawText(shift + textIndent, top + ascent, text);
            p.restore();
        }
    }
    const qsizetype caretRow = caret.line - topLine();
    if (hasFocus() && caretRow >= 0 && caretRow <= linesInView()) {
        const int x = shift + xOf(lineText(caret.line), caret.column);
        const int top = int(caretRow) * height;
        p.setPen(pal.color(group, QPalette::Text));
        p.drawLine(x, top, x, top + height - 1);
    }
}

void LogView::repaintLines(qsizetype first, qsizetype last)
{
    // Only rows in view: a caret that jumps a million lines repaints a screenful.
    first = std::max(first, topLine());
    last = std::min(last, topLine() + linesInView());
    for (qsizetype i = first; i <= last; ++i) {
        const QRect row = rowRect(i);
        if (row.isValid())
            viewport()->update(row);
    }
}

void LogView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- caret ----------------------------------------------------------------------

void LogView::moveCaret(Position to, bool extend)
{
    const Position before = caret;
    const Position beforeAnchor = anchor;
    caret = to;
    if (!extend)
        anchor = caret;
    typingOpen = false;
    caretChanged();
    // Away from the last line the view stays where the user works.
    if (caret.line < lastLine())
        following = false;
    ensureCaretVisible();
    repaintLines(std::min({before.line, beforeAnchor.line, caret.line, anchor.line}),
                 std::max({before.line, beforeAnchor.line, caret.line, anchor.line}));
}

void LogView::ensureCaretVisible()
{
    const int top = int(topLine());
    if (caret.line < top)
        setScroll(int(caret.line));
    else if (caret.line >= top + linesInView())
        setScroll(int(caret.line - linesInView() + 1));

    updateScrollRange();
    QScrollBar* across = horizontalScrollBar();
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const int x = xOf(lineText(caret.line), caret.column);
    const int width = viewport()->width();
    if (x - caretRoom * charWidth < across->value())
        across->setValue(std::max(0, x - caretRoom * charWidth));
    else if (x + caretRoom * charWidth > across->value() + width)
        across->setValue(x + caretRoom * charWidth - width);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        if (hasSelection())
            QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    if (isUndoKey(event)) {
        undo();
        return;
    }
    if (isRedoKey(event)) {
        redo();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (hasSelection()) {
            QGuiApplication::clipboard()->setText(selectedText());
            deleteSelection();
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        insertText(QGuiApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        anchor = {};
        caret = {lastLine(), lineText(lastLine()).size()};
        typingOpen = false;
        caretChanged();
        viewport()->update();
        return;
    }

    const QString text = lineText(caret.line);
    Position to = caret;
    switch (event->key()) {
    case Qt::Key_Left:
        if (hasSelection() && !extend)
            to = std::min(caret, anchor);
        else if (caret.column > 0)
            --to.column;
        else if (caret.line > 0)
            to = {caret.line - 1, lineText(caret.line - 1).size()};
        moveCaret(to, extend);
        return;
    case Qt::Key_Right:
        if (hasSelection() && !extend)
            to = std::max(caret, anchor);
        else if (caret.column < text.size())
            ++to.column;
        else if (caret.line < lastLine())
            to = {caret.line + 1, 0};
        moveCaret(to, extend);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const qsizetype step =
            event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ? 1 : linesInView();
        const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
        to.line = std::clamp<qsizetype>(caret.line + (up ? -step : step), 0, lastLine());
        to.column = std::min(caret.column, lineText(to.line).size());
        moveCaret(to, extend);
        return;
    }
    case Qt::Key_Home:
        moveCaret(control ? Position{} : Position{caret.line, 0}, extend);
        return;
    case Qt::Key_End:
        if (control) {
            moveCaret({lastLine(), lineText(lastLine()).size()}, extend);
            followEnd();
        } else {
            moveCaret({caret.line, text.size()}, extend);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return;
    case Qt::Key_Backspace:
        deleteBackward();
        return;
    case Qt::Key_Delete:
        deleteForward();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && !typed.isEmpty() &&
        std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        insertText(typed, true);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool LogView::event(QEvent* event)
{
    // The undo keys belong to the log while it has the focus, whatever shortcut
    // the window may have on them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isUndoKey(key) || isRedoKey(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), true);
}

// --- edits --------------------------------------------------------------------

void LogView::insertText(const QString& text, bool typed)
{
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    QStringList lines = clean.split(QLatin1Char('\n'));
    const Position from = std::min(caret, anchor);
    const Position to = std::max(caret, anchor);
    const QString before = lineText(from.line).left(from.column);
    const QString after = lineText(to.line).mid(to.column);
    const qsizetype pieces = lines.size();
    const Position end{from.line + pieces - 1,
                       (pieces == 1 ? before.size() : 0) + lines.last().size()};
    lines.first().prepend(before);
    lines.last().append(after);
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
        const LogLines::Piece taken = log.exchange(first, n, lines);
        if (taken == 0)
            return; // a line on disk could not be read: the log stays as it was
        for (const Step& step : redone)
            log.dropPiece(step.piece);
        redone.clear();
        undone.push_back({first, lines.size(), n, taken, caret, anchor, after});
        trimUndo();
    }
    typingOpen = typed;
    caret = anchor = after;
    caretChanged();
    edited();
}

void LogView::undo()
{
    if (undone.empty())
        return;
    Step step = undone.back();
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
    maxSteps = std::max<qsizetype>(1, steps);
    maxUndoBytes = bytes;
    trimUndo();
}

// Drops the oldest steps past the bound; the log keeps every line. The newest
// step stays: its lines are no more than the log held before it.
void LogView::trimUndo()
{
    while (qsizetype(undone.size() + redone.size()) > 1 &&
           (qsizetype(undone.size() + redone.size()) > maxSteps ||
            log.pieceBytesInMemory() > maxUndoBytes)) {
        std::deque<Step>& from = undone.size() > 1 || redone.empty() ? undone : redone;
        log.dropPiece(from.front().piece);
        from.pop_front();
    }
}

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

// --- text as a screen reader reads it -----------------------------------------------

qint64 LogView::offsetOf(Position at) const
{
    return log.charactersBefore(at.line) + at.column;
}

LogView::Position LogView::positionOf(qint64 offset) const
{
    if (log.isEmpty() || offset <= 0)
        return {};
    const qsizetype line = log.lineAtCharacter(offset);
    return {line,
            std::clamp<qsizetype>(offset - log.charactersBefore(line), 0, lineText(line).size())};
}

qint64 LogView::characterCount() const
{
    // Lines joined by line feeds: none after the last.
    return log.isEmpty() ? 0 : log.charactersBefore(log.size()) - 1;
}

QString LogView::textBetween(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, characterCount());
    to = std::clamp<qint64>(to, from, characterCount());
    if (from == to)
        return QString();
    const Position start = positionOf(from);
    QString text;
    qint64 left = to - from;
    for (qsizetype i = start.line; i < log.size() && left > 0; ++i) {
        QString line = log.line(i) + QLatin1Char('\n');
        if (i == start.line)
            line.remove(0, start.column);
        text += line.left(left);
        left -= std::min<qint64>(left, line.size());
    }
    return text;
}

void LogView::lineAround(qint64 offset, qint64& start, qint64& end) const
{
    const Position at = positionOf(std::clamp<qint64>(offset, 0, characterCount()));
    start = offsetOf({at.line, 0});
    end = std::min(characterCount(), start + lineText(at.line).size() + 1);
}

void LogView::setSelection(qint64 anchorAt, qint64 caretAt)
{
    anchor = positionOf(anchorAt);
    caret = positionOf(caretAt);
    typingOpen = false;
    caretChanged();
    ensureCaretVisible();
    viewport()->update();
}

QRect LogView::characterRect(qint64 offset) const
{
    const Position at = positionOf(offset);
    const QString text = lineText(at.line);
    const int left = xOf(text, at.column) - horizontalScrollBar()->value();
    const int width = at.column < text.size() ? fontMetrics().horizontalAdvance(text.at(at.column))
                                              : fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int top = int(at.line - topLine()) * lineHeight();
    return {viewport()->mapToGlobal(QPoint(left, top)), QSize(width, lineHeight())};
}

qint64 LogView::offsetAt(const QPoint& point) const
{
    return offsetOf(positionAt(viewport()->mapFromGlobal(point)));
}
