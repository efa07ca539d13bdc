// Times readout, programming and the comparison with the device of the receiver tool against rk5sim
// on a pseudo-terminal, unpaced, paced like a 9600-baud line and behind a USB adapter's latency
// timer, and reports the tool's own processor time per request/reply round trip. Unpaced, a
// bare QSerialPort client runs beside it as the yardstick, twice: doing only the readout's round
// trips on a port it holds open, and doing the readout's other steps as well (the port closed and
// opened again, the quiet wait before the first request, the closing request and the wait for a
// late byte after the last reply). The readout's time is split into the same steps. Paced, each
// transfer is set against its setup's own limit: the bytes' time at 9600 baud, plus one latency
// period for each reply an adapter holds back.
//   build/bench/transferbench [repetitions [setup]]
// setup: unpaced, paced, latency16 or latency1 runs that one alone.
#include "devicelink/qserialportline.h"
#include "devicelink/serialline.h"
#include "devicelink/transferlink.h"
#include "frame/platformservices.h"
#include "receiver/urk5e.h"
#include "tests/support/simprocess.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// No sounds or windows of the desktop while measuring.
class QuietPlatform : public PlatformServices
{
public:
    void beep() override {}
    void showError(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The steps of a readout, in milliseconds.
struct Steps
{
    double reopen = 0;     // from the start to the discard after opening the port
    double quiet = 0;      // from there to the first request
    double roundTrips = 0; // from the first request to the last reply
    double after = 0;      // from the last reply to the end (the late-byte wait, the result)
};

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
    Steps steps;
};

// Lets the event loop run for a while, so that what one run leaves behind (the
// repaint of the refreshed form, the gauge's frame timer) is not timed as part
// of the next one.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window's serial line: passes every call on to the real port and notes
// when the readout's steps begin.
class StopwatchLine : public SerialLine
{
public:
    explicit StopwatchLine(SerialLine* inner) : line(inner)
    {
        line->setParent(this);
        connect(line, &SerialLine::charactersReceived, this, &SerialLine::charactersReceived);
        connect(line, &SerialLine::lineError, this, &SerialLine::lineError);
    }

    void startClock()
    {
        clock.start();
        clearedAt = firstRequestAt = lastReplyAt = -1;
    }
    // The steps of the run since startClock(), which ended at `endNs`.
    Steps steps(qint64 endNs) const
    {
        Steps s;
        s.reopen = double(clearedAt) / 1e6;
        s.quiet = double(firstRequestAt - clearedAt) / 1e6;
        s.roundTrips = double(lastReplyAt - firstRequestAt) / 1e6;
        s.after = double(endNs - lastReplyAt) / 1e6;
        return s;
    }

    QString portName() const override { return line->portName(); }
    bool setPortName(const QString& name) override { return line->setPortName(name); }
    bool open() override { return line->open(); }
    void close() override { line->close(); }
    bool isOpen() const override { return line->isOpen(); }
    bool transmit(const QByteArray& bytes) override
    {
        if (firstRequestAt < 0 && clock.isValid())
            firstRequestAt = clock.nsecsElapsed();
        return line->transmit(bytes);
    }
    void clearOutput() override { line->clearOutput(); }
    void clearInput() override
    {
        line->clearInput();
        if (clock.isValid())
            clearedAt = clock.nsecsElapsed();
    }
    bool inputWaiting() override { return line->inputWaiting(); }
    bool readByte(std::uint8_t& byte) override
    {
        if (!line->readByte(byte))
            return false;
        if (clock.isValid())
            lastReplyAt = clock.nsecsElapsed();
        return true;
    }
    QString errorString() const override { return line->errorString(); }

private:
    SerialLine* line;
    QElapsedTimer clock;
    qint64 clearedAt = -1;
    qint64 firstRequestAt = -1;
    qint64 lastReplyAt = -1;
};

Sample runTransfer(TFRK5E& window, StopwatchLine& line, const char* button)
{
    idle(60);
    auto* start = window.findChild<QPushButton*>(QLatin1String(button));
    auto* lese = window.findChild<QPushButton*>(QStringLiteral("LeseButton"));
    auto* compare = window.findChild<QAction*>(QStringLiteral("MVergleich"));
    QElapsedTimer clock;
    const double cpu0 = cpuSeconds();
    clock.start();
    line.startClock();
    if (start)
        start->click();
    else
        compare->trigger();
    while (!lese->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The comparison's list is built and opened before the controls come back.
    if (auto* list = window.findChild<QDialog*>(QStringLiteral("CompareDialog")))
        list->reject();
    Sample s;
    const qint64 end = clock.nsecsElapsed();
    s.wallMs = double(end) / 1e6;
    s.cpuMs = (cpuSeconds() - cpu0) * 1000.0;
    s.ok = window.transferLink().outcome().ok();
    s.steps = line.steps(end);
    return s;
}

// The readout's round trips (system data block, then the image) from a bare
// QSerialPort client driven by the event loop: the floor of a round trip's cost.
// With `readoutSteps`, the client also does what the readout does around them:
// it closes and opens its port again and discards what it holds, waits for
// 5 ms of quiet before the first request, and after the last reply waits two
// round trips and 5 ms from the last request for a late byte.
Sample bareReadout(const QString& pty, int sysCount, int imageSize, bool readoutSteps)
{
    QSerialPort port(pty);
    Sample s;
    const auto open = [&] {
        if (!port.open(QIODevice::ReadWrite))
            return false;
        port.setBaudRate(QSerialPort::Baud9600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        return true;
    };
    if (!open())
        return s;
    idle(60);
    int position = 0;
    int replies = 0;
    // With the readout's steps, also the closing request that confirms the last reply.
    const int total = sysCount + imageSize + (readoutSteps ? 1 : 0);
    bool settling = false;
    bool closing = false;
    bool done = false;
    QElapsedTimer clock;
    QElapsedTimer requestClock;
    qint64 roundTripNs = 0;
    qint64 firstRequestAt = -1;
    qint64 lastReplyAt = -1;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setTimerType(Qt::PreciseTimer);
    const auto request = [&] {
        const bool image = position >= sysCount && position < sysCount + imageSize;
        const int address = image ? position - sysCount : (position < sysCount ? position : 0);
        const char bytes[2] = {char(image ? 132 : 133), char(address)};
        port.write(bytes, 2);
        port.flush();
        requestClock.start();
    };
    QObject::connect(&quiet, &QTimer::timeout, [&] {
        if (settling) {
            settling = false;
            firstRequestAt = clock.nsecsElapsed();
            request();
        } else if (closing) {
            done = true;
        }
    });
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        char b = 0;
        while (port.getChar(&b)) {
            if (settling) {
                quiet.start(TransferLink::quietMs);
                continue;
            }
            lastReplyAt = clock.nsecsElapsed();
            roundTripNs += requestClock.nsecsElapsed();
            ++replies;
            if (++position < total) {
                request();
            } else if (readoutSteps) {
                closing = true;
                const qint64 roundTripMs = roundTripNs / total / 1000000;
                quiet.start(int(std::max<qint64>(
                    2 * roundTripMs + TransferLink::quietMs - requestClock.elapsed(), 1)));
            } else {
                done = true;
            }
        }
    });
    const double cpu0 = cpuSeconds();
    clock.start();
    qint64 clearedAt = 0;
    if (readoutSteps) {
        port.close();
        if (!open())
            return s;
        port.clear(QSerialPort::Input);
        clearedAt = clock.nsecsElapsed();
        settling = true;
        quiet.start(TransferLink::quietMs);
    } else {
        firstRequestAt = 0;
        request();
    }
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = clock.nsecsElapsed();
    s.wallMs = double(end) / 1e6;
    s.cpuMs = (cpuSeconds() - cpu0) * 1000.0;
    s.ok = replies == total;
    s.steps.reopen = double(clearedAt) / 1e6;
    s.steps.quiet = double(firstRequestAt - clearedAt) / 1e6;
    s.steps.roundTrips = double(lastReplyAt - firstRequestAt) / 1e6;
    s.steps.after = double(end - lastReplyAt) / 1e6;
    return s;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Medians: one run held up by the loaded machine does not move them.
double report(const char* what, const QList<Sample>& samples, int roundTrips, double lineMs)
{
    QList<double> walls;
    QList<double> cpus;
    int failed = 0;
    for (const Sample& s : samples) {
        walls << s.wallMs;
        cpus << s.cpuMs;
        failed += s.ok ? 0 : 1;
    }
    const double wall = median(walls);
    const double cpu = median(cpus);
    std::printf("%-22s %9.1f ms  %7.3f ms/round trip  tool cpu %6.3f ms/round trip", what, wall,
                wall / roundTrips, cpu / roundTrips);
    if (lineMs > 0)
        std::printf("  limit %6.1f ms  ratio %.3f", lineMs, wall / lineMs);
    std::printf("%s\n", failed ? "  (FAILED runs)" : "");
    return wall;
}

// The medians of a readout's steps; returns its round trips' median.
double reportSteps(const QList<Sample>& samples, int roundTrips)
{
    QList<double> reopen;
    QList<double> quiet;
    QList<double> trips;
    QList<double> after;
    for (const Sample& s : samples) {
        reopen << s.steps.reopen;
        quiet << s.steps.quiet;
        trips << s.steps.roundTrips;
        after << s.steps.after;
    }
    std::printf("    steps: reopen %.2f ms, quiet wait %.2f ms, round trips %.2f ms (%.1f us "
                "each), after the last reply %.2f ms\n",
                median(reopen), median(quiet), median(trips), median(trips) * 1000 / roundTrips,
                median(after));
    return median(trips);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QuietPlatform quiet;
    setPlatform(&quiet);

    // 10 bits a byte at 9600 baud.
    constexpr double byteMs = 10.0 / 9.6;
    constexpr int readRequests = 21 + 128;
    constexpr int progRequests = 21 + 100 + 128;
    constexpr double readLineMs = readRequests * 3 * byteMs;
    constexpr double progLineMs = (21 * 3 + 100 * 4 + 128 * 3) * byteMs;

    // Unpaced, paced, and paced behind a USB adapter's latency timer: 16 ms as an
    // FTDI adapter holds replies by default, 1 ms in its low-latency mode (which
    // the serial line asks the driver for).
    const struct
    {
        bool paced;
        int latencyMs;
        const char* key;
        const char* name;
    } setups[] = {
        {false, 0, "unpaced", "unpaced"},
        {true, 0, "paced", "paced (9600 baud)"},
        {true, 16, "latency16", "paced, adapter latency 16 ms"},
        {true, 1, "latency1", "paced, adapter latency 1 ms (low latency)"},
    };
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    for (const auto& setup : setups) {
        if (!only.isEmpty() && only != setup.key)
            continue;
        const bool paced = setup.paced;
        QStringList arguments{QStringLiteral("--device"), QStringLiteral("receiver")};
        if (paced)
            arguments << QStringLiteral("--pace");
        if (setup.latencyMs > 0)
            arguments << QStringLiteral("--latency") << QString::number(setup.latencyMs);
        SimProcess sim(configHome.path(), QStringLiteral("COM1"), arguments);
        if (!sim.started()) {
            std::fprintf(stderr, "rk5sim did not start\n");
            return 1;
        }
        // The bare client gets a simulator of its own: the window holds its port.
        std::unique_ptr<SimProcess> bareSim;
        if (!paced)
            bareSim =
                std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM2"), arguments);
        auto* line = new StopwatchLine(new QSerialPortLine);
        TFRK5E window(line);
        window.createStartWindows();
        if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
            window.show();
        QList<Sample> reads;
        QList<Sample> progs;
        QList<Sample> compares;
        QList<Sample> bares;
        QList<Sample> bareSteps;
        for (int i = 0; i < repetitions; ++i) {
            reads << runTransfer(window, *line, "LeseButton");
            if (bareSim && bareSim->started()) {
                bares << bareReadout(bareSim->pty(), 21, 128, false);
                bareSteps << bareReadout(bareSim->pty(), 21, 128, true);
            }
            compares << runTransfer(window, *line, "MVergleich");
            progs << runTransfer(window, *line, "ProgButton");
        }
        // Each setup against its own limit: the bytes' time on the line, and
        // behind an adapter one latency period for each reply it holds back.
        const auto limit = [&](double lineMs, int requests) {
            return paced ? lineMs + requests * setup.latencyMs : 0.0;
        };
        std::printf("%s, %d runs each, medians\n", setup.name, repetitions);
        const double readWall = report("  readout", reads, readRequests, limit(readLineMs, readRequests));
        const double readTrips = reportSteps(reads, readRequests);
        if (!bares.isEmpty()) {
            const double bareWall = report("  bare QSerialPort", bares, readRequests, 0);
            const double bareStepsWall =
                report("  bare, readout's steps", bareSteps, readRequests, 0);
            reportSteps(bareSteps, readRequests);
            std::printf("  readout / bare client %.2f; / bare client with the readout's steps "
                        "%.2f; round trips / bare client's %.2f\n",
                        readWall / bareWall, readWall / bareStepsWall,
                        readTrips / median([&] {
                            QList<double> trips;
                            for (const Sample& b : bares)
                                trips << b.steps.roundTrips;
                            return trips;
                        }()));
        }
        report("  compare", compares, readRequests, limit(readLineMs, readRequests));
        report("  programming+verify", progs, progRequests, limit(progLineMs, progRequests));
        window.close();
    }
    return 0;
}
