/*
 * Draws and edits the log in a scroll area whose vertical bar counts lines, not pixels: the bar's
 * value is the first line in view, and painting and hit testing convert through lineHeight().
 * Appended lines go into the LogLines store and widen the scroll ranges, and while `following` is
 * set they pull the view to the bottom. Caret and anchor Positions bound the selection, and
 * moveCaret() applies cursor-key and mouse moves, clearing `following` when the caret leaves the
 * last line. programmaticScroll marks scroll changes the view makes itself, so only the user's own
 * scrolling switches following on or off.
 */
#include "receiver/logview.h"

#include "receiver/logviewaccessible.h"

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
// Pixels before each line's first character. xOf, positionAt and paintEvent all add it, so hit
// testing and drawing agree.
constexpr int textIndent = 2;
// Characters kept in view beside the caret when the view scrolls sideways to it.
constexpr int caretRoom = 4;
// The scroll bar shows the log's growth at most this often: redrawing it for
// every line would cost more than the line itself.
constexpr int barPaintMs = 40;

// The keypad modifier is masked off so numeric-keypad keys match too; every other modifier must
// match exactly, so Ctrl+Shift+Z is not Ctrl+Z.
bool isKey(const QKeyEvent* event, Qt::KeyboardModifiers modifiers, int key)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == modifiers && event->key() == key;
}

bool isUndoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Undo) || isKey(event, Qt::ControlModifier, Qt::Key_Z);
}

// Besides the platform's own redo binding, both Ctrl+Y and Ctrl+Shift+Z count as redo.
bool isRedoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Redo) || isKey(event, Qt::ControlModifier, Qt::Key_Y) ||
           isKey(event, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}
} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The static initializer runs once per process, so the accessibility factory is installed by
    // the first LogView built and never again.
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
    // One arrow step on the bar moves the view by one line, since the bar's value is a line index.
    verticalScrollBar()->setSingleStep(1);
    // The scroll area lays its children out again after every change of a scroll
    // bar's range, one posted call later. The vertical bar is always shown, so its
    // range never changes the layout; but every line changes it, and each layout
    // repainted the frame, the bars and the window behind them: five times the
    // line's own cost. The horizontal bar, shown as needed, keeps its connection.
    disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int,int)), this, nullptr);
    // appendLine switches the bar's updates off and starts this single-shot timer. When it fires,
    // the bar is switched back on and repainted once, however many lines arrived in those 40 ms.
    barPaint = new QTimer(this);
    barPaint->setSingleShot(true);
    barPaint->setInterval(barPaintMs);
    connect(barPaint, &QTimer::timeout, this, [this] {
        verticalScrollBar()->setUpdatesEnabled(true);
        verticalScrollBar()->update();
    });
    // The user scrolling to the bottom follows the log again; scrolling back stops it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only user scrolls decide following here. With a maximum of 900, dragging to 900 turns
        // following on, and dragging to 899 turns it off.
        if (!programmaticScroll)
            following = value >= verticalScrollBar()->maximum();
    });
}

// --- geometry -----------------------------------------------------------------

int LogView::lineHeight() const
{
    // At least 1, so the divisions by lineHeight() elsewhere cannot divide by zero.
    return std::max(1, fontMetrics().height());
}

int LogView::linesInView() const
{
    // Only whole lines count: a 250 px viewport with 16 px lines holds 15. The minimum of 1 keeps
    // page steps moving in a tiny view.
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
    // A point above the view counts as y 0, and one below the last line clamps to the last line.
    const qsizetype line =
        std::clamp<qsizetype>(topLine() + std::max(0, point.y()) / lineHeight(), 0, lastLine());
    const QString text = lineText(line);
    const int x = point.x() + horizontalScrollBar()->value();
    // The character boundary nearest to the point.
    qsizetype column = 0;
    int left = textIndent;
    // Adds up character advances until the point falls left of a character's middle. With 11 px
    // characters and x at 20: character 0 starts at 2 and has its middle at 7, character 1 starts
    // at 13 with its middle at 18, and character 2 starts at 24 with its middle at 29, where the
    // loop stops, giving column 2.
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
    // An offset equal to linesInView() is allowed because a partial row can show below the last
    // whole one. Rows outside the view return an invalid rect, which repaintLines skips.
    if (offset < 0 || offset > linesInView())
        return {};
    return {0, int(offset) * lineHeight(), viewport()->width(), lineHeight()};
}

void LogView::updateScrollRange()
{
    // setRange can clamp the bar's value, and that clamp must not count as the user scrolling.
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
    // The longest line is capped at 1,048,576 characters before it is multiplied; with a 10 px
    // character that caps the width near 10.5 million pixels.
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
    // The bar's unit is a line, so dy is multiplied by the line height. A short vertical move
    // blits the rows still in view and repaints the strip that came free. A sideways move, or a
    // jump of a screenful or more, repaints everything.
    if (dx == 0 && std::abs(dy) < linesInView())
        viewport()->scroll(0, dy * lineHeight());
    else
        viewport()->update();
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes how many lines fit, so the range is recomputed before following jumps back
    // to the new bottom.
    updateScrollRange();
    if (following)
        setScroll(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The scroll ranges depend on line height and character width, and both change with the font.
    if (event->type() == QEvent::FontChange)
        updateScrollRange();
}

// --- the log ------------------------------------------------------------------

void LogView::appendLine(const QString& text)
{
    const qsizetype added = log.size();
    log.append(text);
    // Only the first line of a burst starts the timer; later lines find it running and leave the
    // bar's updates off.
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
    // rowRect works from the top line after the scroll above, so while following the new line is
    // the bottom row.
    const QRect row = rowRect(added);
    if (row.intersects(viewport()->rect()))
        viewport()->update(row);
    checkDisk();
}

void LogView::checkDisk()
{
    // Emits only when the state changes, so a failing disk sends one signal rather than one per
    // line.
    if (log.diskFailing() != diskWasFailing) {
        diskWasFailing = log.diskFailing();
        emit diskFailing(diskWasFailing, log.diskError());
    }
}

void LogView::clear()
{
    // The undo history goes first, since its steps name line positions in the log being emptied.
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
    // Position compares line first and then column through its defaulted <=>, so min and max order
    // the two ends whichever way the selection was made.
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
        // A selected line is drawn twice: first in plain text, then the highlight and the same
        // text in the highlight colour, clipped to the selected span. A glyph cut by the span's
        // edge then shows both colours.
        if (hasSelection() && i >= from.line && i <= to.line) {
            const int left = shift + xOf(text, i == from.line ? from.column : 0);
            // Lines selected through their end get one extra space's width, so the line break
            // shows as selected.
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
    // The caret is drawn only while the view has focus, which is why gaining and losing focus
    // repaint the whole viewport.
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
    // The old and new caret and anchor lines bound the repaint, so the old selection is erased and
    // the new one drawn in one pass.
    const Position before = caret;
    const Position beforeAnchor = anchor;
    caret = to;
    if (!extend)
        anchor = caret;
    // Any caret move closes the open typing step, so the next typed character starts a new undo
    // step.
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

    // The horizontal range depends on the caret's x position, so it is recomputed before the bar
    // is moved.
    updateScrollRange();
    QScrollBar* across = horizontalScrollBar();
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const int x = xOf(lineText(caret.line), caret.column);
    const int width = viewport()->width();
    // The caret is kept caretRoom characters clear of either edge. With 10 px characters the caret
    // at x 500, bar value 480 and a 300 px view gives 460 < 480, so the bar moves to 460.
    if (x - caretRoom * charWidth < across->value())
        across->setValue(std::max(0, x - caretRoom * charWidth));
    else if (x + caretRoom * charWidth > across->value() + width)
        across->setValue(x + caretRoom * charWidth - width);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Clipboard, undo, redo and select-all are checked before the cursor keys, so their modifier
    // combinations never reach the switch below.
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
    // Sets the anchor to the start and the caret to the end of the last line directly, not through
    // moveCaret, so the view does not scroll.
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
        // With a selection and no Shift, Left collapses to the selection's start and Right to its
        // end. At column 0, Left wraps to the end of the line above.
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
        // Page keys move by a screenful. The column is kept if the target line is long enough and
        // otherwise set to that line's end, so column 30 moved onto a 12-character line becomes
        // 12.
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
            // moveCaret leaves following unchanged on the last line, so followEnd switches it on
            // and scrolls to the bottom.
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
    // Keys pressed with Ctrl or Alt, or giving non-printable text, go to the base class. Passing
    // typed lets consecutive characters join one undo step.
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
        // Accepting ShortcutOverride makes Qt deliver the key to keyPressEvent here instead of
        // firing the window's shortcut.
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
    // Any button takes focus, but only the left button moves the caret, and Shift extends the
    // selection from the anchor.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button held extends the selection from the anchor set by the press.
    if (event->buttons() & Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), true);
}
