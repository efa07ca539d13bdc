#include "configvalues/configfile.h"
#include "devsim/devicesimulator.h"
#include "devsim/lineclock.h"
#include "tests/support/testdata.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

#ifndef RK5SIM_PATH
#error "RK5SIM_PATH must name the rk5sim program"
#endif

namespace {

// Guards against a hung simulator; the tests never depend on how fast it is.
constexpr int guardMs = 10000;

// The process may have ended already, while its output was awaited.
bool ended(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(guardMs);
}

// The tool's side of the line: the pty slave. It is left with the settings the
// simulator gave it (a tool's serial port restores them when it closes), so
// the tests see every byte value pass unchanged only if those are raw.
class PtyPort
{
public:
    explicit PtyPort(const QString& path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~PtyPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    bool isOpen() const { return fd >= 0; }

    bool send(const QByteArray& data)
    {
        return ::write(fd, data.constData(), data.size()) == data.size();
    }

    // Reads exactly `count` bytes, or fewer if the guard time runs out.
    QByteArray receive(int count)
    {
        QByteArray data;
        while (data.size() < count) {
            pollfd line{fd, POLLIN, 0};
            if (::poll(&line, 1, guardMs) <= 0)
                break;
            char buffer[64];
            const ssize_t n =
                ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, count - data.size()));
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
        return data;
    }

    // Everything that arrives until the line has been quiet for `quietMs`.
    QByteArray receiveUntilQuiet(int quietMs)
    {
        QByteArray data;
        pollfd line{fd, POLLIN, 0};
        while (::poll(&line, 1, quietMs) > 0 && data.size() < 4096) {
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
        return data;
    }

    QByteArray exchange(const QByteArray& request, int replyCount = 1)
    {
        return send(request) ? receive(replyCount) : QByteArray();
    }

private:
    int fd = -1;
};

} // namespace

class TestRk5sim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void helpNamesEveryOption();
    void refusedCommandLines_data();
    void refusedCommandLines();
    void session_data();
    void session();
    void optionsReachTheDevice_data();
    void optionsReachTheDevice();
    void existingBinding_data();
    void existingBinding();
    void foreignBindingSurvivesTheEnd();
    void lineClockPacesLikeA9600BaudLine();
    void framesStartWhenAToolListens();
    void readoutsAlternateWithListeners();
    void rebindAfterKill();
    void frameScriptByShortName_data();
    void frameScriptByShortName();

private:
    QString portsFolder() const { return configHome->path() + QStringLiteral("/rk5tools/ports"); }
    QString linkPath(const QString& name) const { return portsFolder() + QLatin1Char('/') + name; }
    void start(QProcess& process, const QStringList& arguments);
    // Starts rk5sim and returns the pty path it announces, empty on failure.
    QString startAndAnnounce(QProcess& process, const QStringList& arguments);
    QString writeScript(const QByteArray& text);
    static QString readLineOf(QProcess& process, QProcess::ProcessChannel channel);

    std::unique_ptr<QTemporaryDir> configHome;
};

void TestRk5sim::init()
{
    configHome = std::make_unique<QTemporaryDir>();
    QVERIFY(configHome->isValid());
}

void TestRk5sim::start(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome->path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(RK5SIM_PATH), arguments);
}

QString TestRk5sim::readLineOf(QProcess& process, QProcess::ProcessChannel channel)
{
    process.setReadChannel(channel);
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(guardMs))
            return {};
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

QString TestRk5sim::startAndAnnounce(QProcess& process, const QStringList& arguments)
{
    start(process, arguments);
    const QString line = readLineOf(process, QProcess::StandardOutput);
    const QString prefix = QStringLiteral("rk5sim: ");
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

QString TestRk5sim::writeScript(const QByteArray& text)
{
    const QString path = configHome->filePath(QStringLiteral("test.frames"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

void TestRk5sim::helpNamesEveryOption()
{
    QProcess process;
    start(process, {QStringLiteral("--help")});
    QVERIFY(ended(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const char* option :
         {"--device", "--code", "--firmware", "--band", "--eeprom", "--save", "--pace",
          "--never-answer", "--silent-after", "--wrong-echo-at", "--readback-differs-at",
          "--bad-checksum", "--bind", "--force", "--verbose", "--help"}) {
        QVERIFY2(help.contains(QLatin1String(option)), option);
    }
    for (const char* option : {"--frames", "--repeat", "--generate", "--detectors", "--walk"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

void TestRk5sim::refusedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto row = [](const char* name, const QString& arguments) {
        QTest::newRow(name) << arguments.split(u' ');
    };
    row("lower-case COM name", "--bind com1");
    row("COM0", "--bind COM0");
    row("leading zero", "--bind COM01");
    row("no number", "--bind COM");
    row("trailing text", "--bind COM1x");
    row("path", "--bind ../COM1");
    row("--force without --bind", "--force");
    row("unknown device", "--device modem");
    row("code beyond a byte", "--code 256");
    row("firmware without minor", "--firmware 1");
    row("unknown band", "--band 900");
    row("echo fault beyond the image", "--wrong-echo-at 128");
    row("negative silence", "--silent-after -1");
    row("latency beyond a second", "--latency 1001");
    row("latency without a number", "--latency fast");
    row("unknown option", "--bogus");
    row("stray argument", "receiver");
    row("EEPROM file that is no configuration", "--eeprom {junk} --bind COM1");
    row("missing EEPROM file", "--eeprom {missing} --bind COM1");
    // Would block in open or read: refused without being opened.
    row("EEPROM file that is a FIFO", "--eeprom {fifo} --bind COM1");
    row("EEPROM file that is a directory", "--eeprom {dir} --bind COM1");
    row("script and generator", "--frames {script} --generate 10");
    row("frames from an output unit", "--device outputunit --frames {script}");
    row("repeat without script", "--repeat --generate 5");
    row("rate beyond the line", "--generate 200");
    row("rate not a number", "--generate fast");
    row("detector 0", "--generate 5 --detectors 0-4");
    row("detector range backwards", "--generate 5 --detectors 8-1");
    row("detectors without generator", "--detectors 1-4");
    row("missing script", "--frames {missing} --bind COM1");
    row("script with a bad byte", "--frames {badscript} --bind COM1");
    // A FIFO would block the start, /dev/zero never end.
    row("script that is a FIFO", "--frames {fifo} --bind COM1");
    row("script from /dev/zero", "--frames /dev/zero --bind COM1");
    row("script beyond its size", "--frames {bigscript} --bind COM1");
    row("short name of no script", "--frames no-such-script --bind COM1");
    row("walk without a site", "--walk");
    row("walk with its own detectors", "--site {dir} --walk --detectors 1-4");
    row("walk through no site", "--site {dir} --walk --bind COM1");
}

// Refused before anything is set up: no announcement, no binding.
void TestRk5sim::refusedCommandLines()
{
    QFETCH(QStringList, arguments);

    const QString junk = configHome->filePath(QStringLiteral("junk.e01"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, '\x7F'));
    file.close();
    arguments.replaceInStrings(QStringLiteral("{junk}"), junk);
    arguments.replaceInStrings(QStringLiteral("{missing}"), configHome->filePath("none.e01"));
    const QString fifo = configHome->filePath(QStringLiteral("fifo.e01"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    arguments.replaceInStrings(QStringLiteral("{fifo}"), fifo);
    arguments.replaceInStrings(QStringLiteral("{dir}"), configHome->path());
    const QString script = configHome->filePath(QStringLiteral("good.frames"));
    const QString badScript = configHome->filePath(QStringLiteral("bad.frames"));
    const QString bigScript = configHome->filePath(QStringLiteral("big.frames"));
    for (const auto& [path, text] :
         {std::pair{script, QByteArray("2 0 5 5 128 3 0\n")},
          std::pair{badScript, QByteArray("2 0 5 256\n")},
          std::pair{bigScript, QByteArray("2 0 5 5 128 3 0\n").repeated(70'000)}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    arguments.replaceInStrings(QStringLiteral("{script}"), script);
    arguments.replaceInStrings(QStringLiteral("{badscript}"), badScript);
    arguments.replaceInStrings(QStringLiteral("{bigscript}"), bigScript);

    QProcess process;
    start(process, arguments);
    QVERIFY(ended(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().startsWith("rk5sim: "));
    QVERIFY(QDir(portsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

void TestRk5sim::session_data()
{
    QTest::addColumn<bool>("pace");
    QTest::addColumn<int>("endSignal");
    QTest::newRow("immediate, SIGTERM") << false << int(SIGTERM);
    QTest::newRow("immediate, SIGHUP") << false << int(SIGHUP);
    QTest::newRow("paced, SIGINT") << true << int(SIGINT);
}

// A device bound to COM1 and loaded from a file: readout, write with echo,
// reset, reopening the port; at the end the binding is gone and the EEPROM saved.
void TestRk5sim::session()
{
    QFETCH(bool, pace);
    QFETCH(int, endSignal);

    std::array<std::uint8_t, 128> image{};
    image[10] = 42;
    image[127] = 255;
    const QString loadFile = configHome->filePath(QStringLiteral("in.e01"));
    const QString saveFile = configHome->filePath(QStringLiteral("out.e01"));
    QFile in(loadFile);
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.write(ConfigFile::encode(ConfigFile::buildLines(image, "COM2", "0.00", 1, 4)));
    in.close();

    QProcess process;
    QStringList arguments = {"--bind", "COM1", "--eeprom", loadFile, "--save", saveFile};
    if (pace)
        arguments << QStringLiteral("--pace");
    const QString pty = startAndAnnounce(process, arguments);
    QVERIFY(!pty.isEmpty());
    QCOMPARE(readLineOf(process, QProcess::StandardOutput), "bound COM1 -> " + pty);
    QCOMPARE(QFile::symLinkTarget(linkPath("COM1")), pty);

    {
        PtyPort port(pty);
        QVERIFY(port.isOpen());
        QCOMPARE(port.exchange(bytes({133, 0})), bytes({1}));
        QCOMPARE(port.exchange(bytes({133, 2})), bytes({1}));
        QCOMPARE(port.exchange(bytes({133, 1})), bytes({2}));
        QCOMPARE(port.exchange(bytes({132, 10})), bytes({42}));
        QCOMPARE(port.exchange(bytes({132, 127})), bytes({255}));
        QCOMPARE(port.exchange(bytes({134, 5, 77})), bytes({77}));
        // The reset is not answered: the next reply is that of the read after it.
        QVERIFY(port.send(bytes({133, 254})));
        QCOMPARE(port.exchange(bytes({132, 5})), bytes({77}));
        QCOMPARE(port.exchange(bytes({132, 6})), bytes({0}));
    }
    {
        // A tool closes its port between transfers and opens it again. Every
        // byte value passes unchanged, control characters included.
        PtyPort port(pty);
        QVERIFY(port.isOpen());
        for (const int value : {13, 10, 3, 4, 0x7F, 0x11, 0x13, 0xFF, 9}) {
            QCOMPARE(port.exchange(bytes({134, 6, value})), bytes({value}));
            QCOMPARE(port.exchange(bytes({132, 6})), bytes({value}));
        }
        // Several requests at once are answered in order.
        QCOMPARE(port.exchange(bytes({132, 5, 132, 6, 133, 0}), 3), bytes({77, 9, 1}));
    }

    QCOMPARE(::kill(process.processId(), endSignal), 0);
    QVERIFY(ended(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFileInfo(linkPath("COM1")).isSymLink());

    QFile out(saveFile);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray saved = out.readAll();
    QVERIFY(saved.contains("\r\nFirmware: 1.02\r\n"));
    QVERIFY(out.seek(0));
    const auto content = ConfigFile::read(out);
    QVERIFY(content);
    image[5] = 77;
    image[6] = 9;
    QVERIFY(content->cells == image);
}

void TestRk5sim::optionsReachTheDevice_data()
{
    // Each expected reply: "=n" the reply is n, "!n" a reply other than n,
    // "-" no reply.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QStringList>("replies");

    const QByteArray readSys0 = bytes({133, 0});
    QTest::newRow("output unit") << QStringList{"--device", "outputunit"}
                                 << QList<QByteArray>{readSys0, bytes({132, 99})}
                                 << QStringList{"=33", "=0"};
    QTest::newRow("detector, other code") << QStringList{"--device", "detector", "--code", "0x21"}
                                          << QList<QByteArray>{readSys0} << QStringList{"=33"};
    QTest::newRow("old firmware") << QStringList{"--firmware", "1.01"}
                                  << QList<QByteArray>{bytes({133, 1}), bytes({133, 2})}
                                  << QStringList{"=1", "=1"};
    QTest::newRow("868 MHz") << QStringList{"--band", "868"} << QList<QByteArray>{bytes({133, 5})}
                             << QStringList{"=49"};
    QTest::newRow("bad checksum, receiver")
        << QStringList{"--bad-checksum"} << QList<QByteArray>{bytes({132, 89})}
        << QStringList{"!0"};
    QTest::newRow("bad checksum, detector")
        << QStringList{"--bad-checksum", "--device", "detector"}
        << QList<QByteArray>{bytes({132, 89}), bytes({132, 99})} << QStringList{"=0", "!0"};
    QTest::newRow("wrong echo") << QStringList{"--wrong-echo-at", "3"}
                                << QList<QByteArray>{bytes({134, 2, 9}), bytes({134, 3, 9}),
                                                     bytes({132, 3})}
                                << QStringList{"=9", "!9", "=9"};
    QTest::newRow("readback differs")
        << QStringList{"--readback-differs-at", "4"}
        << QList<QByteArray>{bytes({134, 4, 9}), bytes({132, 4})} << QStringList{"=9", "!9"};
    QTest::newRow("never answer") << QStringList{"--never-answer"}
                                  << QList<QByteArray>{readSys0, readSys0} << QStringList{"-", "-"};
    QTest::newRow("silent after 2")
        << QStringList{"--silent-after", "2"}
        << QList<QByteArray>{readSys0, bytes({133, 254}), readSys0, readSys0}
        << QStringList{"=1", "-", "=1", "-"};
}

// The verbose log names every request as the device handled it and its reply;
// a reply it names must also come through the pty.
void TestRk5sim::optionsReachTheDevice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QStringList, replies);

    QProcess process;
    const QString pty = startAndAnnounce(process, arguments << QStringLiteral("--verbose"));
    QVERIFY(!pty.isEmpty());
    PtyPort port(pty);
    QVERIFY(port.isOpen());

    for (qsizetype i = 0; i < requests.size(); ++i) {
        QVERIFY(port.send(requests[i]));
        // Lines on the tool opening and closing its port come between.
        QString logged;
        do
            logged = readLineOf(process, QProcess::StandardError);
        while (logged.endsWith(QLatin1String(" the port")));
        QVERIFY2(logged.startsWith(QStringLiteral("rk5sim: ")), qPrintable(logged));
        const QString expected = replies[i];
        if (expected == QLatin1String("-")) {
            QVERIFY2(logged.endsWith(QStringLiteral("(no reply)")), qPrintable(logged));
            continue;
        }
        const qsizetype arrow = logged.lastIndexOf(QStringLiteral("-> "));
        QVERIFY2(arrow > 0, qPrintable(logged));
        const int reply = logged.mid(arrow + 3).toInt();
        QCOMPARE(port.receive(1), bytes({reply}));
        const int value = expected.mid(1).toInt();
        if (expected.startsWith(u'='))
            QCOMPARE(reply, value);
        else
            QVERIFY2(reply != value, qPrintable(logged));
    }
    process.terminate();
    QVERIFY(ended(process));
    QCOMPARE(process.exitCode(), 0);
}

void TestRk5sim::existingBinding_data()
{
    QTest::addColumn<QString>("existing"); // "link:<target>" or "file"
    // The owner record a killed simulator left beside the link, naming its terminal.
    QTest::addColumn<QString>("leftRecord");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("binds");
    QTest::newRow("stale link of a simulator") << "link:/nonexistent/pts/99"
                                               << "/nonexistent/pts/99" << false << true;
    // An adapter unplugged right now: its binding is the user's, not a stale one.
    const QString unplugged =
        QStringLiteral("link:/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QTest::newRow("unplugged adapter by id") << unplugged << "" << false << false;
    QTest::newRow("unplugged adapter") << "link:/dev/ttyUSB0"
                                       << "" << false << false;
    QTest::newRow("unplugged adapter, record of another")
        << unplugged << "/dev/pts/99" << false << false;
    QTest::newRow("unplugged adapter, forced") << unplugged << "" << true << true;
    QTest::newRow("live link") << "link:/dev/null"
                               << "" << false << false;
    QTest::newRow("live link, forced") << "link:/dev/null"
                                       << "" << true << true;
    // The user bound the name by hand after a simulator was killed.
    QTest::newRow("live link, record of another") << "link:/dev/null"
                                                  << "/dev/pts/99" << false << false;
    QTest::newRow("plain file") << "file"
                                << "" << false << false;
    QTest::newRow("plain file, forced") << "file"
                                        << "" << true << false;
}

// A binding in the way is replaced when stale (or forced), else left alone.
void TestRk5sim::existingBinding()
{
    QFETCH(QString, existing);
    QFETCH(QString, leftRecord);
    QFETCH(bool, force);
    QFETCH(bool, binds);

    QVERIFY(QDir().mkpath(portsFolder()));
    const QString link = linkPath(QStringLiteral("COM3"));
    if (!leftRecord.isEmpty()) {
        QFile record(portsFolder() + QStringLiteral("/.COM3.rk5sim"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write("999999 " + QFile::encodeName(leftRecord) + '\n');
    }
    const QString oldTarget = existing.section(u':', 1);
    if (QTest::currentDataTag() == QLatin1String("unplugged adapter") &&
        QFileInfo::exists(oldTarget))
        QSKIP("an adapter is plugged in at /dev/ttyUSB0");
    if (existing == QLatin1String("file")) {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    } else {
        QVERIFY(QFile::link(oldTarget, link));
    }

    QStringList arguments = {QStringLiteral("--bind"), QStringLiteral("COM3")};
    if (force)
        arguments << QStringLiteral("--force");
    QProcess process;
    const QString pty = startAndAnnounce(process, arguments);
    if (binds) {
        QVERIFY(!pty.isEmpty());
        QCOMPARE(QFile::symLinkTarget(link), pty);
        process.terminate();
    }
    QVERIFY(ended(process));
    if (binds) {
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
        return;
    }
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardError().contains("COM3"));
    if (existing == QLatin1String("file")) {
        QFile file(link);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    } else {
        QCOMPARE(QFile::symLinkTarget(link), oldTarget);
    }
}

// When the name was bound to something else meanwhile, that binding stays.
void TestRk5sim::foreignBindingSurvivesTheEnd()
{
    QProcess process;
    const QString pty =
        startAndAnnounce(process, {QStringLiteral("--bind"), QStringLiteral("COM9")});
    QVERIFY(!pty.isEmpty());
    const QString link = linkPath(QStringLiteral("COM9"));
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    process.terminate();
    QVERIFY(ended(process));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QFile::symLinkTarget(link), QStringLiteral("/dev/null"));
}

// Virtual time only: bytes queue on each direction of the line, and a reply
// leaves once its request is fully in.
void TestRk5sim::lineClockPacesLikeA9600BaudLine()
{
    using namespace std::chrono;
    const LineClock::TimePoint t0{seconds(100)};
    const auto byte = LineClock::byteTime;
    QVERIFY(byte > microseconds(1041) && byte < microseconds(1042));

    LineClock clock;
    // A request written at once: its bytes arrive one byte time apart.
    QVERIFY(clock.arrival(t0) == t0 + byte);
    const auto last = clock.arrival(t0);
    QVERIFY(last == t0 + 2 * byte);
    // The reply starts when the request is in and takes a byte time itself.
    QVERIFY(clock.departure(last) == t0 + 3 * byte);
    // A second reply for the same moment waits for the first.
    QVERIFY(clock.departure(last) == t0 + 4 * byte);

    // After a pause the line is idle: a byte takes just its own time.
    const LineClock::TimePoint later = t0 + milliseconds(50);
    QVERIFY(clock.arrival(later) == later + byte);
    QVERIFY(clock.departure(later + byte) == later + 2 * byte);
}

// Each tool that opens the port and sends nothing gets the script from its
// beginning, and nothing after its end: no filler bytes, which would complete the
// frame the script leaves open.
void TestRk5sim::framesStartWhenAToolListens()
{
    const QString script = writeScript("# reset, a report, junk, a lone type byte, half a frame\n"
                                       "3 1 1 2 0 0 0\n"
                                       "wait 30\n"
                                       "2, 0, 5, 5, $80, 3, 0\n"
                                       "200 7\n"
                                       "1\n"
                                       "wait 20\n"
                                       "2 0 5\n"
                                       "wait 2000\n");
    QVERIFY(!script.isEmpty());
    const QByteArray sent = bytes({3, 1, 1, 2, 0, 0, 0, 2, 0, 5, 5, 128, 3, 0, 200, 7, 1, 2, 0, 5});

    QProcess process;
    const QString pty = startAndAnnounce(process, {"--frames", script});
    QVERIFY(!pty.isEmpty());
    for (int listener = 0; listener < 3; ++listener) {
        PtyPort port(pty);
        QVERIFY(port.isOpen());
        QCOMPARE(port.receive(int(sent.size())), sent);
        QCOMPARE(port.receiveUntilQuiet(700), QByteArray());
    }
    QCOMPARE(::kill(process.processId(), SIGTERM), 0);
    QVERIFY(ended(process));
    QCOMPARE(process.exitCode(), 0);
}

// A simulator that streams frames, used in turn by readouts and by listeners that
// leave frames unread, with idle gaps between them: every readout gets exactly
// the device's replies, every listener the script from its beginning.
void TestRk5sim::readoutsAlternateWithListeners()
{
    const QString script = writeScript("3 1 1 2 0 0 0\n"
                                       "2 0 5 5 128 3 0\n"
                                       "wait 20\n"
                                       "2 0 1 0 101 99 0\n"
                                       "wait 20\n");
    QVERIFY(!script.isEmpty());
    const QByteArray start = bytes({3, 1, 1, 2, 0, 0, 0, 2, 0, 5, 5, 128, 3, 0});
    const DeviceSimulator receiver(DeviceSimulator::DeviceType::Receiver);

    QProcess process;
    const QString pty = startAndAnnounce(process, {"--frames", script, "--repeat"});
    QVERIFY(!pty.isEmpty());
    int goodReadouts = 0;
    int goodListeners = 0;
    for (int round = 0; round < 20; ++round) {
        {
            PtyPort port(pty);
            QVERIFY(port.isOpen());
            bool good = true;
            for (int i = 0; i < 21; ++i)
                good = good && port.exchange(bytes({133, i})) == bytes({receiver.sysData[i]});
            good = good && port.exchange(bytes({134, 7, round})) == bytes({round});
            good = good && port.exchange(bytes({132, 7})) == bytes({round});
            goodReadouts += good ? 1 : 0;
        }
        QThread::msleep(150);
        {
            PtyPort port(pty);
            QVERIFY(port.isOpen());
            goodListeners += port.receive(int(start.size())) == start ? 1 : 0;
            // More frames come and are left unread when the port closes.
            QThread::msleep(60);
        }
        QThread::msleep(150);
    }
    QCOMPARE(goodReadouts, 20);
    QCOMPARE(goodListeners, 20);
    QCOMPARE(::kill(process.processId(), SIGTERM), 0);
    QVERIFY(ended(process));
    QCOMPARE(process.exitCode(), 0);
}

void TestRk5sim::frameScriptByShortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the demo beside the program") << "demo";
    QTest::newRow("a user's script") << "mine";
    QTest::newRow("a user's script with its suffix") << "mine.frames";
}

// A short name is found among the installed scripts: beside the program (the
// build's copy here) and in the XDG data folders.
void TestRk5sim::frameScriptByShortName()
{
    QFETCH(QString, name);
    const QString dataHome = configHome->filePath(QStringLiteral("data"));
    const QString folder = dataHome + QStringLiteral("/rk5tools/frames");
    QVERIFY(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/mine.frames"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("3 1 1 2 0 0 0\n");
    script.close();
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

    QProcess process;
    const QString pty = startAndAnnounce(process, {"--frames", name});
    if (dataHomeBefore.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHomeBefore);
    QVERIFY2(!pty.isEmpty(), process.readAllStandardError().constData());
    QCOMPARE(::kill(process.processId(), SIGTERM), 0);
    QVERIFY(ended(process));
    QCOMPARE(process.exitCode(), 0);
}

// A simulator killed with SIGKILL leaves its binding; terminal numbers are given
// out again, so the binding then names a device that exists. The next simulator
// replaces it, while one that still runs keeps its binding.
void TestRk5sim::rebindAfterKill()
{
    const QStringList arguments = {QStringLiteral("--bind"), QStringLiteral("COM5")};
    const QString link = linkPath(QStringLiteral("COM5"));
    QProcess first;
    const QString pty = startAndAnnounce(first, arguments);
    QVERIFY(!pty.isEmpty());
    {
        QProcess second;
        start(second, arguments);
        QVERIFY(ended(second));
        QVERIFY(second.exitCode() != 0);
        QVERIFY(second.readAllStandardError().contains("still runs"));
        QCOMPARE(QFile::symLinkTarget(link), pty);
    }

    QCOMPARE(::kill(first.processId(), SIGKILL), 0);
    QVERIFY(ended(first));
    QCOMPARE(QFile::symLinkTarget(link), pty);
    // Take terminals until the dead simulator's number is in use again.
    std::vector<int> taken;
    while (!QFileInfo::exists(pty) && taken.size() < 512) {
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    const bool reused = QFileInfo::exists(pty);

    QProcess again;
    const QString newPty = startAndAnnounce(again, arguments);
    for (const int fd : taken)
        ::close(fd);
    QVERIFY(reused);
    QVERIFY(!newPty.isEmpty());
    QCOMPARE(QFile::symLinkTarget(link), newPty);
    again.terminate();
    QVERIFY(ended(again));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QDir(portsFolder())
                .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden));
}

QTEST_GUILESS_MAIN(TestRk5sim)
#include "tst_rk5sim.moc"
