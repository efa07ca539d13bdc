#pragma once

#include "diagnostics/diagrecords.h"

#include <QStyledItemDelegate>
#include <QTableWidget>

// The presence table `Tanwesend`: a header row and one row per detector, drawn
// in the colours of the detector's record. Cells can be typed into; what is
// typed there only shows until the row is next rewritten.
class PresenceGrid : public QTableWidget
{
    Q_OBJECT
public:
    PresenceGrid(const Diag::DiagRecords& records, QWidget* parent = nullptr);

    // Row heights, column widths and the header texts; the detector numbers.
    void applyLayout();
    // Rewrites the cells the records decide (all but the detector number).
    void writeRow(int detector);
    // The size that shows every cell without scrolling.
    QSize fullSize() const;

    QString cell(int column, int row) const;

Q_SIGNALS:
    // The selection moved to a cell, by mouse or keyboard, or a click hit the
    // selected cell again.
    void cellSelected(int column, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void restoreNumber(QTableWidgetItem* item);

    const Diag::DiagRecords& records;
    bool movedByPress = false;
};

// The drawing rule of the presence table.
class PresenceCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PresenceCellDelegate(const Diag::DiagRecords& records, QObject* parent);

    struct Look
    {
        QColor background;
        QColor text;
        bool arial;
    };
    // Colours and face of a cell; `normal` are the grid's own colours for it.
    Look lookOf(int column, int row, const Look& normal) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const Diag::DiagRecords& records;
};

namespace PresenceColours {
inline const QColor white{255, 255, 255};
inline const QColor aqua{0, 255, 255};
inline const QColor paleYellow{250, 252, 186};
inline const QColor yellow{255, 255, 0};
inline const QColor silver{192, 192, 192};
inline const QColor red{255, 0, 0};
inline const QColor green{0, 128, 0};
inline const QColor navy{0, 0, 128};
} // namespace PresenceColours
