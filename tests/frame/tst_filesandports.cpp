/*
 * Exercises the file and port commands of the three tools' main windows, with every dialog
 * answered through FakePlatform instead of a user. Each test queues file names in fake.fileAnswers
 * before it triggers an action; the fake records the dialog settings it was asked with, the beeps
 * and the error boxes. init clears those records before each test function, so dialogs.last() and
 * beep counts belong to the running test only. The helpers read and write raw bytes, build file
 * text with ConfigFile::encode, and FifoGuard keeps a load that wrongly opens a FIFO from blocking
 * the test.
 */
#include "configvalues/configfile.h"
#include "frame/uselectport.h"
#include "settings/devicekinds.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// An unopenable file yields an empty array, so a missing file compares equal to an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open fails the running test through QVERIFY, but QVERIFY returns only from this helper,
// so the caller carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The lines of a file holding `cells`, then `extra` lines.
QByteArray configText(const ImageArray& cells, const QStringList& extra)
{
    // One decimal line per cell in array order, then the extra lines; ConfigFile::encode adds the
    // line endings, which saveFreshTool shows as "\r\n".
    QStringList lines;
    for (std::uint8_t cell : cells)
        lines << QString::number(cell);
    return ConfigFile::encode(lines + extra);
}

// Keeps a test on a FIFO from hanging: while it lives, a reader that opens the
// FIFO is released at once (a writer opens and closes it), and the release is
// recorded, so a load that opened the FIFO fails the test instead of blocking.
class FifoGuard
{
public:
    // path, done and released are declared before watcher, so all three are initialised before the
    // thread starts and calls watch().
    explicit FifoGuard(const QString& path)
        : path(QFile::encodeName(path)), watcher([this] { watch(); })
    {}
    // The watcher sees done within one 20 ms pause; joining here keeps the thread from outliving
    // the path it opens.
    ~FifoGuard()
    {
        done = true;
        watcher.join();
    }
    bool readerCameBy() const { return released; }

private:
    // Polls every 20 ms. A reader blocked in open is let through, and since this writer closes at
    // once, its read sees end of file instead of waiting.
    void watch()
    {
        while (!done) {
            // Succeeds only while a reader has the FIFO open or is waiting in open.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray path;
    // Both flags are atomic because the watcher thread and the test thread read and write them.
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread watcher;
};

} // namespace

// The file and port commands of the main windows, with the dialogs answered by
// the test.
class TestFilesAndPorts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function.
    void init();
    void saveFreshTool_data();
    void saveFreshTool();
    void roundTrip_data();
    void roundTrip();
    void fileOfAnotherDeviceIsRefused_data();
    void fileOfAnotherDeviceIsRefused();
    void fileThatDoesNotTellItsDeviceLoads();
    void portLineRule_data();
    void portLineRule();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void portReopenFailureAfterCompleteLoad();
    void cancelledDialogs();
    void failedSaveKeepsOldFile();
    void saveLeavesWhatIsNoFile_data();
    void saveLeavesWhatIsNoFile();
    void portDialog_data();
    void portDialog();

private:
    // Every test shares one temporary directory, so a name used by an earlier test or row may
    // still exist.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Lives as long as the test object; it is removed only after the last test function.
    QTemporaryDir dir;
    FakePlatform fake;
};

void TestFilesAndPorts::init()
{
    // Taking the beeps zeroes the fake's count, so takeBeeps() later returns this test's beeps
    // only.
    fake.takeBeeps();
    fake.dialogs.clear();
    fake.fileAnswers.clear();
    fake.errors.clear();
}

void TestFilesAndPorts::saveFreshTool_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<QString>("filter");
    QTest::newRow("RK5E") << Tool::Receiver << "04"
                          << "RKE5-Konfiguration (*.e01)|*.e01|alle Dateien (*.*)|*.*";
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit << "03"
                               << "RK5E-DE16-Konfiguration (*.oc1)|*.oc1|alle Dateien (*.*)|*.*";
    QTest::newRow("TLWX22") << Tool::Detector << "05"
                            << "RKM5-Konfiguration (*.m01)|*.m01|alle Dateien (*.*)|*.*";
}

void TestFilesAndPorts::saveFreshTool()
{
    QFETCH(Tool, tool);
    QFETCH(QString, minor);
    QFETCH(QString, filter);
    const DeviceProfile& profile = profileOf(tool);
    ToolWindow t(tool);
    const QString target = path("fresh.cfg");
    fake.fileAnswers << target;
    t.control<QAction>("Speichern1")->trigger();

    // The settings the fake recorded for the save dialog just shown.
    const FileDialogSettings& asked = fake.dialogs.last();
    QVERIFY(asked.save);
    QCOMPARE(asked.title, QStringLiteral("Datei Speichern"));
    QCOMPARE(asked.filter, filter);
    QCOMPARE(asked.fileName, QLatin1String(profile.defaultFileName));
    QCOMPARE(asked.defaultSuffix, QLatin1String(profile.fileExtension));

    const QByteArray bytes = fileBytes(target);
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    QCOMPARE(lines.size(), 145);
    for (const QByteArray& l : lines)
        QVERIFY(l.endsWith('\r'));
    // trimmed() removes the '\r', so the line compares with the plain decimal value of the first
    // default cell.
    QCOMPARE(lines[profile.defaultCells[0].cell].trimmed(),
             QByteArray::number(profile.defaultCells[0].value));
    // The tail after the cells: port, free string, firmware line, version values, separator and
    // comment line.
    QCOMPARE(lines[128], QByteArray("COM1\r"));
    QCOMPARE(lines[129], QByteArray("freier String\r"));
    QCOMPARE(lines[139], QByteArray("Firmware: 0.00\r"));
    QCOMPARE(lines[140], QByteArray("1\r"));
    QCOMPARE(lines[141], minor.toLatin1() + '\r');
    QCOMPARE(lines[142], QByteArray("--*--\r"));
    QCOMPARE(lines[143], QByteArray("comments: -reserved-\r"));

    QCOMPARE(t.text("info"), QStringLiteral(" file gespeichert "));
    QCOMPARE(t.text("SB1Panel1"), target);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestFilesAndPorts::roundTrip_data()
{
    QTest::addColumn<QString>("port");
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        QTest::newRow(port) << QString::fromLatin1(port);
}

void TestFilesAndPorts::roundTrip()
{
    QFETCH(QString, port);
    // Two answers are queued further down: the first is taken by the save, the second by the load.
    ToolWindow t(Tool::OutputUnit); // stamps no version cells, so every cell comes back
    const ImageArray saved = randomImage();
    t.window->settings().load(saved);
    t.window->RS232().setPortName(port);
    const QString file = path("roundtrip.oc1");
    fake.fileAnswers << file << file;
    t.control<QAction>("Speichern1")->trigger();

    // Clearing the image and moving the port to COM9 means only the load can bring back the saved
    // values.
    t.window->settings().load(ImageArray{});
    t.window->RS232().setPortName(QStringLiteral("COM9"));
    t.control<QAction>("Laden1")->trigger();
    QCOMPARE(t.window->image.EDATA, saved);
    QCOMPARE(t.window->RS232().portName(), port);
    QCOMPARE(t.text("info"), QStringLiteral(" Datei geladen "));
    QCOMPARE(t.infoColour(), QColor(Qt::black));
    QCOMPARE(t.text("SB1Panel0"), port);
    // The port panel must be wide enough for its text, including the five-character "COM10"-like
    // names the dialog can produce.
    QVERIFY(textFits(t.control("SB1Panel0")));
    QCOMPARE(t.control<QAction>("MgetCom")->text(), QStringLiteral("&COM-Port: ") + port);
    QCOMPARE(t.text("SB1Panel1"), file);
    const FileDialogSettings& asked = fake.dialogs.last();
    QVERIFY(!asked.save);
    QCOMPARE(asked.title, QStringLiteral("Datei Laden"));
    QCOMPARE(fake.takeBeeps(), 0);

    // The next save proposes the file last loaded.
    fake.fileAnswers << QString();
    // An empty answer cancels the save, yet the dialog is still recorded, so the file name it
    // proposed can be checked.
    t.control<QAction>("Speichern1")->trigger();
    QCOMPARE(fake.dialogs.last().fileName, file);
}

// Each tool against each other tool gives 3 × 2 = 6 rows, plus one row where a receiver's content
// hides behind the detector's extension: 7 rows in all.
void TestFilesAndPorts::fileOfAnotherDeviceIsRefused_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<Tool>("writer");
    QTest::addColumn<QString>("suffix"); // empty: the writer's own extension
    const std::pair<const char*, Tool> tools[] = {
        {"RK5E", Tool::Receiver}, {"RK5E_DE16", Tool::OutputUnit}, {"TLWX22", Tool::Detector}};
    for (const auto& [name, tool] : tools) {
        for (const auto& [writerName, writer] : tools) {
            if (writer != tool)
                QTest::addRow("%s loads a file of %s", name, writerName)
                    << tool << writer << QString();
        }
    }
    // What the file holds tells, whatever its name says.
    QTest::newRow("TLWX22 loads a receiver's file named .m01")
        << Tool::Detector << Tool::Receiver << QStringLiteral("m01");
}

// A file written by the tool of another device, chosen with "alle Dateien", is
// refused with both devices named; the form, the image and the file name shown
// stay as they were.
void TestFilesAndPorts::fileOfAnotherDeviceIsRefused()
{
    QFETCH(Tool, tool);
    QFETCH(Tool, writer);
    QFETCH(QString, suffix);
    // An empty suffix stands for the writer's own extension, so the file name looks right for the
    // writer.
    if (suffix.isEmpty())
        suffix = QLatin1String(profileOf(writer).fileExtension);
    const QString file = dir.filePath(QStringLiteral("anlage.") + suffix);
    {
        // The writer's window is destroyed at the end of this block, before the loading tool's
        // window exists.
        ToolWindow other(writer);
        other.window->settings().load(randomImage());
        other.window->showdata();
        fake.fileAnswers << file;
        other.control<QAction>("Speichern1")->trigger();
        QCOMPARE(other.text("info"), QStringLiteral(" file gespeichert "));
    }
    // Drops any beeps of the writer's save, so the count below covers the refused load only.
    fake.takeBeeps();

    ToolWindow t(tool);
    // A snapshot of every line edit's text and every button's checked state, keyed by object name,
    // to prove the form did not change.
    const auto formTexts = [&t] {
        QStringList texts;
        for (const QLineEdit* edit : t.window->findChildren<QLineEdit*>())
            texts << edit->objectName() + QLatin1Char('=') + edit->text();
        for (const QAbstractButton* button : t.window->findChildren<QAbstractButton*>())
            texts << button->objectName() + QLatin1Char('=') + QString::number(button->isChecked());
        return texts;
    };
    const ImageArray before = t.window->image.EDATA;
    const QStringList formBefore = formTexts();
    const QString shownFile = t.text("SB1Panel1");
    fake.fileAnswers << file;
    t.control<QAction>("Laden1")->trigger();

    const DeviceProfile& own = profileOf(tool);
    // For a detector loading a receiver's file with the .m01 suffix, the message names
    // "anlage.m01", the receiver's German name, then the detector's program name and German name.
    QCOMPARE(t.text("info"),
             QStringLiteral("falsche Datei - Datei anlage.%1: %2, %3: %4")
                 .arg(suffix, DeviceKinds::germanNameOf(profileOf(writer)),
                      QLatin1String(own.programName), DeviceKinds::germanNameOf(own)));
    QCOMPARE(t.infoColour(), QColor(Qt::red));
    QCOMPARE(fake.takeBeeps(), 1);
    QCOMPARE(t.window->image.EDATA, before);
    QCOMPARE(formTexts(), formBefore);
    QCOMPARE(t.text("SB1Panel1"), shownFile);
    // The open dialog still offers every file.
    QVERIFY(fake.dialogs.last().filter.endsWith(QLatin1String("|alle Dateien (*.*)|*.*")));
}

// A file whose content names no device (no version lines, or a version of no
// tool here) and whose name names none either loads as always.
void TestFilesAndPorts::fileThatDoesNotTellItsDeviceLoads()
{
    const ImageArray cells = randomImage();
    const QString bare = path("bare.txt");
    // 128 cell lines and a port line, with no version lines at all.
    writeBytes(bare, configText(cells, {QStringLiteral("COM2")}));
    const QString otherVersion = path("other-version.cfg");
    // Version lines are present, but the minor value 7 differs from the 04, 03 and 05 the three
    // tools write in saveFreshTool.
    writeBytes(otherVersion, ConfigFile::encode(ConfigFile::buildLines(
                                 cells, QStringLiteral("COM2"), QStringLiteral("0.00"), 1, 7)));
    for (const QString& file : {bare, otherVersion}) {
        ToolWindow t(Tool::Detector);
        fake.fileAnswers << file;
        t.control<QAction>("Laden1")->trigger();
        QCOMPARE(t.text("info"), QStringLiteral(" Datei geladen "));
        // afterRefresh gives the image the detector shows after loading these cells, which need
        // not equal the raw cells.
        QCOMPARE(t.window->image.EDATA, afterRefresh(Tool::Detector, cells));
        QCOMPARE(t.window->RS232().portName(), QStringLiteral("COM2"));
    }
}

// The port line is taken only in exact form; a rejected or missing line sets COM1, not the COM2
// set before the load.
void TestFilesAndPorts::portLineRule_data()
{
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<QString>("port");
    QTest::newRow("COM7 written") << QStringList{"COM7"} << "COM1";
    QTest::newRow("exactly 128 lines") << QStringList{} << "COM1";
    QTest::newRow("lower case") << QStringList{"com3"} << "COM1";
    QTest::newRow("leading space") << QStringList{" COM3"} << "COM1";
    QTest::newRow("COM4") << QStringList{"COM4", "anything"} << "COM4";
}

void TestFilesAndPorts::portLineRule()
{
    QFETCH(QStringList, tail);
    QFETCH(QString, port);
    ToolWindow t(Tool::Receiver);
    t.window->RS232().setPortName(QStringLiteral("COM2"));
    const QString file = path("ports.e01");
    writeBytes(file, configText(ImageArray{}, tail));
    fake.fileAnswers << file;
    t.control<QAction>("Laden1")->trigger();
    QCOMPARE(t.text("info"), QStringLiteral(" Datei geladen "));
    QCOMPARE(t.window->RS232().portName(), port);
}

// Each row is a file content that must make the load fail; the three bracketed markers are turned
// into a missing path, a FIFO or a directory by the test function.
void TestFilesAndPorts::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    ImageArray cells;
    cells.fill(9);
    QByteArray short127 = configText(cells, {});
    // Every cell line here is "9\r\n", three bytes, so chopping three bytes removes the last cell
    // line and leaves 127.
    short127.chop(QByteArray("9\r\n").size());
    QByteArray badLine60 = configText(cells, {"COM3"});
    badLine60.replace(59 * 3, 1, "x");
    QByteArray trailingSpace = configText(cells, {"COM3"});
    trailingSpace.replace(3 * 100 + 1, 0, " ");
    QTest::newRow("127 lines") << short127;
    QTest::newRow("bad line 60") << badLine60;
    QTest::newRow("trailing space") << trailingSpace;
    QTest::newRow("empty file") << QByteArray();
    // 200000 bytes of 0xff: no line breaks and no decimal digits.
    QTest::newRow("binary") << QByteArray(200000, '\xff');
    QTest::newRow("missing file") << QByteArray("<missing>");
    QTest::newRow("FIFO") << QByteArray("<fifo>");
    QTest::newRow("directory") << QByteArray("<directory>");
}

void TestFilesAndPorts::failedLoadChangesNothing()
{
    QFETCH(QByteArray, content);
    ToolWindow t(Tool::Detector);
    const ImageArray before = t.window->image.EDATA;
    t.window->RS232().setPortName(QStringLiteral("COM2"));
    QString file = path("bad.m01");
    std::unique_ptr<FifoGuard> guard;
    if (content == "<missing>") {
        file = path("does-not-exist.m01");
    } else if (content == "<fifo>") {
        file = path("fifo.m01");
        // The FIFO is made first and the guard after it, so the watcher is polling before the load
        // starts.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        guard = std::make_unique<FifoGuard>(file);
    } else if (content == "<directory>") {
        file = path("folder.m01");
        QVERIFY(QDir().mkpath(file));
    } else {
        writeBytes(file, content);
    }
    fake.fileAnswers << file;
    t.control<QAction>("Laden1")->trigger();
    if (guard)
        QVERIFY2(!guard->readerCameBy(), "the load opened the FIFO");

    // Besides image and port, the shown file name stays the fresh default, and the next save
    // proposes "default.m01".
    QCOMPARE(t.window->image.EDATA, before);
    QCOMPARE(t.window->RS232().portName(), QStringLiteral("COM2"));
    QCOMPARE(t.text("info"), QStringLiteral(" Fehler bei \"Datei laden!\""));
    QCOMPARE(t.infoColour(), QColor(Qt::red));
    QCOMPARE(fake.takeBeeps(), 1);
    QCOMPARE(t.text("SB1Panel1"), QStringLiteral("neue datei.m01"));
    fake.fileAnswers << QString();
    t.control<QAction>("Speichern1")->trigger();
    QCOMPARE(fake.dialogs.last().fileName, QStringLiteral("default.m01"));
}

void TestFilesAndPorts::portReopenFailureAfterCompleteLoad()
{
    // The port is open after a transfer; the file names a port that cannot be
    // opened: the image is loaded, the name taken, and the failure reported.
    ToolWindow t(Tool::Receiver);
    // The reset transfer leaves the port open, so loading a file with a new port name tries to
    // reopen it.
    t.click("Breset");
    QVERIFY(t.line->isOpen());
    // Only COM1 can be opened, so reopening on the file's COM3 fails.
    t.line->openable = {QStringLiteral("COM1")};
    const ImageArray cells = randomImage();
    const ImageArray shown = afterRefresh(Tool::Receiver, cells);
    const QString file = path("com3.e01");
    writeBytes(file, configText(cells, {"COM3"}));
    fake.fileAnswers << file;
    // Drops the reset's beeps so only the load's failure is counted.
    fake.takeBeeps();
    t.control<QAction>("Laden1")->trigger();
    // The load itself is complete: the image and the port name are taken although the reopen
    // failed.
    QCOMPARE(t.window->image.EDATA, shown);
    QCOMPARE(t.window->RS232().portName(), QStringLiteral("COM3"));
    QCOMPARE(t.text("info"), QStringLiteral(" Fehler bei \"Datei laden!\""));
    QCOMPARE(fake.takeBeeps(), 1);
    QCOMPARE(t.text("SB1Panel0"), QStringLiteral("COM3"));
    QCOMPARE(t.text("SB1Panel1"), file);
}

void TestFilesAndPorts::cancelledDialogs()
{
    ToolWindow t(Tool::Receiver);
    // Two empty answers cancel first the load, then the save; a cancel is no error, so the text
    // stays black and no beep sounds.
    fake.fileAnswers << QString() << QString();
    t.control<QAction>("Laden1")->trigger();
    QCOMPARE(t.text("info"), QStringLiteral("\"Datei Laden\" abgebrochen"));
    QCOMPARE(t.infoColour(), QColor(Qt::black));
    t.control<QAction>("Speichern1")->trigger();
    QCOMPARE(fake.dialogs.last().fileName, QStringLiteral("neue datei.e01"));
    QCOMPARE(t.text("info"), QStringLiteral("\"Datei Speichern\" abgebrochen"));
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestFilesAndPorts::failedSaveKeepsOldFile()
{
    ToolWindow t(Tool::Detector);
    const QString file = path("keep.m01");
    fake.fileAnswers << file;
    t.control<QAction>("Speichern1")->trigger();
    const QByteArray old = fileBytes(file);
    // A fresh save of 145 lines has 145 line feeds.
    QCOMPARE(old.count('\n'), 145);

    // A file size limit makes writing fail part-way, for root as for anyone.
    ImageArray twoHundreds;
    // Each cell line now reads "200\r\n", five bytes, so the cells alone take 640 bytes, far above
    // the 100-byte limit.
    twoHundreds.fill(200);
    t.window->settings().load(twoHundreds);
    {
        // The limit holds only inside this block and is lifted before the checks below.
        const FileSizeLimit limit(100);
        fake.fileAnswers << file;
        t.control<QAction>("Speichern1")->trigger();
    }

    QCOMPARE(t.text("info"), QStringLiteral(" Fehler bei \"Datei speichern!\""));
    QCOMPARE(t.infoColour(), QColor(Qt::red));
    QCOMPARE(fake.takeBeeps(), 1);
    QCOMPARE(fileBytes(file), old);
    // No second file such as a leftover copy is left beside the kept one.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
             QStringList{QStringLiteral("keep.m01")});
}

void TestFilesAndPorts::saveLeavesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("FIFO") << "fifo"
                          << "Eine FIFO (benannte Pipe), keine Datei";
    QTest::newRow("device") << "device"
                            << "Ein Gerät, keine Datei";
    QTest::newRow("symbolic link loop") << "loop"
                                        << "Symbolische Verweise bilden eine Schleife";
}

// Datei -> Speichern onto something that is no file: refused in red with its
// cause, and the thing stays as it was.
void TestFilesAndPorts::saveLeavesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString target = path("target.e01");
    const QByteArray name = QFile::encodeName(target);
    // Removes a target left by an earlier row, since symlink and mkfifo fail on an existing name.
    QFile::remove(target);
    // Stays -1 unless a pseudo-terminal is opened, which the cleanup after the save relies on.
    int master = -1;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // The target becomes a symbolic link to the terminal side of a pseudo-terminal, a
        // character device.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        QVERIFY(::symlink(ptsname(master), name.constData()) == 0);
    } else {
        QFile::remove(path("loop.e01"));
        // target.e01 points to loop.e01, which points back to target.e01, so following either
        // never ends.
        QVERIFY(::symlink("loop.e01", name.constData()) == 0);
        QVERIFY(::symlink("target.e01", QFile::encodeName(path("loop.e01")).constData()) == 0);
    }
    struct stat before
    {
    };
    // lstat describes the link or FIFO itself, not what it points to, so the loop can be measured
    // too.
    QVERIFY(::lstat(name.constData(), &before) == 0);

    ToolWindow t(Tool::Receiver);
    fake.fileAnswers << target;
    t.control<QAction>("Speichern1")->trigger();
    // The terminal is kept open during the save so its device node exists while the save runs.
    if (master >= 0)
        ::close(master);

    QCOMPARE(t.text("info"), QStringLiteral(" Fehler bei \"Datei speichern!\""));
    QCOMPARE(t.infoColour(), QColor(Qt::red));
    // The red line holds only the general error; the path and the cause of the refusal are in the
    // detail label's tooltip.
    QCOMPARE(t.control<QLabel>("infodetail")->toolTip(), target + QStringLiteral(": ") + cause);
    QCOMPARE(fake.takeBeeps(), 1);
    struct stat after
    {
    };
    QVERIFY(::lstat(name.constData(), &after) == 0);
    // Same inode and mode: the thing was neither replaced nor turned into a regular file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // Removes the links so later tests in the shared directory start without them.
    QFile::remove(target);
    QFile::remove(path("loop.e01"));
}

void TestFilesAndPorts::portDialog_data()
{
    QTest::addColumn<QString>("action"); // what the user does in the dialog
    QTest::addColumn<QString>("port");
    QTest::newRow("choose COM3") << "choose"
                                 << "COM3";
    QTest::newRow("Escape") << "escape"
                            << "COM1";
    QTest::newRow("close box") << "close"
                               << "COM1";
    // Taking back the selection leaves none, and the port name becomes "error-COM".
    QTest::newRow("empty selection") << "deselect"
                                     << "error-COM";
}

void TestFilesAndPorts::portDialog()
{
    QFETCH(QString, action);
    QFETCH(QString, port);
    ToolWindow t(Tool::Receiver);
    t.window->show();
    auto* dialog = t.window->findChild<TFSelectPort*>();
    QVERIFY(dialog);
    // A fixed port list keeps the rows independent of the ports of the test machine.
    dialog->setPortLister([] { return QStringList{"COM1", "COM3", "COM10"}; });
    t.click("Breset"); // leaves the port open
    QVERIFY(t.line->isOpen());
    // The count before the dialog, so reopening on a changed name can be counted.
    const int opened = t.line->openCount;

    // A zero timer fires once the dialog runs its own event loop after the trigger below; with the
    // dialog as context, the call is dropped if the dialog is gone.
    QTimer::singleShot(0, dialog, [&] {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LBcom"));
        if (action == QLatin1String("choose"))
            list->setCurrentRow(2); // sorted: COM1, COM10, COM3
        else if (action == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (action == QLatin1String("close"))
            dialog->close();
        else {
            // A selection taken back (Ctrl+click on the chosen entry) leaves none.
            {
                // Selecting row 0 with signals blocked makes a current entry without the dialog
                // reacting; clearSelection then leaves nothing selected.
                const QSignalBlocker quiet(list);
                list->setCurrentRow(0);
            }
            list->clearSelection();
        }
        // A dialog still open here would hang the test: end it as cancel.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Returns only after the dialog has ended, so the checks below see its result.
    t.control<QAction>("MgetCom")->trigger();

    QCOMPARE(t.window->RS232().portName(), port);
    QCOMPARE(t.text("SB1Panel0"), port);
    QCOMPARE(t.control<QAction>("MgetCom")->text(), QStringLiteral("&COM-Port: ") + port);
    // A changed name reopens the open port at once.
    QCOMPARE(t.line->openCount, opened + (port == QLatin1String("COM1") ? 0 : 1));
    // Neither a cancelled dialog, an empty selection nor a reopen may raise an error box.
    QVERIFY(fake.errors.isEmpty());
}

QTEST_MAIN(TestFilesAndPorts)
#include "tst_filesandports.moc"
