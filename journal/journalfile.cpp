/*
 * Keeps the journal as one compact JSON object per line. appendEntry serialises the entry, makes
 * any missing folders, ends an unfinished last line, and on Unix writes the line in one write
 * followed by fsync. readJournal turns each complete line back into an entry and notes each line
 * it cannot use. filterEntries narrows a list by local date and device kind. Failures return
 * German causes prefixed with the native path.
 */
#include "journal/journalfile.h"

#include "configvalues/filecauses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

JournalWrite failedAt(const QString& path, const QString& cause)
{
    return {false, QDir::toNativeSeparators(path) + QStringLiteral(": ") + cause};
}

#ifdef Q_OS_UNIX

// Makes the folder and each missing one above it, private to the user.
bool makeFolder(const QString& folder, QString& failedPath, int& error)
{
    // Works down from the root. For example, "/a/b" splits into "", "a" and "b"; the empty part is
    // skipped, then "/a" and then "/a/b" are made. EEXIST counts as success, so only the first
    // real failure is reported, with its path and errno.
    const QString clean = QDir::cleanPath(folder);
    QString sofar;
    const QStringList parts = clean.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        sofar += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (sofar.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(sofar);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        failedPath = sofar;
        error = errno;
        return false;
    }
    // A file of that name is no folder: the open below names it.
    return true;
}

// Whether the file's last byte is a line end (true for an empty file, and when
// it cannot be read: the append then goes on as it would).
bool endsWithNewline(const QByteArray& nativePath)
{
    // Reads only the last byte, using pread at size - 1.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st
    {
    };
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
        last = '\n';
    ::close(fd);
    return last == '\n';
}

#endif

} // namespace

QString journalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/rk5tools/journal");
}

JournalWrite appendEntry(const JournalEntry& entry, const QString& path)
{
    // Compact JSON escapes line ends inside strings, so each entry takes exactly one line.
    QByteArray line = QJsonDocument(toJson(entry)).toJson(QJsonDocument::Compact) + '\n';
#ifdef Q_OS_UNIX
    QString failedPath;
    int error = 0;
    if (!makeFolder(QFileInfo(path).path(), failedPath, error))
        return failedAt(failedPath, FileCauses::ofError(error));
    const QByteArray native = QFile::encodeName(path);
    // O_APPEND places each write at the current end, even after another process has appended. The
    // 0600 mode applies only when the file is newly created.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return failedAt(path, FileCauses::ofError(errno));
    // For example, a file ending in a cut-off `{"time":...` gets '\n' first, so readJournal skips
    // only that cut line. A file this open has just created reads as empty and gets no extra line
    // end.
    if (!endsWithNewline(native))
        line.prepend('\n');
    // One write of the whole line: entries of two programs at once never mix.
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    // errno is saved right after each call because fsync and close may overwrite it. The
    // descriptor is closed before any failure is returned.
    const int writeError = errno;
    const bool synced = written == line.size() && ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (written < 0)
        return failedAt(path, FileCauses::ofError(writeError));
    if (written != line.size())
        return failedAt(path, FileCauses::shortWrite());
    if (!synced)
        return failedAt(path, FileCauses::ofError(syncError));
    if (!closed)
        return failedAt(path, FileCauses::ofError(errno));
    return {true, {}};
#else
    // QDir gives no cause, so a failed mkpath is reported as access denied.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return failedAt(QFileInfo(path).path(), FileCauses::ofError(EACCES));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return failedAt(path, FileCauses::ofQFile(file));
    // ReadWrite mode allows the last byte to be read. After that read the position is back at the
    // end, where the line is then written.
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        if (file.read(1) != "\n")
            line.prepend('\n');
    }
    if (file.write(line) != line.size() || !file.flush())
        return failedAt(path, FileCauses::ofQFile(file));
    return {true, {}};
#endif
}

JournalRead readJournal(const QString& path)
{
    JournalRead read;
    QFile file(path);
    // A missing file returns an empty result with no failure.
    if (!file.exists())
        return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.failure =
            QDir::toNativeSeparators(path) + QStringLiteral(": ") + FileCauses::ofQFile(file);
        return read;
    }
    const QByteArray all = file.readAll();
    // A file ending in '\n' splits into a final empty element, which is skipped. Any non-empty
    // last element is therefore a line without its end; it is noted, not parsed. Note numbers
    // count from 1, so the third element is "Zeile 3".
    const QList<QByteArray> lines = all.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& text = lines[i];
        const bool last = i == lines.size() - 1;
        if (text.isEmpty())
            continue;
        // A line without its end was cut while it was written.
        std::optional<JournalEntry> entry;
        if (!last) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(text, &error);
            if (error.error == QJsonParseError::NoError && document.isObject())
                entry = fromJson(document.object());
        }
        if (entry)
            read.entries << *entry;
        else
            read.notes << QStringLiteral("Journal: Zeile %1 unlesbar, übersprungen").arg(i + 1);
    }
    return read;
}

QList<JournalEntry> filterEntries(const QList<JournalEntry>& entries, const JournalFilter& filter)
{
    QList<JournalEntry> shown;
    for (const JournalEntry& e : entries) {
        // Compares the entry's local date. An entry made late in the evening in another zone can
        // therefore fall on the next day here.
        if (filter.since && e.time.toLocalTime().date() < *filter.since)
            continue;
        // The kind must match exactly. When a kind is asked for, entries with an empty kind are
        // dropped.
        if (!filter.deviceKind.isEmpty() && e.deviceKind != filter.deviceKind)
            continue;
        shown << e;
    }
    return shown;
}
