#pragma once

#include "devicelink/serialline.h"

#include <QElapsedTimer>
#include <memory>

class QIODevice;

// A serial line that records its traffic. It wraps another line, forwards every
// call and writes one text line per request (the bytes of one transmit) and one
// per reply (the bytes read in one characters-received delivery), each with the
// microseconds since the trace began and the direction:
//
//        1042 TX 85 00
//        4177 RX 01
//
// Lines with '#' in place of the direction note opening, closing and failures
// of the port. Each line is written at once, so a trace survives a crash of the
// program.
class TracingLine : public SerialLine
{
    Q_OBJECT
public:
    // Takes over `inner` and `sink` (already open for writing; a file should be
    // unbuffered so that every line reaches the disk at once).
    TracingLine(SerialLine* inner, QIODevice* sink, QObject* parent = nullptr);
    ~TracingLine() override;

    // `inner` traced into the file at `path` (replaced). When the file cannot be
    // created, `error` says why and `inner` is returned unwrapped.
    static SerialLine* wrap(SerialLine* inner, const QString& path, QString& error);

    SerialLine& inner() const { return *line; }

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
    void onCharactersReceived();
    void flushReply();
    void writeBytes(qint64 micros, const char* direction, const QByteArray& bytes);
    void note(const QString& text);
    void writeLine(const QByteArray& text);

    SerialLine* line;
    std::unique_ptr<QIODevice> out;
    QElapsedTimer clock;
    QByteArray reply;      // bytes read since the last reply line
    qint64 replyTime = -1; // when the first of them was read
};
