/*
 * Tests the serial line on pseudo-terminals that are bound to COM names through an alias folder.
 * The tests cover opening with the line settings, passing every byte value both ways, reopening
 * when the name changes, the messages a user gets when a port cannot be opened or is held, and
 * hang-ups. Each test makes its own PtyDeviceEnd, binds a COM name to its path in the shared
 * AliasFolder, and drives QSerialPortLine while watching its SerialLine signals with QSignalSpy.
 * Waits are bounded by patienceMs. Low latency is checked against FakeDriver, which is installed
 * through LowLatency::setIoctl for one test and removed before the real driver is tried.
 */
#include "devicelink/lowlatency.h"
#include "devicelink/qserialportline.h"
#include "tests/support/aliasfolder.h"
#include "tests/support/ptydeviceend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Signal waits use the terminal end's own bound, so neither side gives up before the other.
constexpr int patienceMs = PtyDeviceEnd::waitMs;

} // namespace

class TestQSerialPortLine : public QObject
{
    Q_OBJECT

private:
    // Set up once for the whole run, and initTestCase stops the run if it is not valid. COM7 is
    // bound again to each test's fresh terminal.
    AliasFolder config;

    // Returns false when the binding cannot be made, so callers wrap it in QVERIFY.
    bool bind(const QString& comName, const QString& device)
    {
        return config.bind(comName, device);
    }

    // Binds COM7 to the test's terminal and opens the line on it.
    bool openOnCom7(const PtyDeviceEnd& device, QSerialPortLine& line)
    {
        // An invalid terminal is never bound. On false, only an open failure leaves anything in
        // line.errorString() worth printing.
        if (!device.isValid() || !bind(QStringLiteral("COM7"), device.path()))
            return false;
        line.setPortName(QStringLiteral("COM7"));
        return line.open();
    }

    // The holder name the line is expected to report: the executable's file name, read through the
    // /proc/self/exe link, then the process number, for example "tst_qserialportline (PID 1234)".
    static QString thisProgram()
    {
        return QStringLiteral("%1 (PID %2)")
            .arg(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1))
            .arg(::getpid());
    }

private Q_SLOTS:
    // Defined after FakeDriver, which the test needs.
    void lowLatency_data();
    void lowLatency();

    void initTestCase()
    {
        QVERIFY(config.isValid());
        // An empty regular file, created here and closed when it goes out of scope.
        // openFailureSaysWhy uses it as an alias target that is no terminal.
        QFile plain(config.path() + QStringLiteral("/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }

    void opensWithTheLineSettings()
    {
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        QSerialPortLine line;
        // A new line starts on COM1 until it is given another name.
        QCOMPARE(line.portName(), QStringLiteral("COM1"));
        QVERIFY(line.setPortName(QStringLiteral("COM7")));
        QVERIFY(!line.isOpen());
        // The spy exists before the open, so an error raised while opening would be counted too.
        QSignalSpy errors(&line, &SerialLine::lineError);

        QVERIFY2(line.open(), qPrintable(line.errorString()));
        QVERIFY(line.isOpen());
        // A second open on an open port succeeds and leaves it untouched.
        QVERIFY(line.open()); // an open port stays as it is

        // The settings as the terminal end sees them: 9600 both ways, eight bits, no parity, one
        // stop bit, no hardware or software flow control, and raw input and output, so no byte is
        // changed on the way.
        const termios settings = device.settings();
        QCOMPARE(cfgetospeed(&settings), speed_t(B9600));
        QCOMPARE(cfgetispeed(&settings), speed_t(B9600));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(settings.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL), tcflag_t(0));
        QCOMPARE(settings.c_lflag & (ICANON | ECHO), tcflag_t(0));
        QCOMPARE(settings.c_oflag & OPOST, tcflag_t(0));

        // A pseudo-terminal has no modem lines to drop; that is no line error.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
    }

    void transmitsAndReceivesEveryByteValue()
    {
        PtyDeviceEnd device;
        QSerialPortLine line;
        QVERIFY2(openOnCom7(device, line), qPrintable(line.errorString()));

        QByteArray everyValue;
        // All values from 0 to 255, so raw mode is shown for the bytes that a cooked terminal or
        // software flow control would change or swallow.
        for (int value = 0; value < 256; ++value)
            everyValue.append(char(value));

        QVERIFY(line.transmit(everyValue));
        QCOMPARE(device.receive(everyValue.size()), everyValue);

        QSignalSpy received(&line, &SerialLine::charactersReceived);
        QVERIFY(device.send(everyValue));
        QByteArray bytes;
        std::uint8_t byte = 0;
        // readByte gives false when nothing is waiting, so the loop waits for more bytes. A wait
        // that times out fails the test instead of spinning.
        while (bytes.size() < everyValue.size()) {
            if (line.readByte(byte))
                bytes.append(char(byte));
            else
                QVERIFY2(received.wait(patienceMs), "bytes stopped arriving");
        }
        QCOMPARE(bytes, everyValue);
        QVERIFY(received.count() > 0);
        // An empty buffer must not block.
        QVERIFY(!line.readByte(byte)); // nothing waiting: returns at once
    }

    void clearOutputKeepsReceivedBytes()
    {
        PtyDeviceEnd device;
        QSerialPortLine line;
        QVERIFY2(openOnCom7(device, line), qPrintable(line.errorString()));
        QSignalSpy received(&line, &SerialLine::charactersReceived);

        QVERIFY(device.send(QByteArray("\x00\xff", 2)));
        QVERIFY(received.wait(patienceMs));
        // Only bytes waiting to go out are dropped. The two bytes already received must still read
        // back in order.
        line.clearOutput();

        // Starts at 1, so a read that left it untouched could not pass as 0x00.
        std::uint8_t first = 1;
        std::uint8_t second = 0;
        // Each read may wait once more, in case the two bytes arrived in separate signals.
        QVERIFY(line.readByte(first) || (received.wait(patienceMs) && line.readByte(first)));
        QVERIFY(line.readByte(second) || (received.wait(patienceMs) && line.readByte(second)));
        QCOMPARE(first, std::uint8_t(0x00));
        QCOMPARE(second, std::uint8_t(0xff));
    }

    void newNameReopensAnOpenPortAtOnce()
    {
        PtyDeviceEnd first;
        PtyDeviceEnd second;
        QVERIFY(first.isValid() && second.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), first.path()));
        QVERIFY(bind(QStringLiteral("COM8"), second.path()));
        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        QVERIFY2(line.open(), qPrintable(line.errorString()));

        // Renaming an open line closes COM7 and opens COM8 at once, so the first end sees a
        // hang-up and the line stays open.
        QVERIFY2(line.setPortName(QStringLiteral("COM8")), qPrintable(line.errorString()));
        QVERIFY(line.isOpen());
        QCOMPARE(line.portName(), QStringLiteral("COM8"));
        QVERIFY2(first.waitForHangUp(), "COM7 is still open");
        QVERIFY(line.transmit(QByteArray("\x84\x05")));
        QCOMPARE(second.receive(2), QByteArray("\x84\x05"));

        // The same name again leaves the port alone: a waiting byte is not lost.
        QSignalSpy received(&line, &SerialLine::charactersReceived);
        QVERIFY(second.send(QByteArray("\x42")));
        QVERIFY(received.wait(patienceMs));
        // The line is not reopened, otherwise the buffered 0x42 would be lost.
        QVERIFY(line.setPortName(QStringLiteral("COM8")));
        std::uint8_t byte = 0;
        QVERIFY(line.readByte(byte));
        QCOMPARE(byte, std::uint8_t(0x42));
    }

    void unopenableNameWhileOpenFails()
    {
        PtyDeviceEnd device;
        QSerialPortLine line;
        QVERIFY2(openOnCom7(device, line), qPrintable(line.errorString()));
        QSignalSpy errors(&line, &SerialLine::lineError);

        // The name is stored even though it cannot be opened, and the old port is closed.
        QVERIFY(!line.setPortName(QStringLiteral("COM97")));
        QCOMPARE(line.portName(), QStringLiteral("COM97")); // kept all the same
        QVERIFY(!line.isOpen());
        QVERIFY2(line.errorString().contains(QLatin1String("COM97")),
                 qPrintable(line.errorString()));
        QVERIFY(device.waitForHangUp());
        QCoreApplication::processEvents();
        // A failed rename shows up only through the return value and errorString, never as a
        // lineError.
        QCOMPARE(errors.count(), 0);
    }

    void openFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("comName");
        QTest::addColumn<QString>("aliasTarget"); // empty: no alias
        QTest::addColumn<QString>("why");

        // Never created, so an alias to it points at nothing.
        const QString gone = config.path() + "/gone";
        QTest::newRow("beyond the mapping") << "COM97"
                                            << ""
                                            << "COM97 ist kein Port dieses Rechners";
        QTest::newRow("the name of no choice") << "error-COM"
                                               << ""
                                               << "error-COM ist kein Port dieses Rechners";
        QTest::newRow("adapter not plugged in")
            << "COM64"
            << ""
            << "Kein Gerät /dev/ttyUSB31 für COM64: ist der Adapter eingesteckt?";
        QTest::newRow("alias of a vanished device")
            << "COM9" << gone
            << "COM9 ist mit " + gone +
                   " verbunden, das es nicht gibt: ist der Adapter eingesteckt?";
        // The test compares with startsWith, so each row gives only the start of the message.
        QTest::newRow("alias of a file that is no terminal")
            << "COM10" << config.path() + "/plain"
            << "Der Port COM10 (" + config.path() + "/plain) kann nicht geöffnet werden";
    }

    // The failure names the port and says why, in words a user can act on; the
    // line stays usable and reports nothing more.
    void openFailureSaysWhy()
    {
        QFETCH(QString, comName);
        QFETCH(QString, aliasTarget);
        QFETCH(QString, why);
        // An empty target means no binding, and the name is looked up as it stands.
        if (!aliasTarget.isEmpty())
            QVERIFY(bind(comName, aliasTarget));
        QSerialPortLine line;
        line.setPortName(comName);
        QSignalSpy errors(&line, &SerialLine::lineError);

        QVERIFY(!line.open());
        QVERIFY(!line.isOpen());
        QVERIFY2(line.errorString().startsWith(why), qPrintable(line.errorString()));
        // After a failed open, transmit and readByte return false instead of touching a
        // descriptor.
        QVERIFY(!line.transmit(QByteArray("\x85\x00")));
        std::uint8_t byte = 0;
        QVERIFY(!line.readByte(byte));
        line.close(); // closing a port that is not open is no failure
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
    }

    void portHeldByAnotherOpenIsBusy()
    {
        PtyDeviceEnd device;
        QSerialPortLine holder;
        QVERIFY2(openOnCom7(device, holder), qPrintable(holder.errorString()));
        QSerialPortLine line;
        line.setPortName(QStringLiteral("COM7"));
        // The port counts as busy even though the holder is in the same process, and that process
        // is named as the holder.
        QVERIFY(!line.open());
        QCOMPARE(line.errorString(),
                 QStringLiteral("COM7 (%1) ist belegt: %2 hat den Port geöffnet")
                     .arg(device.path(), thisProgram()));
    }

    // A device file the user may not open: the dialout hint. Root may open any
    // file, so as root the open runs in a child process as the user "nobody".
    void deviceTheUserMayNotOpen()
    {
        PtyDeviceEnd device;
        QVERIFY(device.isValid());
        QVERIFY(bind(QStringLiteral("COM7"), device.path()));
        // 0600 leaves only the owner allowed. For a non-root owner, mode 0 below shuts out the
        // owner too.
        QVERIFY(::chmod(QFile::encodeName(device.path()).constData(), 0600) == 0);
        const auto attempt = [] {
            QSerialPortLine line;
            line.setPortName(QStringLiteral("COM7"));
            return line.open() ? QString() : line.errorString();
        };
        QString why;
        if (::geteuid() != 0) {
            QVERIFY(::chmod(QFile::encodeName(device.path()).constData(), 0) == 0);
            why = attempt();
        } else {
            // "nobody" must reach the binding to meet the device's own refusal.
            QVERIFY(::chmod(QFile::encodeName(config.path()).constData(), 0755) == 0);
            int pipeEnds[2];
            QVERIFY(::pipe(pipeEnds) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(pipeEnds[0]);
                // The group is changed first, because once the user is dropped the process may no
                // longer change its group. The text "setuid" makes the comparison fail with the
                // reason shown.
                const QByteArray text =
                    ::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt().toUtf8() : "setuid";
                [[maybe_unused]] const auto written =
                    ::write(pipeEnds[1], text.constData(), size_t(text.size()));
                ::_exit(0);
            }
            ::close(pipeEnds[1]);
            // Reading stops at end of file, which comes only because the parent has closed its own
            // write end and the child has exited.
            QByteArray text;
            char buffer[512];
            for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, n);
            ::close(pipeEnds[0]);
            ::waitpid(child, nullptr, 0);
            why = QString::fromUtf8(text);
        }
        QCOMPARE(why, QStringLiteral("Keine Berechtigung für %1: den Benutzer in die Gruppe "
                                     "dialout aufnehmen (sudo adduser $USER dialout) und neu "
                                     "anmelden")
                          .arg(device.path()));
    }

    void hungUpDeviceIsReportedOnceAndClosed_data()
    {
        QTest::addColumn<bool>("transmitAfterHangUp");
        QTest::newRow("noticed by reading") << false;
        QTest::newRow("noticed by writing") << true;
    }

    void hungUpDeviceIsReportedOnceAndClosed()
    {
        QFETCH(bool, transmitAfterHangUp);
        PtyDeviceEnd device;
        QSerialPortLine line;
        QVERIFY2(openOnCom7(device, line), qPrintable(line.errorString()));
        QSignalSpy errors(&line, &SerialLine::lineError);

        // The hang-up may be noticed by the line's read side or, in the second row, by the failing
        // transmit.
        device.hangUp();
        if (transmitAfterHangUp)
            QVERIFY(!line.transmit(QByteArray("\x85\x00")));
        QVERIFY(errors.wait(patienceMs));
        QVERIFY(!line.isOpen());
        // The first argument of the first signal is the message, and it must name the port.
        const QString message = errors.first().first().toString();
        QVERIFY2(message.contains(QLatin1String("COM7")), qPrintable(message));

        // Closed, so the dead descriptor cannot keep the event loop busy with errors.
        QVERIFY(!errors.wait(200));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!line.transmit(QByteArray("\x85\x00")));
    }
};

// A driver as the line meets it: which requests it takes, and its flags.
struct FakeDriver
{
    // When false, the get request fails with ENOTTY and nothing is set.
    bool knowsSerialRequests = true; // false: ENOTTY, as a pseudo-terminal
    // When true, setting fails with EPERM, and the stored flags stay as they were.
    bool refusesSetting = false;     // EPERM or EINVAL on setting
    // The flags the driver reports. A set is logged in hex without 0x, for example 0x3000 as "set
    // 3000".
    int flags = 0x1000;
    QStringList calls;

    // Logs each serial request in order. A get fills serial->flags and a set stores them, unless
    // the fields above make the request fail with errno set and -1 returned.
    int ioctl(unsigned long request, void* argument)
    {
        auto* serial = static_cast<serial_struct*>(argument);
        if (request == TIOCGSERIAL) {
            calls << QStringLiteral("get");
            if (!knowsSerialRequests)
                return errno = ENOTTY, -1;
            serial->flags = flags;
            return 0;
        }
        if (request == TIOCSSERIAL) {
            calls << QStringLiteral("set %1").arg(serial->flags, 0, 16);
            if (refusesSetting)
                return errno = EPERM, -1;
            flags = serial->flags;
            return 0;
        }
        // Any other request goes to the real ioctl with descriptor -1, which fails.
        return ::ioctl(-1, request, argument); // nothing else is asked for
    }
};

void TestQSerialPortLine::lowLatency_data()
{
    QTest::addColumn<bool>("knows");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("callsOnOpen");
    QTest::addColumn<QStringList>("callsOnClose");
    // With 0x1000, open reads the flags and sets 0x1000 | 0x2000 = 0x3000. Close reads again and
    // sets 0x1000 back.
    QTest::newRow("USB adapter") << true << false << 0x1000 << QStringList{"get", "set 3000"}
                                 << QStringList{"get", "set 1000"};
    // The flag is already set, so nothing is changed on open and nothing is restored on close.
    QTest::newRow("already low latency")
        << true << false << 0x3000 << QStringList{"get"} << QStringList{};
    QTest::newRow("no such request (pseudo-terminal)")
        << false << false << 0 << QStringList{"get"} << QStringList{};
    // A refused set leaves nothing to restore, so close makes no calls.
    QTest::newRow("setting refused")
        << true << true << 0x1000 << QStringList{"get", "set 3000"} << QStringList{};
}

// Opening asks for low latency and closing gives the driver its flags back; a
// driver that refuses is left alone, silently, and the port works all the same.
void TestQSerialPortLine::lowLatency()
{
    QFETCH(bool, knows);
    QFETCH(bool, refuses);
    QFETCH(int, flags);
    QFETCH(QStringList, callsOnOpen);
    QFETCH(QStringList, callsOnClose);
    // Fields in declaration order: knows, refuses, the starting flags, and an empty call log.
    FakeDriver driver{knows, refuses, flags, {}};
    // Confirms the flag value that the hex strings in the rows are built from.
    QCOMPARE(ASYNC_LOW_LATENCY, 0x2000);
    // The hook ignores the descriptor, so every serial request of the line reaches the fake.
    LowLatency::setIoctl([&driver](int, unsigned long request, void* argument) {
        return driver.ioctl(request, argument);
    });
    PtyDeviceEnd device;
    QSerialPortLine line;
    QSignalSpy errors(&line, &SerialLine::lineError);
    const bool opened = openOnCom7(device, line);
    QVERIFY2(opened, qPrintable(line.errorString()));
    QCOMPARE(driver.calls, callsOnOpen);
    driver.calls.clear();
    QVERIFY(line.transmit("x"));
    QCOMPARE(device.receive(1), QByteArray("x"));
    line.close();
    // The hook is removed, so the open below meets the real driver.
    LowLatency::setIoctl({});
    QCOMPARE(driver.calls, callsOnClose);
    // Whatever happened on open, the driver ends with the flags it started with.
    QCOMPARE(driver.flags, flags); // as the driver had them
    QVERIFY(errors.isEmpty());

    // The real driver of a pseudo-terminal refuses: nothing to see either.
    QVERIFY(openOnCom7(device, line));
    line.close();
    QVERIFY(errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestQSerialPortLine)
#include "tst_qserialportline.moc"
