#pragma once

#include <QObject>

class QTimer;
class QWidget;

// Paints a top-level window at most once per display frame. Qt paints a window
// once for every pass of the event loop that changed it; a window fed by a busy
// line (137 diagnostic frames a second) would paint more often than any screen
// shows, and the X server would copy every picture. The pacer holds back the
// window's paint request while the last paint is younger than one display frame
// and sends it when that frame is over: what changed meanwhile is painted
// together, once. Changes themselves are not delayed, only their picture.
class PaintPacer : public QObject
{
public:
    // Paces `window`, a top-level widget; lives as its child.
    explicit PaintPacer(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    QTimer* frame;        // runs for one display frame after a paint
    bool pending = false; // a paint request held back
};
