/*
 * Lays out a timeline picture of one run as a list of shapes, each with a role, a rectangle,
 * optional text and a detector number, all built once in the constructor from a Snapshot and a
 * Timeline. Rows list the expected detectors in number order, then heard but unexpected ones,
 * under a title and above a time axis. svg() and image() both walk the same list in order and take
 * colours from colourOf, so the two outputs show the same picture, with later shapes over earlier
 * ones. save chooses SVG or PNG by the file's extension.
 */
#include "survey/timelinepicture.h"

#include "configvalues/safesavefile.h"
#include "survey/surveyreport.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

namespace Survey {

namespace {

constexpr int plotLeft = TimelinePicture::labelWidth;
constexpr int plotWidth = TimelinePicture::plotRight - plotLeft;

// Text goes into the SVG as XML content, so markup characters must be escaped.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The role names become the class attribute of each SVG element.
const char* roleName(TimelinePicture::Role role)
{
    using R = TimelinePicture::Role;
    switch (role) {
    case R::Background:
        return "background";
    case R::Row:
        return "row";
    case R::Gap:
        return "gap";
    case R::Error:
        return "error";
    case R::Tick:
        return "tick";
    case R::Axis:
        return "axis";
    case R::Label:
        return "label";
    case R::Missing:
        return "missing";
    case R::Unexpected:
        return "unexpected";
    case R::Title:
        return "title";
    }
    return "";
}

// The step between two axis labels: the smallest that leaves room for each.
Msecs axisStep(Msecs span)
{
    // Example: a span of 45 min (2700000 ms) gives 45 labels at 1 min, 22 at 2 min and 9 at 5 min,
    // so the step is 5 min.
    static const Msecs steps[] = {1000,    2000,    5000,     10000,    15000,    30000,
                                  60000,   120000,  300000,   600000,   900000,   1800000,
                                  3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    for (const Msecs step : steps)
        if (span / step <= 10)
            return step;
    // Past the table the step is whole days: 30 days gives 3 days rounded down, plus one, so 4
    // days.
    return span / 10 / 86400000 * 86400000 + 86400000;
}

} // namespace

TimelinePicture::TimelinePicture(const Snapshot& snapshot, const Timeline& timeline)
    : s(snapshot), bins(timeline)
{
    for (int n = 1; n <= detectorCount; ++n)
        if (s.detectors[std::size_t(n)].expected)
            order.push_back(n);
    for (int n = 1; n <= detectorCount; ++n)
        if (!s.detectors[std::size_t(n)].expected && s.detectors[std::size_t(n)].heard())
            order.push_back(n);
    // At least one row is kept so the "kein Melder" line has room.
    pictureHeight = top + std::max<int>(1, int(order.size())) * rowHeight + axisHeight;

    add(Role::Background, QRect(0, 0, width, pictureHeight));
    QString title = QStringLiteral("Empfang %1 bis %2 (%3)")
                        .arg(dateTimeText(s.run.start), dateTimeText(s.run.end),
                             durationText(s.run.end - s.run.start));
    if (s.toleranceSeconds)
        title += QStringLiteral(", Toleranz %1 s").arg(*s.toleranceSeconds);
    addText(Role::Title, QRect(8, 0, width - 16, top - 8), title);
    for (std::size_t i = 0; i < order.size(); ++i)
        drawRow(order[i], top + int(i) * rowHeight);
    // With no row to draw, the plot area holds only a message.
    if (order.empty())
        addText(Role::Label, QRect(plotLeft, top, plotWidth, rowHeight),
                QStringLiteral("kein Melder erwartet oder gehört"));
    drawAxis();
}

QRect TimelinePicture::rowRect(int detector) const
{
    const auto it = std::find(order.begin(), order.end(), detector);
    // A detector without a row gets an empty rectangle.
    if (it == order.end())
        return {};
    return QRect(plotLeft, top + int(it - order.begin()) * rowHeight, plotWidth, rowHeight);
}

int TimelinePicture::xOf(Msecs at) const
{
    // The span is at least 1 ms so the division never fails, and times outside the run are clamped
    // to the plot's edges. Example: a time half way through the run lands at plotLeft plus half
    // the plot width.
    const Msecs span = std::max<Msecs>(1, s.run.end - s.run.start);
    const Msecs offset = std::clamp<Msecs>(at - s.run.start, 0, span);
    return plotLeft + int(offset * plotWidth / span);
}

void TimelinePicture::add(Role role, const QRect& rect, int detector)
{
    list.push_back({role, rect, QString(), detector});
}

void TimelinePicture::addText(Role role, const QRect& rect, const QString& text, int detector,
                              Qt::Alignment align)
{
    list.push_back({role, rect, text, detector, align});
}

void TimelinePicture::drawRow(int n, int y)
{
    const DetectorStats& d = s.detectors[std::size_t(n)];
    const QRect row(plotLeft, y + 1, plotWidth, rowHeight - 2);
    add(Role::Row, row, n);
    const QString label = QStringLiteral("Melder %1").arg(n, 2, 10, QLatin1Char('0'));
    // A detector is flagged unexpected only when a presence list is known.
    if (d.expected || !s.expectationKnown)
        addText(Role::Label, QRect(8, y, labelWidth - 12, rowHeight), label, n);
    else
        addText(Role::Unexpected, QRect(8, y, labelWidth - 12, rowHeight),
                label + QStringLiteral(" (?)"), n);

    // Spans from the bins, then what is still open at the picture's end.
    const Msecs end = s.run.end;
    // Only the bins up to the run's end are drawn.
    const int used = bins.binsUpTo(end);
    const auto binStart = [this](int b) { return bins.origin() + Msecs(b) * bins.binWidth(); };
    // Consecutive flagged bins are joined into one rectangle from the first bin's start to the
    // start of the bin after the run, at least 1 px wide.
    const auto spans = [&](Timeline::Flag flag, Role role, int inset) {
        int b = 0;
        while (b < used) {
            if ((bins.flags(n, b) & flag) == 0) {
                ++b;
                continue;
            }
            const int first = b;
            while (b < used && (bins.flags(n, b) & flag) != 0)
                ++b;
            const int x0 = xOf(binStart(first));
            const int x1 = std::max(x0 + 1, xOf(binStart(b)));
            add(role, QRect(x0, y + inset, x1 - x0, rowHeight - 2 * inset), n);
        }
    };
    // What is still open is drawn from its start up to the run's end.
    const auto open = [&](Msecs from, Role role, int inset) {
        const int x0 = xOf(from);
        add(role, QRect(x0, y + inset, std::max(1, xOf(end) - x0), rowHeight - 2 * inset), n);
    };
    spans(Timeline::LongGap, Role::Gap, 1);
    // A silence enters the bins only once noteGap closes it, so the silence still open in the
    // snapshot is drawn from the last frame, under the same heard-or-expected rule that end()
    // uses.
    const Msecs silentSince = d.heard() ? d.lastHeard : s.run.start;
    if (s.toleranceSeconds && end - silentSince > *s.toleranceSeconds * 1000 &&
        (d.heard() || d.expected))
        open(silentSince, Role::Gap, 1);
    // Errors come after the gaps, inset more, so they paint as a narrower red band over the grey.
    spans(Timeline::Error, Role::Error, 5);
    // An open error is not yet marked in the bins.
    if (d.errorSince)
        open(*d.errorSince, Role::Error, 5);

    // Ticks: neighbouring bins with frames join into one mark.
    int b = 0;
    // Ticks run as the gap spans do, but they test the frame counts instead of the flags.
    while (b < used) {
        if (bins.count(n, b) == 0) {
            ++b;
            continue;
        }
        const int first = b;
        while (b < used && bins.count(n, b) != 0)
            ++b;
        const int x0 = xOf(binStart(first));
        const int x1 = std::max(x0 + 1, xOf(binStart(b)));
        add(Role::Tick, QRect(x0, y + 3, x1 - x0, rowHeight - 6), n);
    }
    if (!d.heard())
        addText(Role::Missing, QRect(plotLeft + 6, y, plotWidth - 12, rowHeight),
                QStringLiteral("nie gehört"), n);
}

void TimelinePicture::drawAxis()
{
    // The axis sits below the rows and uses the same one-row minimum as the picture's height.
    const int y = top + std::max<int>(1, int(order.size())) * rowHeight;
    add(Role::Axis, QRect(plotLeft, y, plotWidth, 1));
    const Msecs span = std::max<Msecs>(1, s.run.end - s.run.start);
    const Msecs step = axisStep(span);
    // Labels at whole steps of the local clock.
    const QDateTime startTime = QDateTime::fromMSecsSinceEpoch(s.run.start);
    const Msecs dayStart = QDateTime(startTime.date(), QTime(0, 0)).toMSecsSinceEpoch();
    // The first label is rounded up to the next whole step from local midnight. Example: a start
    // of 22:07:30 with a 5 min step gives 22:10.
    Msecs at = dayStart + ((s.run.start - dayStart + step - 1) / step) * step;
    // Seconds are shown only when the step is below a minute.
    const QString format = step < 60000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    for (; at <= s.run.end; at += step) {
        const int x = xOf(at);
        add(Role::Axis, QRect(x, y, 1, 6));
        addText(Role::Axis, QRect(x - 40, y + 6, 80, 16),
                QDateTime::fromMSecsSinceEpoch(at).toString(format), 0, Qt::AlignCenter);
    }
    // The date sits under the label column, left of the axis.
    addText(Role::Axis, QRect(8, y + 6, labelWidth - 12, 16),
            startTime.toString(QStringLiteral("dd.MM.yyyy")));
    addText(Role::Label, QRect(plotLeft, y + 24, plotWidth, 16),
            QStringLiteral("Striche: Meldungen   rot: Fehler   grau: länger still als die "
                           "Toleranz   (?): nicht erwartet"));
}

// svg() and image() share these colours, so both outputs match.
QColor TimelinePicture::colourOf(Role role)
{
    switch (role) {
    case Role::Background:
        return QColor(255, 255, 255);
    case Role::Row:
        return QColor(240, 244, 248);
    case Role::Gap:
        return QColor(160, 160, 160);
    case Role::Error:
        return QColor(220, 0, 0);
    case Role::Tick:
        return QColor(0, 110, 0);
    case Role::Missing:
        return QColor(220, 0, 0);
    case Role::Unexpected:
        return QColor(180, 90, 0);
    case Role::Axis:
    case Role::Label:
    case Role::Title:
        return QColor(0, 0, 0);
    }
    return QColor(0, 0, 0);
}

QByteArray TimelinePicture::svg() const
{
    QByteArray out;
    // The viewBox equals the size, so one unit is one pixel of the shape rectangles.
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\" font-family=\"Liberation Sans, Arial, "
                          "sans-serif\" font-size=\"12\">\n")
               .arg(width)
               .arg(pictureHeight)
               .toUtf8();
    for (const Shape& shape : list) {
        const QString colour = colourOf(shape.role).name();
        // Shapes with detector 0, such as the title and axis, get no data-detector attribute.
        const QString detector = shape.detector
                                     ? QStringLiteral(" data-detector=\"%1\"").arg(shape.detector)
                                     : QString();
        // Shapes without text are filled rectangles.
        if (shape.text.isEmpty()) {
            out += QStringLiteral("<rect class=\"%1\"%2 x=\"%3\" y=\"%4\" width=\"%5\" "
                                  "height=\"%6\" fill=\"%7\"/>\n")
                       .arg(QLatin1String(roleName(shape.role)), detector)
                       .arg(shape.rect.x())
                       .arg(shape.rect.y())
                       .arg(shape.rect.width())
                       .arg(shape.rect.height())
                       .arg(colour)
                       .toUtf8();
            continue;
        }
        // Centred text is anchored at the rectangle's middle and other text at its left edge. The
        // baseline is the vertical middle plus 4 px, so a rectangle at y 100 and 16 high puts it
        // at 112.
        const bool centred = shape.align & Qt::AlignHCenter;
        const int x = centred ? shape.rect.center().x() + 1 : shape.rect.x();
        const int baseline = shape.rect.y() + shape.rect.height() / 2 + 4;
        out += QStringLiteral("<text class=\"%1\"%2 x=\"%3\" y=\"%4\"%5 fill=\"%6\"%7>%8</text>\n")
                   .arg(QLatin1String(roleName(shape.role)), detector)
                   .arg(x)
                   .arg(baseline)
                   .arg(centred ? QStringLiteral(" text-anchor=\"middle\"") : QString(), colour,
                        shape.role == Role::Title ? QStringLiteral(" font-size=\"14\" "
                                                                   "font-weight=\"bold\"")
                                                  : QString(),
                        escaped(shape.text))
                   .toUtf8();
    }
    out += "</svg>\n";
    return out;
}

QImage TimelinePicture::image(qreal scale) const
{
    // The pixel size is scaled, while the device pixel ratio lets painting keep the unscaled
    // coordinates. QImage does not clear its pixels, and the Background shape, first in the list,
    // fills them.
    QImage picture(qRound(width * scale), qRound(pictureHeight * scale), QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    for (const Shape& shape : list) {
        const QColor colour = colourOf(shape.role);
        if (shape.text.isEmpty()) {
            painter.fillRect(shape.rect, colour);
            continue;
        }
        QFont textFont = font;
        if (shape.role == Role::Title) {
            textFont.setPixelSize(14);
            textFont.setBold(true);
        }
        painter.setFont(textFont);
        painter.setPen(colour);
        painter.drawText(shape.rect, int(shape.align), shape.text);
    }
    return picture;
}

bool TimelinePicture::save(const QString& path, QString& error) const
{
    QByteArray bytes;
    // Only a case-insensitive ".svg" ending gives SVG; any other path gets PNG.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        bytes = svg();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image().save(&buffer, "PNG")) {
            error = QStringLiteral("Bild kann nicht erzeugt werden");
            return false;
        }
    }
    // The bytes and the error text are passed on to saveWholeFile, and its result is returned.
    return saveWholeFile(path, bytes, error);
}

} // namespace Survey
