/*
 * Runs rk5ctl against the rk5sim simulator as separate processes, each handed the temporary
 * configuration folder, with the simulator on COM1. initTestCase must run first: it points
 * XDG_CONFIG_HOME at that folder and writes the valid receiver file that data rows call GOOD. The
 * tests check exit statuses and the exact text on standard error. They compare files and traces
 * with what the tool windows produce for the same simulated device, and drive the interactive
 * series mode through standard input while replacing the simulator between devices.
 */
#include "configvalues/configfile.h"
#include "frame/appstart.h"
#include "settings/devicekinds.h"
#include "tests/rk5ctl/traceentries.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Wait limit in milliseconds for a full readout or programming, and for each series prompt.
constexpr int transferMs = 15000;

QString deviceArg(Tool tool)
{
    // Gives the names that --device expects; Detector, and any value not listed, falls through to
    // "detector".
    switch (tool) {
    case Tool::Receiver:
        return QStringLiteral("receiver");
    case Tool::OutputUnit:
        return QStringLiteral("outputunit");
    case Tool::Detector:
        break;
    }
    return QStringLiteral("detector");
}

QString info(const MainWindowBase& w)
{
    return w.findChild<QLabel*>(QStringLiteral("info"))->text();
}

// Returns an empty array when the file can't be opened, so a missing file compares equal to an
// empty one. Callers that need content check isEmpty first.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// rk5ctl against rk5sim on a pseudo-terminal bound to COM1 in a temporary
// configuration folder, compared with the windows where they must agree.
class TestRk5ctl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readMatchesWindowSave_data();
    void readMatchesWindowSave();
    void infoJson_data();
    void infoJson();
    void programThenVerifyHiddenFile();
    void exitStatus_data();
    void exitStatus();
    void readLeavesAFifo();
    void otherDeviceNamesBothKinds_data();
    void otherDeviceNamesBothKinds();
    void seriesGoesOnAfterFailure();
    void traceOfReadout_data();
    void traceOfReadout();

private:
    CtlRun ctl(const QStringList& arguments);
    QProcess* startCtl(const QStringList& arguments);
    QString writeConfig(const ImageArray& cells, const QString& name);
    std::unique_ptr<SimProcess> startSim(const QStringList& arguments);

    QTemporaryDir configHome;
    FakePlatform fake;
    QString goodReceiverFile;
};

void TestRk5ctl::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Set before any process starts, so every process started later inherits this folder.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    ImageArray cells = randomImage();
    cells[17] = 2; // a valid power, so the refresh leaves the file's cells
    goodReceiverFile = writeConfig(cells, QStringLiteral("good.e01"));
    QVERIFY(!goodReceiverFile.isEmpty());
}

QString TestRk5ctl::writeConfig(const ImageArray& cells, const QString& name)
{
    const QString path = configHome.filePath(name);
    // An empty path marks a failed write; initTestCase checks for it.
    return writeEepromFile(path, cells) ? path : QString();
}

std::unique_ptr<SimProcess> TestRk5ctl::startSim(const QStringList& arguments)
{
    return std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM1"), arguments);
}

QProcess* TestRk5ctl::startCtl(const QStringList& arguments)
{
    return ::startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments, this);
}

CtlRun TestRk5ctl::ctl(const QStringList& arguments)
{
    return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
}

void TestRk5ctl::readMatchesWindowSave_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("receiver") << Tool::Receiver;
    QTest::newRow("outputunit") << Tool::OutputUnit;
    QTest::newRow("detector") << Tool::Detector;
}

// The device kind is found from its code (no --device); the file is the one the
// window saves after its own readout of the same device, to the byte.
void TestRk5ctl::readMatchesWindowSave()
{
    QFETCH(Tool, tool);
    ImageArray cells = randomImage();
    cells[10] = 0; // the detector's address 0: its refresh corrects the wait time
    cells[17] = 9; // a power beyond the list: the refresh limits it
    // The checksum is stored after both edits, so it covers the changed cells.
    storeChecksum(cells, profileOf(tool));
    const QString eeprom = writeConfig(cells, QStringLiteral("device.cfg"));
    auto sim = startSim({"--device", deviceArg(tool), "--eeprom", eeprom, "--firmware", "1.07"});
    QVERIFY2(sim->started(), sim->errors().constData());

    const QString ctlFile = configHome.filePath(QStringLiteral("ctl.cfg"));
    // No --device here, so rk5ctl has to find the kind from the device code.
    const CtlRun run = ctl({"read", ctlFile});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.err.trimmed(),
             QStringLiteral("Daten erfolgreich gelesen\nfile gespeichert: ") + ctlFile);

    const QString windowFile = configHome.filePath(QStringLiteral("window.cfg"));
    {
        // The window lives only in this block and is gone before the two files are compared.
        auto window = makeToolWindow(tool);
        window->LeseButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(info(*window), QStringLiteral("Daten erfolgreich gelesen"),
                                  transferMs);
        // Answer for the window's save dialog, queued before Speichern1Click asks for it.
        fake.fileAnswers << windowFile;
        window->Speichern1Click();
        QCOMPARE(info(*window), QStringLiteral(" file gespeichert "));
    }
    QVERIFY(!contents(windowFile).isEmpty());
    // Byte for byte: both paths must apply the same refresh to cells 10 and 17 and write the same
    // header.
    QCOMPARE(contents(ctlFile), contents(windowFile));
    // The header line ends in CR LF and carries the simulator's firmware.
    QVERIFY(contents(ctlFile).contains("Firmware: 1.07\r\n"));
}

void TestRk5ctl::infoJson_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QJsonValue>("band");
    QTest::newRow("receiver 868 MHz")
        << Tool::Receiver << QStringList{"--band", "868"} << "1.02" << QJsonValue("868 MHz");
    QTest::newRow("output unit, no band")
        << Tool::OutputUnit << QStringList{} << "1.02" << QJsonValue(QJsonValue::Null);
    QTest::newRow("detector, old firmware")
        << Tool::Detector << QStringList{"--firmware", "1.01"} << "1.01" << QJsonValue("434 MHz");
}

void TestRk5ctl::infoJson()
{
    QFETCH(Tool, tool);
    QFETCH(QStringList, simArguments);
    QFETCH(QString, firmware);
    QFETCH(QJsonValue, band);
    auto sim = startSim(QStringList{"--device", deviceArg(tool)} + simArguments);
    QVERIFY2(sim->started(), sim->errors().constData());

    const CtlRun run = ctl({"info", "--json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const DeviceProfile& profile = profileOf(tool);
    QCOMPARE(o.value("deviceCode").toInt(), int(profile.deviceCode));
    QCOMPARE(o.value("device").toString(), deviceArg(tool));
    QCOMPARE(o.value("program").toString(), QLatin1String(profile.programName));
    QCOMPARE(o.value("firmware").toString(), firmware);
    // Compared as QJsonValue, so the output unit must carry band as an explicit null. A missing
    // key would give Undefined and fail.
    QCOMPARE(o.value("band"), band);
    QCOMPARE(o.value("port").toString(), QStringLiteral("COM1"));
    QCOMPARE(o.value("systemData").toArray().size(), profile.sysDataCount);
    // The first system-data byte is the device code itself.
    QCOMPARE(o.value("systemData").toArray().at(0).toInt(), int(profile.deviceCode));
}

// A file whose name starts with a dot, programmed and verified; then the same
// device against a file that differs in one cell.
void TestRk5ctl::programThenVerifyHiddenFile()
{
    auto sim = startSim({"--device", "detector"});
    QVERIFY2(sim->started(), sim->errors().constData());
    ImageArray cells = randomImage();
    cells[17] = 1;
    const QString hidden = writeConfig(cells, QStringLiteral(".serie.m01"));

    const CtlRun programmed = ctl({"program", hidden, "--device", "detector"});
    QVERIFY2(programmed.status == 0, qPrintable(programmed.err));
    QCOMPARE(programmed.err.trimmed(), QStringLiteral("Daten erfolgreich übertragen"));

    const CtlRun verified = ctl({"verify", hidden});
    QVERIFY2(verified.status == 0, qPrintable(verified.err));
    // A successful verify prints nothing on standard output.
    QVERIFY(verified.out.isEmpty());

    // What the device holds is the file as the window would have programmed it.
    ImageArray expected = cells;
    // The device holds the file after the detector refresh with a fresh checksum. The comparison
    // file keeps the raw cells, but its cell 30 is set one above the device's value.
    expected = afterRefresh(Tool::Detector, expected);
    storeChecksum(expected, detectorProfile);
    ImageArray other = cells;
    // The uint8 cast wraps 255 to 0, and the expected line uses the same cast; a device value of
    // 127 lists the file value as 128.
    other[30] = std::uint8_t(expected[30] + 1);
    const CtlRun differing = ctl({"verify", writeConfig(other, QStringLiteral("other.m01"))});
    // Status 8 is the verify mismatch, the same status as "readback differs" in exitStatus.
    QCOMPARE(differing.status, 8);
    QVERIFY(differing.err.startsWith(QStringLiteral("Fehler EEPROM Verify !!!")));
    // Cell 30 and the checksum that follows from it.
    const QStringList listed = differing.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(listed.size(), 2);
    // Settings come first, then the cells no setting covers.
    QVERIFY(listed[0].startsWith(QStringLiteral("Prüfsumme: ")));
    // The checksum lives in cell 99.
    QVERIFY(listed[0].endsWith(QStringLiteral(" [Zelle 99]")));
    QCOMPARE(listed[1], QStringLiteral("Zelle 30: Datei %1, Gerät %2 [Zelle 30]")
                            .arg(std::uint8_t(expected[30] + 1))
                            .arg(expected[30]));
}

void TestRk5ctl::exitStatus_data()
{
    QTest::addColumn<QStringList>("simArguments"); // empty: no simulator
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // first line of standard error

    const QString out = QStringLiteral("out.e01");
    const QStringList receiver{"--device", "receiver"};
    // Statuses in this table: 2 arguments, 3 file, 4 port, 5 no reply, 6 wrong device, 7 wrong
    // echo, 8 readback, 9 checksum, 0 success.
    QTest::newRow("no reply at byte 0")
        << (receiver + QStringList{"--never-answer"}) << QStringList{"read", out} << 5
        << timeoutText("read system data", 0);
    // The trace test shows 21 system-data reads before the config reads; 78 is 21 + 57, and the
    // timeout names config byte 57.
    QTest::newRow("no reply mid-image")
        << (receiver + QStringList{"--silent-after", "78"}) << QStringList{"read", out} << 5
        << timeoutText("read config data", 57);
    QTest::newRow("wrong echo") << (receiver + QStringList{"--wrong-echo-at", "40"})
                                << QStringList{"program", "GOOD"} << 7
                                << timeoutText("write config data", 40);
    QTest::newRow("readback differs")
        << (receiver + QStringList{"--readback-differs-at", "50"}) << QStringList{"program", "GOOD"}
        << 8 << "Fehler EEPROM Verify !!!";
    // Both a mismatched kind and an unknown code give the receiver's wrong-device text, since
    // --device receiver is what was asked for.
    QTest::newRow("wrong device") << QStringList{"--device", "detector"}
                                  << QStringList{"read", out, "--device", "receiver"} << 6
                                  << QString::fromUtf8(receiverProfile.wrongDeviceText);
    QTest::newRow("unknown device code")
        << (receiver + QStringList{"--code", "99"}) << QStringList{"info"} << 6
        << QString::fromUtf8(receiverProfile.wrongDeviceText);
    QTest::newRow("bad checksum") << (receiver + QStringList{"--bad-checksum"})
                                  << QStringList{"read", out} << 9 << "EEPROM Checksum-Fehler";
    // The simulator sits on COM1, so COM99 cannot be opened.
    QTest::newRow("port missing") << receiver << QStringList{"info", "--port", "COM99"} << 4
                                  << "!!! Fehler bei Öffnen von COM99 !!!";
    // Rows with an empty simulator column fail before any port is used.
    QTest::newRow("bad arguments")
        << QStringList{} << QStringList{"flash"} << 2 << "rk5ctl: unbekannter Befehl: flash";
    QTest::newRow("file not loadable")
        << QStringList{} << QStringList{"program", "no-such-file.e01"} << 3
        << " Fehler bei \"Datei laden!\"";
    // exitStatus makes this relative name absolute under the config folder, where no such
    // directory exists.
    QTest::newRow("file not writable") << receiver << QStringList{"read", "no/such/dir/x.e01"} << 3
                                       << " Fehler bei \"Datei speichern!\"";
    QTest::newRow("reset") << receiver << QStringList{"reset"} << 0 << "Reset-Gerät";
    // With --quiet, standard error is empty, so its first line is an empty string.
    QTest::newRow("quiet success")
        << receiver << QStringList{"read", out, "--quiet"} << 0 << QString();
}

void TestRk5ctl::exitStatus()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    std::unique_ptr<SimProcess> sim;
    if (!simArguments.isEmpty()) {
        sim = startSim(simArguments);
        QVERIFY2(sim->started(), sim->errors().constData());
    }
    // GOOD becomes the receiver file from initTestCase. Other .e01 names are placed in the config
    // folder, so nothing is written outside it.
    for (QString& argument : arguments) {
        if (argument == QLatin1String("GOOD"))
            argument = goodReceiverFile;
        else if (argument.endsWith(QLatin1String(".e01")))
            argument = configHome.filePath(argument);
    }
    const CtlRun run = ctl(arguments);
    QVERIFY2(run.status == status, qPrintable(run.err));
    // Only the first line is compared; later lines may carry system-specific causes.
    QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), message);
    // Failures of the port and of files name their cause on the next line.
    if (status == 3 || status == 4)
        QVERIFY2(!run.err.section(QLatin1Char('\n'), 1).trimmed().isEmpty(), qPrintable(run.err));
}

// A read onto a FIFO saves nothing: status 3 with the cause, and the FIFO stays.
void TestRk5ctl::readLeavesAFifo()
{
    auto sim = startSim({"--device", "receiver"});
    QVERIFY2(sim->started(), sim->errors().constData());
    const QString fifo = configHome.filePath(QStringLiteral("fifo.e01"));
    // Creating the FIFO must succeed, or the test has nothing to read onto.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const CtlRun run = ctl({"read", fifo});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(QStringLiteral(" Fehler bei \"Datei speichern!\"\n") + fifo +
                              QStringLiteral(": Eine FIFO (benannte Pipe), keine Datei")),
             qPrintable(run.err));
    struct stat status
    {
    };
    // lstat inspects the path itself, proving the FIFO was neither replaced nor followed.
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &status) == 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    // Removed so the shared config folder holds no FIFO for later tests.
    QFile::remove(fifo);
}

void TestRk5ctl::otherDeviceNamesBothKinds_data()
{
    QTest::addColumn<Tool>("device"); // the device rk5sim plays
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Tool>("fileDevice");
    QTest::addColumn<bool>("receiverContent"); // the file holds what RK5E writes

    // Read rows pair a simulated device with a file name of another kind; read writes nothing to
    // that name.
    QTest::newRow("read into a detector's name") << Tool::OutputUnit << "read"
                                                 << "x.m01" << Tool::Detector << false;
    QTest::newRow("read into a receiver's name") << Tool::Detector << "read"
                                                 << "x.e01" << Tool::Receiver << false;
    QTest::newRow("diff with the device") << Tool::Detector << "diff"
                                          << "GOOD" << Tool::Receiver << false;
    QTest::newRow("program") << Tool::Detector << "program"
                             << "GOOD" << Tool::Receiver << false;
    // What the file holds tells, whatever its name says.
    QTest::newRow("program a receiver's file named .m01")
        << Tool::Detector << "program"
        << "renamed.m01" << Tool::Receiver << true;
    // The file holds receiver content under a detector's .m01 name, and diff has to judge it by
    // that content.
    QTest::newRow("diff a receiver's file named .m01") << Tool::Detector << "diff"
                                                       << "renamed.m01" << Tool::Receiver << true;
}

// A file and a device of different kinds: status 6, and the message names the
// kind of both, in the same words for every command; read writes nothing.
void TestRk5ctl::otherDeviceNamesBothKinds()
{
    QFETCH(Tool, device);
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(Tool, fileDevice);
    QFETCH(bool, receiverContent);
    auto sim = startSim({"--device", deviceArg(device)});
    QVERIFY2(sim->started(), sim->errors().constData());
    // GOOD is shared across tests and is only read. Any other name is removed first, so a read
    // starts with no file and the final exists check means something.
    if (file == QLatin1String("GOOD")) {
        file = goodReceiverFile;
    } else {
        file = configHome.filePath(file);
        QFile::remove(file);
    }
    // Writes a refreshed receiver image with port COM1, firmware 1.02 and the receiver's version,
    // whatever the name's extension says.
    if (receiverContent) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ConfigFile::encode(ConfigFile::buildLines(
            afterRefresh(Tool::Receiver, randomImage()), QStringLiteral("COM1"),
            QStringLiteral("1.02"), receiverProfile.versionMajor, receiverProfile.versionMinor)));
    }
    const QByteArray before = contents(file);

    const CtlRun run = ctl({command, file});
    QVERIFY2(run.status == 6, qPrintable(run.err));
    const DeviceProfile& deviceProfile = profileOf(device);
    // Two lines: the file kind's wrong-device text, then a line naming the file's kind, the
    // device's kind and the device code.
    QCOMPARE(run.err.trimmed().split(QLatin1Char('\n')),
             (QStringList{QString::fromUtf8(profileOf(fileDevice).wrongDeviceText),
                          QStringLiteral("Datei %1: %2, Gerät an COM1: %3 (Gerätecode %4)")
                              .arg(file, DeviceKinds::germanNameOf(profileOf(fileDevice)),
                                   DeviceKinds::germanNameOf(deviceProfile))
                              .arg(deviceProfile.deviceCode)}));
    // The file is unchanged; for read rows it was absent and stays absent.
    QCOMPARE(contents(file), before);
    if (command == QLatin1String("read"))
        QVERIFY(!QFile::exists(file));
}

// Two devices on the same port one after the other, the second refusing an
// echo: the series reports it, goes on to the prompt and counts both.
void TestRk5ctl::seriesGoesOnAfterFailure()
{
    auto sim = startSim({"--device", "receiver"});
    QVERIFY2(sim->started(), sim->errors().constData());
    std::unique_ptr<QProcess> series(startCtl({"program", goodReceiverFile, "--series"}));
    QString err;
    // readAllStandardError drains the pipe, so the lambda keeps appending to err and counts
    // prompts over everything read so far.
    const auto prompts = [&] {
        err += QString::fromUtf8(series->readAllStandardError());
        return err.count(QStringLiteral("Nächstes Gerät anschließen"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 1, transferMs);
    QVERIFY(err.contains(QStringLiteral("Gerät 1: Daten erfolgreich übertragen")));

    // The simulator is swapped between devices, so the second device on COM1 fails its echo at
    // byte 10.
    QVERIFY(sim->stop());
    sim = startSim({"--device", "receiver", "--wrong-echo-at", "10"});
    QVERIFY2(sim->started(), sim->errors().constData());
    // A bare newline tells the series that the next device is connected.
    series->write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 2, transferMs);
    QVERIFY(err.contains(QStringLiteral("Gerät 2: ") + timeoutText("write config data", 10)));

    // q ends the series at the prompt.
    series->write("q\n");
    QVERIFY(series->waitForFinished(transferMs));
    // Collects whatever was written after the last poll, including the final summary.
    prompts();
    // 7 is the wrong-echo status, the same as the single-device run in exitStatus.
    QCOMPARE(series->exitCode(), 7);
    QVERIFY(
        err.trimmed().endsWith(QStringLiteral("Serie beendet: 1 erfolgreich, 1 fehlgeschlagen")));
}

void TestRk5ctl::traceOfReadout_data()
{
    QTest::addColumn<bool>("window");
    QTest::newRow("rk5ctl --trace") << false;
    QTest::newRow("RK5E --trace") << true;
}

// One TX line per request and one RX line per reply, alternating, with the
// bytes that went over the line and times that never go back.
void TestRk5ctl::traceOfReadout()
{
    QFETCH(bool, window);
    ImageArray cells = randomImage();
    storeChecksum(cells, receiverProfile);
    auto sim = startSim(
        {"--device", "receiver", "--eeprom", writeConfig(cells, QStringLiteral("traced.e01"))});
    QVERIFY2(sim->started(), sim->errors().constData());
    const QString trace = configHome.filePath(QStringLiteral("trace.txt"));

    if (window) {
        QString error;
        // The window gets the same --trace option through the serial line that RK5E would build
        // from these arguments.
        auto w =
            makeToolWindow(Tool::Receiver, programSerialLine({"RK5E", "--trace", trace}, error));
        QVERIFY(error.isEmpty());
        w->LeseButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(info(*w), QStringLiteral("Daten erfolgreich gelesen"),
                                  transferMs);
    } else {
        const CtlRun run =
            ctl({"read", configHome.filePath(QStringLiteral("t.e01")), "--trace", trace});
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }

    const QList<TraceEntry> traffic = trafficOf(contents(trace));
    // The readout's 149 requests and the closing request that confirms the last reply.
    QCOMPARE(traffic.size(), 2 * 150);
    // The closing request repeats the first system-data request, 0x85 0x00.
    QCOMPARE(traffic[2 * 149].bytes, QByteArray("\x85\x00", 2));
    qint64 last = 0;
    // Only the first 149 pairs are checked in detail; for the closing pair only the request bytes
    // are checked above.
    for (int i = 0; i < 149; ++i) {
        const TraceEntry& request = traffic[2 * i];
        const TraceEntry& reply = traffic[2 * i + 1];
        QCOMPARE(request.direction, QByteArray("TX"));
        // Requests 0 to 20 are 0x85 with the system-data index; requests 21 to 148 are 0x84 with
        // config index i - 21, which runs from 0 to 127.
        QCOMPARE(request.bytes,
                 i < 21 ? QByteArray{"\x85"} + char(i) : QByteArray{"\x84"} + char(i - 21));
        QCOMPARE(reply.direction, QByteArray("RX"));
        QCOMPARE(reply.bytes.size(), 1);
        if (i == 0)
            QCOMPARE(int(std::uint8_t(reply.bytes[0])), int(receiverProfile.deviceCode));
        if (i >= 21)
            QCOMPARE(int(std::uint8_t(reply.bytes[0])), int(cells[std::size_t(i - 21)]));
        // Each request is no earlier than the previous reply, and each reply no earlier than its
        // request.
        QVERIFY(request.micros >= last && reply.micros >= request.micros);
        last = reply.micros;
    }
}

QTEST_MAIN(TestRk5ctl)
#include "tst_rk5ctl.moc"
