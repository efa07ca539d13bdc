#include "devicelink/portlock.h"
#include "devicelink/qserialportline.h"
#include "tests/support/aliasfolder.h"
#include "tests/support/ptydeviceend.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The lock files in the system's lock folder, as the line meets them when it
// opens a port: its own left behind by a killed process, and other programs'.
class TestPortLock : public QObject
{
    Q_OBJECT

private:
    AliasFolder config;

    bool bind(const QString& comName, const QString& device)
    {
        return config.bind(comName, device);
    }

    static QString thisProgram()
    {
        return QStringLiteral("%1 (PID %2)")
            .arg(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1))
            .arg(::getpid());
    }

    // Dates a file a minute back, as a file left behind some time ago is.
    static void makeOld(int fd)
    {
        const timespec minuteAgo{::time(nullptr) - 60, 0};
        const timespec times[2] = {minuteAgo, minuteAgo};
        ::futimens(fd, times);
    }

    // A child process does one step of taking or removing a port lock and is
    // killed right after it: "lock" takes the lock as QSerialPort does, "empty
    // lock" and "empty guard" only create the file, as a process killed before
    // it wrote its number leaves it (a minute ago).
    static bool dieAfter(const QString& step, const QString& path)
    {
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            // The lock lives on: the kill comes before its destructor could remove it.
            QLockFile lock(path);
            if (step == QLatin1String("lock"))
                lock.tryLock();
            else
                makeOld(
                    ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644));
            ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && QFile::exists(path);
    }

    // Opens the line on `comName` in a child process, closes it again and tells
    // why it could not be opened (empty when it could). A child that waits for
    // seconds reports "hangs".
    static QString openInChild(const QString& comName)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return QStringLiteral("no pipe");
        const pid_t child = ::fork();
        if (child < 0)
            return QStringLiteral("no child");
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::alarm(10);
            QSerialPortLine line;
            line.setPortName(comName);
            const QByteArray text = line.open() ? QByteArray() : line.errorString().toUtf8();
            line.close();
            [[maybe_unused]] const auto written =
                ::write(pipeEnds[1], text.constData(), size_t(text.size()));
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            return QStringLiteral("hangs");
        return QString::fromUtf8(text);
    }

    // Another program holding the port: a child process that writes a lock file
    // naming itself (minicom's format), opens the device, takes a flock on it
    // (each as asked), then waits until it is killed.
    class Holder
    {
    public:
        Holder(const QString& device, const QString& lockPath, bool lockFile, bool opens,
               bool flocks)
        {
            int ready[2];
            if (::pipe(ready) != 0)
                return;
            const QByteArray deviceName = QFile::encodeName(device);
            const QByteArray lockName = QFile::encodeName(lockPath);
            pid = ::fork();
            if (pid == 0) {
                ::close(ready[0]);
                if (lockFile) {
                    const QByteArray content =
                        QString::asprintf("%10d minicom root\n", int(::getpid())).toLatin1();
                    const int fd = ::open(lockName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) < 0)
                        ::_exit(1);
                    ::close(fd);
                }
                if (opens) {
                    const int fd = ::open(deviceName.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                    if (fd < 0 || (flocks && ::flock(fd, LOCK_EX | LOCK_NB) != 0))
                        ::_exit(1);
                }
                [[maybe_unused]] const auto written = ::write(ready[1], "!", 1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char sign = 0;
            holding = pid > 0 && ::read(ready[0], &sign, 1) == 1;
            ::close(ready[0]);
        }
        ~Holder() { end(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        bool isHolding() const { return holding; }
        QString name() const
        {
            return QStringLiteral("%1 (PID %2)")
                .arg(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1))
                .arg(pid);
        }
        void end()
        {
            if (pid <= 0)
                return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }

    private:
        pid_t pid = -1;
        bool holding = false;
    };

    // Whether another process can take a flock on the device now.
    static bool othersCanLock(const QString& device)
    {
        const QByteArray name = QFile::encodeName(device);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ::_exit(fd < 0 ? 2 : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(config.isValid()); }

    void staleLockDoesNotBlock_data()
    {
        QTest::addColumn<QStringList>("deaths"); // what each killed process had done
        QTest::newRow("killed holding the lock") << QStringList{"lock"};
        QTest::newRow("killed while taking the lock") << QStringList{"empty lock"};
        QTest::newRow("killed while removing a stale lock") << QStringList{"lock", "empty guard"};
    }

    // Locks left by processes killed at any step do not keep the port shut; the
    // guard a killed remover left goes too.
    void staleLockDoesNotBlock()
    {
        QFETCH(QStringList, deaths);
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        const QString lock = PortLock::lockFilePath(device.path());
        QVERIFY(!lock.isEmpty());
        const QString guard = lock + QStringLiteral(".rmlock");
        for (const QString& death : deaths)
            QVERIFY(dieAfter(death, death == QLatin1String("empty guard") ? guard : lock));
        QVERIFY(QFile::exists(lock));

        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        QVERIFY2(line.open(), qPrintable(line.errorString()));
        QVERIFY(!QFile::exists(guard));
        QVERIFY(QFile::exists(lock)); // the line's own now
        line.close();
        QVERIFY(!QFile::exists(lock));
    }

    // A lock that a running program holds keeps the port shut, and the failure
    // names that program.
    void liveLockBlocksAndIsNamed()
    {
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        QLockFile held(PortLock::lockFilePath(device.path()));
        QVERIFY(held.tryLock());
        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        QVERIFY(!line.open());
        QCOMPARE(line.errorString(),
                 QStringLiteral("COM7 (%1) ist belegt: %2 hält die Sperre des Ports")
                     .arg(device.path(), thisProgram()));
        held.unlock();
        QVERIFY2(line.open(), qPrintable(line.errorString()));
    }

    void foreignLockFiles_data()
    {
        QTest::addColumn<QString>("lock");   // what stands at the lock file's name
        QTest::addColumn<QString>("holder"); // whose number it holds: "live", "gone"
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("why"); // the refusal, after "COM7 (device) "

        // The test process writes the lock but has not opened the device.
        const QString held = QStringLiteral("ist belegt: %1 hält die Sperre des Ports");
        QTest::newRow("standard, live") << "%10d\n"
                                        << "live" << false << held;
        QTest::newRow("unpadded, live") << "%d\n"
                                        << "live" << false << held;
        QTest::newRow("minicom's, live") << "%10d minicom root\n"
                                         << "live" << false << held;
        QTest::newRow("binary, live") << "binary"
                                      << "live" << false << held;
        QTest::newRow("standard, gone") << "%10d\n"
                                        << "gone" << true << "";
        QTest::newRow("minicom's, gone") << "%10d minicom root\n"
                                         << "gone" << true << "";
        QTest::newRow("binary, gone") << "binary"
                                      << "gone" << true << "";
        QTest::newRow("empty, just created")
            << "empty"
            << "" << false << "ist belegt: ein anderes Programm öffnet den Port gerade";
        QTest::newRow("FIFO") << "fifo"
                              << "" << false
                              << "wird nicht geöffnet: die Sperrdatei %2 ist keine gewöhnliche "
                                 "Datei, sondern eine FIFO (benannte Pipe); bitte prüfen und "
                                 "entfernen";
        // The link leads to an old lock of a process that is gone: following it
        // would delete the link and take the port.
        QTest::newRow("symbolic link") << "link"
                                       << "gone" << false
                                       << "wird nicht geöffnet: die Sperrdatei %2 ist keine "
                                          "gewöhnliche Datei, sondern ein symbolischer Verweis; "
                                          "bitte prüfen und entfernen";
    }

    // Another program's lock file, in each format serial programs write: a live
    // one keeps the port shut, names its holder and stays; one whose process is
    // gone is removed; anything but a regular file is refused, never waited on.
    // The open runs in a child process, so the test itself is the live holder and
    // a wait on a FIFO ends in a failure instead of a hang.
    void foreignLockFiles()
    {
        QFETCH(QString, lock);
        QFETCH(QString, holder);
        QFETCH(bool, opens);
        QFETCH(QString, why);
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        const QString lockPath = PortLock::lockFilePath(device.path());
        QVERIFY(!lockPath.isEmpty());
        const QByteArray lockName = QFile::encodeName(lockPath);
        const QString stalePath = config.path() + QStringLiteral("/stale-lock");
        const auto removeLocks = qScopeGuard([&] {
            ::unlink(lockName.constData());
            QFile::remove(stalePath);
        });

        pid_t number = ::getpid();
        if (holder == QLatin1String("gone")) {
            number = ::fork();
            QVERIFY(number >= 0);
            if (number == 0)
                ::_exit(0);
            QCOMPARE(::waitpid(number, nullptr, 0), number);
        }
        QByteArray content;
        if (lock == QLatin1String("binary")) {
            const std::int32_t binary = number;
            content = QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary);
        } else if (lock.contains(u'%')) {
            content = QString::asprintf(qPrintable(lock), int(number)).toLatin1();
        }
        if (lock == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(lockName.constData(), 0644) == 0);
        } else if (lock == QLatin1String("link")) {
            QFile stale(stalePath);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write(QString::asprintf("%10d\n", int(number)).toLatin1());
            stale.flush();
            makeOld(stale.handle());
            stale.close();
            QVERIFY(QFile::link(stalePath, lockPath));
        } else {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            file.write(content);
            file.flush();
            if (lock != QLatin1String("empty"))
                makeOld(file.handle());
        }
        struct stat before
        {
        };
        QVERIFY(::lstat(lockName.constData(), &before) == 0);

        const QString result = openInChild(QStringLiteral("COM7"));
        if (opens) {
            QCOMPARE(result, QString());
            QVERIFY(!QFileInfo::exists(lockPath)); // the stale lock and the line's own
            return;
        }
        const QString expected = QStringLiteral("COM7 (%1) ").arg(device.path()) +
                                 QString(why)
                                     .replace(QStringLiteral("%1"), thisProgram())
                                     .replace(QStringLiteral("%2"), lockPath);
        QCOMPARE(result, expected);
        struct stat after
        {
        };
        QVERIFY(::lstat(lockName.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (!content.isEmpty()) {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    void otherProgramHoldsThePort_data()
    {
        QTest::addColumn<bool>("lockFile");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("flocks");
        QTest::addColumn<QString>("why"); // the refusal, after "COM7 (device) "

        const QString opened = QStringLiteral("ist belegt: %1 hat den Port geöffnet");
        QTest::newRow("lock file only")
            << true << false << false << "ist belegt: %1 hält die Sperre des Ports";
        QTest::newRow("lock file, device open (minicom)") << true << true << false << opened;
        QTest::newRow("flock on the device, no lock file (picocom)")
            << false << true << true << opened;
        QTest::newRow("lock file and flock") << true << true << true << opened;
    }

    // Another running program that holds the port by its lock file, by a flock on
    // the device, or both, keeps it shut and is named, saying whether it has the
    // device open; the refusal leaves no lock of ours, and once that program has
    // ended, the port opens.
    void otherProgramHoldsThePort()
    {
        QFETCH(bool, lockFile);
        QFETCH(bool, opens);
        QFETCH(bool, flocks);
        QFETCH(QString, why);
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        const QString lockPath = PortLock::lockFilePath(device.path());
        QVERIFY(!lockPath.isEmpty());
        const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
        Holder holder(device.path(), lockPath, lockFile, opens, flocks);
        QVERIFY(holder.isHolding());

        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        QVERIFY(!line.open());
        QCOMPARE(line.errorString(),
                 QStringLiteral("COM7 (%1) ").arg(device.path()) + QString(why).arg(holder.name()));
        QCOMPARE(QFileInfo::exists(lockPath), lockFile);

        holder.end();
        QVERIFY2(line.open(), qPrintable(line.errorString()));
    }

    // While the line has the port open it holds a flock on the device, so programs
    // that lock the device the same way are refused; closing releases it, and the
    // line opens its port again as a tool does between transfers.
    void openLineLocksTheDevice()
    {
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        QVERIFY(othersCanLock(device.path()));
        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY2(line.open(), qPrintable(line.errorString()));
            QVERIFY(!othersCanLock(device.path()));
            QCOMPARE(PortLock::deviceLockHolders(device.path()), QStringList{thisProgram()});
            line.close();
            QVERIFY(othersCanLock(device.path()));
            QCOMPARE(PortLock::deviceLockHolders(device.path()), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestPortLock)
#include "tst_portlock.moc"
