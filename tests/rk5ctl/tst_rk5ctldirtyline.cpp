#include "aliasfolder.h"
#include "ctlrunner.h"
#include "dirtypty.h"
#include "testdata.h"

Q_DECLARE_METATYPE(DirtyPty::Faults)

#include <QFile>
#include <QtTest>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// rk5ctl read against a receiver on a dirty line: a pseudo-terminal that keeps
// unread bytes as a real line does and carries more than the device's replies.
// A readout may fail there, but never succeeds with wrong data, and a failed one
// leaves the file it was to replace as it was.
class TestRk5ctlDirtyLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readout_data();
    void readout();

private:
    CtlRun read(const DirtyPty::Faults& faults, const QString& file);

    AliasFolder config;
    ImageArray eeprom{};
    QByteArray expected; // the file a clean readout writes
};

CtlRun TestRk5ctlDirtyLine::read(const DirtyPty::Faults& faults, const QString& file)
{
    DirtyPty line(DeviceSimulator::DeviceType::Receiver);
    line.device.eeprom = eeprom;
    line.device.fixChecksum();
    QString error;
    if (!line.start(faults, error) || !config.bind(QStringLiteral("COM1"), line.path())) {
        qWarning("dirty line: %s", qPrintable(error));
        return {};
    }
    // Frames are on the line before the tool opens its port.
    QTest::qWait(faults.stream ? 30 : 0);
    return runCtl(QStringLiteral(RK5CTL_PATH), config.path(), {QStringLiteral("read"), file});
}

void TestRk5ctlDirtyLine::initTestCase()
{
    QVERIFY(config.isValid());
    eeprom = randomImage();
    const QString clean = config.path() + QStringLiteral("/clean.e01");
    const CtlRun run = read({}, clean);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    expected = contents(clean);
    QVERIFY(!expected.isEmpty());
}

void TestRk5ctlDirtyLine::readout_data()
{
    QTest::addColumn<DirtyPty::Faults>("faults");
    QTest::addColumn<bool>("mustSucceed");
    QTest::addColumn<QString>("failure"); // first line of a failure's message
    DirtyPty::Faults stream;
    stream.stream = true;
    QTest::newRow("a stream at the start of a readout") << stream << true << QString();
    DirtyPty::Faults endless = stream;
    endless.streamStopsOnRequest = false;
    QTest::newRow("a stream that does not stop")
        << endless << false
        << "\"read system data\"  Übertragungsfehler: das Gerät sendet ununterbrochen    ! "
           "Verbindung prüfen !";
    DirtyPty::Faults stray;
    stray.strayAfterReply = 21 + 100;
    QTest::newRow("a stray byte after a reply") << stray << false << QString();
    DirtyPty::Faults twice;
    twice.doubleReply = 21 + 40;
    QTest::newRow("a second byte for one request") << twice << false << QString();
}

void TestRk5ctlDirtyLine::readout()
{
    QFETCH(DirtyPty::Faults, faults);
    QFETCH(bool, mustSucceed);
    QFETCH(QString, failure);
    const QString file = config.path() + QStringLiteral("/kept.e01");
    const QByteArray old("a file that only a sound readout may replace\n");
    {
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(old) == old.size());
    }
    const CtlRun run = read(faults, file);
    if (mustSucceed)
        QVERIFY2(run.status == 0, qPrintable(run.err));
    if (run.status == 0) {
        QCOMPARE(contents(file), expected);
        return;
    }
    // The transfer error's status; the file stays as it was.
    QVERIFY2(run.status == 5, qPrintable(run.err));
    QCOMPARE(contents(file), old);
    if (!failure.isEmpty())
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), failure);
    else
        QVERIFY2(run.err.contains(QStringLiteral("Störung auf der Leitung")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestRk5ctlDirtyLine)
#include "tst_rk5ctldirtyline.moc"
