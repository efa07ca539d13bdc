/*
 * Implements the in-process line: transmit feeds each request byte to the simulated device and
 * appends its replies to rx, which readByte drains from the front one byte at a time; inject
 * appends bytes without a request.
 */
#include "tests/support/simulatedline.h"

SimulatedLine::SimulatedLine(DeviceSimulator::DeviceType type, QObject* parent)
    : SerialLine(parent), device(type)
{}

bool SimulatedLine::setPortName(const QString& newName)
{
    // Renaming an open line reopens it, so a name outside `openable` leaves it closed.
    if (newName == name)
        return true;
    name = newName;
    if (!opened)
        return true;
    close();
    return open();
}

bool SimulatedLine::open()
{
    if (!openable.isEmpty() && !openable.contains(name)) {
        error = QStringLiteral("%1 cannot be opened").arg(name);
        return false;
    }
    opened = true;
    ++openCount;
    return true;
}

void SimulatedLine::close()
{
    opened = false;
}

bool SimulatedLine::transmit(const QByteArray& bytes)
{
    if (!opened)
        return false;
    requests << bytes;
    const qsizetype before = rx.size();
    for (char c : bytes)
        rx += device.receive(std::uint8_t(c));
    // Queued, so the signal fires from the event loop after transmit returns.
    if (announceReplies && rx.size() > before)
        QMetaObject::invokeMethod(this, &SerialLine::charactersReceived, Qt::QueuedConnection);
    return true;
}

bool SimulatedLine::readByte(std::uint8_t& byte)
{
    if (rx.isEmpty())
        return false;
    byte = std::uint8_t(rx.front());
    rx.remove(0, 1);
    return true;
}

void SimulatedLine::inject(const QByteArray& bytes)
{
    rx += bytes;
    if (announceReplies)
        QMetaObject::invokeMethod(this, &SerialLine::charactersReceived, Qt::QueuedConnection);
}
