/*
 * Exposes the log view to screen readers as an editable multi-line text. A factory function in the
 * form Qt's accessibility factories take wraps each LogView, and the wrapper answers text, caret,
 * selection and geometry queries through LogView's offset methods further down. An offset counts
 * characters over the lines joined by line feeds, and positionOf and offsetOf convert it to and
 * from a line and column. Text around an offset is cut from one or two lines, so no query walks
 * the whole log. The wrapper keeps no state of its own: each answer reads the view's caret, anchor
 * and lines at the time of the call.
 */
#include "receiver/logviewaccessible.h"

#include "receiver/logview.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <limits>

namespace {

// Narrows a 64-bit offset to the int the accessibility API takes: -1 becomes 0, and anything past
// INT_MAX becomes INT_MAX.
int clampInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// The only link to the view is the widget pointer held by QAccessibleWidget; view() casts it back,
// which holds because the factory only wraps LogView objects.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {}

    LogView* view() const { return static_cast<LogView*>(widget()); }

    // Qt reaches the text interface only through this cast; without it a screen reader sees a bare
    // widget with no caret or text.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is the text itself; a long log is read through the text
        // interface, piece by piece.
        if (t == QAccessible::Value)
            return QString();
        // Name, description and the other kinds come from the widget, such as its accessible name.
        return QAccessibleWidget::text(t);
    }

    // --- QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // There is at most one selection, so any index but 0, or a caret on the anchor, reports
        // the empty range 0..0.
        if (index != 0 || selectionCount() == 0)
            return;
        *start = clampInt(std::min(view()->anchorOffset(), view()->caretOffset()));
        *end = clampInt(std::max(view()->anchorOffset(), view()->caretOffset()));
    }
    // The selection is the span between anchor and caret and counts only when they differ.
    int selectionCount() const override
    {
        return view()->anchorOffset() != view()->caretOffset() ? 1 : 0;
    }
    // Replaces the one selection: `start` becomes the anchor and `end` the caret.
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    // Collapses the selection onto the caret, so the caret stays where it was.
    void removeSelection(int) override
    {
        const qint64 caret = view()->caretOffset();
        view()->setSelection(caret, caret);
    }
    // The index is ignored because there is only one selection.
    void setSelection(int, int start, int end) override { view()->setSelection(start, end); }
    int cursorPosition() const override { return clampInt(view()->caretOffset()); }
    // Anchor and caret both move to `position`, so any selection is dropped.
    void setCursorPosition(int position) override { view()->setSelection(position, position); }
    // textBetween clamps both ends into the text, so out-of-range offsets give a shorter or empty
    // string.
    QString text(int start, int end) const override { return view()->textBetween(start, end); }
    int characterCount() const override { return clampInt(view()->characterCount()); }
    QRect characterRect(int offset) const override { return view()->characterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override
    {
        return clampInt(view()->offsetAt(point));
    }
    // Puts the caret at `start` and then restores the former anchor and caret; each setSelection
    // call runs ensureCaretVisible. The substring's end is not used.
    void scrollToSubstring(int start, int) override
    {
        const qint64 caret = view()->caretOffset();
        const qint64 anchor = view()->anchorOffset();
        view()->setSelection(start, start);
        view()->setSelection(anchor, caret);
    }
    // No text attributes are reported: the range is empty and sits at the offset.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

    // Only the line around an offset is looked at, never the whole log.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override
    {
        // Step 0 is the piece containing the offset, -1 the one before it and 1 the one after it.
        return around(offset, type, 0, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override
    {
        return around(offset, type, -1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override
    {
        return around(offset, type, 1, start, end);
    }

private:
    // The piece of text of the boundary type at `offset`, or the one before or
    // after it (`step` -1 or 1).
    QString around(qint64 offset, QAccessible::TextBoundaryType type, int step, int* start,
                   int* end) const
    {
        // Each path sets both out-parameters before returning; -1 is left only on the character
        // path when there is no character.
        const qint64 count = view()->characterCount();
        *start = *end = -1;
        // The whole text exists only as the piece at the offset; before and after it there is
        // nothing, yet the range still reports 0..count.
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = clampInt(count);
            return step == 0 ? view()->textBetween(0, count) : QString();
        }
        // For example, offset 5 with step -1 gives at = 4 and the range 4..5; at count or beyond
        // there is no character.
        if (type == QAccessible::CharBoundary) {
            const qint64 at = offset + step;
            if (at < 0 || at >= count)
                return QString();
            *start = clampInt(at);
            *end = clampInt(at + 1);
            return view()->textBetween(at, at + 1);
        }
        // Lines (and sentences and paragraphs, which a log line is) and words.
        qint64 from = lineStart(offset);
        qint64 to = lineEnd(from);
        // With lines "ab" and "cd" (count 5), offset 4 gives the range 3..5; step -1 moves to
        // lineStart(2) = 0 and lineEnd(0) = 3, giving "ab\n". From the first line there is nothing
        // before.
        if (step < 0 && type != QAccessible::WordBoundary) {
            if (from == 0)
                return QString();
            from = lineStart(from - 1);
            to = lineEnd(from);
        } else if (step > 0 && type != QAccessible::WordBoundary) {
            // An end at count marks the last line, which has nothing after it; otherwise the next
            // line starts where this one ends.
            if (to >= count)
                return QString();
            from = to;
            to = lineEnd(from);
        }
        if (type != QAccessible::WordBoundary) {
            *start = clampInt(from);
            *end = clampInt(to);
            return view()->textBetween(from, to);
        }
        // Words are found in this one line's text, so the offset becomes a column, clamped to the
        // line.
        const QString line = view()->textBetween(from, to);
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, line);
        words.setPosition(int(std::clamp<qint64>(offset - from, 0, line.size())));
        if (step < 0)
            words.toPreviousBoundary();
        else if (step > 0)
            words.toNextBoundary();
        // After a step the finder may stand inside a piece or off the line; stepping back puts
        // wordStart on a boundary. Pieces between boundaries may be spaces or punctuation as well
        // as words.
        if (!words.isAtBoundary() || words.position() < 0)
            words.toPreviousBoundary();
        const int wordStart = int(std::max<qsizetype>(0, words.position()));
        // toNextBoundary returns -1 at the end of the line, and the piece then runs to the line's
        // end.
        const int wordEnd = words.toNextBoundary() < 0 ? int(line.size()) : int(words.position());
        *start = clampInt(from + wordStart);
        *end = clampInt(from + wordEnd);
        // For example, line "ab cd\n" at offset 0 and offset 4: position 4 is inside "cd", steps
        // back to 3, and the next boundary is 5, so this returns "cd" with the range 3..5.
        return line.mid(wordStart, wordEnd - wordStart);
    }

    // lineStart and lineEnd each ask lineAround for the pair and keep one half; any offset within
    // a line gives the same start and end.
    qint64 lineStart(qint64 offset) const
    {
        qint64 start = 0;
        qint64 end = 0;
        view()->lineAround(offset, start, end);
        return start;
    }
    // One past the line's line feed (or the end of the text).
    qint64 lineEnd(qint64 start) const
    {
        qint64 from = 0;
        qint64 end = 0;
        view()->lineAround(start, from, end);
        return end;
    }
};

} // namespace

// A null result leaves the object to other factories or to Qt's default. The class-name test alone
// guards the cast.
QAccessibleInterface* logViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

// --- text as a screen reader reads it -----------------------------------------------

qint64 LogView::offsetOf(Position at) const
{
    // With lines "ab" and "cd", charactersBefore(1) is 3 (two characters and a line feed), so {1,
    // 1} gives 4.
    return log.charactersBefore(at.line) + at.column;
}

LogView::Position LogView::positionOf(qint64 offset) const
{
    // Offsets at or below 0, and any offset on an empty log, map to the start {}.
    if (log.isEmpty() || offset <= 0)
        return {};
    // The column is clamped to the line length, so an offset on a line's line feed lands at the
    // line's end; offset 2 over "ab","cd" gives {0, 2}.
    const qsizetype line = log.lineAtCharacter(offset);
    return {line,
            std::clamp<qsizetype>(offset - log.charactersBefore(line), 0, lineText(line).size())};
}

// For "ab","cd", charactersBefore(2) is 6, and dropping the missing final feed gives 5.
qint64 LogView::characterCount() const
{
    // Lines joined by line feeds: none after the last.
    return log.isEmpty() ? 0 : log.charactersBefore(log.size()) - 1;
}

QString LogView::textBetween(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, characterCount());
    // Clamping `to` to at least `from` turns a reversed range into an empty one.
    to = std::clamp<qint64>(to, from, characterCount());
    if (from == to)
        return QString();
    const Position start = positionOf(from);
    QString text;
    qint64 left = to - from;
    // Each line is taken with its feed, the first trimmed to the start column, and cut at what is
    // still wanted. From 1 to 4 over "ab","cd": "b\n" uses 2, leaving 1, then "c" gives "b\nc".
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
    // The end includes the line feed but is capped at count, so the last line ends without one;
    // offset 4 over "ab","cd" gives 3..5.
    end = std::min(characterCount(), start + lineText(at.line).size() + 1);
}

void LogView::setSelection(qint64 anchorAt, qint64 caretAt)
{
    anchor = positionOf(anchorAt);
    caret = positionOf(caretAt);
    // Closing typingOpen makes the next typed character start a new undo step instead of joining
    // the previous run.
    typingOpen = false;
    caretChanged();
    ensureCaretVisible();
    viewport()->update();
}

QRect LogView::characterRect(qint64 offset) const
{
    const Position at = positionOf(offset);
    const QString text = lineText(at.line);
    // xOf gives the x of the column inside the line text; subtracting the horizontal scroll gives
    // the viewport x.
    const int left = xOf(text, at.column) - horizontalScrollBar()->value();
    // At the end of a line there is no character under the caret, so a space's width is used
    // instead.
    const int width = at.column < text.size() ? fontMetrics().horizontalAdvance(text.at(at.column))
                                              : fontMetrics().horizontalAdvance(QLatin1Char(' '));
    // Lines above the top visible line get a negative top.
    const int top = int(at.line - topLine()) * lineHeight();
    // Accessibility wants screen coordinates, hence the mapping to global.
    return {viewport()->mapToGlobal(QPoint(left, top)), QSize(width, lineHeight())};
}

qint64 LogView::offsetAt(const QPoint& point) const
{
    // The global point goes back to viewport coordinates before positionAt reads it.
    return offsetOf(positionAt(viewport()->mapFromGlobal(point)));
}
