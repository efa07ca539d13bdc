/*
 * Shows and fills the presence table, a fixed-size QTableWidget with a header in row 0 and
 * detector n in row n. Cell texts come from the detector records through writeRow, and a delegate
 * picks colours and face from the same records at paint time. The constructor creates every item,
 * so item(row, column) is never null afterwards; applyLayout then sets sizes and fixed texts.
 * Selection moves by keyboard or mouse, and a repeated click on the selected cell, all reach
 * listeners as cellSelected(column, row), column first.
 */
#include "receiver/presencegrid.h"

#include "frame/widgetstyle.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

using namespace Diag;
namespace C = PresenceColours;

namespace {

constexpr int rowCountWithHeader = detectorCount + 1;
// Column 1 holds the detector number; columns 3 to 6 show inputs d1 to d4.
constexpr int columnWidths[gridColumns] = {20, 34, 75, 21, 21, 21, 21, 30, 30, 30};
constexpr int headerHeight = 20;
constexpr int detectorRowHeight = 16;
// The leading spaces only shift the texts drawn in row 0; the header views get them trimmed.
const char* const headers[gridColumns] = {"",   "M#", " Status", "d1",  "d2",
                                          "d3", "d4", " a1",     " a2", "log"};

} // namespace

PresenceGrid::PresenceGrid(const DiagRecords& records, QWidget* parent)
    : QTableWidget(parent), records(records)
{
    setColumnCount(gridColumns);
    setRowCount(rowCountWithHeader);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum of 1 lets the narrow widths and heights below take effect instead of being raised
    // to the header's own minimum.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(30);
    verticalHeader()->setDefaultSectionSize(detectorRowHeight);
    // Sizes are fixed and there are no scroll bars, so fullSize is what the grid needs to show
    // everything.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    // Any key press starts editing, so typing over a selected cell replaces its text.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setFont(WidgetStyle::font(WidgetStyle::Face::Courier, 13, true));
    setItemDelegate(new PresenceCellDelegate(records, this));
    setAccessibleName(QStringLiteral("Anwesenheit der Melder"));

    for (int row = 0; row < rowCountWithHeader; ++row) {
        for (int column = 0; column < gridColumns; ++column) {
            auto* item = new QTableWidgetItem;
            // The header row is fixed: it can be neither selected nor edited.
            if (row == 0)
                item->setFlags(Qt::NoItemFlags);
            setItem(row, column, item);
        }
    }
    // Undoes any edit of a detector number as soon as it lands.
    connect(this, &QTableWidget::itemChanged, this, &PresenceGrid::restoreNumber);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Tells mousePressEvent that the press moved the selection, so it does not emit a second
        // time.
        movedByPress = true;
        // A cleared current cell reports -1, which is not passed on.
        if (row >= 0 && column >= 0)
            emit cellSelected(column, row);
    });
}

void PresenceGrid::applyLayout()
{
    setRowHeight(0, headerHeight);
    for (int column = 0; column < gridColumns; ++column) {
        setColumnWidth(column, columnWidths[column]);
        // Only row 0 and the detector numbers are written here; writeRow never touches column 1.
        item(0, column)->setText(QLatin1String(headers[column]));
    }
    for (int n = 1; n <= detectorCount; ++n)
        item(n, 1)->setText(detectorLabel(n));
    // The grid draws its header in row 0; the hidden header views are what a
    // screen reader reads for a cell's column and row, so they carry the same.
    QStringList columns;
    for (const char* header : headers)
        columns << QString::fromLatin1(header).trimmed();
    setHorizontalHeaderLabels(columns);
    // Row 0 is the drawn header, so its vertical label is empty.
    QStringList rows{QString()};
    for (int n = 1; n <= detectorCount; ++n)
        rows << QStringLiteral("Melder %1").arg(n);
    setVerticalHeaderLabels(rows);
}

void PresenceGrid::writeRow(int detector)
{
    // Out-of-range detector numbers are ignored.
    if (!DiagRecords::isDetector(detector))
        return;
    const DiagRecord& r = records.now(detector);
    for (int column = 0; column < gridColumns; ++column)
        if (column != 1)
            item(detector, column)->setText(cellText(r, column));
}

QSize PresenceGrid::fullSize() const
{
    // The frame counts on both sides, as does each column width and row height.
    int width = 2 * frameWidth();
    for (int column = 0; column < gridColumns; ++column)
        width += columnWidth(column);
    int height = 2 * frameWidth();
    for (int row = 0; row < rowCountWithHeader; ++row)
        height += rowHeight(row);
    return {width, height};
}

QString PresenceGrid::cell(int column, int row) const
{
    // Arguments are column first, swapped for item(row, column).
    return item(row, column)->text();
}

void PresenceGrid::restoreNumber(QTableWidgetItem* changed)
{
    // A detector number typed over comes back at once.
    if (changed->column() == 1 && changed->row() >= 1)
        changed->setText(detectorLabel(changed->row()));
}

void PresenceGrid::mousePressEvent(QMouseEvent* event)
{
    // The press may move the current cell, which triggers the currentCellChanged handler and sets
    // the flag before the base call returns.
    movedByPress = false;
    QTableWidget::mousePressEvent(event);
    // A click on the cell that is already selected selects it again.
    const QModelIndex hit = indexAt(event->pos());
    // Only a press that left the selection where it was, on the current cell, emits here, so each
    // click emits at most once.
    if (!movedByPress && hit.isValid() && hit == currentIndex())
        emit cellSelected(hit.column(), hit.row());
}

PresenceCellDelegate::PresenceCellDelegate(const DiagRecords& records, QObject* parent)
    : QStyledItemDelegate(parent), records(records)
{}

PresenceCellDelegate::Look PresenceCellDelegate::lookOf(int column, int row,
                                                        const Look& normal) const
{
    Look look = normal;
    look.arial = false;
    // Header cells are navy on silver in Arial, whatever the selection.
    if (row == 0)
        return {C::silver, C::navy, true};
    // Non-detector rows keep the grid's colours but in the Courier face.
    if (!DiagRecords::isDetector(row))
        return look;
    const DiagRecord& r = records.now(row);
    switch (column) {
    case 0:
        look.arial = true;
        // An aqua number column marks an expected detector.
        look.background = r.expected != 0 ? C::aqua : C::white;
        break;
    case 1:
        look.arial = true;
        look.background = C::paleYellow;
        look.text = r.present == 0 ? C::red : C::green;
        break;
    case 2:
        look.text = r.present == 0 ? C::red : C::green;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        // Column 3 reads input 1, through column 6 reading input 4; a set input shows yellow.
        look.background = inputOf(r, column - 2) != 0 ? C::yellow : C::silver;
        break;
    default:
        break;
    }
    return look;
}

void PresenceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // The selection highlight survives only where lookOf keeps the normal background: columns 2
    // and 7 to 9 of detector rows.
    const Look normal{pal.color(selected ? QPalette::Highlight : QPalette::Base),
                      pal.color(selected ? QPalette::HighlightedText : QPalette::Text), false};
    const Look look = lookOf(index.column(), index.row(), normal);

    QFont font = option.font; // size and weight come from the grid
    // Each face has a fallback family for systems without it.
    font.setFamilies(
        look.arial ? QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}
                   : QStringList{QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    painter->save();
    // Only the fill and the text are painted; the style draws nothing else for the cell.
    painter->fillRect(option.rect, look.background);
    painter->setFont(font);
    painter->setPen(look.text);
    painter->drawText(option.rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
