#pragma once

#include <QProgressBar>
#include <QTimer>

// The transfer gauge: a yellow bar filled in blue with the percentage centred.
// A transfer moves it with every byte; it paints itself with a few rectangle
// fills and shows at most 25 steps a second, so repainting never holds up the
// reply the line is waiting for.
class GaugeBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit GaugeBar(QWidget* parent = nullptr);

    // Shows `percent` now, or with the next frame when one was shown just before.
    void setProgress(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer frame;
    int pending = 0;
};
