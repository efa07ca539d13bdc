/*
 * Builds the forms' fonts from a face and a pixel size, each face listing fallback families so a
 * missing font resolves to a close one, and recolours a widget's text or background through its
 * palette; paintOf maps the info line's colour to its paint.
 */
#include "frame/widgetstyle.h"

#include <QWidget>

namespace WidgetStyle {

QFont font(Face face, int pixelSize, bool bold)
{
    QFont f;
    switch (face) {
    case Face::Default:
        f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                       QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        break;
    case Face::Arial:
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        break;
    case Face::Courier:
        f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
        f.setStyleHint(QFont::TypeWriter);
        // Whole-pixel advances, as Courier New has at these sizes: the fields
        // were drawn to hold their digits exactly.
        f.setHintingPreference(QFont::PreferFullHinting);
        break;
    case Face::Tahoma:
        f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                       QStringLiteral("Liberation Sans")});
        break;
    }
    // Pixel size rather than point size, so text fills the same pixels the fields were drawn for.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    // Active and inactive only: a disabled control keeps the style's grey text.
    QPalette pal = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, colour);
        pal.setColor(group, QPalette::ButtonText, colour);
        pal.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(pal);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Button, colour);
    widget->setPalette(pal);
    // Without auto-fill the widget leaves its area unpainted and its parent's background shows
    // through.
    widget->setAutoFillBackground(true);
}

QColor paintOf(InfoColour colour)
{
    switch (colour) {
    case InfoColour::Red:
        return red;
    case InfoColour::Black:
        // Black falls through to the return after the switch, which also answers any value outside
        // the two named.
        break;
    }
    return QColor(Qt::black);
}

} // namespace WidgetStyle
