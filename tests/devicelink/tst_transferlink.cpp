#include "beepcounter.h"
#include "linkcontrol.h"
#include "linkhost.h"
#include "simulatedline.h"
#include "testdata.h"
#include "transferlink.h"

#include <QtTest>
#include <memory>

using Type = DeviceSimulator::DeviceType;
Q_DECLARE_METATYPE(const DeviceProfile*)
Q_DECLARE_METATYPE(DeviceSimulator::DeviceType)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Outcome::Kind)
Q_DECLARE_METATYPE(TransferPhase)

namespace {

// Records what the transfer asks of its window and its timers.
class RecordingHost : public LinkHost, public LinkControl
{
public:
    void armReplyTimer() override { replyTimer = true; }
    void stopReplyTimer() override { replyTimer = false; }
    void startResetTimer() override { resetTimer = true; }
    void stopResetTimer() override { resetTimer = false; }
    void armQuietTimer(int ms) override { quietMs = ms; }
    void stopQuietTimer() override { quietMs = -1; }
    void showGauge(bool visible) override { gaugeVisible = visible; }
    void setGauge(int percent) override { gauge << percent; }
    QString infoText() const override { return info; }
    void setInfo(const QString& text, InfoColour c) override
    {
        info = text;
        colour = c;
    }
    void setInfoText(const QString& text) override { info = text; }
    void setInfoColour(InfoColour c) override { colour = c; }
    void setTransferControlsEnabled(bool enabled) override { controlsEnabled = enabled; }
    void showSysListing(const QStringList& lines) override { listing = lines; }
    void setFirmwarePanel(bool visible, const QString& minVersion) override
    {
        panelVisible = visible;
        minver = minVersion;
    }
    void showdata() override { ++refreshes; }

    bool replyTimer = false;
    bool resetTimer = false;
    int quietMs = -1; // the quiet timer's interval while it runs
    bool gaugeVisible = false;
    QList<int> gauge;
    QString info;
    InfoColour colour = InfoColour::Black;
    bool controlsEnabled = true;
    QStringList listing;
    bool panelVisible = false;
    QString minver;
    int refreshes = 0;
};

// Puts a stray byte right behind the reply to request `behind`, as a line does
// that carries other traffic too.
class StrayByteLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        const bool sent = SimulatedLine::transmit(bytes);
        if (requests.size() == behind + 1)
            inject(QByteArray("\x07"));
        return sent;
    }

    int behind = -1;
};

// A line with more on it than the device's replies: frames a receiver streams
// from the start (up to `streamFrames` of them, or without end), and extra bytes
// right behind the reply to the request `follow` (`once`: only the first time).
class DirtyLine : public SimulatedLine
{
public:
    bool transmit(const QByteArray& bytes) override
    {
        // A receiver stops streaming when a request reaches it, once the frame
        // on its way is out; the reply comes behind that frame.
        if (streaming && stopsOnRequest)
            streaming = false;
        const bool sent = SimulatedLine::transmit(bytes);
        if (!follow.isEmpty() && bytes.startsWith(follow) && !(once && followed > 0)) {
            ++followed;
            inject(extra);
        }
        return sent;
    }
    // The receiver sends its next frame (while it streams).
    void sendFrame()
    {
        if (!streaming)
            return;
        inject(QByteArray("\x01\x10\x85\x00\x21\x42\x63", 7));
        if (streamFrames > 0 && --streamFrames == 0)
            streaming = false;
    }

    bool streaming = false;
    bool stopsOnRequest = true;
    int streamFrames = 0; // 0: no end
    QByteArray follow;
    QByteArray extra;
    bool once = false;
    int followed = 0;
};

Type typeOf(const DeviceProfile* profile)
{
    if (profile == &outputUnitProfile)
        return Type::OutputUnit;
    return profile == &detectorProfile ? Type::Detector : Type::Receiver;
}

// One tool's link against one simulated device, with no real time: replies are
// delivered by run(), the reply timeout fires only when the test says so.
struct Bench
{
    explicit Bench(const DeviceProfile& profile, Type deviceType)
        : profile(profile), line(deviceType), link(profile, image, line, host, host)
    {}
    explicit Bench(const DeviceProfile& profile) : Bench(profile, typeOf(&profile)) {}

    // Delivers every reply the device has sent, as the characters-received event
    // does, and lets the quiet timer run out whenever the line is quiet.
    void run()
    {
        for (;;) {
            while (line.hasPending())
                link.receive();
            if (!quiet())
                return;
        }
    }
    // The quiet timer runs out, if it runs.
    bool quiet()
    {
        if (host.quietMs < 0)
            return false;
        host.quietMs = -1;
        link.quietEnd();
        return true;
    }
    void timeout()
    {
        QVERIFY(host.replyTimer);
        link.replyTimeout();
    }
    QByteArray request(int i) const { return line.requests.value(i); }

    const DeviceProfile& profile;
    ConfigImage image;
    RecordingHost host;
    SimulatedLine line;
    TransferLink link;
};

// The window's link on a dirty line, driven as the event loop would: frames,
// replies and the quiet timer, until the transfer ends or time would run out.
struct DirtyBench
{
    explicit DirtyBench(const DeviceProfile& profile = receiverProfile)
        : link(profile, image, line, host, host)
    {
        line.device.eeprom = randomImage();
        line.device.fixChecksum();
        image.EDATA = randomImage();
    }

    void run()
    {
        for (int round = 0; round < 1000 && link.busy(); ++round) {
            line.sendFrame();
            while (line.hasPending())
                link.receive();
            if (host.quietMs >= 0 && !line.streaming) {
                host.quietMs = -1;
                link.quietEnd();
            }
        }
        if (link.busy() && host.replyTimer)
            link.replyTimeout(); // no end in sight: the reply timeout runs out
    }

    ConfigImage image;
    RecordingHost host;
    DirtyLine line;
    TransferLink link;
};

void verifyIdle(const Bench& b)
{
    QVERIFY(!b.link.busy());
    QVERIFY(!b.host.gaugeVisible);
    QVERIFY(!b.host.replyTimer);
    QCOMPARE(b.host.quietMs, -1);
    QVERIFY(b.host.controlsEnabled);
}

} // namespace

class TestTransferLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readout_data();
    void readout();
    void readoutChecksumError();
    void programmingAndVerify_data();
    void programmingAndVerify();
    void verifyFailureRestoresProgrammedImage();
    void timeouts_data();
    void timeouts();
    void wrongDevice();
    void detectorFirmwareWarning();
    void reset();
    void strayBytesAreNoReplies_data();
    void strayBytesAreNoReplies();
    void lateReplyLeavesTheFailure();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void noSecondTransferOnTop();
    void resetEndsRunningTransfer();
    void outcomeWords_data();
    void outcomeWords();
    void outcomeOfTransfer_data();
    void outcomeOfTransfer();
    void dirtyLine_data();
    void dirtyLine();
    void quietWaitDropsAndAsksToStop();
    void resetCutsProgrammingShort_data();
    void resetCutsProgrammingShort();
};

void TestTransferLink::readout_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("sysGaugeTop");
    QTest::newRow("receiver") << &receiverProfile << 149 << 100;
    QTest::newRow("output unit") << &outputUnitProfile << 139 << 50;
    QTest::newRow("detector") << &detectorProfile << 149 << 100;
}

void TestTransferLink::readout()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, requests);
    QFETCH(int, sysGaugeTop);
    Bench b(*profile);
    b.line.device.eeprom = randomImage();
    b.line.device.fixChecksum();
    b.image.SDATA.fill(0xAA);

    b.link.startReadout();
    QCOMPARE(b.host.info, QStringLiteral("\"read system data\""));
    QVERIFY(b.host.gaugeVisible);
    QVERIFY(!b.host.controlsEnabled);
    b.run();

    QCOMPARE(b.line.requests.size(), requests);
    const int sys = profile->sysDataCount;
    for (int i = 0; i < sys; ++i)
        QCOMPARE(b.request(i), QByteArray::fromRawData("\x85", 1) + char(i));
    for (int i = 0; i < 128; ++i)
        QCOMPARE(b.request(sys + i), QByteArray::fromRawData("\x84", 1) + char(i));

    QCOMPARE(b.image.EDATA, b.line.device.eeprom);
    for (int i = 0; i < 21; ++i)
        QCOMPARE(b.image.SDATA[i], i < sys ? b.line.device.sysData[i] : std::uint8_t(0xAA));
    QCOMPARE(b.host.listing.size(), sys);
    QCOMPARE(b.host.listing.first(),
             TransferLink::sysListingLine(0, std::uint8_t(b.line.device.sysData[0])));
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(b.host.colour, InfoColour::Black);
    QCOMPARE(b.host.refreshes, 1);
    // 0 at the start, the system data phase up to sysGaugeTop, 0 again, the image
    // phase up to 100.
    QCOMPARE(b.host.gauge.mid(0, 3), (QList<int>{0, 0, 5}));
    QCOMPARE(b.host.gauge.at(sys), sysGaugeTop);
    QCOMPARE(b.host.gauge.at(sys + 1), 0);
    QCOMPARE(b.host.gauge.last(), 100);
    verifyIdle(b);
}

void TestTransferLink::readoutChecksumError()
{
    Bench b(receiverProfile);
    b.line.device.eeprom = randomImage();
    b.line.device.spoilChecksum();
    b.link.startReadout();
    b.run();
    QCOMPARE(b.image.EDATA, b.line.device.eeprom);
    QCOMPARE(b.host.info, QStringLiteral("EEPROM Checksum-Fehler"));
    QCOMPARE(b.host.colour, InfoColour::Red);
    verifyIdle(b);
}

void TestTransferLink::programmingAndVerify_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("readbackDiffersAt");
    QTest::addColumn<bool>("passes");
    QTest::newRow("receiver") << &receiverProfile << 249 << -1 << true;
    QTest::newRow("output unit") << &outputUnitProfile << 239 << -1 << true;
    QTest::newRow("detector") << &detectorProfile << 249 << -1 << true;
    QTest::newRow("receiver, cell 90 unverified") << &receiverProfile << 249 << 90 << true;
    QTest::newRow("receiver, cell 99 unverified") << &receiverProfile << 249 << 99 << true;
    QTest::newRow("receiver, checksum cell") << &receiverProfile << 249 << 89 << false;
    QTest::newRow("detector, cell 95") << &detectorProfile << 249 << 95 << false;
    QTest::newRow("output unit, cell 0") << &outputUnitProfile << 239 << 0 << false;
}

void TestTransferLink::programmingAndVerify()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, requests);
    QFETCH(int, readbackDiffersAt);
    QFETCH(bool, passes);
    Bench b(*profile);
    b.line.device.faults.readbackDiffersAt = readbackDiffersAt;
    const ImageArray deviceBefore = randomImage();
    b.line.device.eeprom = deviceBefore;
    b.image.EDATA = randomImage();

    b.link.startProgramming();
    const ImageArray sent = b.image.EDATA;
    QVERIFY2(checksumOk(sent, *profile), "the checksum is stored before the first request");
    b.run();

    QCOMPARE(b.line.requests.size(), requests);
    const int sys = profile->sysDataCount;
    for (int i = 0; i < 100; ++i)
        QCOMPARE(b.request(sys + i), QByteArray("\x86") + char(i) + char(sent[i]));
    QCOMPARE(b.request(sys + 100), QByteArray("\x84") + char(0));
    for (int i = 0; i < 128; ++i)
        QCOMPARE(b.line.device.eeprom[i], i < 100 ? sent[i] : deviceBefore[i]);
    QCOMPARE(b.image.VDATA, sent);

    if (passes) {
        QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich übertragen"));
        QCOMPARE(b.host.colour, InfoColour::Black);
        // The readback is the working image now: cells 100..127 are the device's.
        for (int i = 0; i < 128; ++i) {
            const std::uint8_t expected = i < 100 ? sent[i] : deviceBefore[i];
            if (i != readbackDiffersAt)
                QCOMPARE(b.image.EDATA[i], expected);
        }
    } else {
        QCOMPARE(b.host.info, QStringLiteral("Fehler EEPROM Verify !!!"));
        QCOMPARE(b.host.colour, InfoColour::Red);
        QCOMPARE(b.image.EDATA, sent);
    }
    QCOMPARE(b.host.refreshes, 1);
    verifyIdle(b);
}

void TestTransferLink::verifyFailureRestoresProgrammedImage()
{
    // Cells 100..127 of the working image differ from the device's: after a failed
    // verify all 128 cells are again what was programmed, not the readback.
    Bench b(detectorProfile);
    b.line.device.eeprom = randomImage();
    b.line.device.faults.readbackDiffersAt = 3;
    b.image.EDATA = randomImage();
    for (int i = 100; i < 128; ++i)
        b.image.EDATA[i] = std::uint8_t(b.line.device.eeprom[i] ^ 0x55);
    b.link.startProgramming();
    const ImageArray sent = b.image.EDATA;
    b.run();
    QCOMPARE(b.image.EDATA, sent);
    QCOMPARE(b.image.VDATA, sent);
    QCOMPARE(b.host.info, QStringLiteral("Fehler EEPROM Verify !!!"));
}

void TestTransferLink::timeouts_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("silentAfter");
    QTest::addColumn<int>("wrongEchoAt");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");
    QTest::newRow("no device") << false << 0 << -1 << timeoutText("read system data", 0) << 1;
    QTest::newRow("system byte 5") << false << 5 << -1 << timeoutText("read system data", 5) << 6;
    QTest::newRow("first image request")
        << false << 21 << -1 << timeoutText("read config data", 0) << 22;
    QTest::newRow("after image cell 56")
        << false << 21 + 57 << -1 << timeoutText("read config data", 57) << 21 + 58;
    QTest::newRow("unconfirmed echo at cell 40")
        << true << -1 << 40 << timeoutText("write config data", 40) << 21 + 41;
    QTest::newRow("first write") << true << 21 << -1 << timeoutText("write config data", 0) << 22;
    QTest::newRow("verify cell 127")
        << true << 21 + 100 + 127 << -1 << timeoutText("verify config data", 127) << 249;
}

void TestTransferLink::timeouts()
{
    QFETCH(bool, programming);
    QFETCH(int, silentAfter);
    QFETCH(int, wrongEchoAt);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    BeepCounter beeps;
    Bench b(receiverProfile);
    b.line.device.faults.silentAfter = silentAfter;
    b.line.device.faults.wrongEchoAt = wrongEchoAt;
    const ImageArray before = b.image.EDATA;
    programming ? b.link.startProgramming() : b.link.startReadout();
    b.run();
    QCOMPARE(b.line.requests.size(), requests);
    QVERIFY(b.link.busy());
    b.timeout();
    QCOMPARE(b.host.info, expected);
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(beeps.count, 1);
    QCOMPARE(b.host.refreshes, 0);
    if (!programming)
        QCOMPARE(b.image.EDATA, before);
    verifyIdle(b);
}

void TestTransferLink::wrongDevice()
{
    Bench b(receiverProfile, Type::OutputUnit);
    b.link.startReadout();
    b.run();
    QCOMPARE(b.line.requests.size(), 21);
    QCOMPARE(b.host.info, QString::fromUtf8(receiverProfile.wrongDeviceText));
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(int(b.image.SDATA[0]), 33);
    QCOMPARE(b.host.listing.size(), 21);
    QCOMPARE(b.host.listing.first(), QStringLiteral(" 0:  033   00100001"));
    QCOMPARE(b.link.progress().position, 255);
    QCOMPARE(b.host.refreshes, 0);
    verifyIdle(b);
}

void TestTransferLink::detectorFirmwareWarning()
{
    BeepCounter beeps;
    Bench b(detectorProfile);
    b.line.device.setFirmware(1, 1);
    b.line.device.setDeviceCode(1); // refused, and still warned about
    b.link.startReadout();
    b.run();
    QVERIFY(b.host.panelVisible);
    QCOMPARE(b.host.minver, QStringLiteral(" v1.02"));
    QCOMPARE(beeps.take(), 1);

    b.line.device.setFirmware(1, 2);
    b.line.device.setDeviceCode(16);
    b.link.startReadout();
    b.run();
    QVERIFY(!b.host.panelVisible);
    QCOMPARE(beeps.take(), 0);
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));

    Bench receiver(receiverProfile);
    receiver.line.device.setFirmware(1, 1);
    receiver.link.startReadout();
    receiver.run();
    QVERIFY(!receiver.host.panelVisible);
    QCOMPARE(beeps.take(), 0);
}

void TestTransferLink::reset()
{
    Bench b(receiverProfile);
    b.host.setInfo(QStringLiteral("x"), InfoColour::Red);
    b.link.sendReset();
    QCOMPARE(b.line.requests, QList<QByteArray>{QByteArray("\x85\xfe")});
    QCOMPARE(b.line.device.resetCount(), 1);
    QCOMPARE(b.host.info, QStringLiteral("\"reset module\""));
    QCOMPARE(b.host.colour, InfoColour::Red); // the colour is left as it was
    QVERIFY(b.host.resetTimer);
    QVERIFY(!b.host.replyTimer);
    QVERIFY(!b.host.controlsEnabled);
    b.link.resetWindowEnd();
    QCOMPARE(b.host.info, QStringLiteral("Reset-Gerät"));
    QCOMPARE(b.host.colour, InfoColour::Black);
    QVERIFY(!b.host.resetTimer);
    verifyIdle(b);
}

void TestTransferLink::strayBytesAreNoReplies_data()
{
    // Stray bytes: those already waiting when the transfer starts (a killed run's
    // replies, frames a receiver streamed), and one arriving right behind the
    // reply to request `behind` (taken for the next reply, it would shift all
    // others; it disturbs the transfer, which starts once more).
    QTest::addColumn<bool>("programming");
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<int>("behind");
    QTest::newRow("readout, old replies waiting") << false << QByteArray("\x01\x02\x01") << -1;
    QTest::newRow("readout, byte behind a system reply") << false << QByteArray() << 3;
    QTest::newRow("readout, byte behind an image reply") << false << QByteArray() << 21 + 40;
    QTest::newRow("programming, frame waiting") << true << QByteArray("\x02\x00\x05\x05") << -1;
    QTest::newRow("programming, byte behind a verify reply")
        << true << QByteArray() << 21 + 100 + 5;
}

void TestTransferLink::strayBytesAreNoReplies()
{
    QFETCH(bool, programming);
    QFETCH(QByteArray, waiting);
    QFETCH(int, behind);
    StrayByteLine line;
    line.behind = behind;
    line.device.eeprom = randomImage();
    line.device.fixChecksum();
    ConfigImage image;
    image.EDATA = randomImage();
    RecordingHost host;
    TransferLink link(receiverProfile, image, line, host, host);
    ImageArray programmed = image.EDATA;
    storeChecksum(programmed, receiverProfile);
    line.open(); // the bytes wait in the port, which the start reopens
    line.inject(waiting);

    programming ? link.startProgramming() : link.startReadout();
    do {
        while (line.hasPending())
            link.receive();
    } while (std::exchange(host.quietMs, -1) >= 0 && (link.quietEnd(), true));

    // The attempt that met the stray byte, up to the request sent with it waiting.
    const int restart = behind >= 0 ? behind + 2 : 0;
    QCOMPARE(line.requests.size(), restart + (programming ? 249 : 149));
    QCOMPARE(image.SDATA[0], line.device.sysData[0]);
    QCOMPARE(host.info, programming ? QStringLiteral("Daten erfolgreich übertragen")
                                    : QStringLiteral("Daten erfolgreich gelesen"));
    // The working image is the device's, whose cells 0..99 were programmed.
    QCOMPARE(image.EDATA, line.device.eeprom);
    if (programming)
        QVERIFY(std::equal(programmed.begin(), programmed.begin() + 100, image.EDATA.begin()));
    QVERIFY(!link.busy());
}

// A reply after the timeout neither changes the failure's message and colour
// nor reaches the next transfer.
void TestTransferLink::lateReplyLeavesTheFailure()
{
    Bench b(receiverProfile);
    b.line.device.faults.neverAnswer = true;
    b.link.startReadout();
    b.run();
    b.timeout();
    const QString failure = timeoutText("read system data", 0);
    QCOMPARE(b.host.info, failure);
    const ConfigImage before = b.image;

    b.line.inject(QByteArray("\x01"));
    b.run();
    QCOMPARE(b.host.info, failure);
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(b.image.RXTXData, before.RXTXData);
    QVERIFY(b.line.requests.size() == 1);

    // Another late reply is still in the port when the next readout starts.
    b.line.inject(QByteArray("\x01"));
    b.line.device.faults.neverAnswer = false;
    b.line.device.eeprom = randomImage();
    b.line.device.fixChecksum();
    b.link.startReadout();
    b.run();
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(b.image.EDATA, b.line.device.eeprom);
}

void TestTransferLink::portThatCannotBeOpened_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("readout") << 0;
    QTest::newRow("programming") << 1;
    QTest::newRow("reset") << 2;
}

void TestTransferLink::portThatCannotBeOpened()
{
    QFETCH(int, command);
    BeepCounter beeps;
    Bench b(receiverProfile);
    b.line.openable = {QStringLiteral("COM2")};
    const ImageArray before = b.image.EDATA;
    (command == 0)   ? b.link.startReadout()
    : (command == 1) ? b.link.startProgramming()
                     : b.link.sendReset();
    QVERIFY(b.line.requests.isEmpty());
    QCOMPARE(beeps.count, 1);
    QCOMPARE(b.host.info, QStringLiteral("!!! Fehler bei Öffnen von COM1 !!!"));
    QCOMPARE(b.host.colour, InfoColour::Red);
    QVERIFY(!b.host.resetTimer);
    QCOMPARE(b.image.EDATA, before);
    verifyIdle(b);
}

void TestTransferLink::noSecondTransferOnTop()
{
    Bench b(receiverProfile);
    b.link.startReadout();
    b.quiet();
    QVERIFY(!b.host.controlsEnabled);
    b.link.startProgramming();
    b.link.startReadout();
    QCOMPARE(b.line.requests.size(), 1);
    QCOMPARE(b.line.openCount, 1);
    QVERIFY(b.link.progress().transfer != Transfer::Programming);
    b.run();
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));
}

void TestTransferLink::resetEndsRunningTransfer()
{
    Bench b(receiverProfile);
    b.line.device.faults.silentAfter = 3;
    b.link.startReadout();
    b.run();
    QVERIFY(b.link.progress().transfer == Transfer::Readout &&
            b.link.phase() == TransferPhase::SystemData);
    b.link.sendReset();
    QCOMPARE(b.link.phase(), TransferPhase::Reset);
    QCOMPARE(b.link.progress().position, 254);
    const ConfigImage before = b.image;
    const int sent = b.line.requests.size();
    b.line.inject(QByteArray("\x01\x02"));
    b.run(); // the late reply and a stray byte are dropped
    QCOMPARE(b.line.requests.size(), sent);
    QCOMPARE(b.image.RXTXData, before.RXTXData);
    QCOMPARE(b.image.EDATA, before.EDATA);
    b.link.resetWindowEnd();
    QCOMPARE(b.host.info, QStringLiteral("Reset-Gerät"));
    verifyIdle(b);
}

Outcome outcomeOf(Outcome::Kind kind, Transfer transfer, TransferPhase phase, int position = 0)
{
    Outcome o;
    o.kind = kind;
    o.transfer = transfer;
    o.phase = phase;
    o.position = position;
    return o;
}

void TestTransferLink::outcomeWords_data()
{
    using K = Outcome::Kind;
    using P = TransferPhase;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    const QString read = QStringLiteral("Daten erfolgreich gelesen");
    QTest::newRow("readout") << outcomeOf(K::Ok, Transfer::Readout, P::Readout, 128) << read
                             << false;
    QTest::newRow("comparison") << outcomeOf(K::Ok, Transfer::Comparison, P::Readout) << read
                                << false;
    QTest::newRow("programming") << outcomeOf(K::Ok, Transfer::Programming, P::Verify)
                                 << "Daten erfolgreich übertragen" << false;
    QTest::newRow("reset") << outcomeOf(K::Ok, Transfer::Reset, P::Reset) << "Reset-Gerät" << false;
    QTest::newRow("no reply at 0") << outcomeOf(K::NoReply, Transfer::Readout, P::SystemData)
                                   << timeoutText("read system data", 0) << true;
    QTest::newRow("no reply at 57") << outcomeOf(K::NoReply, Transfer::Comparison, P::Readout, 57)
                                    << timeoutText("read config data", 57) << true;
    QTest::newRow("no reply in verify")
        << outcomeOf(K::NoReply, Transfer::Programming, P::Verify, 127)
        << timeoutText("verify config data", 127) << true;
    QTest::newRow("echo refused") << outcomeOf(K::EchoRefused, Transfer::Programming,
                                               P::Programming, 40)
                                  << timeoutText("write config data", 40) << true;
    Outcome wrong = outcomeOf(K::WrongDevice, Transfer::Readout, P::SystemData);
    wrong.deviceCode = 33;
    QTest::newRow("wrong device") << wrong << QString::fromUtf8(receiverProfile.wrongDeviceText)
                                  << true;
    QTest::newRow("verify failed")
        << outcomeOf(K::VerifyFailed, Transfer::Programming, P::Verify, 128)
        << "Fehler EEPROM Verify !!!" << true;
    QTest::newRow("checksum") << outcomeOf(K::ChecksumError, Transfer::Readout, P::Readout, 128)
                              << "EEPROM Checksum-Fehler" << true;
    Outcome port = outcomeOf(K::PortFailed, Transfer::Readout, P::Idle);
    port.port = QStringLiteral("COM7");
    port.cause = QStringLiteral("Kein Gerät /dev/ttyS6");
    QTest::newRow("port") << port << "!!! Fehler bei Öffnen von COM7 !!!" << true;
    QTest::newRow("line busy") << outcomeOf(K::LineBusy, Transfer::Readout, P::SystemData)
                               << "\"read system data\"  Übertragungsfehler: das Gerät sendet "
                                  "ununterbrochen    ! Verbindung prüfen !"
                               << true;
    QTest::newRow("disturbed")
        << outcomeOf(K::Disturbed, Transfer::Readout, P::Readout, 101)
        << "\"read config data\"  Übertragungsfehler bei Byte 101    ! Störung auf der Leitung !"
        << true;
    QTest::newRow("programming cut short")
        << outcomeOf(K::Interrupted, Transfer::Programming, P::Programming, 73)
        << "Programmierung abgebrochen: das Gerät enthält eine unvollständige Konfiguration !!! "
           "Bitte erneut programmieren"
        << true;
    QTest::newRow("verify cut short")
        << outcomeOf(K::Interrupted, Transfer::Programming, P::Verify, 12)
        << "Verify abgebrochen: die Daten im Gerät sind nicht geprüft !!! Bitte erneut "
           "programmieren"
        << true;
}

// One function words every outcome; the windows and rk5ctl show nothing else.
void TestTransferLink::outcomeWords()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QFETCH(bool, red);
    const InfoLine shown = infoLine(outcome, receiverProfile);
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.colour, red ? InfoColour::Red : InfoColour::Black);
    QCOMPARE(shown.detail, outcome.cause);
}

void TestTransferLink::outcomeOfTransfer_data()
{
    using K = Outcome::Kind;
    QTest::addColumn<bool>("programming");
    QTest::addColumn<Type>("device");
    QTest::addColumn<int>("fault"); // 0 none, 1 silent after, 2 wrong echo, 3 readback, 4 checksum
    QTest::addColumn<int>("at");
    QTest::addColumn<Outcome::Kind>("kind");
    QTest::addColumn<TransferPhase>("phase");
    QTest::addColumn<int>("position");
    QTest::newRow("readout") << false << Type::Receiver << 0 << 0 << K::Ok << TransferPhase::Readout
                             << 128;
    QTest::newRow("programming") << true << Type::Receiver << 0 << 0 << K::Ok
                                 << TransferPhase::Verify << 128;
    QTest::newRow("no device") << false << Type::Receiver << 1 << 0 << K::NoReply
                               << TransferPhase::SystemData << 0;
    QTest::newRow("silent at cell 57")
        << false << Type::Receiver << 1 << 21 + 57 << K::NoReply << TransferPhase::Readout << 57;
    QTest::newRow("silent in verify")
        << true << Type::Receiver << 1 << 21 + 100 + 3 << K::NoReply << TransferPhase::Verify << 3;
    QTest::newRow("echo refused") << true << Type::Receiver << 2 << 40 << K::EchoRefused
                                  << TransferPhase::Programming << 40;
    QTest::newRow("wrong device") << false << Type::OutputUnit << 0 << 0 << K::WrongDevice
                                  << TransferPhase::SystemData << 0;
    QTest::newRow("readback differs")
        << true << Type::Receiver << 3 << 50 << K::VerifyFailed << TransferPhase::Verify << 128;
    QTest::newRow("checksum") << false << Type::Receiver << 4 << 0 << K::ChecksumError
                              << TransferPhase::Readout << 128;
}

// Each way a transfer ends is a value with its particulars, and the info line
// shows that value's words.
void TestTransferLink::outcomeOfTransfer()
{
    QFETCH(bool, programming);
    QFETCH(Type, device);
    QFETCH(int, fault);
    QFETCH(int, at);
    QFETCH(Outcome::Kind, kind);
    QFETCH(TransferPhase, phase);
    QFETCH(int, position);
    Bench b(receiverProfile, device);
    b.line.device.eeprom = randomImage();
    b.line.device.fixChecksum();
    if (fault == 1)
        b.line.device.faults.silentAfter = at;
    if (fault == 2)
        b.line.device.faults.wrongEchoAt = at;
    if (fault == 3)
        b.line.device.faults.readbackDiffersAt = at;
    if (fault == 4)
        b.line.device.spoilChecksum();
    programming ? b.link.startProgramming() : b.link.startReadout();
    b.run();
    if (b.link.busy())
        b.timeout();

    const Outcome& o = b.link.outcome();
    QCOMPARE(o.kind, kind);
    QCOMPARE(o.transfer, programming ? Transfer::Programming : Transfer::Readout);
    QCOMPARE(o.phase, phase);
    QCOMPARE(o.position, position);
    if (kind == Outcome::Kind::WrongDevice)
        QCOMPARE(o.deviceCode, 33);
    QCOMPARE(o.cells, kind == Outcome::Kind::VerifyFailed ? QList<int>{at} : QList<int>{});
    const InfoLine shown = infoLine(o, receiverProfile);
    QCOMPARE(b.host.info, shown.text);
    QCOMPARE(b.host.colour, shown.colour);
    verifyIdle(b);
}

void TestTransferLink::dirtyLine_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("streamFrames");  // frames already streaming at the start
    QTest::addColumn<QByteArray>("follow"); // the request whose reply gets company
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("once");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("failure");
    const QByteArray none;
    const QString disturbed = QStringLiteral("    ! Störung auf der Leitung !");
    QTest::newRow("a stream at the start of a readout")
        << false << 5 << none << none << true << true << QString();
    QTest::newRow("a stream at the start of programming")
        << true << 3 << none << none << true << true << QString();
    QTest::newRow("a stray byte behind a reply, once")
        << false << 0 << QByteArray("\x84\x64") << QByteArray("\x07") << true << true << QString();
    QTest::newRow("a stray byte behind a reply, each time")
        << false << 0 << QByteArray("\x84\x64") << QByteArray("\x07") << false << false
        << QStringLiteral("\"read config data\"  Übertragungsfehler bei Byte 101") + disturbed;
    QTest::newRow("a second byte for a system data request")
        << false << 0 << QByteArray("\x85\x03") << QByteArray("\x01") << false << false
        << QStringLiteral("\"read system data\"  Übertragungsfehler bei Byte 4") + disturbed;
    QTest::newRow("a byte behind the last reply")
        << false << 0 << QByteArray("\x84\x7f") << QByteArray(1, '\0') << false << false
        << QStringLiteral("\"read config data\"  Übertragungsfehler bei Byte 128") + disturbed;
    QTest::newRow("a wrong echo, then the right one")
        << true << 0 << QByteArray("\x86\x28") << QByteArray("\x5a") << false << false
        << QStringLiteral("\"write config data\"  Übertragungsfehler bei Byte 40") + disturbed;
    QTest::newRow("a stray byte in the verify")
        << true << 0 << QByteArray("\x84\x10") << QByteArray("\xff") << true << true << QString();
}

// A transfer on a line that carries more than the device's replies may fail,
// but never succeeds with data that are not the device's.
void TestTransferLink::dirtyLine()
{
    QFETCH(bool, programming);
    QFETCH(int, streamFrames);
    QFETCH(QByteArray, follow);
    QFETCH(QByteArray, extra);
    QFETCH(bool, once);
    QFETCH(bool, succeeds);
    QFETCH(QString, failure);
    BeepCounter beeps;
    DirtyBench b;
    b.line.streaming = streamFrames > 0;
    b.line.streamFrames = streamFrames;
    b.line.follow = follow;
    b.line.extra = extra;
    b.line.once = once;
    b.line.open();
    b.line.sendFrame(); // already waiting in the port when the transfer starts
    const ImageArray before = b.image.EDATA;
    ImageArray programmed = before;
    storeChecksum(programmed, receiverProfile);
    if (programming && follow.startsWith('\x86')) {
        // The wrong echo comes first, the device's own behind it.
        b.line.device.faults.wrongEchoAt = std::uint8_t(follow[1]);
        b.line.extra = QByteArray(1, char(programmed[std::uint8_t(follow[1])]));
    }

    programming ? b.link.startProgramming() : b.link.startReadout();
    b.run();

    QVERIFY(!b.link.busy());
    if (succeeds) {
        QCOMPARE(b.link.outcome().kind, Outcome::Kind::Ok);
        QCOMPARE(b.image.EDATA, b.line.device.eeprom);
        if (programming)
            QVERIFY(std::equal(programmed.begin(), programmed.begin() + 100,
                               b.line.device.eeprom.begin()));
        QCOMPARE(beeps.count, 0);
        return;
    }
    QCOMPARE(b.link.outcome().kind, Outcome::Kind::Disturbed);
    QCOMPARE(b.host.info, failure);
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(beeps.count, 1);
    QCOMPARE(b.host.refreshes, 0);
    QCOMPARE(b.image.EDATA, programming ? programmed : before);
    QCOMPARE(b.line.followed, 2); // tried once more from the start
}

// Before the first request the link drops what comes in until the line has
// been quiet for a few byte times. A device that keeps sending is asked to stop
// once; one that does not fails the transfer when the reply timeout runs out.
void TestTransferLink::quietWaitDropsAndAsksToStop()
{
    BeepCounter beeps;
    DirtyBench b;
    b.link.startReadout();
    QVERIFY(b.line.requests.isEmpty());
    QCOMPARE(b.host.quietMs, TransferLink::quietMs);
    QVERIFY(b.host.replyTimer); // the bound

    b.line.inject(QByteArray(TransferLink::nudgeAfterBytes - 1, '\x33'));
    b.link.receive();
    QVERIFY(b.line.requests.isEmpty());
    QCOMPARE(b.host.quietMs, TransferLink::quietMs);
    b.line.inject(QByteArray("\x33"));
    b.link.receive();
    QCOMPARE(b.line.requests, QList<QByteArray>{QByteArray("\x85\x00", 2)});
    QCOMPARE(b.host.quietMs, TransferLink::quietAfterNudgeMs);
    QVERIFY(!b.line.hasPending()); // its reply was dropped with the rest

    // A device that does not stop: the reply timeout ends the wait.
    for (int i = 0; i < 50; ++i) {
        b.line.inject(QByteArray("\x01\x10\x85"));
        b.link.receive();
    }
    QCOMPARE(b.line.requests.size(), 1); // asked once only
    b.link.replyTimeout();
    QCOMPARE(b.link.outcome().kind, Outcome::Kind::LineBusy);
    QCOMPARE(b.host.info, QStringLiteral("\"read system data\"  Übertragungsfehler: das Gerät "
                                         "sendet ununterbrochen    ! Verbindung prüfen !"));
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(beeps.count, 1);
    QVERIFY(!b.link.busy());
    QCOMPARE(b.host.quietMs, -1);
}

void TestTransferLink::resetCutsProgrammingShort_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("repliesBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::newRow("readout") << false << 21 + 30 << "Reset-Gerät" << false;
    QTest::newRow("programming, system data") << true << 5 << "Reset-Gerät" << false;
    QTest::newRow("programming, cell 73")
        << true << 21 + 73
        << "Programmierung abgebrochen: das Gerät enthält eine unvollständige Konfiguration !!! "
           "Bitte erneut programmieren"
        << true;
    QTest::newRow("verify") << true << 21 + 100 + 12
                            << "Verify abgebrochen: die Daten im Gerät sind nicht geprüft !!! "
                               "Bitte erneut programmieren"
                            << true;
}

// RESET stays the way out of a hung device; when it cuts programming or its
// verify short, the end of the reset window says so in red.
void TestTransferLink::resetCutsProgrammingShort()
{
    QFETCH(bool, programming);
    QFETCH(int, repliesBefore);
    QFETCH(QString, text);
    QFETCH(bool, red);
    Bench b(receiverProfile);
    b.line.device.faults.silentAfter = repliesBefore;
    programming ? b.link.startProgramming() : b.link.startReadout();
    b.run();
    QVERIFY(b.link.busy());
    b.link.sendReset();
    QCOMPARE(b.line.requests.last(), QByteArray("\x85\xfe"));
    QCOMPARE(b.host.info, QStringLiteral("\"reset module\""));
    b.link.resetWindowEnd();
    QCOMPARE(b.host.info, text);
    QCOMPARE(b.host.colour, red ? InfoColour::Red : InfoColour::Black);
    QCOMPARE(b.link.outcome().kind, red ? Outcome::Kind::Interrupted : Outcome::Kind::Ok);
    verifyIdle(b);
}

QTEST_APPLESS_MAIN(TestTransferLink)
#include "tst_transferlink.moc"
