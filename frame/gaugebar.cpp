/*
 * Throttles and hand-paints a progress bar: setProgress shows a value at once and starts a 40 ms
 * single-shot frame, during which later values only overwrite `pending`; the timeout shows the
 * last one, and the next call after it shows at once again. paintEvent fills three rectangles and
 * draws the label twice under two clips.
 */
#include "frame/gaugebar.h"

#include <QPainter>

GaugeBar::GaugeBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setFormat(QStringLiteral("%p%"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_OpaquePaintEvent);
    frame.setSingleShot(true);
    frame.setInterval(40);
    connect(&frame, &QTimer::timeout, this, [this] { setValue(pending); });
}

void GaugeBar::setProgress(int percent)
{
    pending = percent;
    if (frame.isActive())
        return;
    setValue(percent);
    frame.start();
}

void GaugeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::gray);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int span = maximum() - minimum();
    // Filled width scales the value into the inner width: 37 on 0..100 with a 200 px inner width
    // gives 200*37/100 = 74 px; a zero span fills nothing.
    const int filled = span > 0 ? inner.width() * (value() - minimum()) / span : 0;
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    const QRect rest(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
    painter.fillRect(bar, Qt::blue);
    painter.fillRect(rest, Qt::yellow);

    // The percentage in white where it lies on blue, in black on yellow.
    const QString label = text();
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, label);
    painter.setClipRect(rest);
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignCenter, label);
}
