/*
 * Runs the rk5ctl binary as a child process against a configuration folder set up once per run:
 * XDG_CONFIG_HOME points at a temporary directory whose rk5tools/ports folder holds a COM7 symlink
 * to a path that does not exist. Before every test function and data row, init starts a fresh
 * SimProcess for COM1 with the receiver device, and cleanup destroys it afterwards, so each case
 * sees a live simulator. Each test calls ctl, which hands RK5CTL_PATH and the config home to
 * runCtl. It then checks the exit status and the text on standard output and error, or the JSON
 * that ports --json prints.
 */
#include "devicelink/configimage.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A device path that must not exist: COM7's binding points at it and the port test also passes it
// directly, so both expect the missing-device answer.
const QString goneDevice = QStringLiteral("/dev/rk5-test-no-such-tty");

// Linear search for the first entry whose name field equals name; returns an empty object when
// none matches, which portsJson uses to assert that COM7 is absent.
QJsonObject entryNamed(const QJsonArray& entries, const QString& name)
{
    for (const QJsonValue& entry : entries) {
        if (entry.toObject().value(QLatin1String("name")).toString() == name)
            return entry.toObject();
    }
    return {};
}

} // namespace

// rk5ctl's port options and its port listing, against rk5sim bound to COM1 in
// a temporary configuration folder that also holds a binding to a missing
// device (COM7).
class TestRk5ctlCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void port_data();
    void port();
    void quietInfo_data();
    void quietInfo();
    void portsList();
    void portsJson();

private:
    CtlRun ctl(const QStringList& arguments);

    // Lives as long as the test object, so the COM7 link and the simulator's binding stay for the
    // whole run; its path is both XDG_CONFIG_HOME and the config home given to runCtl.
    QTemporaryDir configHome;
    QString portsFolder;
    // Recreated by init and reset by cleanup; its pty replaces {pty} in the expectations.
    std::unique_ptr<SimProcess> sim;
};

void TestRk5ctlCli::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Set before any simulator or rk5ctl run, so the ports folder made below is the one the checks
    // expect rk5ctl to name.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    portsFolder = configHome.filePath(QStringLiteral("rk5tools/ports"));
    QVERIFY(QDir().mkpath(portsFolder));
    // QFile::link makes the symlink even though its target is missing, which gives a dangling COM7
    // binding.
    QVERIFY(QFile::link(goneDevice, portsFolder + QStringLiteral("/COM7")));
}

void TestRk5ctlCli::init()
{
    // Given the config home and COM1, so the simulator is bound as COM1 there; portsList expects
    // COM1 -> pty among the bindings.
    sim = std::make_unique<SimProcess>(
        configHome.path(), QStringLiteral("COM1"),
        QStringList{QStringLiteral("--device"), QStringLiteral("receiver")});
    QVERIFY2(sim->started(), sim->errors().constData());
}

void TestRk5ctlCli::cleanup()
{
    // Destroying the simulator between cases gives each case its own pty; init makes the next one.
    sim.reset();
}

CtlRun TestRk5ctlCli::ctl(const QStringList& arguments)
{
    return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
}

void TestRk5ctlCli::port_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("said"); // in the output, {pty} and {ports} replaced
    QTest::addColumn<QString>("unsaid");

    // {pty} is replaced in the port column as well, so this row opens the simulator directly and
    // expects status 0.
    QTest::newRow("the simulator's device path")
        << "{pty}" << 0 << QStringList{"Port: {pty}"} << "";
    // The unsaid "ln -s" checks that a plain device path, unlike a COM name, gets no advice on
    // binding.
    QTest::newRow("a device path that is not there")
        << goneDevice << 4 << QStringList{"Kein Gerät " + goneDevice + ":"} << "ln -s";
    QTest::newRow("COM name of no device")
        << "COM97" << 4
        << QStringList{"COM97 steht für kein Gerät", "COM33-COM64 = /dev/ttyUSB0-31",
                       "ln -sfn /dev/ttyUSB0 {ports}/COM97", "--port /dev/ttyUSB0"}
        << "";
    QTest::newRow("COM name bound to a missing device")
        << "COM7" << 4
        << QStringList{"COM7 = " + goneDevice + ", gebunden in {ports}",
                       "ln -sfn /dev/ttyUSB0 {ports}/COM7"}
        << "";
    // Added only when /dev/ttyACM31 is absent on the host, since the row expects that device to be
    // missing.
    if (!QFile::exists(QStringLiteral("/dev/ttyACM31")))
        QTest::newRow("COM name mapped to a missing device")
            << "COM96" << 4 << QStringList{"COM96 = /dev/ttyACM31 (ohne Bindung gilt COM1-COM32"}
            << "";
}

// A device path opens that device; a COM name that opens nothing is explained:
// what it stands for and how to bind it.
void TestRk5ctlCli::port()
{
    QFETCH(QString, port);
    QFETCH(int, status);
    QFETCH(QStringList, said);
    QFETCH(QString, unsaid);
    port.replace(QStringLiteral("{pty}"), sim->pty());
    const CtlRun run = ctl({"info", "--port", port});
    // Standard output and error are joined, so an expected text counts wherever rk5ctl prints it.
    const QString output = run.out + run.err;
    QVERIFY2(run.status == status, qPrintable(output));
    for (QString text : std::as_const(said)) {
        text.replace(QStringLiteral("{pty}"), sim->pty());
        text.replace(QStringLiteral("{ports}"), portsFolder);
        QVERIFY2(output.contains(text), qPrintable(output));
    }
    // An empty unsaid forbids nothing; an empty string would otherwise be found in every output.
    if (!unsaid.isEmpty())
        QVERIFY2(!output.contains(unsaid), qPrintable(output));
}

void TestRk5ctlCli::quietInfo_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("status");
    QTest::newRow("device answers") << "receiver" << 0;
    // Asking for a detector while the simulator is a receiver must end with status 6.
    QTest::newRow("wrong device") << "detector" << 6;
}

// Quiet prints nothing on success; a failure still says why, without the data.
void TestRk5ctlCli::quietInfo()
{
    QFETCH(QString, device);
    QFETCH(int, status);
    const CtlRun run = ctl({"info", "--quiet", "--device", device});
    QVERIFY2(run.status == status, qPrintable(run.err));
    // Standard output stays empty whether the run succeeds or fails.
    QCOMPARE(run.out, QString());
    if (status == 0)
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.startsWith(QString::fromUtf8(detectorProfile.wrongDeviceText)),
                 qPrintable(run.err));
}

void TestRk5ctlCli::portsList()
{
    const CtlRun run = ctl({"ports"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Split into lines so that contains() below matches whole lines, not substrings.
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains("COM1: simulierter Port (" + sim->pty() + ")"), qPrintable(run.out));
    // A binding whose device is gone is no port, yet listed as a binding.
    QVERIFY2(!run.out.contains(QLatin1String("\nCOM7:")), qPrintable(run.out));
    QVERIFY2(lines.contains("Bindungen in " + portsFolder + ":"), qPrintable(run.out));
    QVERIFY2(lines.contains("COM1 -> " + sim->pty()), qPrintable(run.out));
    // The dangling binding is still listed, flagged with (fehlt), rather than dropped.
    QVERIFY2(lines.contains("COM7 -> " + goneDevice + " (fehlt)"), qPrintable(run.out));
}

void TestRk5ctlCli::portsJson()
{
    const CtlRun run = ctl({"ports", "--json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    // A parse failure leaves an empty root, so the error is checked before any field to give a
    // clear message.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    const QJsonArray ports = root.value(QLatin1String("ports")).toArray();
    const QJsonObject com1 = entryNamed(ports, QStringLiteral("COM1"));
    QCOMPARE(com1.value("device").toString(), sim->pty());
    QCOMPARE(com1.value("simulated").toBool(), true);
    QCOMPARE(com1.value("bound").toBool(), true);
    // serialNumber must be present as JSON null; a missing key reads as Undefined and fails this
    // comparison.
    QCOMPARE(com1.value("serialNumber"), QJsonValue(QJsonValue::Null));
    QCOMPARE(com1.value("line").toString(), "COM1: simulierter Port (" + sim->pty() + ")");
    QVERIFY(entryNamed(ports, QStringLiteral("COM7")).isEmpty());

    QCOMPARE(root.value("bindingFolder").toString(), portsFolder);
    const QJsonArray bindings = root.value(QLatin1String("bindings")).toArray();
    // Exactly two bindings: COM1 from the simulator and the dangling COM7.
    QCOMPARE(bindings.size(), 2);
    QCOMPARE(entryNamed(bindings, QStringLiteral("COM1")).value("target").toString(), sim->pty());
    QCOMPARE(entryNamed(bindings, QStringLiteral("COM1")).value("present").toBool(), true);
    QCOMPARE(entryNamed(bindings, QStringLiteral("COM7")).value("target").toString(), goneDevice);
    QCOMPARE(entryNamed(bindings, QStringLiteral("COM7")).value("present").toBool(), false);
}

QTEST_GUILESS_MAIN(TestRk5ctlCli)
#include "tst_rk5ctlcli.moc"
