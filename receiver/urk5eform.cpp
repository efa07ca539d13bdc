// The receiver's controls inside Panel2: the presence list on the left, the radio
// module, the operating mode and the supervision time-out stacked on the right.
#include "frame/editfield.h"
#include "frame/formparts.h"
#include "frame/widgetstyle.h"
#include "receiver/urk5e.h"
#include "settings/settingkeys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

using WidgetStyle::Face;
namespace RS = ReceiverSettings;

namespace {

// Height of one check box or radio row.
constexpr int rowHeight = 19;
constexpr int lineHeight = 22; // a row holding an edit field
constexpr int inset = 10;      // from a group's left edge
constexpr int titleSpace = 22; // below a group's top edge
// Grey used for the captions of disabled options.
const QColor disabledText{112, 112, 112};

QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* box = named(new QGroupBox(title, parent), name);
    // Groups placed later by buildSettingsForm are created with an empty rect.
    box->setGeometry(geometry);
    box->setFont(WidgetStyle::font(Face::Arial, 13, true));
    WidgetStyle::setTextColour(box, WidgetStyle::red);
    return box;
}

// Children set their own font and colour, so the caption's red bold stays the
// caption's.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setFont(WidgetStyle::font(Face::Arial, 13));
    WidgetStyle::setTextColour(l, Qt::black);
    // Controls are positioned absolutely, without layouts; the width is the text's size hint plus
    // 2.
    l->setGeometry(x, y, l->sizeHint().width() + 2, lineHeight);
    return l;
}

// Gives check boxes and radio buttons one style: bold navy text, with a readable grey when
// disabled.
template <class Button>
Button* option(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* b = new Button(text, parent);
    b->setObjectName(name);
    b->setFont(WidgetStyle::font(Face::Arial, 13, true));
    WidgetStyle::setTextColour(b, WidgetStyle::navy);
    // Disabled, the caption stays readable on the panel's grey.
    QPalette pal = b->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, disabledText);
    b->setPalette(pal);
    // Each option is sized to its size hint plus 4 in width and rowHeight in height.
    b->setGeometry(x, y, b->sizeHint().width() + 4, rowHeight);
    return b;
}

int rightOf(const QWidget* w, int gap = 4)
{
    // QRect::right() is the last pixel inside the widget; for example, x 10 with width 100 gives
    // 109, so with the default gap the result is 114.
    return w->geometry().right() + 1 + gap;
}

} // namespace

void TFRK5E::buildSettingsForm()
{
    // All four groups are built first, because the right column is placed from their sizes.
    QGroupBox* presence = buildPresenceGroup();
    QGroupBox* radio = buildRadioGroup();
    QGroupBox* mode = buildModeGroup();
    QGroupBox* tolerance = buildToleranceGroup();

    // Right column, top to bottom, ending level with the presence list.
    const int x = rightOf(presence, 8);
    // The right column reaches to 8 px from Panel2's right edge.
    const int width = Panel2->width() - 8 - x;
    int y = presence->y();
    for (QGroupBox* box : {radio, mode}) {
        box->setGeometry(x, y, width, box->height());
        // The radio and mode groups keep the heights they built with and stack with 8 px gaps.
        y += box->height() + 8;
    }
    // The tolerance group takes the remaining height; for example, with a presence bottom of 407
    // and y at 300, its height is 108.
    tolerance->setGeometry(x, y, width, presence->geometry().bottom() + 1 - y);

    Lzdelay =
        named(new QLabel(QStringLiteral("Lzdelay"), Panel2->parentWidget()), SettingKeys::Lzdelay);
    Lzdelay->setFont(WidgetStyle::font(Face::Arial, 13, true));
    WidgetStyle::setTextColour(Lzdelay, WidgetStyle::green);
    // Lzdelay is a child of Panel2's parent, so Panel2's geometry is in the same coordinates; it
    // sits 60 px in from Panel2's right edge, 4 px below its top.
    Lzdelay->setGeometry(Panel2->geometry().right() - 60, Panel2->y() + 4, 56, 18);
    Lzdelay->hide();
}

QGroupBox* TFRK5E::buildPresenceGroup()
{
    auto* box = group(Panel2, "GroupBox2", QStringLiteral(" digitale Eingänge "),
                      {8, 8, 0, Panel2->height() - 16});
    label(box, "Label13", QStringLiteral("Anwesenheitsliste"), inset, titleSpace - 2);

    // Two columns of sixteen, a small gap after each eighth box.
    constexpr int top = titleSpace + lineHeight + 2;
    constexpr int gap = 8;
    int columnX = inset;
    int columnWidth = 0;
    for (int n = 1; n <= RS::detectorCount; ++n) {
        // For example, n 10 gives row 9 at top + 9×19 + 8, and n 17 starts the second column at
        // row 0, after the widest box so far plus 12 px.
        const int row = (n - 1) % 16;
        if (row == 0 && n > 1)
            columnX += columnWidth + 12;
        auto* cb =
            option<QCheckBox>(box, SettingKeys::presenceBox(n), QStringLiteral("Melder %1").arg(n),
                              columnX, top + row * rowHeight + (row / 8) * gap);
        columnWidth = std::max(columnWidth, cb->width());
        CB[std::size_t(n - 1)] = cb;
        // toggled also fires when the refresh sets a box, which runs its rule.
        connect(cb, &QCheckBox::toggled, this, [this, n] { CBnClick(n); });
    }
    // CB[15] is the last box of the first column, so CBfremd goes below that column.
    const int belowColumns = CB[15]->geometry().bottom() + 1 + gap;
    CBfremd = option<QCheckBox>(box, SettingKeys::CBfremd,
                                QStringLiteral("unbekannte Melder erlauben"), inset, belowColumns);
    connect(CBfremd, &QCheckBox::toggled, this, &TFRK5E::CBfremdClick);

    // The group is wide enough for whichever reaches further right, the second column or CBfremd,
    // plus the inset.
    const int width = std::max(rightOf(CB[31], 0), rightOf(CBfremd, 0)) + inset;
    box->resize(width, box->height());
    return box;
}

QGroupBox* TFRK5E::buildRadioGroup()
{
    auto* box = group(Panel2, "HFBox", QStringLiteral(" HF-Modul "), {});
    QLabel* channel = label(box, "Label4", QStringLiteral("Frequenzkanal:"), inset, titleSpace);
    QLabel* power =
        label(box, "Label5", QStringLiteral("Sendeleistung (dBm):"), inset, titleSpace + 26);
    QLabel* band = label(box, "Label6", QStringLiteral("Frequenzband:"), inset, titleSpace + 52);
    // The values start 4 px past the end of the widest label.
    const int valueX = std::max({rightOf(channel), rightOf(power), rightOf(band)}) + 4;

    HFkanal =
        editField(box, SettingKeys::HFkanal, QStringLiteral(" 9"), QStringLiteral("HF-Kanal"));
    HFkanal->move(valueX, channel->y());
    HFkanal->setAccessibleName(QStringLiteral("Frequenzkanal"));

    HFpower = transmitPowerBox(box, power);
    HFpower->setGeometry(valueX, power->y(), 58, lineHeight);
    connect(HFpower, &ChoiceBox::userChanged, this, &TFRK5E::HFpowerChange);

    // The band label belongs to the shared head; it is shown here.
    freqband->setParent(box);
    WidgetStyle::setTextColour(freqband, Qt::black);
    const QFontMetrics metrics = freqband->fontMetrics();
    // Wide enough for whichever of the two sample texts is longer.
    const int bandWidth = std::max(metrics.horizontalAdvance(QStringLiteral("868 MHz")),
                                   metrics.horizontalAdvance(QStringLiteral("- no data -")));
    freqband->setGeometry(valueX, band->y(), bandWidth + 4, lineHeight);
    freqband->show();

    // The width stays 0 until buildSettingsForm gives it; the height ends 8 px below the band row.
    box->resize(0, band->geometry().bottom() + 1 + 8);
    return box;
}

QGroupBox* TFRK5E::buildModeGroup()
{
    auto* box = group(Panel2, "GroupBox1", QStringLiteral(" Geräte-Grundeinstellung "), {});
    RBereignis = option<QRadioButton>(box, QStringLiteral("RBereignis"),
                                      RadioSettings::modeText(false), inset, titleSpace + 2);
    RBereignis->setChecked(true);
    RBzeitraster = option<QRadioButton>(box, SettingKeys::RBzeitraster,
                                        RadioSettings::modeText(true), inset, titleSpace + 2 + 26);
    raster = editField(box, SettingKeys::raster, QStringLiteral("100"),
                       QStringLiteral("Abfrage-Zeitraster (mindestens 5!)"));
    // Raised 2 px, because an edit row is 22 px high and an option row 19 px, so the field lines
    // up with the button text.
    raster->move(rightOf(RBzeitraster), RBzeitraster->y() - 2);
    raster->setAccessibleName(QStringLiteral("Abfrage-Zeitraster (x 0,1s)"));
    label(box, "Label3", QStringLiteral("x 0,1s"), rightOf(raster), raster->y());
    CBmonitor =
        option<QCheckBox>(box, SettingKeys::CBmonitor, QStringLiteral("nur Empfangsbetrieb"), inset,
                          titleSpace + 2 + 52);

    // The channel delay multiplier: kept, never shown.
    zusmul = editField(box, SettingKeys::zusmul, RS::defaultMultiplierText(),
                       QStringLiteral("Zeitdelay Kanal-Mulitplikator"));
    zusmul->move(rightOf(CBmonitor, 12), CBmonitor->y() - 2);
    // The field is still created, so the refresh and commit handle its key while it stays hidden.
    zusmul->hide();
    zusmul->setAccessibleName(QStringLiteral("Zeitdelay Kanal-Multiplikator (ms)"));
    label(box, "Label8", QStringLiteral("ms"), rightOf(zusmul), zusmul->y())->hide();

    onSelected(RBereignis, this, &TFRK5E::RBereignisClick);
    onSelected(RBzeitraster, this, &TFRK5E::RBzeitrasterClick);
    connect(CBmonitor, &QCheckBox::toggled, this, &TFRK5E::CBmonitorClick);

    box->resize(0, CBmonitor->geometry().bottom() + 1 + 10);
    return box;
}

QGroupBox* TFRK5E::buildToleranceGroup()
{
    auto* box = group(Panel2, "GroupBox3", QStringLiteral(" Empfangstoleranz pro Melder "), {});
    QLabel* tolerance = label(box, "Label1", QStringLiteral("Toleranz"), inset, titleSpace + 2);
    timeout = editField(box, SettingKeys::timeout, QStringLiteral("100"),
                        QStringLiteral("max. Rückmeldezeitraum"));
    timeout->move(inset, tolerance->geometry().bottom() + 3);
    timeout->setAccessibleName(QStringLiteral("max. Rückmeldezeitraum"));
    QLabel* digit =
        label(box, "Label2", QStringLiteral("1 Digit !"), inset, timeout->geometry().bottom() + 3);

    // The unit buttons form a column 16 px past the wider of the two labels.
    const int x = std::max(rightOf(tolerance), rightOf(digit)) + 16;
    int y = titleSpace + 4;
    for (auto [button, unit] :
         {std::pair{&RBoff, RS::Unit::None}, std::pair{&RBsec, RS::Unit::Seconds},
          std::pair{&RBmin, RS::Unit::Minutes}, std::pair{&RBstd, RS::Unit::Hours}}) {
        *button = option<QRadioButton>(box, RS::unitButton(unit), RS::unitText(unit), x, y);
        y += rowHeight + 5;
    }
    // Selected by default until a refresh shows the stored unit.
    RBoff->setChecked(true);

    onSelected(RBoff, this, &TFRK5E::RBoffClick);
    onSelected(RBsec, this, &TFRK5E::RBsecClick);
    onSelected(RBmin, this, &TFRK5E::RBminClick);
    onSelected(RBstd, this, &TFRK5E::RBstdClick);
    return box;
}

EditField* TFRK5E::editField(QWidget* parent, const char* key, const QString& text,
                             const QString& hint)
{
    // The typing limit comes from the field's width in ReceiverSettings.
    const int typedLimit = RS::field(QLatin1String(key)).width;
    auto* f = named(new EditField(typedLimit, EditField::EnterCommit::OnKeyUp, parent), key);
    f->setFont(WidgetStyle::font(Face::Courier, 13, true));
    WidgetStyle::setTextColour(f, WidgetStyle::green);
    f->setText(text);
    f->setToolTip(hint);
    // Room for the widest value the image can hold, whatever may be typed.
    f->resize(f->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 14, lineHeight);
    return f;
}
