#include "portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PortLock {

#ifdef Q_OS_UNIX

namespace {

// The folders QSerialPort looks at for its lock file, in its order.
QStringList lockFolders()
{
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

bool isRunning(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The program's name: the file it runs, else the kernel's (shortened) name.
QString programName(pid_t pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QString exe = QFileInfo(proc + QStringLiteral("exe")).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile comm(proc + QStringLiteral("comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QStringLiteral("?");
}

QString describe(pid_t pid)
{
    return QStringLiteral("%1 (PID %2)").arg(programName(pid)).arg(pid);
}

struct LockState
{
    bool exists = false;
    bool held = false; // a running program holds it
    pid_t owner = 0;   // the process the file names, if any
};

// Looks at a lock file. Qt's lock files hold "pid\nname\nhost\n" and their owner
// keeps a flock on them while it lives, so a free flock means the owner is gone
// even if its number now belongs to another process. Other programs write the
// number alone ("   1234\n") and take no flock; for them the number decides.
// With `remove`, a lock that no running program holds is deleted.
LockState inspect(const QString& path, bool remove)
{
    LockState state;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        state.exists = errno != ENOENT;
        state.held = state.exists; // unreadable: leave it to QSerialPort
        return state;
    }
    state.exists = true;
    const bool flocked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    const QByteArray content = n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
    const QList<QByteArray> lines = content.split('\n');
    bool numbered = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&numbered);
    if (numbered && pid > 0 && pid <= std::numeric_limits<pid_t>::max())
        state.owner = pid_t(pid);
    const bool qtForm = lines.size() >= 3;
    state.held = flocked || (!qtForm && isRunning(state.owner));
    // A file without content and without flock may be one that its creator is
    // about to lock: only one that has stood for a while is taken as left behind.
    struct stat status
    {
    };
    if (!state.held && content.isEmpty() && ::fstat(fd, &status) == 0 &&
        std::abs(qint64(::time(nullptr)) - qint64(status.st_mtime)) < 2)
        state.held = true;

    if (remove && !state.held) {
        // Only the file looked at goes: had another program replaced it by its own
        // lock in the meantime, that lock stays.
        struct stat open
        {
        }, named{};
        if (::fstat(fd, &open) == 0 && ::lstat(name.constData(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino)
            ::unlink(name.constData());
    }
    ::close(fd);
    return state;
}

// Processes of this user that have the device open, found in /proc.
QList<pid_t> processesWithOpen(const QString& device)
{
    QList<pid_t> found;
    struct stat wanted
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &wanted) != 0)
        return found;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : processes) {
        bool number = false;
        const pid_t pid = pid_t(entry.toLongLong(&number));
        if (!number)
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System);
        for (const QString& fdName : fds) {
            struct stat status
            {
            };
            const QByteArray fdPath = QFile::encodeName(fdFolder + QLatin1Char('/') + fdName);
            if (::stat(fdPath.constData(), &status) == 0 && status.st_rdev == wanted.st_rdev &&
                (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
                found.append(pid);
                break;
            }
        }
    }
    return found;
}

} // namespace

QString lockFilePath(const QString& device)
{
    QString fileName = device;
    if (fileName.startsWith(QLatin1String("/dev/")))
        fileName.remove(0, 5);
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    fileName.prepend(QLatin1String("/LCK.."));
    for (const QString& folder : lockFolders()) {
        const QString path = folder + fileName;
        const QFileInfo info(folder);
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

bool clearStaleLock(const QString& device)
{
    const QString path = lockFilePath(device);
    if (path.isEmpty())
        return true;
    // The guard first: while it stands, QSerialPort will not remove a stale lock.
    inspect(path + QStringLiteral(".rmlock"), true);
    return !inspect(path, true).held;
}

QString holderOf(const QString& device)
{
    QStringList holders;
    QList<pid_t> pids;
    const QString path = lockFilePath(device);
    if (!path.isEmpty()) {
        const LockState lock = inspect(path, false);
        if (lock.held && isRunning(lock.owner))
            pids.append(lock.owner);
    }
    for (const pid_t pid : processesWithOpen(device)) {
        if (!pids.contains(pid))
            pids.append(pid);
    }
    for (const pid_t pid : pids)
        holders << describe(pid);
    return holders.join(QStringLiteral(", "));
}

#else

QString lockFilePath(const QString&)
{
    return {};
}

bool clearStaleLock(const QString&)
{
    return true;
}

QString holderOf(const QString&)
{
    return {};
}

#endif

} // namespace PortLock
