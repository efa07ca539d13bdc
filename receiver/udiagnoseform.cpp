// The controls of the diagnostic window: the presence table on the left; on the
// right START, STOP and the status line, the adoption and save buttons, the log
// with its options column, and the close button across the bottom. Layouts
// share out the room when the window is resized.

#include "frame/formparts.h"
#include "frame/widgetstyle.h"
#include "receiver/logview.h"
#include "receiver/presencegrid.h"
#include "receiver/udiagnose.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using WidgetStyle::Face;

namespace {

// The log panel takes every pixel the options column leaves, because logRow gives DataPanel
// stretch 1 and this column a fixed width.
constexpr int optionsWidth = 178;
// Left margin shared by the radio rows and the CBdig and CBana rows, so each sits under the option
// it belongs to.
constexpr int subOptionIndent = 18;

// The caller connects clicked itself; this only creates, names and styles the button.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QFont& font)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setFont(font);
    return b;
}

// Raised frame that holds the presence grid, the control row or the log.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* p = named(new QFrame(parent), name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    return p;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool ticked)
{
    auto* box = named(new QCheckBox(text, parent), name);
    box->setChecked(ticked);
    return box;
}

// Two radio buttons side by side, one group, the first selected.
QHBoxLayout* radioPair(QWidget* parent, QButtonGroup* group, QRadioButton*& first,
                       const char* firstName, const QString& firstText, QRadioButton*& second,
                       const char* secondName, const QString& secondText)
{
    first = named(new QRadioButton(firstText, parent), firstName);
    second = named(new QRadioButton(secondText, parent), secondName);
    // Each pair gets its own group; without one, every radio button in the options column would
    // share one parent and behave as one exclusive set, so choosing a stamp mode would clear the
    // log filter.
    group->addButton(first);
    group->addButton(second);
    first->setChecked(true);
    // Returned without a parent; the caller's addLayout adopts it.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(subOptionIndent, 0, 0, 0);
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return row;
}

// Uses the same left indent as the radio rows, so a sub-option lines up with them.
QHBoxLayout* indented(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(subOptionIndent, 0, 0, 0);
    row->addWidget(widget);
    return row;
}

} // namespace

void TFdiagnose::buildForm()
{
    // runFont serves START, STOP and close; controlFont serves the buttons inside ControlPanel.
    const QFont runFont = WidgetStyle::font(Face::Arial, 16, true);
    const QFont controlFont = WidgetStyle::font(Face::Arial, 12);

    Anwesenheitspanel = panel(this, "Anwesenheitspanel");
    Tanwesend = named(new PresenceGrid(run.records(), Anwesenheitspanel), "Tanwesend");
    // Runs before the three size limits below, which are all taken from fullSize().
    Tanwesend->applyLayout();
    // Full height where the screen has room; on a small screen the rows scroll.
    Tanwesend->setFixedWidth(Tanwesend->fullSize().width());
    Tanwesend->setMaximumHeight(Tanwesend->fullSize().height());
    // For example, a full height of 600 px gives a range of 200 to 600 px; between these limits
    // the grid follows the window and scrolls whatever does not fit.
    Tanwesend->setMinimumHeight(Tanwesend->fullSize().height() / 3);
    Tanwesend->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid's events pass through this window's eventFilter before the grid handles them.
    Tanwesend->installEventFilter(this);
    Tanwesend->setCurrentCell(1, 0);
    auto* gridLayout = new QVBoxLayout(Anwesenheitspanel);
    gridLayout->setContentsMargins(3, 3, 3, 3);
    gridLayout->addWidget(Tanwesend, 1);
    // When the panel is taller than the grid's maximum height, the spare room collects below the
    // grid.
    gridLayout->addStretch();
    connect(Tanwesend, &PresenceGrid::cellSelected, this, &TFdiagnose::TanwesendSelectCell);

    ButStart = button(this, "ButStart", QStringLiteral("&START"), runFont);
    ButStop = button(this, "ButStop", QStringLiteral("ST&OP"), runFont);
    for (QPushButton* b : {ButStart, ButStop}) {
        WidgetStyle::setTextColour(b, WidgetStyle::navy);
        b->setMinimumSize(110, 34);
    }
    // The form opens with only START available.
    ButStop->setEnabled(false);
    info = named(new QLabel(QStringLiteral("Warte auf Befehl START..."), this), "info");
    info->setFont(WidgetStyle::font(Face::Arial, 15, true));
    WidgetStyle::setTextColour(info, WidgetStyle::navy);
    info->setWordWrap(true);
    // With an Ignored horizontal policy, the status text cannot force a minimum width on the run
    // row; it wraps instead.
    info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    infodetail = named(new QLabel(this), "infodetail");
    infodetail->setFont(WidgetStyle::font(Face::Default, 11));
    WidgetStyle::setTextColour(infodetail, WidgetStyle::red);
    // A long cause wraps inside the room the run row has; it never widens the window.
    infodetail->setWordWrap(true);
    infodetail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hidden at start, so the status line has the column to itself.
    infodetail->hide();
    auto* infoColumn = new QVBoxLayout;
    // With spacing 0, the red detail sits directly under the status text.
    infoColumn->setSpacing(0);
    infoColumn->addWidget(info);
    infoColumn->addWidget(infodetail);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(ButStart);
    runRow->addWidget(ButStop);
    runRow->addSpacing(8);
    // The info column gets the width that remains after the two buttons and the 8 px gap.
    runRow->addLayout(infoColumn, 1);

    ControlPanel = panel(this, "ControlPanel");
    ButUebernahme = button(ControlPanel, "ButUebernahme",
                           QStringLiteral("&Übernahme der anwesenden Melder"), controlFont);
    Button3 = button(ControlPanel, "Button3", QStringLiteral("save Lo&g-File"), controlFont);
    auto* controlRow = new QHBoxLayout(ControlPanel);
    controlRow->setContentsMargins(4, 4, 4, 4);
    controlRow->addWidget(ButUebernahme);
    // The stretch keeps the adoption button at the left and pushes the other three buttons to the
    // right edge.
    controlRow->addStretch();
    // In the room the row has to spare, beside "save Log-File": nothing else moves.
    ButStatistik =
        button(ControlPanel, "ButStatistik", QStringLiteral("&Empfangsstatistik…"), controlFont);
    controlRow->addWidget(ButStatistik);
    ButBegehung = button(ControlPanel, "ButBegehung", QStringLiteral("&Begehung…"), controlFont);
    controlRow->addWidget(ButBegehung);
    controlRow->addWidget(Button3);

    DataPanel = panel(this, "DataPanel");
    // The log is set in Courier, so its columns line up.
    Mdata = named(new LogView(DataPanel), "Mdata");
    Mdata->setFont(WidgetStyle::font(Face::Courier, 11));
    Butclear = button(DataPanel, "Butclear", QStringLiteral("c&lear log window"),
                      WidgetStyle::font(Face::Arial, 11));
    diskstate = named(new QLabel(QStringLiteral("Datenträger voll: das Log wird im "
                                                "Arbeitsspeicher gehalten"),
                                 DataPanel),
                      "diskstate");
    diskstate->setFont(WidgetStyle::font(Face::Arial, 11, true));
    WidgetStyle::setTextColour(diskstate, WidgetStyle::red);
    // Hidden until the log view reports trouble; its diskFailing signal goes to showDiskState.
    diskstate->hide();
    connect(Mdata, &LogView::diskFailing, this, &TFdiagnose::showDiskState);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(Butclear);
    clearRow->addSpacing(8);
    clearRow->addWidget(diskstate);
    // The trailing stretch keeps the clear button and the disk warning at the left.
    clearRow->addStretch(1);
    auto* dataLayout = new QVBoxLayout(DataPanel);
    dataLayout->setContentsMargins(3, 3, 3, 3);
    dataLayout->setSpacing(3);
    // The log takes all the panel's height above the clear row.
    dataLayout->addWidget(Mdata, 1);
    dataLayout->addLayout(clearRow);

    auto* logRow = new QHBoxLayout;
    logRow->addWidget(DataPanel, 1);
    logRow->addWidget(buildOptions());

    auto* right = new QVBoxLayout;
    right->addLayout(runRow);
    right->addWidget(ControlPanel);
    // The run row and ControlPanel keep their natural height, and the log row takes all the height
    // that remains.
    right->addLayout(logRow, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(Anwesenheitspanel);
    // The presence panel keeps the grid's fixed width, and the right side takes the rest of the
    // window's width.
    body->addLayout(right, 1);

    ButExit = button(this, "ButExit", QStringLiteral("&close"), runFont);
    ButExit->setMinimumHeight(30);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    // The close button spans the full width under the body and keeps its own height.
    root->addLayout(body, 1);
    root->addWidget(ButExit);

    // The buttons are connected only after every widget exists.
    connect(ButStart, &QPushButton::clicked, this, &TFdiagnose::ButStartClick);
    connect(ButStop, &QPushButton::clicked, this, &TFdiagnose::ButStopClick);
    connect(ButExit, &QPushButton::clicked, this, &TFdiagnose::ButExitClick);
    connect(Butclear, &QPushButton::clicked, this, &TFdiagnose::ButclearClick);
    connect(Button3, &QPushButton::clicked, this, &TFdiagnose::Button3Click);
    connect(ButUebernahme, &QPushButton::clicked, this, &TFdiagnose::ButUebernahmeClick);
    connect(ButStatistik, &QPushButton::clicked, this, &TFdiagnose::ButStatistikClick);
    connect(ButBegehung, &QPushButton::clicked, this, &TFdiagnose::ButBegehungClick);
}

// The column is created as a child of this window; logRow's layout then places it beside the log.
QWidget* TFdiagnose::buildOptions()
{
    auto* column = named(new QWidget(this), "OptionPanel");
    column->setFixedWidth(optionsWidth);

    Label1 = named(new QLabel(QStringLiteral("Inhalt Log-Liste"), column), "Label1");
    Label1->setFont(WidgetStyle::font(Face::Arial, 13, true));
    WidgetStyle::setTextColour(Label1, WidgetStyle::navy);
    CBshowerror = checkBox(column, "CBshowerror", QStringLiteral("Fehlermeldungen"), true);
    CBshowdata = checkBox(column, "CBshowdata", QStringLiteral("Melder-Infos"), true);
    // Parented to the column, so the group is deleted with it.
    filterGroup = new QButtonGroup(column);
    QHBoxLayout* filterRow = radioPair(column, filterGroup, RBall, "RBall", QStringLiteral("alle"),
                                       RBlog, "RBlog", QStringLiteral("nur 'log'"));
    // Unticked by default, unlike the other content options.
    CBanders = checkBox(column, "CBanders", QStringLiteral("nur Änderungen"), false);
    CBdig = checkBox(column, "CBdig", QStringLiteral("digitale d1..d4"), true);
    CBana = checkBox(column, "CBana", QStringLiteral("analoge a1,a2"), true);
    CBshowtime = checkBox(column, "CBshowtime", QStringLiteral("Zeitstempel"), true);
    stampGroup = new QButtonGroup(column);
    QHBoxLayout* stampRow =
        radioPair(column, stampGroup, RBabsolut, "RBabsolut", QStringLiteral("absolut"), RBrelativ,
                  "RBrelativ", QStringLiteral("relativ"));
    CBcommand = checkBox(column, "CBcommand", QStringLiteral("Kommandos"), true);

    // A label drawn as a small sunken lamp, with a fixed 70×22 size on the panel grey.
    LEDRX = named(new QLabel(QStringLiteral("RxData"), column), "LEDRX");
    LEDRX->setFont(WidgetStyle::font(Face::Arial, 11));
    LEDRX->setAlignment(Qt::AlignCenter);
    LEDRX->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LEDRX->setFixedSize(70, 22);
    WidgetStyle::setBackground(LEDRX, WidgetStyle::faceGrey);
    // Uses the same 11 pt font as the lamp beside it.
    LEDon = checkBox(column, "LEDon", QStringLiteral("Rx-Signal"), true);
    LEDon->setFont(WidgetStyle::font(Face::Arial, 11));

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(Label1);
    layout->addSpacing(4);
    layout->addWidget(CBshowerror);
    layout->addSpacing(4);
    layout->addWidget(CBshowdata);
    layout->addLayout(filterRow);
    layout->addSpacing(4);
    layout->addWidget(CBanders);
    layout->addLayout(indented(CBdig));
    layout->addLayout(indented(CBana));
    layout->addSpacing(4);
    layout->addWidget(CBshowtime);
    layout->addLayout(stampRow);
    layout->addSpacing(4);
    layout->addWidget(CBcommand);
    // The stretch pushes the lamp row to the bottom of the column.
    layout->addStretch();
    auto* indicatorRow = new QHBoxLayout;
    indicatorRow->addWidget(LEDRX);
    indicatorRow->addWidget(LEDon);
    indicatorRow->addStretch();
    layout->addLayout(indicatorRow);
    return column;
}
