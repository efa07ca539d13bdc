#include "devicelink/portlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// What a lock file is worth.
struct LockState
{
    enum class Kind {
        Absent,
        Stale,      // its process is gone (removed when asked to)
        Held,       // a running program holds it
        BeingTaken, // just created, naming no process yet
        NotAFile,   // a FIFO, a link, a folder, ...: never opened for reading
        Unreadable, // left to QSerialPort, which fails on it without harm
    } kind = Kind::Absent;
    pid_t owner = 0; // the process the file names, if any
    mode_t type = 0; // NotAFile: the file's type bits
};

// The process a lock names: the first number of its first line, in each common
// format ("1234\n", "%10d\n", minicom's "      1234 minicom user\n", Qt's
// "1234\nname\nhost\n..."), or a binary 4-byte number as older programs write
// it. 0 when it names none.
pid_t ownerNamed(const QByteArray& content)
{
    const QByteArray firstLine = content.split('\n').value(0).simplified();
    bool numbered = false;
    const qint64 number = firstLine.split(' ').value(0).toLongLong(&numbered);
    if (numbered)
        return number > 0 && number <= std::numeric_limits<pid_t>::max() ? pid_t(number) : 0;
    // Four bytes that are no text: a number in the machine's own byte order.
    if (content.size() == sizeof(std::int32_t)) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? pid_t(binary) : 0;
    }
    return 0;
}

// Words for what a file is that stands where a lock file should be.
QString kindOf(mode_t type)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("PortLock", text); };
    if (S_ISLNK(type))
        return tr("ein symbolischer Verweis");
    if (S_ISFIFO(type))
        return tr("eine FIFO (benannte Pipe)");
    if (S_ISDIR(type))
        return tr("ein Ordner");
    if (S_ISCHR(type) || S_ISBLK(type))
        return tr("ein Gerät");
    if (S_ISSOCK(type))
        return tr("ein Socket");
    return tr("etwas anderes");
}

// Looks at a lock file without ever waiting on it: it is opened only when it is a
// regular file, without following a link and without blocking (a FIFO swapped in
// at the last moment is seen by fstat and refused).
//
// Qt's lock files hold "pid\nname\nhost\n" and their owner keeps a flock on them
// while it lives, so a free flock means the owner is gone even if its number now
// belongs to another process. Other programs write the number alone (padded or
// not, with or without their name after it, or as binary) and take no flock; for
// them a running process of that number holds the lock. With `remove`, a stale
// lock is deleted.
LockState inspect(const QString& path, bool remove)
{
    LockState state;
    const QByteArray name = QFile::encodeName(path);
    struct stat named
    {
    };
    if (::lstat(name.constData(), &named) != 0) {
        state.kind = errno == ENOENT ? LockState::Kind::Absent : LockState::Kind::Unreadable;
        return state;
    }
    if (!S_ISREG(named.st_mode)) {
        state.kind = LockState::Kind::NotAFile;
        state.type = named.st_mode & S_IFMT;
        return state;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            state.kind = LockState::Kind::Absent;
        } else if (errno == ELOOP) {
            state.kind = LockState::Kind::NotAFile; // became a link meanwhile
            state.type = S_IFLNK;
        } else {
            state.kind = LockState::Kind::Unreadable;
        }
        return state;
    }
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        state.kind = LockState::Kind::NotAFile;
        state.type = opened.st_mode & S_IFMT;
        ::close(fd);
        return state;
    }
    const bool flocked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    const QByteArray content = n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
    state.owner = ownerNamed(content);
    const bool qtForm = content.split('\n').size() >= 3;
    if (flocked || (!qtForm && isRunning(state.owner)))
        state.kind = LockState::Kind::Held;
    // A file that names no process yet may be one whose creator is about to write
    // its number: only one that has stood for a while is taken as left behind.
    else if (state.owner == 0 && std::abs(qint64(::time(nullptr)) - qint64(opened.st_mtime)) < 2)
        state.kind = LockState::Kind::BeingTaken;
    else
        state.kind = LockState::Kind::Stale;

    if (remove && state.kind == LockState::Kind::Stale) {
        // Only the file looked at goes: had another program replaced it by its own
        // lock in the meantime, that lock stays.
        struct stat now
        {
        };
        if (::lstat(name.constData(), &now) == 0 && opened.st_dev == now.st_dev &&
            opened.st_ino == now.st_ino)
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

Check clearStaleLock(const QString& device)
{
    Check check;
    const QString path = lockFilePath(device);
    if (path.isEmpty())
        return check;
    // The guard first: while it stands, QSerialPort will not remove a stale lock.
    const QString guardPath = path + QStringLiteral(".rmlock");
    const LockState guard = inspect(guardPath, true);
    if (guard.kind == LockState::Kind::NotAFile)
        return {Obstacle::NotAFile, guardPath, {}, kindOf(guard.type)};
    const LockState lock = inspect(path, true);
    switch (lock.kind) {
    case LockState::Kind::NotAFile:
        return {Obstacle::NotAFile, path, {}, kindOf(lock.type)};
    case LockState::Kind::Held:
        return {Obstacle::Held, path, isRunning(lock.owner) ? describe(lock.owner) : QString(), {}};
    case LockState::Kind::BeingTaken:
        return {Obstacle::BeingTaken, path, {}, {}};
    default:
        break;
    }
    return check;
}

Holders holdersOf(const QString& device)
{
    Holders holders;
    const QList<pid_t> withOpen = processesWithOpen(device);
    for (const pid_t pid : withOpen)
        holders.withDevice << describe(pid);
    const QString path = lockFilePath(device);
    if (!path.isEmpty()) {
        const LockState lock = inspect(path, false);
        if (lock.kind == LockState::Kind::Held && isRunning(lock.owner) &&
            !withOpen.contains(lock.owner))
            holders.lockOnly << describe(lock.owner);
    }
    return holders;
}

QStringList deviceLockHolders(const QString& device)
{
    QStringList holders;
    struct stat node
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &node) != 0)
        return holders;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return holders;
    QList<pid_t> pids;
    bool unseen = false;
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1a:3 0 EOF": a lock, its holder and the
    // locked file as the major and minor number (hex) of its file system and its
    // inode. A line "1: -> FLOCK ..." is a process waiting for that lock.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> file = fields.at(5).split(':');
        bool ok[4] = {};
        if (file.size() != 3 || file.at(0).toUInt(&ok[0], 16) != major(node.st_dev) ||
            file.at(1).toUInt(&ok[1], 16) != minor(node.st_dev) ||
            file.at(2).toULongLong(&ok[2]) != node.st_ino || !ok[0] || !ok[1] || !ok[2])
            continue;
        const pid_t pid = pid_t(fields.at(4).toLongLong(&ok[3]));
        if (ok[3] && isRunning(pid)) {
            if (!pids.contains(pid))
                pids.append(pid);
        } else {
            unseen = true;
        }
    }
    for (const pid_t pid : pids)
        holders << describe(pid);
    if (unseen)
        holders << QString();
    return holders;
}

bool lockDevice(int fd)
{
    // Only a lock another holds refuses the port; a device or file system that
    // knows no flock leaves the port usable.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

#else

QString lockFilePath(const QString&)
{
    return {};
}

Check clearStaleLock(const QString&)
{
    return {};
}

Holders holdersOf(const QString&)
{
    return {};
}

QStringList deviceLockHolders(const QString&)
{
    return {};
}

bool lockDevice(int)
{
    return true;
}

#endif

} // namespace PortLock
