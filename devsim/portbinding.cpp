#include "devsim/portbinding.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The target a link names, as written; empty when `path` is no link.
QString readLink(const QByteArray& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    if (length < 0 || length == ssize_t(sizeof buffer))
        return {};
    return QString::fromLocal8Bit(buffer, length);
}

// The owner record of a binding: "<pid> <terminal>".
QString recordPathOf(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("/.") + name + QStringLiteral(".rk5sim");
}

struct Owner
{
    enum class State { None, Running, Gone } state = State::None;
    QString pid;
};

// Who made the binding to `target`: no simulator (no record, or one naming
// another target), a simulator that still runs (it holds the record's lock) or
// one that has gone.
Owner ownerOf(const QString& recordPath, const QString& target)
{
    Owner owner;
    const int fd = ::open(QFile::encodeName(recordPath).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return owner;
    struct stat status
    {
    };
    char buffer[4096];
    ssize_t length = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        length = ::read(fd, buffer, sizeof buffer);
    const QStringList fields =
        length > 0 ? QString::fromLocal8Bit(buffer, length).trimmed().split(QLatin1Char(' '))
                   : QStringList();
    if (fields.size() == 2 && fields[1] == target) {
        owner.pid = fields[0];
        owner.state =
            ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? Owner::State::Gone : Owner::State::Running;
    }
    ::close(fd);
    return owner;
}

} // namespace

bool PortBinding::isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^COM[1-9][0-9]*$"));
    return pattern.match(name).hasMatch();
}

QString PortBinding::aliasFolder()
{
    // As the tools resolve it: an unset, empty or relative XDG_CONFIG_HOME counts as unset.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/rk5tools/ports");
}

bool PortBinding::bind(const QString& name, const QString& device, bool force, QString& error)
{
    if (!isValidName(name)) {
        error = QStringLiteral("invalid COM name '%1' (expected COM1, COM2, ...)").arg(name);
        return false;
    }
    const QString folder = aliasFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray encodedPath = QFile::encodeName(path);
    const QString recordPath = recordPathOf(folder, name);

    struct stat entry
    {
    };
    if (::lstat(encodedPath.constData(), &entry) == 0) {
        if (!S_ISLNK(entry.st_mode)) {
            error = QStringLiteral("%1 exists and is no link; left alone").arg(path);
            return false;
        }
        struct stat pointee
        {
        };
        const QString oldTarget = readLink(encodedPath);
        const bool present = ::stat(encodedPath.constData(), &pointee) == 0;
        // Only a binding a simulator made and left when it ended is ours to replace:
        // terminal numbers are given out again, so that the target exists does not
        // show that the simulator still runs, and a link to a device that is missing
        // is as likely an adapter unplugged right now as a stale one.
        const Owner owner = ownerOf(recordPath, oldTarget);
        if (owner.state != Owner::State::Gone && !force) {
            if (owner.state == Owner::State::Running)
                error = QStringLiteral("%1 is bound to %2 by rk5sim (process %3), which still "
                                       "runs; use --force to replace it")
                            .arg(name, oldTarget, owner.pid);
            else if (present)
                error = QStringLiteral("%1 is bound to %2, which exists; use --force to "
                                       "replace it")
                            .arg(name, oldTarget);
            else
                error = QStringLiteral("%1 is bound to %2, which is missing right now (an "
                                       "adapter that is unplugged?); rk5sim did not make this "
                                       "binding and leaves it; use --force to replace it")
                            .arg(name, oldTarget);
            return false;
        }
        if (::unlink(encodedPath.constData()) != 0) {
            error = QStringLiteral("cannot remove %1: %2").arg(path, errnoText());
            return false;
        }
    }
    if (!claimOwnerRecord(recordPath, device, error))
        return false;
    if (::symlink(QFile::encodeName(device).constData(), encodedPath.constData()) != 0) {
        error = QStringLiteral("cannot create %1: %2").arg(path, errnoText());
        release();
        return false;
    }
    link = path;
    target = device;
    return true;
}

// A new record, locked for as long as we run. An old one (of a simulator that has
// gone, or one --force replaces) is removed first; its lock stays with its file.
bool PortBinding::claimOwnerRecord(const QString& path, const QString& device, QString& error)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::unlink(encoded.constData()) != 0 && errno != ENOENT) {
        error = QStringLiteral("cannot remove %1: %2").arg(path, errnoText());
        return false;
    }
    recordFd =
        ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (recordFd < 0) {
        error = QStringLiteral("cannot create %1: %2").arg(path, errnoText());
        return false;
    }
    record = path;
    const QByteArray owner =
        QByteArray::number(qint64(::getpid())) + ' ' + QFile::encodeName(device) + '\n';
    if (::flock(recordFd, LOCK_EX | LOCK_NB) != 0 ||
        ::write(recordFd, owner.constData(), size_t(owner.size())) != owner.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, errnoText());
        release();
        return false;
    }
    return true;
}

void PortBinding::release()
{
    if (!link.isEmpty()) {
        const QByteArray encodedPath = QFile::encodeName(link);
        if (readLink(encodedPath) == target)
            ::unlink(encodedPath.constData());
    }
    if (recordFd >= 0) {
        // Only our own record: one that replaced it (--force) stays.
        struct stat ours
        {
        };
        struct stat named
        {
        };
        const QByteArray encodedRecord = QFile::encodeName(record);
        if (!record.isEmpty() && ::fstat(recordFd, &ours) == 0 &&
            ::lstat(encodedRecord.constData(), &named) == 0 && ours.st_dev == named.st_dev &&
            ours.st_ino == named.st_ino)
            ::unlink(encodedRecord.constData());
        ::close(recordFd);
        recordFd = -1;
    }
    link.clear();
    target.clear();
    record.clear();
}
