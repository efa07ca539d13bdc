#include "configvalues/safesavefile.h"

#include "configvalues/filecauses.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// New content is written into a file without a name where the file system offers
// one, so a save that is killed leaves nothing behind; it gets a name (the
// target's with kTemporaryMark and six random letters) only for the moment of the
// replace. Elsewhere the file has that name from the start, and a save removes
// the files such saves left in its folder when they were killed.
bool unnamedTemporaries = true;
constexpr char kTemporaryMark[] = ".rk5-";
constexpr int kRandomLength = 6;
// A named file younger than this may belong to a save that is just starting.
constexpr qint64 kLeftoverAgeSeconds = 10;

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The target's name with the mark and six random letters or digits.
QByteArray temporaryName(const QByteArray& target)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + kTemporaryMark;
    for (int i = 0; i < kRandomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

bool isTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t markLength = sizeof kTemporaryMark - 1;
    if (length <= markLength + kRandomLength)
        return false;
    const char* mark = name + length - kRandomLength - markLength;
    if (std::memcmp(mark, kTemporaryMark, markLength) != 0)
        return false;
    for (const char* c = mark + markLength; *c; ++c) {
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return true;
}

// Removes what saves that were killed left in `folder`: regular files with the
// temporary mark, of this user, that no save holds (a save keeps its file locked
// while it writes) and that have stood for a while.
void removeLeftovers(const QByteArray& folder)
{
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* entries = ::fdopendir(folderFd);
    if (!entries) {
        ::close(folderFd);
        return;
    }
    const qint64 now = qint64(::time(nullptr));
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat named
        {
        };
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() ||
            now - qint64(named.st_mtime) < kLeftoverAgeSeconds)
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries); // closes folderFd too
}

// A file without a name in `folder`, or -1 where the file system has none, or
// where it could not be given a name later (no /proc to reach it by).
int openUnnamed(const QByteArray& folder)
{
    if (!unnamedTemporaries)
        return -1;
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat direct
    {
    }, viaProc{};
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
    if (::fstat(fd, &direct) != 0 || ::stat(procPath.constData(), &viaProc) != 0 ||
        direct.st_dev != viaProc.st_dev || direct.st_ino != viaProc.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif

} // namespace

struct SafeSaveFile::Private
{
#ifdef Q_OS_UNIX
    int fd = -1;
    QByteArray temporary; // the new file's name beside the target; empty while it has none
    QByteArray target;
    bool unnamed = false; // the new file has no name until the save is committed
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
    const QByteArray folder = folderOf(target);
    removeLeftovers(folder);
    QByteArray temporary;
    int fd = openUnnamed(folder);
    if (fd < 0) {
        temporary = target + kTemporaryMark + QByteArray(kRandomLength, 'X');
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            setErrorString(FileCauses::ofError(errno));
            return false;
        }
    }
    // Held while the save lasts: a file no save holds is a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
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
    d->unnamed = temporary.isEmpty();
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
    // The file needs a name to replace the target by; it still holds its lock.
    if (ok && d->unnamed && !giveName()) {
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
    if (!ok && !d->temporary.isEmpty())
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

#ifdef Q_OS_UNIX
// Links the unnamed file under a temporary name beside the target.
bool SafeSaveFile::giveName()
{
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(d->fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(d->target);
        if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            d->temporary = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    fail(FileCauses::ofError(errno));
    return false;
}
#endif

void SafeSaveFile::setUnnamedTemporaries(bool allowed)
{
#ifdef Q_OS_UNIX
    unnamedTemporaries = allowed;
#else
    Q_UNUSED(allowed);
#endif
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
