// Times a receiver readout against rk5sim paced like a 9600-baud line: the
// window's readout and `rk5ctl read`, each without and with the traffic trace,
// side by side and against the time the bytes need on the line.
//   build/bench/ctlbench [repetitions]
#include "devicelink/linkdriver.h"
#include "devicelink/tracingline.h"
#include "devicelink/transferlink.h"
#include "frame/appstart.h"
#include "frame/platformservices.h"
#include "receiver/urk5e.h"
#include "tests/support/simprocess.h"
#include "tests/support/simulatedline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

class QuietPlatform : public PlatformServices
{
public:
    void beep() override {}
    void showError(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

// 149 requests of 2 bytes and 149 replies of 1 byte, 10 bits a byte at 9600 baud.
constexpr double lineMs = 149 * 3 * 10.0 / 9.6;

// Time from the first request to the last reply, from a trace's own clock.
double tracedSpanMs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 first = -1;
    qint64 last = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || (fields[1] != "TX" && fields[1] != "RX"))
            continue;
        if (first < 0)
            first = fields[0].toLongLong();
        last = fields[0].toLongLong();
    }
    return first < 0 ? 0 : double(last - first) / 1000.0;
}

double windowReadout(const QString& trace)
{
    QString error;
    SerialLine* line =
        trace.isEmpty() ? nullptr : programSerialLine({"RK5E", "--trace", trace}, error);
    TFRK5E window(line);
    window.createStartWindows();
    auto* lese = window.findChild<QPushButton*>(QStringLiteral("LeseButton"));
    auto* info = window.findChild<QLabel*>(QStringLiteral("info"));
    QElapsedTimer clock;
    clock.start();
    lese->click();
    while (!lese->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!window.transferLink().outcome().ok())
        std::fprintf(stderr, "window readout failed: %s\n", qPrintable(info->text()));
    return ms;
}

double ctlReadout(const QString& configHome, const QString& file, const QString& trace)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    QStringList arguments{"read", file, "--device", "receiver", "--quiet"};
    if (!trace.isEmpty())
        arguments << "--trace" << trace;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(RK5CTL_PATH), arguments);
    process.waitForFinished(30000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.exitCode() != 0)
        std::fprintf(stderr, "rk5ctl read failed: %s\n", process.readAllStandardError().data());
    return ms;
}

// The link's own cost of one request/reply round trip, without any line time:
// readouts against an in-process device that answers at once, the whole
// readout running inside one delivery of received characters. With `trace`,
// through a TracingLine into that file.
double microsPerRoundTrip(const QString& trace, int readouts)
{
    auto* simulated = new SimulatedLine(DeviceSimulator::DeviceType::Receiver);
    QString error;
    std::unique_ptr<SerialLine> line(trace.isEmpty() ? simulated
                                                     : TracingLine::wrap(simulated, trace, error));
    ConfigImage image;
    LinkDriver driver(receiverProfile, image, *line);
    TransferLink& link = driver.link();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < readouts; ++i) {
        link.startReadout();
        link.quietEnd(); // the line is quiet
        emit simulated->charactersReceived();
        link.quietEnd(); // and stays quiet after the last reply
    }
    return double(clock.nsecsElapsed()) / 1e3 / (readouts * 149.0);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void report(const char* what, const QList<double>& ms, double reference)
{
    const double m = median(ms);
    std::printf("  %-34s %8.1f ms  line ratio %.3f", what, m, m / lineMs);
    if (reference > 0)
        std::printf("  vs window %.3f", m / reference);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? QByteArray(argv[1]).toInt() : 7;
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QuietPlatform quiet;
    setPlatform(&quiet);

    SimProcess sim(
        configHome.path(), QStringLiteral("COM1"),
        {QStringLiteral("--device"), QStringLiteral("receiver"), QStringLiteral("--pace")});
    if (!sim.started()) {
        std::fprintf(stderr, "rk5sim did not start\n");
        return 1;
    }
    const QString file = configHome.filePath(QStringLiteral("read.e01"));
    const QString trace = configHome.filePath(QStringLiteral("trace.txt"));

    // Interleaved, so a drift of the machine's load touches all four alike.
    QList<double> window, windowTraced, ctl, ctlTraced, windowSpan, ctlSpan;
    for (int i = 0; i < repetitions; ++i) {
        window << windowReadout(QString());
        windowTraced << windowReadout(trace);
        windowSpan << tracedSpanMs(trace);
        ctl << ctlReadout(configHome.path(), file, QString());
        ctlTraced << ctlReadout(configHome.path(), file, trace);
        ctlSpan << tracedSpanMs(trace);
    }
    std::printf("receiver readout, rk5sim --pace (9600 baud), median of %d; line time %.1f ms\n",
                repetitions, lineMs);
    const double w = median(window);
    report("window readout", window, 0);
    report("window readout, traced", windowTraced, w);
    report("  its trace, first TX to last RX", windowSpan, w);
    report("rk5ctl read (whole process)", ctl, w);
    report("rk5ctl read --trace (whole process)", ctlTraced, w);
    report("  its trace, first TX to last RX", ctlSpan, w);
    std::printf("  tracing costs: window %+.2f %%, rk5ctl %+.2f %%\n",
                (median(windowTraced) / w - 1) * 100, (median(ctlTraced) / median(ctl) - 1) * 100);

    // The same question without the noise of a paced line: what tracing adds to
    // each round trip, against the 3.1 ms that a round trip occupies the line.
    QList<double> plain, traced;
    for (int i = 0; i < repetitions; ++i) {
        plain << microsPerRoundTrip(QString(), 200);
        traced << microsPerRoundTrip(trace, 200);
    }
    const double added = median(traced) - median(plain);
    std::printf("link cost per round trip, in-process device, median of %d x 200 readouts\n",
                repetitions);
    std::printf("  untraced %.2f us, traced %.2f us: tracing adds %.2f us = %.3f %% of the "
                "%.0f us line time\n",
                median(plain), median(traced), added, added / (lineMs * 1000 / 149) * 100,
                lineMs * 1000 / 149);
    return 0;
}
