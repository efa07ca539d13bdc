#include "safesavefile.h"

#include "filecauses.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SafeSaveFile", text);
}

#ifdef Q_OS_UNIX

// The file a save replaces: the path itself, or the regular file at the end of
// a symbolic link. Empty, with `cause` set, when the path may not be saved to.
// `existing` tells whether there is a file, and `status` is its status then.
QByteArray saveTarget(const QString& path, QString& cause, struct stat& status, bool& existing)
{
    existing = false;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        cause = FileCauses::ofError(ENOENT);
        return {};
    }
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT)
            return name; // a new name; a missing folder shows when the file is created
        cause = FileCauses::ofError(errno);
        return {};
    }
    QByteArray target = name;
    if (S_ISLNK(status.st_mode)) {
        if (::stat(name.constData(), &status) != 0) {
            cause = errno == ENOENT ? tr("Ein symbolischer Verweis auf etwas, das es nicht gibt")
                                    : FileCauses::ofError(errno);
            return {};
        }
        char* resolved = ::realpath(name.constData(), nullptr);
        if (!resolved) {
            cause = FileCauses::ofError(errno);
            return {};
        }
        target = resolved;
        std::free(resolved);
    }
    if (!S_ISREG(status.st_mode)) {
        cause = FileCauses::ofNonRegular(path);
        if (cause.isEmpty())
            cause = tr("Keine gewöhnliche Datei");
        return {};
    }
    existing = true;
    if (::access(target.constData(), W_OK) != 0) {
        cause = FileCauses::ofError(errno);
        return {};
    }
    return target;
}

#endif

} // namespace

struct SafeSaveFile::Private
{
#ifdef Q_OS_UNIX
    int fd = -1;
    QByteArray temporary; // the new file beside the target
    QByteArray target;
#else
    std::unique_ptr<QSaveFile> file;
#endif
    bool failed = false;
    QString cause;
};

SafeSaveFile::SafeSaveFile(const QString& path) : path(path), d(std::make_unique<Private>()) {}

SafeSaveFile::~SafeSaveFile()
{
    discard();
}

QString SafeSaveFile::whyNotSavable(const QString& path)
{
#ifdef Q_OS_UNIX
    QString cause;
    struct stat status
    {
    };
    bool existing = false;
    saveTarget(path, cause, status, existing);
    return cause;
#else
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return tr("Ein symbolischer Verweis auf etwas, das es nicht gibt");
    return FileCauses::ofNonRegular(path);
#endif
}

bool SafeSaveFile::open(OpenMode mode)
{
    if (isOpen() || (mode & (ReadOnly | Append)) || !(mode & WriteOnly)) {
        setErrorString(tr("Die Datei kann nur neu geschrieben werden"));
        return false;
    }
    discard();
    d = std::make_unique<Private>();
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    bool existing = false;
    QString cause;
    const QByteArray target = saveTarget(path, cause, status, existing);
    if (target.isEmpty()) {
        setErrorString(cause);
        return false;
    }
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setErrorString(FileCauses::ofError(errno));
        return false;
    }
    // The new file takes the old one's permissions (and owner, where allowed), or
    // those a newly created file gets.
    if (existing) {
        ::fchmod(fd, status.st_mode & 07777);
        if (::geteuid() == 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, status.st_uid, status.st_gid);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    d->fd = fd;
    d->temporary = temporary;
    d->target = target;
#else
    const QString cause = whyNotSavable(path);
    if (!cause.isEmpty()) {
        setErrorString(cause);
        return false;
    }
    d->file = std::make_unique<QSaveFile>(path);
    if (!d->file->open(WriteOnly | Unbuffered)) {
        setErrorString(tr("Die Datei kann nicht angelegt werden"));
        d->file.reset();
        return false;
    }
#endif
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeSaveFile::readData(char*, qint64)
{
    return -1;
}

qint64 SafeSaveFile::writeData(const char* data, qint64 size)
{
    if (d->failed)
        return -1;
#ifdef Q_OS_UNIX
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(d->fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? FileCauses::ofError(errno) : FileCauses::shortWrite());
            return -1;
        }
        done += n;
    }
    return done;
#else
    if (d->file->write(data, size) != size) {
        fail(FileCauses::shortWrite());
        return -1;
    }
    return size;
#endif
}

bool SafeSaveFile::commit()
{
    if (!isOpen())
        return false;
    bool ok = !d->failed;
#ifdef Q_OS_UNIX
    // On the disk before it replaces anything: a crash right after the save must
    // not leave an empty file where the old one was.
    if (ok && ::fsync(d->fd) != 0 && errno != EINVAL) {
        fail(FileCauses::ofError(errno));
        ok = false;
    }
    const int fd = std::exchange(d->fd, -1);
    if (::close(fd) != 0 && ok && errno != EINTR) {
        fail(FileCauses::ofError(errno));
        ok = false;
    }
    // The target is looked at again: it may have been replaced by something that
    // is no file while the bytes were written.
    if (ok) {
        struct stat status
        {
        };
        bool existing = false;
        QString cause;
        if (saveTarget(path, cause, status, existing) != d->target) {
            fail(cause.isEmpty() ? tr("Die Datei wurde während des Speicherns ersetzt") : cause);
            ok = false;
        }
    }
    if (ok && ::rename(d->temporary.constData(), d->target.constData()) != 0) {
        fail(FileCauses::ofError(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(d->temporary.constData());
    d->temporary.clear();
#else
    if (ok && !d->file->commit()) {
        fail(tr("Die Datei kann nicht geschrieben werden"));
        ok = false;
    }
    d->file.reset();
#endif
    const QString cause = d->cause;
    QIODevice::close();
    if (!ok)
        setErrorString(cause);
    return ok;
}

void SafeSaveFile::fail(const QString& cause)
{
    if (d->failed)
        return; // the first cause is the one that tells
    d->failed = true;
    d->cause = cause;
    setErrorString(cause);
}

void SafeSaveFile::discard()
{
    if (!d)
        return;
#ifdef Q_OS_UNIX
    if (d->fd >= 0)
        ::close(std::exchange(d->fd, -1));
    if (!d->temporary.isEmpty())
        ::unlink(d->temporary.constData());
    d->temporary.clear();
#else
    d->file.reset();
#endif
    if (isOpen())
        QIODevice::close();
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    SafeSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = file.errorString();
    return false;
}
