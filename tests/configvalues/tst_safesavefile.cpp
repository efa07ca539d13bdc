/*
 * Tests saveWholeFile and SafeSaveFile, which refuse any target in the refused-kinds rows that is
 * not a regular file or a link to one, together with the German cause words that FileCauses and
 * ConfigFile give. init makes a new temporary folder for each test and data row. Raw POSIX calls
 * then build what stands at the target name, and a save runs against it. The checks cover the
 * error text, that the entry's type and link target are unchanged, and, through onlyLeft, that no
 * temporary file remains beside it. typeOf judges a link as itself, and makeOld ages planted files
 * so that leftovers count as old.
 */
#include "configvalues/configfile.h"
#include "configvalues/filecauses.h"
#include "configvalues/safesavefile.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Dates a file back by a minute, as a file left some time ago is.
void makeOld(const QString& path)
{
    // Access and modification times get the same value. AT_SYMLINK_NOFOLLOW in the call below
    // changes a link's own times, so a planted link ages just as a planted file does.
    const timespec minuteAgo{::time(nullptr) - 60, 0};
    const timespec times[2] = {minuteAgo, minuteAgo};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Returns only the S_IFMT bits of the entry itself, because lstat does not follow links. It
// returns 0 when nothing stands at the path, and removesOnlyLeftovers reads that 0 as removed.
mode_t typeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

// Saving writes only files: whatever else stands at the name stays as it was, and
// every failure says why in the programs' language.
class TestSafeSaveFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void replacesAFileKeepingItsPermissions();
    void followsALinkToAFile();
    void failedWritesSayWhy_data();
    void failedWritesSayWhy();
    void killedSaveLeavesNothing_data();
    void killedSaveLeavesNothing();
    void removesOnlyLeftovers_data();
    void removesOnlyLeftovers();
    void loadCausesAreGerman_data();
    void loadCausesAreGerman();
    void causeWordsByErrorNumber_data();
    void causeWordsByErrorNumber();
    void openFailuresTellTheSystemsCause_data();
    void openFailuresTellTheSystemsCause();

private:
    // Absolute path of a name inside the current test's temporary folder.
    QString path(const char* name) const { return dir->filePath(QLatin1String(name)); }
    // Nothing but the named entries is left in the folder (no half-written file).
    void onlyLeft(const QStringList& names)
    {
        // Hidden and System are included so that a dot-named temporary file, a FIFO or a socket
        // still counts as left over. Both lists are sorted before comparing, so their order does
        // not matter.
        QStringList left =
            QDir(dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList wanted = names;
        left.sort();
        wanted.sort();
        QCOMPARE(left, wanted);
    }

    // Recreated by init for each test and data row and deleted by cleanup, so no row sees files
    // from another row.
    std::unique_ptr<QTemporaryDir> dir;
    // Pseudo-terminal master used by the device row. It is a member so that cleanup closes it even
    // when a QVERIFY returns early.
    int master = -1;
};

void TestSafeSaveFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestSafeSaveFile::cleanup()
{
    if (master >= 0)
        ::close(master);
    master = -1;
    // Destroying the QTemporaryDir removes the folder together with everything the test left in
    // it.
    dir.reset();
}

void TestSafeSaveFile::refusesWhatIsNoFile_data()
{
    // Each row names what is built at the target name and the cause the refusal must give. The
    // save and whyNotSavable must both give it in the same words.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("FIFO") << "fifo"
                          << "Eine FIFO (benannte Pipe), keine Datei";
    QTest::newRow("device") << "device"
                            << "Ein Gerät, keine Datei";
    QTest::newRow("folder") << "folder"
                            << "Ein Ordner, keine Datei";
    QTest::newRow("socket") << "socket"
                            << "Ein Socket, keine Datei";
    QTest::newRow("symbolic link loop") << "loop"
                                        << "Symbolische Verweise bilden eine Schleife";
    QTest::newRow("dangling symbolic link")
        << "dangling"
        << "Ein symbolischer Verweis auf etwas, das es nicht gibt";
}

void TestSafeSaveFile::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString target = path("target.e01");
    const QByteArray name = QFile::encodeName(target);
    // Entries that must still exist afterwards. The loop row adds its second link to this list.
    QStringList entries{QStringLiteral("target.e01")};
    int socketFd = -1;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // A pseudo-terminal's device end, reached through a link as a user might
        // name a serial port.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // grantpt and unlockpt make the slave side usable, so the link below points at a live
        // device node named by ptsname.
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        QVERIFY(::symlink(ptsname(master), name.constData()) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("target.e01")));
    } else if (kind == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is copied with one byte kept spare for the terminator. bind then creates the
        // socket file at the target name.
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    } else if (kind == QLatin1String("loop")) {
        // target.e01 and loop.e01 point at each other, so resolving either one never ends.
        QVERIFY(::symlink("loop.e01", name.constData()) == 0);
        QVERIFY(::symlink("target.e01", QFile::encodeName(path("loop.e01")).constData()) == 0);
        entries << QStringLiteral("loop.e01");
    } else {
        // gone.e01 is never created, so this link dangles.
        QVERIFY(::symlink("gone.e01", name.constData()) == 0);
    }
    // The type and link target are recorded before the save, so the checks below can show that the
    // refused save left the entry as it was.
    const mode_t before = typeOf(target);
    const QString linkBefore = QFile::symLinkTarget(target);

    QString error;
    QVERIFY(!saveWholeFile(target, QByteArray("new content\r\n"), error));
    // Closing the socket does not remove its file, so the entry is still there for the type check.
    if (socketFd >= 0)
        ::close(socketFd);
    QCOMPARE(error, cause);
    // whyNotSavable must name the same cause as the failed save.
    QCOMPARE(SafeSaveFile::whyNotSavable(target), cause);
    QCOMPARE(typeOf(target), before);
    QCOMPARE(QFile::symLinkTarget(target), linkBefore);
    onlyLeft(entries);
}

void TestSafeSaveFile::replacesAFileKeepingItsPermissions()
{
    const QString target = path("keep.e01");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new content, so the comparison below also shows that none
    // of the old bytes remain at the end.
    old.write("old content, longer than the new one\r\n");
    old.close();
    // 0640 is set by hand so the mode check can show that the replacement carried the old
    // permissions over.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);

    QString error;
    QVERIFY2(saveWholeFile(target, "new\r\n", error), qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("new\r\n"));
    struct stat status
    {
    };
    QVERIFY(::stat(QFile::encodeName(target).constData(), &status) == 0);
    // Only the permission bits are compared; masking with 07777 drops the type bits.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));

    // A new name is created.
    QVERIFY2(saveWholeFile(path("fresh.e01"), "fresh\r\n", error), qPrintable(error));
    QCOMPARE(contentOf(path("fresh.e01")), QByteArray("fresh\r\n"));
    // Neither save may leave a temporary file beside its target.
    onlyLeft({QStringLiteral("keep.e01"), QStringLiteral("fresh.e01")});
}

// A link to a file (as a user keeps a "current" configuration) saves into that
// file; the link stays a link.
void TestSafeSaveFile::followsALinkToAFile()
{
    // The real file sits in a subfolder, so the link's relative target has to be resolved against
    // the link's own folder.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("real")));
    const QString real = path("real/config.e01");
    QFile file(real);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old\r\n");
    file.close();
    const QString link = path("current.e01");
    QVERIFY(::symlink("real/config.e01", QFile::encodeName(link).constData()) == 0);

    QString error;
    QVERIFY2(saveWholeFile(link, "new\r\n", error), qPrintable(error));
    // typeOf uses lstat, so this check sees the link itself and not the file it names.
    QCOMPARE(typeOf(link), mode_t(S_IFLNK));
    QCOMPARE(contentOf(real), QByteArray("new\r\n"));
    // Hidden is included so that a dot-named temporary file left in the real file's folder would
    // be listed.
    QCOMPARE(QDir(path("real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("config.e01")});
}

void TestSafeSaveFile::failedWritesSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("sizeLimit"); // 0: none
    QTest::addColumn<QString>("cause");
    // 4000 bytes are written against a limit of 100, so the write cannot complete.
    QTest::newRow("file size limit (disk full)")
        << "big.e01" << qint64(100) << "Die Datei würde größer als erlaubt";
    QTest::newRow("missing folder") << "no/such/folder.e01" << qint64(0)
                                    << "Die Datei oder ein Ordner des Pfads existiert nicht";
    QTest::newRow("a file as a folder")
        << "plain/x.e01" << qint64(0) << "Ein Teil des Pfads ist kein Ordner";
}

// The old file stays whole when the new one cannot be written in full.
void TestSafeSaveFile::failedWritesSayWhy()
{
    QFETCH(QString, name);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, cause);
    // An empty regular file named plain makes plain/x.e01 a path that runs through a file.
    QFile plain(path("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = dir->filePath(name);
    const QByteArray bytes(4000, 'x');
    QString error;
    bool saved = false;
    {
        // The limit object lives only in this block, so it is destroyed right after the save and
        // before the checks. Rows with 0 create no limit at all.
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
        saved = saveWholeFile(target, bytes, error);
    }
    QVERIFY(!saved);
    QCOMPARE(error, cause);
    // Only plain may remain: no partial file at the target and no temporary file beside it.
    onlyLeft({QStringLiteral("plain")});
}

void TestSafeSaveFile::killedSaveLeavesNothing_data()
{
    // true has the child save with unnamed temporaries; false has it use named ones, which a kill
    // leaves on disk.
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("file without a name") << true;
    QTest::newRow("named file (file system without unnamed ones)") << false;
}

// A save killed while it writes leaves the old file whole and, once the next save
// in the folder has run, nothing else.
void TestSafeSaveFile::killedSaveLeavesNothing()
{
    QFETCH(bool, unnamed);
    const QString target = path("target.e01");
    QString error;
    // Old content is saved first, so the check after the kill can show it survived intact.
    QVERIFY2(saveWholeFile(target, "old\r\n", error), qPrintable(error));

    // The save runs in a forked child that kills itself mid-write, so this process lives on to
    // inspect the folder.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SafeSaveFile::setUnnamedTemporaries(unnamed);
        SafeSaveFile file(target);
        // SIGKILL cannot be caught, so no cleanup inside the save gets to run. If open or write
        // fails, the child exits normally instead, and the WIFSIGNALED check below fails.
        if (file.open(QIODevice::WriteOnly) && file.write("half of the n") > 0)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(contentOf(target), QByteArray("old\r\n"));
    // An unnamed temporary disappears with the process, so only the target may remain. If that
    // check fails, the test stops here rather than running on.
    if (unnamed) {
        onlyLeft({QStringLiteral("target.e01")});
        if (QTest::currentTestFailed())
            return;
    }

    // Every file is aged a minute, including a named leftover, so the leftover counts as old, as
    // in the old rows of removesOnlyLeftovers.
    for (const QString& name : QDir(dir->path()).entryList(QDir::Files | QDir::Hidden))
        makeOld(dir->filePath(name));
    // A save of a different name in the same folder must remove the leftover and leave the
    // target's content untouched.
    QVERIFY2(saveWholeFile(path("other.e01"), "other\r\n", error), qPrintable(error));
    onlyLeft({QStringLiteral("target.e01"), QStringLiteral("other.e01")});
    QCOMPARE(contentOf(target), QByteArray("old\r\n"));
}

void TestSafeSaveFile::removesOnlyLeftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // file, link, folder
    QTest::addColumn<QString>("state"); // old, new, held (by a running save), foreign (owner)
    QTest::addColumn<bool>("removed");
    // The planted name is the target a.e01 followed by a mark and a six-character suffix. Every
    // other row changes exactly one thing: its kind, age, lock, owner or name.
    QTest::newRow("left by a killed save") << "a.e01.rk5-Ab3dE9"
                                           << "file"
                                           << "old" << true;
    QTest::newRow("of a save that is running") << "a.e01.rk5-Ab3dE9"
                                               << "file"
                                               << "held" << false;
    QTest::newRow("of a save just starting") << "a.e01.rk5-Ab3dE9"
                                             << "file"
                                             << "new" << false;
    QTest::newRow("of another user") << "a.e01.rk5-Ab3dE9"
                                     << "file"
                                     << "foreign" << false;
    QTest::newRow("a link") << "a.e01.rk5-Ab3dE9"
                            << "link"
                            << "old" << false;
    QTest::newRow("a folder") << "a.e01.rk5-Ab3dE9"
                              << "folder"
                              << "old" << false;
    QTest::newRow("a user's backup") << "a.e01.backup"
                                     << "file"
                                     << "old" << false;
    // A suffix that is one character short must be kept, just like the unrelated backup name.
    QTest::newRow("mark, too few letters") << "a.e01.rk5-Ab3dE"
                                           << "file"
                                           << "old" << false;
}

// A save removes what killed saves left in its folder, and nothing else.
void TestSafeSaveFile::removesOnlyLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(bool, removed);
    const QString planted = dir->filePath(name);
    const QByteArray encoded = QFile::encodeName(planted);
    int held = -1;
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(path("a.e01"), planted));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir->path()).mkdir(name));
    } else {
        // O_EXCL makes the file new. The descriptor stays open through the save so that the held
        // row can lock it.
        held = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(held >= 0);
        QVERIFY(::write(held, "part", 4) == 4);
        if (state == QLatin1String("held"))
            QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);
        // Changing the owner needs privileges; where that is refused, the row is skipped instead
        // of failed.
        if (state == QLatin1String("foreign") && ::chown(encoded.constData(), 65534, 65534) != 0)
            QSKIP("cannot give a file to another user");
    }
    // Every state except new is aged a minute. The new row keeps the current time, like the file
    // of a save that has only just begun.
    if (state != QLatin1String("new"))
        makeOld(planted);

    QString error;
    const bool saved = saveWholeFile(path("a.e01"), "new\r\n", error);
    // The descriptor, and with it any lock, is released only after the save, so the save ran while
    // it was held.
    if (held >= 0)
        ::close(held);
    QVERIFY2(saved, qPrintable(error));
    // typeOf gives 0 once nothing stands at the name.
    QCOMPARE(typeOf(planted) == 0, removed);
    onlyLeft(removed ? QStringList{QStringLiteral("a.e01")}
                     : QStringList{QStringLiteral("a.e01"), name});
}

void TestSafeSaveFile::loadCausesAreGerman_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << "none.e01"
                             << "Die Datei oder ein Ordner des Pfads existiert nicht";
    QTest::newRow("folder") << "folder"
                            << "Ein Ordner, keine Datei";
}

void TestSafeSaveFile::loadCausesAreGerman()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    // The folder exists in every row. The folder row opens it by its name, while the missing row
    // names a file that is never created.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
    QFile file;
    QString error;
    QVERIFY(!ConfigFile::openForReading(file, dir->filePath(name), error));
    QCOMPARE(error, cause);
}

void TestSafeSaveFile::causeWordsByErrorNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("cause");
    QTest::newRow("EROFS") << EROFS << "Der Datenträger ist schreibgeschützt";
    QTest::newRow("EACCES") << EACCES << "Zugriff verweigert (keine Berechtigung)";
    QTest::newRow("ENOSPC") << ENOSPC << "Kein Platz mehr auf dem Datenträger";
    QTest::newRow("ENOENT") << ENOENT << "Die Datei oder ein Ordner des Pfads existiert nicht";
}

void TestSafeSaveFile::causeWordsByErrorNumber()
{
    QFETCH(int, number);
    QFETCH(QString, cause);
    // ofError maps an errno value to its German words, and each row pins one such mapping.
    QCOMPARE(FileCauses::ofError(number), cause);
}

void TestSafeSaveFile::openFailuresTellTheSystemsCause_data()
{
    QTest::addColumn<QString>("name");  // in the test's folder, or an absolute path
    QTest::addColumn<QString>("cause"); // empty: the words of the system's error number
    QTest::newRow("missing folder") << "no/such/x.log"
                                    << "Die Datei oder ein Ordner des Pfads existiert nicht";
    QTest::newRow("a file as a folder") << "plain/x.log"
                                        << "Ein Teil des Pfads ist kein Ordner";
    // A single path component 300 characters long.
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) << "Der Dateiname ist zu lang";
    QTest::newRow("folder without write permission") << "locked/x.log"
                                                     << "Zugriff verweigert (keine Berechtigung)";
    // sysfs takes no new files: read-only where it is mounted so (EROFS), else
    // refused (EACCES).
    QTest::newRow("new file in /sys") << "/sys/rk5-test.log" << QString();
}

// A log or a trace opened with QFile, and a safe save, give a cause that fails
// to open in the same words as the system's error number: a new file on a
// read-only medium says so, as an existing one there does.
void TestSafeSaveFile::openFailuresTellTheSystemsCause()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QFile plain(path("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The owner may read and enter locked but not write to it, so creating a file inside fails
    // unless the test runs as root.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("locked")));
    QVERIFY(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    const QString target = QDir::isAbsolutePath(name) ? name : dir->filePath(name);

    // What the system says when asked directly.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // errno is read right after open, before any later call can overwrite it.
    const int number = errno;
    // If the file could be made, this case cannot be tested here: the file is removed again and
    // the row is skipped.
    if (fd >= 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(target).constData());
        QSKIP(::geteuid() == 0 ? "runs as root, whom file permissions do not stop"
                               : "the system let the file be created here");
    }
    // Rows with an empty cause take the words for whatever errno the system gave; for the /sys row
    // that is EROFS or EACCES, depending on the mount.
    if (cause.isEmpty())
        cause = FileCauses::ofError(number);
    // For the other rows, this pins that the system's errno maps to exactly the row's words.
    QCOMPARE(FileCauses::ofError(number), cause);

    QFile file(target);
    QVERIFY(!file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The cause that ofQFile reads from a failed QFile open must agree with the errno words, and
    // so must the safe save below.
    QCOMPARE(FileCauses::ofQFile(file), cause);
    QString error;
    QVERIFY(!saveWholeFile(target, "log\r\n", error));
    QCOMPARE(error, cause);
}

QTEST_GUILESS_MAIN(TestSafeSaveFile)
#include "tst_safesavefile.moc"
