/*
 * Collects appended lines in `pending` as Latin-1 bytes ended by CR LF, and writes them to an
 * unbuffered file when the timer fires, on an explicit flush() and on close(). The first write
 * that fails is kept in `failure` and announced once through failed(). From then on flush() writes
 * nothing. close() then deletes the file only when open() created it and it is still empty.
 */
#include "survey/logwriter.h"

#include "configvalues/filecauses.h"
#include "configvalues/safesavefile.h"

#include <QFileInfo>

LogWriter::LogWriter(QObject* parent) : QObject(parent)
{
    timer.setInterval(flushMs);
    connect(&timer, &QTimer::timeout, this, &LogWriter::flush);
}

LogWriter::~LogWriter()
{
    close();
}

bool LogWriter::open(const QString& path, QString& why)
{
    why = SafeSaveFile::whyNotSavable(path);
    if (!why.isEmpty())
        return false;
    file.setFileName(path);
    // The existence check must come before open(), because opening with Truncate creates the file
    // and a check made afterwards would always find it.
    created = !QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        why = FileCauses::ofQFile(file);
        return false;
    }
    timer.start();
    return true;
}

void LogWriter::append(const QString& line)
{
    if (!file.isOpen())
        return;
    pending += line.toLatin1();
    pending += "\r\n";
}

bool LogWriter::flush()
{
    if (!file.isOpen() || !failure.isEmpty())
        return failure.isEmpty();
    if (pending.isEmpty())
        return true;
    if (file.write(pending) != pending.size()) {
        failure = FileCauses::ofQFile(file);
        if (failure.isEmpty())
            failure = FileCauses::shortWrite();
        // After a failure the held bytes are dropped, so append() keeps filling `pending` only
        // until the next flush() clears it again.
        pending.clear();
        Q_EMIT failed(failure);
        return false;
    }
    pending.clear();
    return true;
}

void LogWriter::close()
{
    if (!file.isOpen())
        return;
    flush();
    timer.stop();
    const bool empty = file.size() == 0;
    file.close();
    if (!failure.isEmpty() && created && empty)
        file.remove();
}
