#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QIODevice;

// The diagnostic log: a list of text lines that only grows at the end while a
// run goes on, and whose lines the user may edit. Lines are held as Latin-1
// bytes (the form the log file is written in) in large shared blocks, so a log
// of millions of lines costs little more than its text, and appending never
// moves what is already held.
class LogLines
{
public:
    LogLines() = default;
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    qsizetype size() const { return qsizetype(refs.size()); }
    bool isEmpty() const { return refs.empty(); }
    QString line(qsizetype index) const;

    // Characters outside Latin-1 become '?', as they would in the file.
    void append(const QString& text);
    void replace(qsizetype index, const QString& text);
    void clear();

    // Writes every line ended by CR LF, Latin-1, no byte order mark. False when
    // the device did not take every byte.
    bool writeTo(QIODevice& device) const;

    // Bytes held for text and bookkeeping, for measurements.
    qsizetype heldBytes() const;

private:
    struct Ref
    {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    struct Block
    {
        std::unique_ptr<char[]> data;
        quint32 capacity = 0;
        quint32 used = 0;
    };
    Ref store(const QByteArray& bytes);

    std::vector<Block> blocks;
    std::deque<Ref> refs;
};
