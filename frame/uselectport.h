#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The port dialog: lists the system's serial ports; a click on one chooses it, cancel
// or Escape restores the port the dialog opened with, the close box keeps the current
// choice. Every closing hands selectedport to the apply callback. Created once and
// shown with exec() each time; closing hides it.
class TFSelectPort : public QDialog
{
    Q_OBJECT
public:
    using PortLister = std::function<QStringList()>;
    using PortHandler = std::function<void(const QString&)>;

    explicit TFSelectPort(QWidget* parent = nullptr);

    // Source of the list entries; readportlist unless set. It may throw std::exception.
    void setPortLister(PortLister lister);
    // Shows the text of a lister failure; a critical message box unless set.
    void setErrorHandler(PortHandler handler);
    // Receives selectedport each time the dialog closes.
    void setApplyPort(PortHandler handler);
    // The line under the list for a port name, saying what is behind it;
    // PortNames::deviceLine unless set.
    void setPortDescriber(std::function<QString(const QString&)> describer);

    QString selectedport;
    QString previousport;

public Q_SLOTS:
    void FormActivate();
    void LBcomClick();
    void ButCancelClick();
    void FormClose();

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void centreOverParent();
    void reportListError(const QString& message);

    void showDevice(const QString& port);

    QListWidget* LBcom = nullptr;
    QPushButton* ButCancel = nullptr;
    QLabel* LBdevice = nullptr; // what is behind the entry under the pointer
    std::function<QString(const QString&)> describer;
    PortLister portLister;
    PortHandler errorHandler;
    PortHandler applyPort;
};
