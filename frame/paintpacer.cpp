#include "frame/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {

// One frame of the window's screen, 60 Hz where the screen does not say.
int displayFrameMs(const QWidget* window)
{
    const QScreen* screen = window->screen();
    const qreal hertz = screen && screen->refreshRate() >= 10 ? screen->refreshRate() : 60;
    return std::max(1, int(std::floor(1000 / hertz)));
}

} // namespace

PaintPacer::PaintPacer(QWidget* window) : QObject(window), window(window), frame(new QTimer(this))
{
    frame->setSingleShot(true);
    frame->setTimerType(Qt::PreciseTimer);
    connect(frame, &QTimer::timeout, this, [this] {
        if (!pending)
            return;
        pending = false;
        // The request Qt would have sent: it paints every region marked since.
        QCoreApplication::postEvent(this->window, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    });
    window->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window || event->type() != QEvent::UpdateRequest)
        return false;
    if (frame->isActive()) {
        // Painted within this display frame: the request waits for its end.
        // Qt sends no further request until this one is served, and keeps
        // collecting the regions to paint.
        pending = true;
        return true;
    }
    frame->start(displayFrameMs(window));
    return false;
}
