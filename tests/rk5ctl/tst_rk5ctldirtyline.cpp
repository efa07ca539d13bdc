#include "tests/support/aliasfolder.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/dirtypty.h"
#include "tests/support/testdata.h"

Q_DECLARE_METATYPE(DirtyPty::Faults)

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every "bei Byte N" of a message names a cell of the image (or a system data byte).
bool namesOnlyCells(const QString& message)
{
    static const QRegularExpression byte(QStringLiteral("bei Byte (\\d+)"));
    for (const QRegularExpressionMatch& m : byte.globalMatch(message)) {
        if (m.captured(1).toInt() > 127)
            return false;
    }
    return true;
}

// A diagnostic frame of type 2 (detector 3 reports), as a receiver streams it.
const QByteArray infoFrame("\x02\x00\x03\x01\x5a\xc8\x00", 7);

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
    void streamingReceiver_data();
    void streamingReceiver();
    void lostLine_data();
    void lostLine();

private:
    CtlRun read(const DirtyPty::Faults& faults, const QString& file);
    CtlRun ctl(const DirtyPty::Faults& faults, const QStringList& arguments);

    AliasFolder config;
    ImageArray eeprom{};
    QByteArray expected; // the file a clean readout writes
    QString cleanFile;
    QString expectedInfo; // what info says of a clean line
};

CtlRun TestRk5ctlDirtyLine::read(const DirtyPty::Faults& faults, const QString& file)
{
    return ctl(faults, {QStringLiteral("read"), file});
}

CtlRun TestRk5ctlDirtyLine::ctl(const DirtyPty::Faults& faults, const QStringList& arguments)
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
    return runCtl(QStringLiteral(RK5CTL_PATH), config.path(), arguments);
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
    cleanFile = clean;
    const CtlRun info = ctl({}, {QStringLiteral("info")});
    QVERIFY2(info.status == 0, qPrintable(info.err));
    expectedInfo = info.out;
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
    // A stray byte and, later, the device's own reply to the last request: the
    // stray byte must not end up in cell 127, however late the reply comes.
    for (const int lateMs : {8, 50, 200, 900}) {
        DirtyPty::Faults late;
        late.lateLastReplyMs = lateMs;
        QTest::addRow("the last reply %d ms behind a stray byte", lateMs)
            << late << false << QString();
    }
    DirtyPty::Faults strayEachTime;
    strayEachTime.strayBeforeCell = 9;
    QTest::newRow("a stray byte ahead of cell 9, each time") << strayEachTime << false << QString();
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
    QVERIFY2(namesOnlyCells(run.err), qPrintable(run.err));
    QCOMPARE(contents(file), old);
    if (!failure.isEmpty())
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), failure);
    else
        QVERIFY2(run.err.contains(QStringLiteral("Störung auf der Leitung")), qPrintable(run.err));
}

void TestRk5ctlDirtyLine::streamingReceiver_data()
{
    QTest::addColumn<int>("framesPerSecond"); // 0: back to back
    QTest::addColumn<bool>("info");
    QTest::newRow("60 frames/s, read") << 60 << false;
    QTest::newRow("60 frames/s, info") << 60 << true;
    QTest::newRow("back to back, read") << 0 << false;
    QTest::newRow("back to back, info") << 0 << true;
}

// A receiver still streaming its diagnostic frames when the readout starts,
// until a request reaches it: a frame it starts just then goes out ahead of the
// replies. Such a readout may be refused as disturbed, but is never taken for
// another device or for data that are not the device's, and mostly succeeds.
void TestRk5ctlDirtyLine::streamingReceiver()
{
    QFETCH(int, framesPerSecond);
    QFETCH(bool, info);
    DirtyPty::Faults faults;
    faults.stream = true;
    faults.framesPerSecond = framesPerSecond;
    faults.frame = infoFrame;
    const QString file = config.path() + QStringLiteral("/streamed.e01");
    int right = 0;
    QStringList wrong;
    for (int i = 0; i < 10; ++i) {
        QFile::remove(file);
        const CtlRun run = info ? ctl(faults, {QStringLiteral("info")}) : read(faults, file);
        const bool correct = info ? run.out == expectedInfo : contents(file) == expected;
        if (run.status == 0 && correct)
            ++right;
        else if (run.status != 5 || !run.err.contains(QStringLiteral("Störung auf der Leitung")))
            wrong << QStringLiteral("status %1: %2%3").arg(run.status).arg(run.err, run.out);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY2(right >= 8, qPrintable(QString::number(right)));
}

void TestRk5ctlDirtyLine::lostLine_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("replies"); // before the device end closes
    QTest::addColumn<QString>("consequence");
    QTest::newRow("readout") << false << 21 + 50 << QString();
    QTest::newRow("programming") << true << 21 + 33
                                 << "Programmierung abgebrochen: das Gerät enthält eine "
                                    "unvollständige Konfiguration !!! Bitte erneut programmieren";
    QTest::newRow("verify") << true << 21 + 100 + 50
                            << "Verify abgebrochen: die Daten im Gerät sind nicht geprüft !!! "
                               "Bitte erneut programmieren";
}

// The adapter pulled during a transfer: the port is lost, said at once with its
// cause; a programming cut short says that the device must be programmed again.
void TestRk5ctlDirtyLine::lostLine()
{
    QFETCH(bool, programming);
    QFETCH(int, replies);
    QFETCH(QString, consequence);
    DirtyPty::Faults faults;
    faults.hangUpAfterReplies = replies;
    const QString file = config.path() + QStringLiteral("/lost.e01");
    QFile::remove(file);
    const CtlRun run =
        programming ? ctl(faults, {QStringLiteral("program"), cleanFile}) : read(faults, file);
    QVERIFY2(run.status == 4, qPrintable(QString::number(run.status) + run.err));
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2, qPrintable(run.err));
    QString first = QStringLiteral("!!! Verbindung zu COM1 unterbrochen !!!");
    if (!consequence.isEmpty())
        first += QStringLiteral("  ") + consequence;
    QCOMPARE(lines.first(), first);
    QVERIFY2(lines.at(1).contains(QStringLiteral("COM1")), qPrintable(run.err)); // the cause
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestRk5ctlDirtyLine)
#include "tst_rk5ctldirtyline.moc"
