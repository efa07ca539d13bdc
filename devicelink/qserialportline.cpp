#include "devicelink/qserialportline.h"

#include "devicelink/lowlatency.h"
#include "devicelink/portlock.h"
#include "devicelink/portnames.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// What a port's error means, in the programs' own language; QSerialPort's text
// (the system's words) only when it knows no more than that something failed.
QString portCause(QSerialPort::SerialPortError error, const QString& systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QSerialPortLine::tr("Das Gerät ist nicht vorhanden");
    case QSerialPort::PermissionError:
        return QSerialPortLine::tr("Zugriff verweigert oder von einem anderen Programm belegt");
    case QSerialPort::OpenError:
        return QSerialPortLine::tr("Der Port ist bereits geöffnet");
    case QSerialPort::WriteError:
        return QSerialPortLine::tr("Schreibfehler");
    case QSerialPort::ReadError:
        return QSerialPortLine::tr("Lesefehler");
    case QSerialPort::ResourceError:
        return QSerialPortLine::tr("Das Gerät ist nicht mehr verfügbar");
    case QSerialPort::UnsupportedOperationError:
        return QSerialPortLine::tr("Vom Gerät nicht unterstützt (kein serieller Port?)");
    case QSerialPort::TimeoutError:
        return QSerialPortLine::tr("Zeitüberschreitung");
    case QSerialPort::NotOpenError:
        return QSerialPortLine::tr("Der Port ist nicht geöffnet");
    default:
        break;
    }
    return QSerialPortLine::tr("Fehler des Systems: %1").arg(systemText);
}

// The port as a refusal names it: a port given as a device path is named once.
QString portWords(const QString& comName, const QString& device)
{
    return comName == device || device.isEmpty() ? comName
                                                 : QStringLiteral("%1 (%2)").arg(comName, device);
}

// A port that running programs hold, naming them and how they hold it; empty
// when no running program can be named.
QString busyWith(const QString& port, const PortLock::Holders& holders)
{
    const QString withDevice = holders.withDevice.join(QStringLiteral(", "));
    const QString lockOnly = holders.lockOnly.join(QStringLiteral(", "));
    if (!withDevice.isEmpty() && !lockOnly.isEmpty())
        return QSerialPortLine::tr("%1 ist belegt: %2 hat den Port geöffnet, %3 hält die Sperre "
                                   "des Ports")
            .arg(port, withDevice, lockOnly);
    if (!withDevice.isEmpty())
        return QSerialPortLine::tr("%1 ist belegt: %2 hat den Port geöffnet").arg(port, withDevice);
    if (!lockOnly.isEmpty())
        return QSerialPortLine::tr("%1 ist belegt: %2 hält die Sperre des Ports")
            .arg(port, lockOnly);
    return {};
}

// A port that other programs hold by a flock on the device; an empty entry
// stands for a holder that cannot be named.
QString deviceLockRefusal(const QString& comName, const QString& device, QStringList holders)
{
    holders.removeAll(QString());
    if (holders.isEmpty())
        return QSerialPortLine::tr("%1 ist belegt: ein anderes Programm hat den Port geöffnet")
            .arg(portWords(comName, device));
    return QSerialPortLine::tr("%1 ist belegt: %2 hat den Port geöffnet")
        .arg(portWords(comName, device), holders.join(QStringLiteral(", ")));
}

// Why a port could not be opened, in words a user can act on.
QString openFailure(const QString& comName, const QString& device,
                    QSerialPort::SerialPortError error, const QString& systemText)
{
    const bool missing = error == QSerialPort::DeviceNotFoundError ||
                         (!device.isEmpty() && !QFileInfo::exists(device));
    const QString port = portWords(comName, device);
#ifdef Q_OS_UNIX
    if (missing && PortNames::isAlias(comName))
        return QSerialPortLine::tr("%1 ist mit %2 verbunden, das es nicht gibt: ist der Adapter "
                                   "eingesteckt?")
            .arg(comName, device);
    if (missing && PortNames::isDevicePath(comName))
        return QSerialPortLine::tr("Kein Gerät %1: ist der Adapter eingesteckt?").arg(device);
    if (missing)
        return QSerialPortLine::tr("Kein Gerät %1 für %2: ist der Adapter eingesteckt?")
            .arg(device, comName);
    if (error == QSerialPort::PermissionError &&
        ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
        return QSerialPortLine::tr("Keine Berechtigung für %1: den Benutzer in die Gruppe dialout "
                                   "aufnehmen (sudo adduser $USER dialout) und neu anmelden")
            .arg(device);
    // Allowed, yet refused: another program holds the port (its lock or exclusive use).
    if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError) {
        if (const QString busy = busyWith(port, PortLock::holdersOf(device)); !busy.isEmpty())
            return busy;
        const QString lock = PortLock::lockFilePath(device);
        if (QFileInfo::exists(lock))
            return QSerialPortLine::tr("%1 ist belegt, doch kein laufendes Programm hält "
                                       "den Port: die Sperrdatei %2 lässt sich nicht entfernen")
                .arg(port, lock);
        return QSerialPortLine::tr("%1 ist belegt, doch kein laufendes Programm dieses "
                                   "Benutzers hält den Port")
            .arg(port);
    }
#else
    if (missing)
        return QSerialPortLine::tr("Kein Gerät %1: ist der Adapter eingesteckt?").arg(comName);
    if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError)
        return QSerialPortLine::tr("%1 ist belegt: ein anderes Programm hat den Port geöffnet")
            .arg(comName);
#endif
    return QSerialPortLine::tr("Der Port %1 kann nicht geöffnet werden: %2")
        .arg(port, portCause(error, systemText));
}

// Why a lock keeps the port shut.
QString lockRefusal(const QString& comName, const QString& device, const PortLock::Check& lock)
{
    const QString port = portWords(comName, device);
    switch (lock.obstacle) {
    case PortLock::Obstacle::Held: {
        if (const QString busy = busyWith(port, PortLock::holdersOf(device)); !busy.isEmpty())
            return busy;
        if (!lock.holder.isEmpty())
            return QSerialPortLine::tr("%1 ist belegt: %2 hält die Sperre des Ports")
                .arg(port, lock.holder);
        return QSerialPortLine::tr("%1 ist belegt: ein anderes Programm hält die Sperrdatei %2")
            .arg(port, lock.lockFile);
    }
    case PortLock::Obstacle::BeingTaken:
        return QSerialPortLine::tr("%1 ist belegt: ein anderes Programm öffnet den Port gerade")
            .arg(port);
    case PortLock::Obstacle::NotAFile:
        return QSerialPortLine::tr("%1 wird nicht geöffnet: die Sperrdatei %2 ist keine "
                                   "gewöhnliche Datei, sondern %3; bitte prüfen und entfernen")
            .arg(port, lock.lockFile, lock.kind);
    case PortLock::Obstacle::None:
        break;
    }
    return {};
}

} // namespace

QSerialPortLine::QSerialPortLine(QObject* parent) : SerialLine(parent)
{
    connect(&port, &QSerialPort::readyRead, this, &SerialLine::charactersReceived);
    connect(&port, &QSerialPort::errorOccurred, this, &QSerialPortLine::onError);
}

QSerialPortLine::~QSerialPortLine()
{
    // The port outlives this object's other members while it is destroyed; no error
    // it raises on closing may reach onError any more.
    disconnect(&port, nullptr, this, nullptr);
    if (port.isOpen())
        port.close();
}

QString QSerialPortLine::portName() const
{
    return comName;
}

bool QSerialPortLine::setPortName(const QString& name)
{
    if (name == comName)
        return true;
    comName = name;
    if (!port.isOpen())
        return true;
    close();
    return open();
}

bool QSerialPortLine::open()
{
    if (port.isOpen())
        return true;
    device = PortNames::resolve(comName);
    if (device.isEmpty()) {
        lastError = tr("%1 ist kein Port dieses Rechners").arg(comName);
        return false;
    }

    const QScopedValueRollback quietWhileOpening(quiet, true);
    // A lock left by a program that was killed would keep the port shut for half
    // a minute, so it goes; any other lock refuses the port here, before QSerialPort
    // could take a foreign lock for a stale one of its own or wait on a FIFO.
    const PortLock::Check lock = PortLock::clearStaleLock(device);
    if (lock.obstacle != PortLock::Obstacle::None) {
        lastError = lockRefusal(comName, device, lock);
        return false;
    }
    // Some programs (picocom) lock the device itself by flock and leave no lock
    // file. Such a port is refused before it is opened, so the holder's line
    // settings stay as they are.
    if (const QStringList lockers = PortLock::deviceLockHolders(device); !lockers.isEmpty()) {
        lastError = deviceLockRefusal(comName, device, lockers);
        return false;
    }
    port.setPortName(device);
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        lastError = openFailure(comName, device, port.error(), port.errorString());
        return false;
    }
    // The same flock on our descriptor refuses those programs while we hold the
    // port; it goes when the descriptor is closed. One that took its lock in the
    // meantime keeps the port.
    if (!PortLock::lockDevice(int(port.handle()))) {
        port.close();
        lastError = deviceLockRefusal(comName, device, PortLock::deviceLockHolders(device));
        return false;
    }
    // Devices without modem lines (a pseudo-terminal) refuse these; that does not make
    // the port unusable.
    port.setDataTerminalReady(false);
    port.setRequestToSend(false);
#ifdef Q_OS_UNIX
    latencyFlagsBefore = LowLatency::enable(port.handle());
#endif
    port.clearError();
    ++session;
    failed = false;
    return true;
}

void QSerialPortLine::close()
{
    ++session;
    failed = false;
    if (!port.isOpen())
        return;
    const QScopedValueRollback quietWhileClosing(quiet, true);
#ifdef Q_OS_UNIX
    if (latencyFlagsBefore)
        LowLatency::restore(port.handle(), *latencyFlagsBefore);
#endif
    latencyFlagsBefore.reset();
    port.close();
}

bool QSerialPortLine::isOpen() const
{
    return port.isOpen();
}

bool QSerialPortLine::transmit(const QByteArray& bytes)
{
    if (failed)
        return false; // lastError tells what happened to the port
    if (!port.isOpen()) {
        lastError = tr("Der Port %1 ist nicht geöffnet").arg(comName);
        return false;
    }
    port.clearError();
    const qint64 written = port.write(bytes);
    port.flush();
    if (written != bytes.size() || port.error() != QSerialPort::NoError) {
        lastError =
            tr("Senden auf Port %1 fehlgeschlagen: %2")
                .arg(portLabel(), written != bytes.size() && port.error() == QSerialPort::NoError
                                      ? tr("Nicht alle Bytes wurden gesendet")
                                      : portCause(port.error(), port.errorString()));
        return false;
    }
    return true;
}

void QSerialPortLine::clearOutput()
{
    if (port.isOpen())
        port.clear(QSerialPort::Output);
}

void QSerialPortLine::clearInput()
{
    if (port.isOpen())
        port.clear(QSerialPort::Input);
}

bool QSerialPortLine::inputWaiting()
{
    if (!port.isOpen())
        return false;
    if (port.bytesAvailable() > 0)
        return true;
#ifdef Q_OS_UNIX
    // Bytes the system has received but the port has not read in yet.
    int queued = 0;
    return ::ioctl(int(port.handle()), FIONREAD, &queued) == 0 && queued > 0;
#else
    return false;
#endif
}

bool QSerialPortLine::readByte(std::uint8_t& byte)
{
    if (!port.isOpen() || port.bytesAvailable() <= 0)
        return false;
    char received = 0;
    if (!port.getChar(&received))
        return false;
    byte = static_cast<std::uint8_t>(received);
    return true;
}

QString QSerialPortLine::errorString() const
{
    return lastError;
}

QString QSerialPortLine::portLabel() const
{
    return device.isEmpty() || device == comName ? comName
                                                 : QStringLiteral("%1 (%2)").arg(comName, device);
}

void QSerialPortLine::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || quiet || failed || !port.isOpen())
        return;

    // A hung-up device keeps its descriptor ready while every read or write fails, so
    // Qt would report the same failure on every pass of the event loop: such a port
    // is closed.
    const bool fatal = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                       error == QSerialPort::WriteError;
    QString message;
    switch (error) {
    // Qt's own text is left out of the three hang-up reports: after an ioctl that a
    // device refused (DTR on a pseudo-terminal) it still names that old failure.
    case QSerialPort::ResourceError:
        message = tr("Der Port %1 ist nicht mehr verfügbar (Verbindung getrennt?) und wurde "
                     "geschlossen")
                      .arg(portLabel());
        break;
    case QSerialPort::ReadError:
        message =
            tr("Lesen von Port %1 fehlgeschlagen; der Port wurde geschlossen").arg(portLabel());
        break;
    case QSerialPort::WriteError:
        message =
            tr("Senden auf Port %1 fehlgeschlagen; der Port wurde geschlossen").arg(portLabel());
        break;
    default:
        message = tr("Port %1: %2").arg(portLabel(), portCause(error, port.errorString()));
        break;
    }
    lastError = message;
    failed = fatal;

    // Closing or reporting from inside QSerialPort's own notification is not safe (the
    // close deletes the notifier that is calling us, a message box would nest an event
    // loop there), so both wait for the next pass of the event loop.
    const quint64 failedSession = session;
    QMetaObject::invokeMethod(
        this,
        [this, failedSession, fatal, message] {
            if (failedSession != session)
                return; // the port was closed or reopened in the meantime
            if (fatal)
                close();
            emit lineError(message);
        },
        Qt::QueuedConnection);
}
