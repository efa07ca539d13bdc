#include "devicelink/tracingline.h"

#include "configvalues/filecauses.h"

#include <QFile>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

TracingLine::TracingLine(SerialLine* inner, QIODevice* sink, QObject* parent)
    : SerialLine(parent), line(inner), out(sink)
{
    line->setParent(this);
    clock.start();
    connect(line, &SerialLine::charactersReceived, this, &TracingLine::onCharactersReceived);
    connect(line, &SerialLine::lineError, this, [this](const QString& message) {
        note(QStringLiteral("line error: ") + message);
        emit lineError(message);
    });
    note(QStringLiteral("rk5tools trace, port %1, time in microseconds, TX sent, RX received")
             .arg(line->portName()));
}

TracingLine::~TracingLine()
{
    flushReply();
    // The wrapped line is a child and goes with this object; no signal of it may
    // reach the half-destroyed trace any more.
    disconnect(line, nullptr, this, nullptr);
}

SerialLine* TracingLine::wrap(SerialLine* inner, const QString& path, QString& error)
{
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every line goes to the system as soon as it is written, so a
    // crash of the program keeps the trace up to its last request.
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered;
#ifdef Q_OS_UNIX
    // Opened here so that a failure's cause is known exactly (QFile keeps only its text).
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = FileCauses::ofError(errno);
        return inner;
    }
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = FileCauses::ofQFile(*file);
        return inner;
    }
#else
    if (!file->open(mode)) {
        error = FileCauses::ofQFile(*file);
        return inner;
    }
#endif
    return new TracingLine(inner, file.release());
}

QString TracingLine::portName() const
{
    return line->portName();
}

bool TracingLine::setPortName(const QString& name)
{
    const bool wasOpen = line->isOpen();
    const bool ok = line->setPortName(name);
    if (wasOpen && !ok)
        note(QStringLiteral("reopen as %1 failed: %2").arg(name, line->errorString()));
    return ok;
}

bool TracingLine::open()
{
    const bool ok = line->open();
    note(ok ? QStringLiteral("open %1").arg(line->portName())
            : QStringLiteral("open %1 failed: %2").arg(line->portName(), line->errorString()));
    return ok;
}

void TracingLine::close()
{
    flushReply();
    if (line->isOpen())
        note(QStringLiteral("close %1").arg(line->portName()));
    line->close();
}

bool TracingLine::isOpen() const
{
    return line->isOpen();
}

bool TracingLine::transmit(const QByteArray& bytes)
{
    // A reply read so far comes before the request it caused.
    flushReply();
    const qint64 sent = clock.nsecsElapsed() / 1000;
    const bool ok = line->transmit(bytes);
    writeBytes(sent, "TX", bytes);
    if (!ok)
        note(QStringLiteral("transmit failed: ") + line->errorString());
    return ok;
}

void TracingLine::clearOutput()
{
    line->clearOutput();
}

void TracingLine::clearInput()
{
    line->clearInput();
}

bool TracingLine::inputWaiting()
{
    return line->inputWaiting();
}

bool TracingLine::readByte(std::uint8_t& byte)
{
    if (!line->readByte(byte))
        return false;
    if (reply.isEmpty())
        replyTime = clock.nsecsElapsed() / 1000;
    reply.append(char(byte));
    return true;
}

QString TracingLine::errorString() const
{
    return line->errorString();
}

void TracingLine::onCharactersReceived()
{
    // The receiver reads the delivery inside this emission; what it read is one
    // reply line (or several, when it sent a request in between).
    emit charactersReceived();
    flushReply();
}

void TracingLine::flushReply()
{
    if (reply.isEmpty())
        return;
    writeBytes(replyTime, "RX", reply);
    reply.clear();
}

void TracingLine::writeBytes(qint64 micros, const char* direction, const QByteArray& bytes)
{
    QByteArray text = QByteArray::number(micros).rightJustified(12, ' ');
    text += ' ';
    text += direction;
    for (const char b : bytes) {
        text += ' ';
        text += QByteArray::number(std::uint8_t(b), 16).rightJustified(2, '0').toUpper();
    }
    writeLine(text);
}

void TracingLine::note(const QString& text)
{
    writeLine(QByteArray::number(clock.nsecsElapsed() / 1000).rightJustified(12, ' ') + " # " +
              text.toUtf8());
}

void TracingLine::writeLine(const QByteArray& text)
{
    if (!out || !out->isOpen())
        return;
    // One write per line: with an unbuffered file each line is complete on disk
    // before the link goes on.
    out->write(text + '\n');
}
