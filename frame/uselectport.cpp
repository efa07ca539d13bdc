#include "frame/uselectport.h"

#include "devicelink/portlist.h"
#include "devicelink/portnames.h"
#include "frame/appstart.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Entries sort as text without regard to case, like the port list itself
// (COM10 before COM2, com5 among the COMs).
class PortItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
    }
};

class PortListBox : public QListWidget
{
public:
    using QListWidget::QListWidget;

    // Typing letters selects nothing: every entry begins with "COM" alike.
    void keyboardSearch(const QString&) override {}

protected:
    // Qt makes the first entry current (unselected) when the list gets the focus, so
    // the first Down key would choose the second entry; without a selection the cursor
    // stays before the first entry, and Down chooses that one.
    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        if (selectedItems().isEmpty())
            selectionModel()->clearCurrentIndex();
    }
};

// Room for three lines of the dialog's 11 px font under the list.
constexpr int deviceLineHeight = 48;

QFont boldArial()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

} // namespace

TFSelectPort::TFSelectPort(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      portLister(readportlist)
{
    setWindowTitle(QStringLiteral("Auswahl COM-Port"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // Below the list and the button, a line says what is behind the entry under
    // the pointer (or the current port): which adapter, or a simulated port.
    // The form is 217 px wide; it grows where a window manager's title bar would
    // otherwise cut its title, and the button and the device line take the room.
    const int extra = std::max(0, widthForTitle(windowTitle()) - 217);
    setFixedSize(217 + extra, 301 + deviceLineHeight + 2);

    LBcom = new PortListBox(this);
    LBcom->setObjectName(QStringLiteral("LBcom"));
    LBcom->setGeometry(8, 9, 113, 283);
    LBcom->setFont(boldArial());
    LBcom->setSelectionMode(QAbstractItemView::SingleSelection);
    LBcom->setSortingEnabled(true);
    LBcom->setAccessibleName(QStringLiteral("COM-Ports"));

    ButCancel = new QPushButton(QStringLiteral("cancel"), this);
    ButCancel->setObjectName(QStringLiteral("ButCancel"));
    ButCancel->setGeometry(129, 9, 79 + extra, 283);
    ButCancel->setFont(boldArial());

    LBdevice = new QLabel(this);
    LBdevice->setObjectName(QStringLiteral("LBdevice"));
    LBdevice->setGeometry(8, 298, 201 + extra, deviceLineHeight);
    LBdevice->setWordWrap(true);
    LBdevice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    describer = PortNames::deviceLine;
    LBcom->setMouseTracking(true);
    connect(LBcom, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { showDevice(item->text()); });
    LBcom->viewport()->installEventFilter(this);

    connect(LBcom, &QListWidget::itemSelectionChanged, this, &TFSelectPort::LBcomClick);
    connect(ButCancel, &QPushButton::clicked, this, &TFSelectPort::ButCancelClick);

    errorHandler = [this](const QString& message) {
        QString title = QGuiApplication::applicationDisplayName();
        if (title.isEmpty())
            title = QStringLiteral("Fehler");
        QMessageBox::critical(this, title, message);
    };
}

void TFSelectPort::setPortLister(PortLister lister)
{
    portLister = std::move(lister);
}

void TFSelectPort::setErrorHandler(PortHandler handler)
{
    errorHandler = std::move(handler);
}

void TFSelectPort::setApplyPort(PortHandler handler)
{
    applyPort = std::move(handler);
}

void TFSelectPort::setPortDescriber(std::function<QString(const QString&)> newDescriber)
{
    describer = std::move(newDescriber);
}

void TFSelectPort::showDevice(const QString& port)
{
    const QString line = describer ? describer(port) : QString();
    // Three lines at most: a long adapter name is shortened in the middle.
    LBdevice->setText(
        LBdevice->fontMetrics().elidedText(line, Qt::ElideMiddle, 3 * LBdevice->width() - 40));
    LBdevice->setToolTip(line);
}

bool TFSelectPort::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the list shows the current port again.
    if (watched == LBcom->viewport() && event->type() == QEvent::Leave)
        showDevice(selectedport);
    return QDialog::eventFilter(watched, event);
}

void TFSelectPort::FormActivate()
{
    previousport = selectedport;
    QStringList ports;
    try {
        ports = portLister ? portLister() : QStringList();
    } catch (const std::exception& error) {
        reportListError(QString::fromUtf8(error.what()));
        return; // the list keeps its earlier entries
    }
    // Refilling must not count as the user's choice.
    const QSignalBlocker blocker(LBcom);
    LBcom->clear();
    for (const QString& port : std::as_const(ports))
        LBcom->addItem(new PortItem(port));
    showDevice(selectedport);
}

void TFSelectPort::LBcomClick()
{
    const QList<QListWidgetItem*> selected = LBcom->selectedItems();
    selectedport = selected.isEmpty() ? QStringLiteral("error-COM") : selected.first()->text();
    done(QDialog::Accepted);
}

void TFSelectPort::ButCancelClick()
{
    selectedport = previousport;
    done(QDialog::Rejected);
}

void TFSelectPort::FormClose()
{
    if (applyPort)
        applyPort(selectedport);
}

void TFSelectPort::done(int result)
{
    // Only a closing of the shown dialog applies the port, once.
    const bool closing = isVisible();
    QDialog::done(result);
    if (closing)
        FormClose();
}

void TFSelectPort::reject()
{
    // Escape
    ButCancelClick();
}

void TFSelectPort::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored by the window system, not a new showing
    centreOverParent();
    FormActivate();
}

void TFSelectPort::closeEvent(QCloseEvent* event)
{
    // The close box keeps selectedport; QDialog would treat it as cancel.
    if (isVisible())
        done(QDialog::Rejected);
    event->accept();
}

void TFSelectPort::centreOverParent()
{
    if (!parentWidget())
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(parentWidget()->window()->frameGeometry().center());
    move(frame.topLeft());
}

void TFSelectPort::reportListError(const QString& message)
{
    // Shown once the dialog is on screen, not from inside its show event.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (errorHandler)
                errorHandler(message);
        },
        Qt::QueuedConnection);
}
