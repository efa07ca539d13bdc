// Times readout, programming and the comparison with the device of the receiver tool against rk5sim
// on a pseudo-terminal, unpaced, paced like a 9600-baud line and behind a USB adapter's latency
// timer, and reports the tool's own processor time per request/reply round trip. Unpaced, a
// bare QSerialPort client doing the readout's round trips runs beside it as the yardstick.
//   build/bench/transferbench [repetitions]
#include "platformservices.h"
#include "simprocess.h"
#include "urk5e.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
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

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
};

Sample runTransfer(TFRK5E& window, const char* button)
{
    auto* start = window.findChild<QPushButton*>(QLatin1String(button));
    auto* lese = window.findChild<QPushButton*>(QStringLiteral("LeseButton"));
    auto* compare = window.findChild<QAction*>(QStringLiteral("MVergleich"));
    QElapsedTimer clock;
    const double cpu0 = cpuSeconds();
    clock.start();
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
    s.wallMs = double(clock.nsecsElapsed()) / 1e6;
    s.cpuMs = (cpuSeconds() - cpu0) * 1000.0;
    s.ok = window.transferLink().outcome().ok();
    return s;
}

// The readout's round trips (system data block, then the image) from a bare
// QSerialPort client driven by the event loop: the floor of a round trip's cost.
Sample bareReadout(const QString& pty, int sysCount, int imageSize)
{
    QSerialPort port(pty);
    Sample s;
    if (!port.open(QIODevice::ReadWrite))
        return s;
    port.setBaudRate(QSerialPort::Baud9600);
    int position = 0;
    int replies = 0;
    const int total = sysCount + imageSize;
    const auto request = [&] {
        const bool sys = position < sysCount;
        const char bytes[2] = {char(sys ? 133 : 132), char(sys ? position : position - sysCount)};
        port.write(bytes, 2);
        port.flush();
    };
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        char b = 0;
        while (port.getChar(&b)) {
            ++replies;
            if (++position < total)
                request();
        }
    });
    QElapsedTimer clock;
    const double cpu0 = cpuSeconds();
    clock.start();
    request();
    while (position < total)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    s.wallMs = double(clock.nsecsElapsed()) / 1e6;
    s.cpuMs = (cpuSeconds() - cpu0) * 1000.0;
    s.ok = replies == total;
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
        std::printf("  line %6.1f ms  ratio %.3f", lineMs, wall / lineMs);
    std::printf("%s\n", failed ? "  (FAILED runs)" : "");
    return wall;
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
        const char* name;
    } setups[] = {
        {false, 0, "unpaced"},
        {true, 0, "paced (9600 baud)"},
        {true, 16, "paced, adapter latency 16 ms"},
        {true, 1, "paced, adapter latency 1 ms (low latency)"},
    };
    for (const auto& setup : setups) {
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
        TFRK5E window;
        window.createStartWindows();
        if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
            window.show();
        QList<Sample> reads;
        QList<Sample> progs;
        QList<Sample> compares;
        QList<Sample> bares;
        for (int i = 0; i < repetitions; ++i) {
            reads << runTransfer(window, "LeseButton");
            if (bareSim && bareSim->started())
                bares << bareReadout(bareSim->pty(), 21, 128);
            compares << runTransfer(window, "MVergleich");
            progs << runTransfer(window, "ProgButton");
        }
        std::printf("%s, %d runs each, medians\n", setup.name, repetitions);
        const double readWall = report("  readout", reads, readRequests, paced ? readLineMs : 0);
        if (!bares.isEmpty()) {
            const double bareWall = report("  bare QSerialPort", bares, readRequests, 0);
            std::printf("  readout / bare client %.2f\n", readWall / bareWall);
        }
        report("  compare", compares, readRequests, paced ? readLineMs : 0);
        report("  programming+verify", progs, progRequests, paced ? progLineMs : 0);
        window.close();
    }
    return 0;
}
