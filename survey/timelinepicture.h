#pragma once

#include "survey/surveystats.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

// The timeline of a run as a picture: one row per detector (expected ones
// first), a clock-time axis, each info frame a tick (joined per time bin), error
// spans red, silences beyond the tolerance shaded, expected detectors never
// heard labelled. Built once as a list of simple shapes, then written as SVG or
// painted into an image, so both show the same.
namespace Survey {

class TimelinePicture
{
public:
    // What a shape shows; SVG carries it as the element's class.
    enum class Role { Background, Row, Gap, Error, Tick, Axis, Label, Missing, Unexpected, Title };

    struct Shape
    {
        Role role;
        QRect rect;   // text: the box the text is placed in
        QString text; // empty for a rectangle
        int detector; // 0 when the shape belongs to no row
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };

    static constexpr int width = 1200;
    static constexpr int labelWidth = 120;
    static constexpr int plotRight = 1150;
    static constexpr int top = 40;
    static constexpr int rowHeight = 20;
    static constexpr int axisHeight = 44;

    TimelinePicture(const Snapshot& snapshot, const Timeline& timeline);

    const std::vector<Shape>& shapes() const { return list; }
    // The detectors in row order, and the row rectangle of one (empty if absent).
    const std::vector<int>& rows() const { return order; }
    QRect rowRect(int detector) const;
    int height() const { return pictureHeight; }
    // The x of a moment in the plot.
    int xOf(Msecs at) const;

    static QColor colourOf(Role role);

    QByteArray svg() const;
    // Painted at `scale` times the size, for print (device pixel ratio set).
    QImage image(qreal scale = 1) const;
    // Writes SVG for a name ending in .svg, else PNG; false with `error` set.
    bool save(const QString& path, QString& error) const;

private:
    void add(Role role, const QRect& rect, int detector = 0);
    void addText(Role role, const QRect& rect, const QString& text, int detector = 0,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    void drawAxis();
    void drawRow(int detector, int y);

    const Snapshot& s;
    const Timeline& bins;
    std::vector<Shape> list;
    std::vector<int> order;
    int pictureHeight = 0;
};

} // namespace Survey
