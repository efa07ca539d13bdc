/*
 * Draws a QLabel's text shortened to the contents width at paint time, while text() keeps it whole
 * and setFullText copies it to tooltip and accessible name; the ignored horizontal policy keeps it
 * from widening the layout.
 */
#include "frame/elidedlabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    // An unchanged text returns early, so no tooltip, name or repaint update follows.
    if (text == this->text())
        return;
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    elide = mode;
    update();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), elide, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}
