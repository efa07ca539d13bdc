#pragma once

#include "devicelink/serialline.h"

#include <QSerialPort>
#include <optional>

// The serial line on a real port. COM names are resolved to a device when the
// port is opened (see portnames.h).
class QSerialPortLine : public SerialLine
{
    Q_OBJECT
public:
    explicit QSerialPortLine(QObject* parent = nullptr);
    ~QSerialPortLine() override;

    QString portName() const override;
    bool setPortName(const QString& name) override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool transmit(const QByteArray& bytes) override;
    void clearOutput() override;
    void clearInput() override;
    bool inputWaiting() override;
    bool readByte(std::uint8_t& byte) override;
    QString errorString() const override;

private:
    void onError(QSerialPort::SerialPortError error);
    QString portLabel() const;

    QSerialPort port;
    QString comName = QStringLiteral("COM1");
    QString device; // what comName resolved to when the port was last opened
    QString lastError;
    // Errors the port raises while we open or close it are not line errors.
    bool quiet = false;
    // A fatal error was reported for this opening; later ones add nothing.
    bool failed = false;
    // Counts openings and closings, so a queued error report of an earlier opening is dropped.
    quint64 session = 0;
    // The driver's flags before low latency was asked for, restored on closing.
    std::optional<int> latencyFlagsBefore;
};
