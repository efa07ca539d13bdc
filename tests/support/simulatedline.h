#pragma once

#include "devicelink/serialline.h"
#include "devsim/devicesimulator.h"

#include <QList>
#include <QStringList>

// A serial line whose far end is a simulated device in the same process. Replies
// wait in a receive queue until the test delivers them, so a test controls
// exactly when the tool sees each byte, and no real time passes.
class SimulatedLine : public SerialLine
{
    Q_OBJECT
public:
    explicit SimulatedLine(DeviceSimulator::DeviceType type = DeviceSimulator::DeviceType::Receiver,
                           QObject* parent = nullptr);

    QString portName() const override { return name; }
    bool setPortName(const QString& name) override;
    bool open() override;
    void close() override;
    bool isOpen() const override { return opened; }
    bool transmit(const QByteArray& bytes) override;
    void clearOutput() override {}
    void clearInput() override { rx.clear(); }
    bool inputWaiting() override { return !rx.isEmpty(); }
    bool readByte(std::uint8_t& byte) override;
    QString errorString() const override { return error; }

    // Puts bytes into the receive queue as if the device had sent them.
    void inject(const QByteArray& bytes);
    bool hasPending() const { return !rx.isEmpty(); }

    DeviceSimulator device;
    // Names that can be opened; an empty list means every name opens.
    QStringList openable;
    // When set, a reply is announced through charactersReceived from the event
    // loop, as a real port does; otherwise the test delivers replies itself.
    bool announceReplies = false;
    // Every request the tool sent, one entry per transmit call.
    QList<QByteArray> requests;
    int openCount = 0;

private:
    QString name = QStringLiteral("COM1");
    QString error;
    QByteArray rx;
    bool opened = false;
};
