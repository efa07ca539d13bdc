#pragma once

#include "devicelink/transferoutcome.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// Fonts and colours of the forms. The forms were drawn for Arial, Courier New and
// MS Sans Serif at pixel sizes; Liberation Sans and Liberation Mono stand in for
// them on Linux with the same metrics.
namespace WidgetStyle {

enum class Face { Default, Arial, Courier, Tahoma };

QFont font(Face face, int pixelSize, bool bold = false);
void setTextColour(QWidget* widget, const QColor& colour);
void setBackground(QWidget* widget, const QColor& colour);
// The paint of the info line's two colours.
QColor paintOf(InfoColour colour);

inline const QColor faceGrey{223, 223, 223};
inline const QColor green{0, 128, 0};
inline const QColor navy{0, 0, 128};
inline const QColor olive{128, 128, 0};
inline const QColor red{255, 0, 0};

} // namespace WidgetStyle
