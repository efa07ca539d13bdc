/*
 * Builds the comparison dialog from top to bottom: an optional red fault line, then either a
 * "Keine Unterschiede" label or a read-only table with one row per difference in the given order,
 * then the button row. "Gerät übernehmen" accepts and "Schließen" rejects. The dialog gives each
 * child a fixed object name to look it up by. Its size is worked out again each time it is shown,
 * from its content, its title and the room on its screen.
 */
#include "frame/comparedialog.h"

#include "frame/appstart.h"
#include "frame/widgetstyle.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

CompareDialog::CompareDialog(const std::vector<SettingDifference>& differences,
                             const QString& fault, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Mit Gerät vergleichen"));
    auto* layout = new QVBoxLayout(this);

    if (!fault.isEmpty()) {
        auto* faultLabel = new QLabel(fault, this);
        faultLabel->setObjectName(QStringLiteral("fault"));
        faultLabel->setWordWrap(true);
        WidgetStyle::setTextColour(faultLabel, WidgetStyle::paintOf(InfoColour::Red));
        layout->addWidget(faultLabel);
    }

    if (differences.empty()) {
        auto* none = new QLabel(QStringLiteral("Keine Unterschiede"), this);
        none->setObjectName(QStringLiteral("none"));
        layout->addWidget(none);
    } else {
        // The row count comes from the list, and the loop below reads rowCount, so every
        // difference fills exactly one row.
        auto* table = new QTableWidget(int(differences.size()), 3, this);
        table->setObjectName(QStringLiteral("differences"));
        table->setAccessibleName(QStringLiteral("Unterschiede"));
        table->setHorizontalHeaderLabels(
            {QStringLiteral("Einstellung"), QStringLiteral("Formular"), QStringLiteral("Gerät")});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        for (int row = 0; row < table->rowCount(); ++row) {
            const SettingDifference& d = differences[std::size_t(row)];
            table->setItem(row, 0, new QTableWidgetItem(d.name));
            table->setItem(row, 1, new QTableWidgetItem(d.valueA));
            table->setItem(row, 2, new QTableWidgetItem(d.valueB));
        }
        // Columns are sized to their texts first; stretching the last one afterwards gives any
        // spare width to the device's values.
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        // As large as its rows and columns, so every value shows whole; the
        // dialog then bounds itself by the screen and the table scrolls.
        table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        layout->addWidget(table);
    }

    auto* buttons = new QHBoxLayout;
    take = new QPushButton(QStringLiteral("Gerät übernehmen"), this);
    take->setObjectName(QStringLiteral("take"));
    close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("close"));
    // Enter then closes the dialog without taking anything from the device.
    close->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(take);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Without a difference there is nothing to take over.
    take->setEnabled(!differences.empty());
    connect(take, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CompareDialog::showEvent(QShowEvent* event)
{
    // Its content's size, within the screen it opens on (less room for the
    // window manager's frame), and wide enough for its title.
    const QSize room = roomOnScreen(parentWidget() ? *parentWidget() : *this).size();
    // Example: a size hint of 500×900, a title needing 600 and a room of 1200×700 give 600×900,
    // bounded below to 600×700, so the table scrolls.
    const QSize wanted = sizeHint().expandedTo(QSize(widthForTitle(windowTitle()), 0));
    resize(wanted.boundedTo(room));
    // The resize comes before the base class's show handling, so the window appears at its final
    // size.
    QDialog::showEvent(event);
}
