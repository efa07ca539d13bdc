// Building the output unit's settings group: pixel positions within `GroupBox2`.
#include "frame/editfield.h"
#include "frame/formparts.h"
#include "frame/widgetstyle.h"
#include "outputunit/urk5oc1.h"
#include "settings/settingkeys.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using WidgetStyle::Face;

namespace {

// The legend reuses these colours so each key matches its column head, purple for "on" and black
// for F and B; grey is the text of a switched-off row's cover.
const QColor black{0, 0, 0};
const QColor purple{128, 0, 128};
const QColor grey{128, 128, 128};

// Full hinting gives whole-pixel advances (11 px a character), the widths the
// form was drawn for: four characters fill a 45-pixel source field.
QFont courier()
{
    return WidgetStyle::font(Face::Courier, 19, true);
}

// Bold Arial at size 13, used for the check boxes, the legend's explanation lines and the reset
// button.
QFont arial13()
{
    return WidgetStyle::font(Face::Arial, 13, true);
}

// Bold unless asked otherwise; only the unit captions beside the two time fields pass false.
QFont arial15(bool bold = true)
{
    return WidgetStyle::font(Face::Arial, 15, bold);
}

// A label as wide and high as its text, with its top left corner at (left, top).
QLabel* text(QWidget* parent, const QString& caption, int left, int top, const QFont& font,
             const QColor& colour)
{
    auto* l = new QLabel(caption, parent);
    l->setFont(font);
    WidgetStyle::setTextColour(l, colour);
    const QFontMetrics metrics(font);
    // The width is the caption's advance plus 2 pixels and the height one font line;
    // buildHeadsAndRows relies on that fixed +2 to recover the advance when it right-aligns the
    // row numbers.
    l->setGeometry(left, top, metrics.horizontalAdvance(caption) + 2, metrics.height());
    return l;
}

} // namespace

// Sizes the panel, creates the group box that parents every widget built below, and then fills it
// in three passes. Tab order comes last because it needs every row's widgets, both time fields and
// Breset. Breset is dereferenced in buildTimesAndReset, so it must already exist when buildForm
// runs.
void TFRK5EOC1::buildForm()
{
    Panel2->setGeometry(16, 48, 489, 473);
    GroupBox2 = named(new QGroupBox(QStringLiteral(" 16 x OpenCollector Ausgänge "), Panel2),
                      QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 8, 473, 449);
    GroupBox2->setFont(arial15());
    WidgetStyle::setTextColour(GroupBox2, WidgetStyle::red);

    buildHeadsAndRows();
    buildLegend();
    buildTimesAndReset();

    // Tab order within the group: row by row, the source field and then the
    // row's F, B and on boxes (Space ticks a box), as the columns read.
    QWidget* previous = nullptr;
    // `previous` starts null, so the first source field gets no predecessor. With two rows the
    // chain is Q1, CBFE1, CBF1, CBe1, Q2, CBFE2, CBF2, CBe2.
    for (const Row& r : rows) {
        for (QWidget* next : {static_cast<QWidget*>(r.Q), static_cast<QWidget*>(r.CBFE),
                              static_cast<QWidget*>(r.CBF), static_cast<QWidget*>(r.CBe)}) {
            if (previous)
                setTabOrder(previous, next);
            previous = next;
        }
    }
    // Carries the same chain on from the last row's on box, so Tab leaves the grid into
    // Fehlerblink, then Breset, then ResetTest.
    for (QWidget* next : {static_cast<QWidget*>(Fehlerblink), static_cast<QWidget*>(Breset),
                          static_cast<QWidget*>(ResetTest)}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

// Column heads sit at y 24 with their left edges over the columns below: source fields at 64, the
// F box at 128, the B box at 152 and the on box at 184, under its head at 182.
void TFRK5EOC1::buildHeadsAndRows()
{
    text(GroupBox2, QStringLiteral("OC"), 24, 24, courier(), WidgetStyle::green);
    text(GroupBox2, QStringLiteral("MM.E"), 64, 24, courier(), WidgetStyle::navy);
    text(GroupBox2, QStringLiteral("F"), 128, 24, courier(), black);
    text(GroupBox2, QStringLiteral("B"), 152, 24, courier(), black);
    text(GroupBox2, QStringLiteral("on"), 182, 24, courier(), purple);

    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        // Rows are 24 px apart from y 56 on, so row 1 is at 56, row 2 at 80 and row 3 at 104.
        const int top = 56 + 24 * (n - 1);
        const QString number = QString::number(n);
        // The number ends at left 54 whatever its length.
        QLabel* label =
            text(GroupBox2, number + QLatin1Char(':'), 0, top, courier(), WidgetStyle::green);
        // text() made the label its advance plus 2 wide, so the left edge 54 − (width − 2) puts
        // the end of the advance at 54. With 11 px characters, "7:" is 22 + 2 = 24 wide and starts
        // at 32, while "12:" is 33 + 2 = 35 wide and starts at 21.
        label->setGeometry(54 - (label->width() - 2), top, label->width(), label->height());

        // The widgets are stored into the row by reference, and connectRules later finds them
        // again through row(n).
        Row& r = row(n);
        r.Q = named(new EditField(4, EditField::EnterCommit::OnKeyDown, GroupBox2),
                    QLatin1Char('Q') + number);
        // The field is 45 px wide: four 11 px characters need 44, and that fits only once the text
        // margins below are given back.
        r.Q->setGeometry(64, top, 45, 20);
        r.Q->setFrame(false);
        // The line edit keeps 2 px of its own at each side; without a border the
        // text may use them, so that four characters fit unscrolled.
        r.Q->setTextMargins(-2, 0, -2, 0);
        r.Q->setFont(courier());
        WidgetStyle::setTextColour(r.Q, WidgetStyle::navy);
        // The default follows the legend's MM.E format, Melder 20 and Eingang 1.
        r.Q->setText(QStringLiteral("20.1"));
        r.Q->setToolTip(QStringLiteral("Datenquelle (Format: Melder.Eingang)"));
        // The captions of a row are its number and the column heads; a screen
        // reader gets them spelled out.
        const QString output = QStringLiteral("Ausgang ") + number;
        r.Q->setAccessibleName(output + QStringLiteral(" Quelle"));

        // Captures by reference, so each box takes this row's top, number and output caption. A
        // box's object name is its setting-key prefix followed by the row number. The F column
        // uses the CBFE prefix, B uses CBF and "on" uses CBe.
        const auto box = [&](const char* prefix, int left, const QString& meaning) {
            auto* b = named(new QCheckBox(QStringLiteral(" "), GroupBox2),
                            QLatin1String(prefix) + number);
            b->setGeometry(left, top + 2, 25, 17);
            b->setFont(arial13());
            WidgetStyle::setTextColour(b, black);
            // Tab and a click; the wheel passes over a box to the form.
            b->setFocusPolicy(Qt::StrongFocus);
            // Every box starts checked. Because this happens before connectRules connects the
            // toggled handlers, it calls none of them.
            b->setChecked(true);
            b->setAccessibleName(output + QLatin1Char(' ') + meaning);
            return b;
        };
        r.CBFE = box(SettingKeys::CBFE, 128, QStringLiteral("aktiv bei eigenem Fehler"));
        r.CBF = box(SettingKeys::CBF, 152, QStringLiteral("blinkt bei Fehler"));
        r.CBe = box(SettingKeys::CBe, 184, QStringLiteral("aktiv"));

        // Covers the source field and the F and B boxes of a switched-off output,
        // and takes their clicks; the on box stays free.
        r.Pd = named(new QLabel(QStringLiteral("-inaktiv-"), GroupBox2),
                     QStringLiteral("Pd") + number);
        // Spans x 56 to 177, covering the source field (64 to 109), the F box (128 to 153) and the
        // B box (152 to 177). It stops short of the on box at 184. The filled background hides
        // what lies under it.
        r.Pd->setGeometry(56, top, 121, 20);
        r.Pd->setAlignment(Qt::AlignCenter);
        r.Pd->setFont(arial15());
        r.Pd->setAutoFillBackground(true);
        WidgetStyle::setTextColour(r.Pd, grey);
        r.Pd->raise(); // over the row's source field and F and B boxes
    }
}

void TFRK5EOC1::buildLegend()
{
    constexpr int keyLeft = 232;
    constexpr int textLeft = 288;
    // A double-quote character, spliced into the captions that quote "open" and "F".
    const QString q = QStringLiteral("\"");
    struct Line
    {
        QString caption;
        int top;
    };
    struct Entry
    {
        QString key;
        int keyTop;
        QColor colour;
        std::initializer_list<Line> lines;
    };
    for (const Entry& e : {
             Entry{QStringLiteral("OC  :"),
                   24,
                   WidgetStyle::green,
                   {{QStringLiteral("Open Collector Ausgang Nr."), 26}}},
             Entry{QStringLiteral("MM.E:"),
                   45,
                   WidgetStyle::navy,
                   {{QStringLiteral("MM  Melder-Nr.: (1..32)"), 48},
                    {QStringLiteral("E  dig.Eingang-Nr.: (1..4)"), 63}}},
             Entry{QStringLiteral("F   :"),
                   88,
                   black,
                   {{QStringLiteral("aktiv bei eigenem Fehler"), 90},
                    {QStringLiteral("(sonst ") + q + QStringLiteral("open") + q + QLatin1Char(')'),
                     106}}},
             Entry{QStringLiteral("B   :"),
                   128,
                   black,
                   {{QStringLiteral("blinkt bei Fehlerverhalten."), 130},
                    {QStringLiteral("falls durch ") + q + QLatin1Char('F') + q +
                         QStringLiteral(" aktiviert"),
                     146}}},
             Entry{QStringLiteral("on  :"),
                   168,
                   purple,
                   {{QStringLiteral("aktiviert den Ausgang"), 170},
                    {QStringLiteral("(sonst immer ") + q + QStringLiteral("open") + q +
                         QLatin1Char(')'),
                     186}}},
         }) {
        text(GroupBox2, e.key, keyLeft, e.keyTop, courier(), e.colour);
        for (const Line& l : e.lines)
            text(GroupBox2, l.caption, textLeft, l.top, arial13(), e.colour);
    }

    // These three closing lines start at the key column (232), not the text column, below the last
    // entry's lines at 170 and 186.
    for (const Line& l : {Line{QStringLiteral("MM.E Sondereinstellung: 00.0"), 224},
                          Line{QStringLiteral("für Funktion als allgemeine"), 240},
                          Line{QStringLiteral("Fehler-Zustandsanzeige"), 256}})
        text(GroupBox2, l.caption, keyLeft, l.top, arial13(), WidgetStyle::navy);
}

// Builds two time fields at x 344, each with a two-line caption to its left and a unit to its
// right. It then moves the Breset button, which already exists, into the group beneath them.
void TFRK5EOC1::buildTimesAndReset()
{
    const auto timeField = [this](const char* name, int top, const QString& hint,
                                  const QString& caption) {
        auto* f = named(new EditField(3, EditField::EnterCommit::OnKeyUp, GroupBox2),
                        QLatin1String(name));
        f->setGeometry(344, top, 42, 30);
        f->setFont(courier());
        WidgetStyle::setTextColour(f, black);
        // Both fields start at 100, which means 1000 ms of blink period under the "x 10 ms" unit
        // and 10 s of reset test under "x 100 ms".
        f->setText(QStringLiteral("100"));
        f->setToolTip(hint);
        f->setAccessibleName(caption);
        return f;
    };

    text(GroupBox2, QStringLiteral("Fehler-"), 232, 291, arial15(), black);
    text(GroupBox2, QStringLiteral("Blinkfrequenz:"), 232, 308, arial15(), black);
    Fehlerblink =
        timeField(SettingKeys::Fehlerblink, 294, QStringLiteral("Blinkfrequenz bei Fehlerzustand"),
                  QStringLiteral("Fehler-Blinkfrequenz (x 10 ms)"));
    text(GroupBox2, QStringLiteral("x 10 ms"), 392, 299, arial15(false), black);

    text(GroupBox2, QStringLiteral("Test Ausgänge"), 232, 339, arial15(), black);
    text(GroupBox2, QStringLiteral("nach Reset:"), 232, 356, arial15(), black);
    ResetTest = timeField(SettingKeys::ResetTest, 342,
                          QStringLiteral("Ausgänge nach Reset für diese Zeit aktiv geschaltet"),
                          QStringLiteral("Test Ausgänge nach Reset (x 100 ms)"));
    text(GroupBox2, QStringLiteral("x 100 ms"), 392, 347, arial15(false), black);

    // In Qt, reparenting hides a widget, so the show() below is what makes the button appear
    // inside the group.
    Breset->setParent(GroupBox2);
    Breset->setGeometry(232, 392, 217, 41);
    Breset->setFont(arial13());
    WidgetStyle::setTextColour(Breset, WidgetStyle::red);
    Breset->show();
    placeButtonRow();
}

// One handler per kind serves every row, because each lambda captures its row number by value and
// passes it on. This must run after buildForm, since it dereferences the row widgets and both time
// fields. toggled fires on every change of state, so a setChecked made after these connections
// reaches the handlers just as a click does.
void TFRK5EOC1::connectRules()
{
    for (int n = 1; n <= OutputSettings::outputCount; ++n) {
        const Row& r = row(n);
        connect(r.Q, &EditField::committed, this, [this, n] { QExit(n); });
        connect(r.CBFE, &QCheckBox::toggled, this, [this, n] { CBFEClick(n); });
        connect(r.CBF, &QCheckBox::toggled, this, [this, n] { CBFClick(n); });
        connect(r.CBe, &QCheckBox::toggled, this, [this, n] { CBeClick(n); });
    }
    connect(Fehlerblink, &EditField::committed, this, &TFRK5EOC1::FehlerblinkExit);
    connect(ResetTest, &EditField::committed, this, &TFRK5EOC1::ResetTestExit);
}
