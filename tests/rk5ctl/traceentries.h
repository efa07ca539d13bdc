#pragma once

#include <QByteArray>
#include <QList>

// The TX and RX lines of a trace, in order: direction, bytes and time in
// microseconds; note lines (#) are left out.
struct TraceEntry
{
    QByteArray direction;
    QByteArray bytes;
    qint64 micros;
};

inline QList<TraceEntry> trafficOf(const QByteArray& trace)
{
    QList<TraceEntry> entries;
    for (const QByteArray& line : trace.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || (fields[1] != "TX" && fields[1] != "RX"))
            continue;
        QByteArray bytes;
        for (qsizetype i = 2; i < fields.size(); ++i)
            bytes += char(fields[i].toInt(nullptr, 16));
        entries.append({fields[1], bytes, fields[0].toLongLong()});
    }
    return entries;
}
