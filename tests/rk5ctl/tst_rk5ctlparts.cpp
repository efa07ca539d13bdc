/*
 * Tests rk5ctl's parts in-process. It checks the headless refresh of an image for each device kind
 * against the window's own refresh. It checks that parsing and checking of a command line give the
 * outcome Run, ShowHelp or Refuse, and which rule a refusal names first. It checks that a readout
 * through a TracingLine traces each request before its reply. Finally, it checks how the window
 * programs pick a trace file from the command line or from RK5_TRACE.
 */
#include "devicelink/linkdriver.h"
#include "devicelink/tracingline.h"
#include "devicelink/transferlink.h"
#include "frame/appstart.h"
#include "frame/transferpresenter.h"
#include "rk5ctl/ctloptions.h"
#include "settings/devicekinds.h"
#include "tests/rk5ctl/traceentries.h"
#include "tests/support/recordingview.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

// Registering the enum lets Outcome be a data column that QFETCH reads.
Q_DECLARE_METATYPE(CheckedCtlOptions::Outcome)

class TestRk5ctlParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refreshMatchesWindow_data();
    void refreshMatchesWindow();
    void options_data();
    void options();
    void refusalOrder_data();
    void refusalOrder();
    void traceKeepsRequestReplyOrder();
    void windowTraceOption_data();
    void windowTraceOption();
};

// rk5ctl writes files and programs images as the windows do after a refresh;
// the window's own refresh is the reference.
void TestRk5ctlParts::refreshMatchesWindow_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<ImageArray>("cells");
    // Each device kind gets three images: all zero, all 255 and a random one.
    ImageArray zeros{};
    ImageArray ones;
    ones.fill(255);
    for (auto [tool, name] :
         {std::pair{Tool::Receiver, "receiver"}, std::pair{Tool::OutputUnit, "outputunit"},
          std::pair{Tool::Detector, "detector"}}) {
        QTest::addRow("%s zeros", name) << tool << zeros;
        QTest::addRow("%s all 255", name) << tool << ones;
        QTest::addRow("%s random", name) << tool << randomImage();
    }
}

void TestRk5ctlParts::refreshMatchesWindow()
{
    QFETCH(Tool, tool);
    QFETCH(ImageArray, cells);
    // The headless refresh works on a copy; afterRefresh gets the original cells for the window's
    // result.
    ImageArray headless = cells;
    DeviceKinds::applyRefresh(profileOf(tool), headless);
    QCOMPARE(headless, afterRefresh(tool, cells));
}

void TestRk5ctlParts::options_data()
{
    using O = CheckedCtlOptions::Outcome;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<O>("outcome");
    // The file column matters only for Run rows, where it must equal the file in the parsed
    // options.
    QTest::addColumn<QString>("file");

    QTest::newRow("info") << QStringList{"info"} << O::Run << QString();
    QTest::newRow("read with file") << QStringList{"read", "a.e01"} << O::Run << "a.e01";
    QTest::newRow("program series")
        << QStringList{"program", "a.m01", "--series"} << O::Run << "a.m01";
    QTest::newRow("help") << QStringList{"--help"} << O::ShowHelp << QString();
    QTest::newRow("no command") << QStringList{} << O::Refuse << QString();
    QTest::newRow("unknown command") << QStringList{"flash"} << O::Refuse << QString();
    QTest::newRow("read without file") << QStringList{"read"} << O::Refuse << QString();
    QTest::newRow("reset with file") << QStringList{"reset", "x"} << O::Refuse << QString();
    QTest::newRow("unknown device")
        << QStringList{"info", "--device", "modem"} << O::Refuse << QString();
    QTest::newRow("json on read") << QStringList{"read", "a", "--json"} << O::Refuse << QString();
    QTest::newRow("series on verify")
        << QStringList{"verify", "a", "--series"} << O::Refuse << QString();
    QTest::newRow("unknown option") << QStringList{"info", "--fast"} << O::Refuse << QString();
    QTest::newRow("port without name") << QStringList{"info", "--port"} << O::Refuse << QString();
    QTest::newRow("ports as JSON") << QStringList{"ports", "--json"} << O::Run << QString();
    QTest::newRow("ports opens no port")
        << QStringList{"ports", "--port", "COM2"} << O::Refuse << QString();
    QTest::newRow("json and quiet")
        << QStringList{"info", "--json", "--quiet"} << O::Refuse << QString();
}

void TestRk5ctlParts::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(CheckedCtlOptions::Outcome, outcome);
    QFETCH(QString, file);
    // checkCtlArguments judges what parseCtlArguments collected, and the test runs both in turn.
    const CheckedCtlOptions parsed = checkCtlArguments(parseCtlArguments(arguments));
    QCOMPARE(parsed.outcome, outcome);
    // A refusal must come with text, and a run must carry the expected file.
    if (outcome == CheckedCtlOptions::Outcome::Refuse)
        QVERIFY(!parsed.text.isEmpty());
    if (outcome == CheckedCtlOptions::Outcome::Run)
        QCOMPARE(parsed.options.file, file);
}

// Where a line breaks several rules, the one named is the first in this order:
// the command and its files, the port, the device, then the options against
// what the command takes, the trace file last.
void TestRk5ctlParts::refusalOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("why");

    // The empty port would be refused too, but the file given to reset comes first in the order.
    QTest::newRow("files before the port")
        << QStringList{"reset", "x", "--port", ""} << "reset nimmt keine Datei";
    QTest::newRow("show takes one file")
        << QStringList{"show", "a", "b"} << QString::fromUtf8("show nimmt höchstens eine Datei");
    QTest::newRow("diff needs a file")
        << QStringList{"diff"}
        << QString::fromUtf8("diff braucht Datei A und höchstens eine Datei B");
    // An empty argument counts as a given file B, so it is refused as an empty name rather than as
    // missing.
    QTest::newRow("diff's B empty") << QStringList{"diff", "a", ""} << "leerer Dateiname";
    QTest::newRow("an empty port before ports refuses it")
        << QStringList{"ports", "--port", ""} << "leerer Portname";
    QTest::newRow("the device before --json")
        << QStringList{"read", "x", "--device", "modem", "--json"}
        << QString::fromUtf8("unbekanntes Gerät: modem (eines von receiver, outputunit, detector)");
    QTest::newRow("--json before --set")
        << QStringList{"read", "x", "--set", "a=1", "--json"}
        << QString::fromUtf8("--json gilt nur für info, ports, show und diff");
    QTest::newRow("--set before --series") << QStringList{"verify", "x", "--series", "--set", "a=1"}
                                           << QString::fromUtf8("--set gilt nur für program");
    // The clash of --json and --quiet is named before ports' refusal of --port.
    QTest::newRow("--quiet before ports' own")
        << QStringList{"ports", "--json", "--quiet", "--port", "COM1"}
        << QString::fromUtf8("--json verlangt eine Ausgabe, die --quiet unterdrückt");
    QTest::newRow("ports: --port before --device")
        << QStringList{"ports", "--device", "receiver", "--port", "COM1"}
        << "ports nimmt kein --port";
    QTest::newRow("ports: --trace")
        << QStringList{"ports", "--trace", "t"} << "ports nimmt kein --trace";
    // Both --series on info and the empty trace name are wrong; --series is named, because the
    // trace file comes last.
    QTest::newRow("--series before the trace file")
        << QStringList{"info", "--trace", "", "--series"}
        << QString::fromUtf8("--series gilt nur für program");
    QTest::newRow("an empty trace file")
        << QStringList{"program", "a", "--series", "--trace", ""} << "leerer Name der Trace-Datei";
}

void TestRk5ctlParts::refusalOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, why);
    const CheckedCtlOptions checked = checkCtlArguments(parseCtlArguments(arguments));
    QCOMPARE(checked.outcome, CheckedCtlOptions::Outcome::Refuse);
    // The text is compared exactly and has no "rk5ctl: " prefix, unlike the first line of standard
    // error seen in the messages test.
    QCOMPARE(checked.text, why);
}

// A device that answers at once: the whole readout runs inside one delivery of
// received characters, so every reply is read while requests go out in between.
// The trace must still show each request before its reply, one line each.
void TestRk5ctlParts::traceKeepsRequestReplyOrder()
{
    // The simulated receiver holds a random image with a corrected checksum. The TracingLine
    // writes its trace into an in-memory buffer.
    auto* simulated = new SimulatedLine(DeviceSimulator::DeviceType::Receiver);
    simulated->device.eeprom = randomImage();
    simulated->device.fixChecksum();
    auto* sink = new QBuffer;
    sink->open(QIODevice::WriteOnly);
    TracingLine traced(simulated, sink);
    RecordingView host;
    TransferPresenter presenter(receiverProfile, host);
    ConfigImage image;
    LinkDriver driver(receiverProfile, image, traced, &presenter);
    TransferLink& link = driver.link();

    link.startReadout();
    link.quietEnd(); // the line is quiet
    // A single emit delivers the whole readout, because the simulated device answers each request
    // at once.
    emit simulated->charactersReceived();
    link.quietEnd(); // and stays quiet after the last reply
    QCOMPARE(host.infoText(), QStringLiteral("Daten erfolgreich gelesen"));

    const QList<TraceEntry> traffic = trafficOf(sink->data());
    // The system data, the image, and the closing request that confirms the last reply.
    QCOMPARE(traffic.size(), 2 * (21 + 128 + 1));
    // The last pair sits at entries 298 and 299: the request 0x85 0x00, answered by the receiver's
    // device code.
    QCOMPARE(traffic[2 * 149].bytes, QByteArray("\x85\x00", 2));
    QCOMPARE(traffic[2 * 149 + 1].bytes, QByteArray(1, char(receiverProfile.deviceCode)));
    // Request i is 0x85 followed by i for i below 21, and 0x84 followed by i − 21 from then on.
    // For example, i = 21 gives 0x84 0x00 for the image's first cell.
    for (int i = 0; i < 21 + 128; ++i) {
        const TraceEntry& request = traffic[2 * i];
        const TraceEntry& reply = traffic[2 * i + 1];
        QCOMPARE(request.direction, QByteArray("TX"));
        QCOMPARE(request.bytes,
                 i < 21 ? QByteArray{"\x85"} + char(i) : QByteArray{"\x84"} + char(i - 21));
        QCOMPARE(reply.direction, QByteArray("RX"));
        // Each reply is one byte: a system data byte for the first 21 requests, an image cell
        // after that.
        const std::uint8_t expected = i < 21 ? simulated->device.sysData[std::size_t(i)]
                                             : simulated->device.eeprom[std::size_t(i - 21)];
        QCOMPARE(reply.bytes, QByteArray(1, char(expected)));
    }
}

// The window programs take the trace from the command line or the environment.
void TestRk5ctlParts::windowTraceOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    // An empty traced value means no trace file may be created.
    QTest::addColumn<QString>("traced"); // file name expected to hold the trace
    QTest::newRow("none") << QStringList{"RK5E"} << QString() << QString();
    QTest::newRow("option") << QStringList{"RK5E", "--trace", "a.txt"} << QString() << "a.txt";
    QTest::newRow("option with =") << QStringList{"RK5E", "--trace=b.txt"} << QString() << "b.txt";
    QTest::newRow("environment") << QStringList{"RK5E"} << "c.txt"
                                 << "c.txt";
    QTest::newRow("option wins") << QStringList{"RK5E", "--trace", "a.txt"} << "c.txt"
                                 << "a.txt";
}

void TestRk5ctlParts::windowTraceOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, traced);
    QTemporaryDir dir;
    // The current folder becomes the temporary one, so a relative trace name lands there, and the
    // file list below sees exactly the created file.
    QVERIFY(QDir::setCurrent(dir.path()));
    if (environment.isEmpty())
        qunsetenv("RK5_TRACE");
    else
        qputenv("RK5_TRACE", environment.toLocal8Bit());

    QString error;
    std::unique_ptr<SerialLine> line(programSerialLine(arguments, error));
    // RK5_TRACE is unset right after the call, so later rows and the failing case below see no
    // value from the environment.
    qunsetenv("RK5_TRACE");
    QVERIFY(error.isEmpty());
    // The line is a TracingLine exactly when a trace file is expected.
    QCOMPARE(bool(qobject_cast<TracingLine*>(line.get())), !traced.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             traced.isEmpty() ? QStringList() : QStringList{traced});

    // A trace file that cannot be created leaves the port untraced, with the cause.
    if (!traced.isEmpty()) {
        // The same error string is reused here. The port must still be returned, only without a
        // trace.
        std::unique_ptr<SerialLine> untraced(
            programSerialLine({"RK5E", "--trace", dir.filePath("no/such/dir/t.txt")}, error));
        QVERIFY(untraced);
        QVERIFY(!qobject_cast<TracingLine*>(untraced.get()));
        QVERIFY(error.contains(QStringLiteral("no/such/dir/t.txt")));
    }
}

QTEST_MAIN(TestRk5ctlParts)
#include "tst_rk5ctlparts.moc"
