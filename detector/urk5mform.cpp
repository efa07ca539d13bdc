// The controls of the detector's settings panel and the wiring of their rules.
#include "detector/urk5m.h"
#include "frame/editfield.h"
#include "frame/formparts.h"
#include "frame/widgetstyle.h"
#include "settings/detectorsettings.h"
#include "settings/settingkeys.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace Keys = SettingKeys;
using WidgetStyle::Face;

namespace {

// Height of one row of labels, buttons and fields; edit fields are one pixel taller and the power
// box three.
constexpr int rowHeight = 21;
// Vertical distance between rows, shared by the digital input rows and the analogue value rows.
constexpr int inputRowPitch = 30;

// Adds a black label at (x, y); a width of 0 or less takes the label's preferred width, so callers
// can place a field right after its geometry().right().
QLabel* caption(QWidget* parent, const QString& text, int x, int y, int width = 0)
{
    auto* l = new QLabel(text, parent);
    l->setFont(WidgetStyle::font(Face::Default, 11));
    WidgetStyle::setTextColour(l, Qt::black); // not the group's red
    l->setGeometry(x, y, width > 0 ? width : l->sizeHint().width(), rowHeight);
    return l;
}

// Creates a named group box under `parent` with a bold red title, at exactly the geometry the
// caller passes.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* g = named(new QGroupBox(title, parent), QLatin1String(name));
    g->setGeometry(geometry);
    g->setFont(WidgetStyle::font(Face::Arial, 12, true));
    WidgetStyle::setTextColour(g, WidgetStyle::red);
    return g;
}

// Check boxes and radio buttons: bold black captions, as wide as their caption.
template <class Button> void styleButton(Button* button, int x, int y)
{
    button->setFont(WidgetStyle::font(Face::Default, 11, true));
    WidgetStyle::setTextColour(button, Qt::black);
    // The width comes from sizeHint, so the button's text must be set first; buildInputGroup
    // relies on this width to centre its flag boxes.
    button->setGeometry(x, y, button->sizeHint().width(), rowHeight);
}

// A sunken separator two pixels wide whose height is bottom - top.
QFrame* verticalLine(QWidget* parent, int x, int top, int bottom)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(x, top, 2, bottom - top);
    return line;
}

// Width of an edit field of `characters` characters in its fixed-pitch font.
int fieldWidth(const QWidget* field, int characters)
{
    // Measures the digit 8 repeated, plus 10 pixels; with '8' advancing 9 pixels, 3 characters
    // give 3 * 9 + 10 = 37.
    return field->fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('8'))) + 10;
}

} // namespace

void TFRK5M::buildSettings()
{
    // Two rows of group boxes: basic settings and radio module on top, the
    // digital and the (unused) analogue inputs below.
    const int w = Panel2->width();
    // The right-hand groups take what is left of Panel2's width, with 8 pixels at each edge and
    // between groups: a panel 900 wide gives the radio group 900 - 476 = 424.
    buildBasicGroup({8, 6, 452, 128});
    buildRadioGroup({468, 6, w - 476, 128});
    // The bottom row starts at 142: the top row's 6 + 128 = 134, plus an 8-pixel gap.
    buildInputGroup({8, 142, 530, 186});
    buildAnalogGroup({546, 142, w - 554, 186});
}

// Registers the field in `fields` under its key, where connectRules and showField look it up; a
// key inserted twice replaces the earlier field in the hash.
EditField* TFRK5M::makeField(const QString& key, QWidget* parent, const QString& hint, int x, int y,
                             const QString& caption)
{
    const SettingField& s = DetectorSettings::field(key);
    auto* edit = named(new EditField(s.width, EditField::EnterCommit::OnKeyUp, parent), key);
    // fieldWidth measures in this fixed-pitch font, so the field's width follows from the stored
    // value's digit count: 5 digits for two-cell values, 3 otherwise.
    edit->setFont(WidgetStyle::font(Face::Courier, 13, true));
    WidgetStyle::setTextColour(edit, WidgetStyle::green);
    edit->setToolTip(hint);
    edit->setAccessibleName(caption);
    // Room for the widest stored value, which may be wider than what can be typed.
    edit->setGeometry(x, y, fieldWidth(edit, s.cells == 2 ? 5 : 3), rowHeight + 1);
    fields.insert(key, edit);
    return edit;
}

// Registers the box in `boxes` under its key, so that showDeviceData sets it from the model and
// connectRules wires its toggled signal; the flag boxes, whose text is two spaces, pass a caption
// of their own.
QCheckBox* TFRK5M::makeBox(const QString& key, QWidget* parent, const QString& text,
                           const QString& hint, const QString& caption)
{
    auto* cb = named(new QCheckBox(text, parent), key);
    cb->setToolTip(hint);
    cb->setAccessibleName(caption.isEmpty() ? text : caption);
    boxes.insert(key, cb);
    return cb;
}

QGroupBox* TFRK5M::buildBasicGroup(const QRect& geometry)
{
    QGroupBox* g = group(Panel2, "GBgrund", QStringLiteral(" Geräte-Grundeinstellung "), geometry);

    // The radio buttons are kept out of `boxes`: showDeviceData checks one of them from the
    // RBzeitraster setting, and connectRules wires each to its own slot.
    RBereignis =
        named(new QRadioButton(RadioSettings::modeText(false), g), QStringLiteral("RBereignis"));
    styleButton(RBereignis, 12, 22);
    RBzeitraster = named(new QRadioButton(RadioSettings::modeText(true), g), Keys::RBzeitraster);
    styleButton(RBzeitraster, 240, 22);

    // Small borderless fields; their captions exist but are not shown (a screen
    // reader still reads them).
    int x = 12;
    // Three fields 110 pixels apart, at x = 12, 122 and 232, each with its hidden caption placed
    // just after its right edge.
    for (auto [key, text] :
         {std::pair{Keys::Twdh, "wdh(ms)"}, std::pair{Keys::TwdhAnzahl, "wdhAnzahl"},
          std::pair{Keys::Tantwort, "wait(ms)"}}) {
        EditField* edit = makeField(QLatin1String(key), g, QString(), x, 56, QLatin1String(text));
        edit->setFrame(false);
        caption(g, QLatin1String(text), edit->geometry().right() + 4, 56)->hide();
        x += 110;
    }
    // Disabled from the start; showDeviceData writes its value, but only the interval field is
    // ever re-enabled there.
    field(Keys::Tantwort)->setEnabled(false);

    const int y = 92;
    // Each field is placed from its label's right edge, so a longer label moves the field; fields
    // sit one pixel higher than their labels.
    QLabel* interval = caption(g, QStringLiteral("autom. Meldeintervall:"), 12, y);
    EditField* testzyklus = makeField(
        QLatin1String(Keys::Testzyklus), g,
        QStringLiteral("maximale Funkpause (Angabe in 1..65535 Sekunden; 0=deaktiviert)"),
        interval->geometry().right() + 6, y - 1, QStringLiteral("autom. Meldeintervall (sec)"));
    // The unit label follows the field's right edge, so it moves with fieldWidth.
    caption(g, QStringLiteral("sec"), testzyklus->geometry().right() + 5, y);
    // The address label starts at a fixed x of 290, independent of the interval row before it.
    QLabel* address = caption(g, QStringLiteral("Adresse:"), 290, y);
    makeField(QLatin1String(Keys::SAdresse), g, QStringLiteral("Eigene Adresse 1..32"),
              address->geometry().right() + 6, y - 1, QStringLiteral("Adresse"));
    return g;
}

QGroupBox* TFRK5M::buildRadioGroup(const QRect& geometry)
{
    QGroupBox* g = group(Panel2, "GBhf", QStringLiteral(" HF-Modul "), geometry);
    // Common left edge of the three values, so they line up whatever the widths of their captions.
    constexpr int valueX = 134;

    caption(g, QStringLiteral("Frequenzkanal:"), 12, 24);
    makeField(QLatin1String(Keys::HFkanal), g, QStringLiteral("HF-Kanal"), valueX, 23,
              QStringLiteral("Frequenzkanal"));

    QLabel* powerCaption = caption(g, QStringLiteral("Sendeleistung (dBm):"), 12, 58);
    // HFpower must exist before connectRules connects its userChanged signal, and showDeviceData
    // calls showItem on it.
    HFpower = transmitPowerBox(g, powerCaption);
    HFpower->setGeometry(valueX, 56, 64, rowHeight + 3);

    caption(g, QStringLiteral("Frequenzband:"), 12, 92);
    // freqband is not created here; it becomes a child of this group.
    freqband->setParent(g);
    WidgetStyle::setTextColour(freqband, Qt::black);
    // Fills the rest of the group's width, leaving 8 pixels at the right.
    freqband->setGeometry(valueX, 92, g->width() - valueX - 8, rowHeight);
    // A widget changing parent becomes hidden even if it was shown before, so it has to be shown
    // again.
    freqband->show();
    return g;
}

QGroupBox* TFRK5M::buildInputGroup(const QRect& geometry)
{
    QGroupBox* g = group(Panel2, "GBdigital", QStringLiteral(" digitale Eingänge "), geometry);

    // Columns: active box, pulse duration, hold time, then the two flag boxes.
    constexpr int pulseX = 136;
    constexpr int holdX = 236;
    // Each flag column is flagWidth wide, spanning 346..432 and 438..524; its heading and box are
    // centred in that span.
    constexpr int lowX = 346;
    constexpr int highX = 438;
    constexpr int flagWidth = 86;
    constexpr int headerY = 18;
    // The rows start below the two heading lines at 18 and 32, each 16 high.
    constexpr int firstRowY = 56;

    // Column headings of two lines, centred over their column.
    const auto header = [g, headerY](const QString& top, const QString& bottom, int x, int width) {
        // An empty text leaves that heading line out, as for the one-line "aktiv" heading.
        for (auto [text, y] : {std::pair{top, headerY}, std::pair{bottom, headerY + 14}}) {
            if (text.isEmpty())
                continue;
            auto* l = new QLabel(text, g);
            l->setFont(WidgetStyle::font(Face::Default, 11));
            WidgetStyle::setTextColour(l, Qt::black);
            l->setAlignment(Qt::AlignCenter);
            l->setGeometry(x, y, width, 16);
        }
    };
    header(QString(), QStringLiteral("aktiv"), 12, 90);
    header(QStringLiteral("min."), QStringLiteral("Pulsdauer"), pulseX - 10, 70);
    header(QStringLiteral("min."), QStringLiteral("Haltezeit"), holdX - 10, 70);
    header(QStringLiteral("LowPegel"), QStringLiteral("ohne Haltzeit"), lowX, flagWidth);
    header(QStringLiteral("HighPegel"), QStringLiteral("retriggerbar"), highX, flagWidth);

    // Keys and captions count from 1, so row i serves input i + 1 at y = 56 + 30 * i; input 4 sits
    // at 146.
    for (int i = 0; i < 4; ++i) {
        const int y = firstRowY + i * inputRowPitch;
        const QString n = QString::number(i + 1);
        const QString input = QStringLiteral("dig. Eingang ") + n;
        QCheckBox* active =
            makeBox(Keys::digitalInputBox(i + 1), g, QStringLiteral("dig. Eingang ") + n,
                    QStringLiteral("digitalen Eingang aktivieren"));
        styleButton(active, 12, y);

        EditField* pulse = makeField(Keys::numbered(Keys::Puls, i + 1), g,
                                     QStringLiteral("minimal erforderliche Pulsdauer"), pulseX, y,
                                     input + QStringLiteral(" min. Pulsdauer (x10 ms)"));
        caption(g, QStringLiteral("x10 ms"), pulse->geometry().right() + 5, y);
        EditField* hold = makeField(Keys::numbered(Keys::halt, i + 1), g,
                                    QStringLiteral("minimale Haltezeit (intern)"), holdX, y,
                                    input + QStringLiteral(" min. Haltezeit (x100 ms)"));
        caption(g, QStringLiteral("x100 ms"), hold->geometry().right() + 5, y);

        // The flag boxes show only their indicators under the column headings; the caption gives
        // screen readers the full meaning.
        QCheckBox* low = makeBox(Keys::numbered(Keys::CBnoH, i + 1), g, QStringLiteral("  "),
                                 QStringLiteral("für LowPegel keine interne Haltezeit generieren"),
                                 input + QStringLiteral(" LowPegel ohne Haltezeit"));
        styleButton(low, 0, y);
        // styleButton sized the box first; the move then centres it in its column: a box 20 wide
        // lands at 346 + (86 - 20) / 2 = 379.
        low->move(lowX + (flagWidth - low->width()) / 2, y);
        QCheckBox* high = makeBox(Keys::numbered(Keys::CBret, i + 1), g, QStringLiteral("  "),
                                  QStringLiteral("Haltzeit retriggerbar einstellen"),
                                  input + QStringLiteral(" HighPegel retriggerbar"));
        styleButton(high, 0, y);
        high->move(highX + (flagWidth - high->width()) / 2, y);
    }
    // The lines run from the headings' top to two pixels below the last row: 56 + 3 * 30 + 21 + 2
    // = 169.
    const int linesBottom = firstRowY + 3 * inputRowPitch + rowHeight + 2;
    // The separators sit just left of each flag column, at 340 and 434.
    verticalLine(g, lowX - 6, headerY, linesBottom);
    verticalLine(g, highX - 4, headerY, linesBottom);
    return g;
}

QGroupBox* TFRK5M::buildAnalogGroup(const QRect& geometry)
{
    // Not bound to the image: shown for the device's analogue inputs, disabled.
    QGroupBox* g = group(Panel2, "GBanalog", QStringLiteral(" analoge Eingänge "), geometry);
    // Disabling the group disables all its children, so the boxes and value fields below need no
    // calls of their own.
    g->setEnabled(false);
    // Greyed as a whole, the caption included, but readable on the grey panel.
    QPalette pal = g->palette();
    // Only the Disabled colours change, to mid grey 128, 128, 128; the children take the group's
    // palette.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    g->setPalette(pal);
    // Two columns 80 pixels apart, at x = 12 and 92, each a check box over four read-only values.
    for (int column = 0; column < 2; ++column) {
        const int x = 12 + column * 80;
        auto* analog = named(new QCheckBox(QStringLiteral("Analog %1").arg(column + 1), g),
                             QStringLiteral("CBanalog%1").arg(column + 1));
        styleButton(analog, x, 24);
        for (int row = 0; row < 4; ++row) {
            auto* value = named(new QLineEdit(QStringLiteral("---"), g),
                                QStringLiteral("analog%1").arg(column * 4 + row + 1));
            value->setFont(WidgetStyle::font(Face::Courier, 13, true));
            value->setReadOnly(true);
            value->setAccessibleName(analog->text() + QStringLiteral(" Wert %1").arg(row + 1));
            // The values use the digital input rows, at 56 + 30 * row, four digits wide.
            value->setGeometry(x, 56 + row * inputRowPitch, fieldWidth(value, 4), rowHeight + 1);
        }
    }
    return g;
}

void TFRK5M::connectRules()
{
    // Every field commits and refreshes; the address and the wait time have
    // slots of their own.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // The key is captured by value, so each connection keeps its own key after the loop moves
        // on.
        const QString key = it.key();
        EditField* edit = it.value();
        // Runs after buildSettings in the constructor; with `fields` still empty, nothing would be
        // wired.
        if (key == QLatin1String(Keys::SAdresse))
            connect(edit, &EditField::committed, this, &TFRK5M::SAdresseExit);
        else if (key == QLatin1String(Keys::Tantwort))
            connect(edit, &EditField::committed, this, &TFRK5M::TantwortExit);
        else
            connect(edit, &EditField::committed, this,
                    [this, key, edit] { editSetting(key, edit->text()); });
    }

    // toggled: the rule sees every change of state, whoever made it; one the
    // refresh makes shows what the model holds and is no edit.
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        const QString key = it.key();
        QCheckBox* box = it.value();
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { tickSetting(key, on); });
    }

    // Each radio button has its own slot, and these ticks RBzeitraster false or true.
    onSelected(RBereignis, this, &TFRK5M::RBereignisClick);
    onSelected(RBzeitraster, this, &TFRK5M::RBzeitrasterClick);
    // The slot stores the item text at the given index, or the current text for an index below 0.
    connect(HFpower, &ChoiceBox::userChanged, this, &TFRK5M::HFpowerChange);
}
