#include "logview.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

namespace {
constexpr int textIndent = 2;
}

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::placeEditor);

    editor = new QLineEdit(viewport());
    editor->setObjectName(QStringLiteral("MdataEditor"));
    editor->setFrame(false);
    editor->setTextMargins(0, 0, 0, 0);
    editor->hide();
    editor->installEventFilter(this);
}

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

qsizetype LogView::lineAt(int y) const
{
    return topLine() + std::max(0, y) / lineHeight();
}

void LogView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int inView = linesInView();
    // The scroll bar counts in int; a log beyond that scrolls to its last int line.
    const qsizetype top = std::max<qsizetype>(0, log.size() - inView);
    bar->setRange(0, int(std::min<qsizetype>(top, std::numeric_limits<int>::max())));
    bar->setPageStep(inView);
}

void LogView::appendLine(const QString& text)
{
    QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum() && editedLine < 0;
    const qsizetype added = log.size();
    log.append(text);
    updateScrollRange();
    // Following scrolls the lines in view up (a blit) and paints the strip that
    // comes free; otherwise only the new line's row is painted, if it is in view.
    if (follow)
        bar->setValue(bar->maximum());
    const QRect row = rowRect(added);
    if (row.intersects(viewport()->rect()))
        viewport()->update(row);
}

QRect LogView::rowRect(qsizetype line) const
{
    const qsizetype offset = line - topLine();
    if (offset < 0 || offset > linesInView())
        return {};
    return {0, int(offset) * lineHeight(), viewport()->width(), lineHeight()};
}

void LogView::scrollContentsBy(int, int dy)
{
    if (std::abs(dy) < linesInView())
        viewport()->scroll(0, dy * lineHeight());
    else
        viewport()->update();
}

void LogView::clear()
{
    finishEditing(false);
    log.clear();
    current = anchor = -1;
    updateScrollRange();
    viewport()->update();
}

QString LogView::selectedText() const
{
    if (current < 0 || current >= log.size())
        return QString();
    QStringList lines;
    for (qsizetype i = std::min(anchor, current); i <= std::max(anchor, current); ++i)
        lines << log.line(i);
    return lines.join(QLatin1Char('\n'));
}

bool LogView::isEditing() const
{
    return editedLine >= 0;
}

void LogView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const int height = lineHeight();
    const QRect dirty = event->rect();
    const qsizetype first = topLine() + dirty.top() / height;
    const qsizetype last = std::min(log.size(), topLine() + dirty.bottom() / height + 1);
    const qsizetype selFirst = std::min(anchor, current);
    const qsizetype selLast = std::max(anchor, current);
    const QPalette& pal = palette();
    for (qsizetype i = first; i < last; ++i) {
        const QRect row(0, int(i - topLine()) * height, viewport()->width(), height);
        const bool selected = current >= 0 && i >= selFirst && i <= selLast;
        if (selected)
            p.fillRect(row, pal.brush(hasFocus() ? QPalette::Active : QPalette::Inactive,
                                      QPalette::Highlight));
        p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(row.adjusted(textIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   log.line(i));
    }
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    updateScrollRange();
    if (follow)
        bar->setValue(bar->maximum());
    placeEditor();
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        editor->setFont(font());
        updateScrollRange();
        placeEditor();
    }
}

void LogView::ensureVisible(qsizetype line)
{
    QScrollBar* bar = verticalScrollBar();
    if (line < topLine())
        bar->setValue(int(line));
    else if (line >= topLine() + linesInView())
        bar->setValue(int(line - linesInView() + 1));
}

void LogView::moveCurrent(qsizetype line, bool extend)
{
    if (log.isEmpty())
        return;
    current = std::clamp<qsizetype>(line, 0, log.size() - 1);
    if (!extend || anchor < 0)
        anchor = current;
    ensureVisible(current);
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const qsizetype at = current < 0 ? log.size() - 1 : current;
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (!log.isEmpty()) {
            anchor = 0;
            current = log.size() - 1;
            viewport()->update();
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(at - 1, extend);
        return;
    case Qt::Key_Down:
        moveCurrent(current < 0 ? at : at + 1, extend);
        return;
    case Qt::Key_PageUp:
        moveCurrent(at - linesInView(), extend);
        return;
    case Qt::Key_PageDown:
        moveCurrent(at + linesInView(), extend);
        return;
    case Qt::Key_Home:
        moveCurrent(0, extend);
        return;
    case Qt::Key_End:
        moveCurrent(log.size() - 1, extend);
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        startEditing();
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        startEditing(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && lineAt(event->pos().y()) < log.size())
        moveCurrent(lineAt(event->pos().y()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton && current >= 0)
        moveCurrent(lineAt(event->pos().y()), true);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && lineAt(event->pos().y()) < log.size())
        startEditing();
}

void LogView::startEditing(const QString& typed)
{
    if (log.isEmpty() || isEditing())
        return;
    if (current < 0)
        moveCurrent(log.size() - 1, false);
    anchor = current;
    editedLine = current;
    ensureVisible(current);
    editor->setText(log.line(current) + typed);
    editor->setCursorPosition(int(editor->text().size()));
    placeEditor();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void LogView::finishEditing(bool keep)
{
    if (!isEditing())
        return;
    const qsizetype line = editedLine;
    editedLine = -1;
    if (keep && editor->text() != log.line(line))
        log.replace(line, editor->text());
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void LogView::placeEditor()
{
    if (!isEditing())
        return;
    const int height = lineHeight();
    editor->setGeometry(0, int(editedLine - topLine()) * height, viewport()->width(), height);
}

bool LogView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor) {
        if (event->type() == QEvent::KeyPress) {
            // Taken here: the line edit would pass Enter on to the log, which
            // would open the editor again.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                finishEditing(key != Qt::Key_Escape);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut)
            finishEditing(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
