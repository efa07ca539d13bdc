#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

// The serial line a tool talks to its device through: 9600 baud, 8 data bits,
// no parity, one stop bit, no flow control, DTR and RTS off. The transfer logic
// and the windows see only this; the program uses a QSerialPort behind it,
// tests use a line wired to an in-process device.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString portName() const = 0;
    // Sets the COM name. When the port is open it is closed and reopened under the
    // new name at once; returns false when that reopening failed (the new name is
    // kept all the same). The same name again changes nothing.
    virtual bool setPortName(const QString& name) = 0;

    // Opens the port under its name with the fixed line settings.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends the bytes at once; false when the port is not open or writing failed.
    virtual bool transmit(const QByteArray& bytes) = 0;
    // Discards output not yet sent; received bytes stay.
    virtual void clearOutput() = 0;
    // Discards received bytes not yet read, the port's own buffer included.
    virtual void clearInput() = 0;
    // Received bytes are waiting, in the port or still in the system's buffer.
    virtual bool inputWaiting() { return false; }
    // Takes one received byte if one is waiting; never waits.
    virtual bool readByte(std::uint8_t& byte) = 0;

    // Text of the last failure of open, setPortName or transmit.
    virtual QString errorString() const = 0;

Q_SIGNALS:
    // Bytes have arrived (delivered on the GUI thread).
    void charactersReceived();
    // The port failed while open (an adapter unplugged, a write that did not go out).
    void lineError(const QString& message);
};
