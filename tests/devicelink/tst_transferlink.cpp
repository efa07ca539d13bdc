/*
 * Drives TransferLink through readouts, programming with verify and resets against a simulated
 * device on a scripted line. Each test checks the exact requests sent, the working image, and the
 * host's info line, colour, gauge and timers, or the listener events. Most tests build a Bench
 * from a DeviceProfile, set the device's contents and faults, call one start method, and then call
 * b.run() to deliver the replies. Where the link is left waiting, b.timeout() or resetWindowEnd()
 * ends it. The stray-byte tests wire TransferLink, TransferPresenter and RecordingHost by hand and
 * pump receive() and quietEnd() themselves, because their lines inject bytes the device never
 * sent.
 */
#include "tests/devicelink/linkbench.h"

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
    void lastReplyIsConfirmed_data();
    void lastReplyIsConfirmed();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void noSecondTransferOnTop();
    void resetEndsRunningTransfer();
    void eventsOfEachEnd_data();
    void eventsOfEachEnd();
};

void TestTransferLink::readout_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("sysGaugeTop");
    // The system data, the image and the closing request.
    QTest::newRow("receiver") << &receiverProfile << 150 << 100;
    QTest::newRow("output unit") << &outputUnitProfile << 140 << 50;
    QTest::newRow("detector") << &detectorProfile << 150 << 100;
}

void TestTransferLink::readout()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, requests);
    QFETCH(int, sysGaugeTop);
    Bench b(*profile);
    b.line.device.eeprom = randomImage();
    // fixChecksum makes the device image pass the link's checksum check, so the readout ends as a
    // success rather than a checksum error.
    b.line.device.fixChecksum();
    // Filling SDATA with 0xAA marks the cells the profile does not read. After the readout, cells
    // from sysDataCount up to 20 must still hold it.
    b.image.SDATA.fill(0xAA);

    // The start shows the first phase's name and the gauge, and locks the controls, before any
    // reply has arrived.
    b.link.startReadout();
    QCOMPARE(b.host.info, QStringLiteral("\"read system data\""));
    QVERIFY(b.host.gaugeVisible);
    QVERIFY(!b.host.controlsEnabled);
    b.run();

    QCOMPARE(b.line.requests.size(), requests);
    const int sys = profile->sysDataCount;
    // Each system-data request carries its cell index as its second byte, and each image request
    // carries its cell index 0..127. The closing request equals the first system-data request.
    for (int i = 0; i < sys; ++i)
        QCOMPARE(b.request(i), QByteArray::fromRawData("\x85", 1) + char(i));
    for (int i = 0; i < 128; ++i)
        QCOMPARE(b.request(sys + i), QByteArray::fromRawData("\x84", 1) + char(i));
    QCOMPARE(b.request(sys + 128), QByteArray("\x85\x00", 2));

    QCOMPARE(b.image.EDATA, b.line.device.eeprom);
    for (int i = 0; i < 21; ++i)
        QCOMPARE(b.image.SDATA[i], i < sys ? b.line.device.sysData[i] : std::uint8_t(0xAA));
    // The host gets one listing line per system-data cell read, built by sysListingLine from the
    // index and the cell value.
    QCOMPARE(b.host.listing.size(), sys);
    QCOMPARE(b.host.listing.first(),
             sysListingLine(0, std::uint8_t(b.line.device.sysData[0])));
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(b.host.colour, InfoColour::Black);
    // A successful readout refreshes the host exactly once; the failure tests expect no refresh.
    QCOMPARE(b.host.refreshes, 1);
    // 0 at the start, the system data phase up to sysGaugeTop, 0 again, the image
    // phase up to 100.
    QCOMPARE(b.host.gauge.mid(0, 3), (QList<int>{0, 0, 5}));
    // After the start value, the gauge climbs by 5 per entry, so gauge[i] = 5*(i-1). For 21 cells,
    // index 21 holds 100; for 11 cells, index 11 holds 50.
    QCOMPARE(b.host.gauge.at(sys), sysGaugeTop);
    QCOMPARE(b.host.gauge.at(sys + 1), 0);
    QCOMPARE(b.host.gauge.last(), 100);
    verifyIdle(b);
}

void TestTransferLink::readoutChecksumError()
{
    Bench b(receiverProfile);
    b.line.device.eeprom = randomImage();
    // spoilChecksum makes the image fail the check. The image is still copied into EDATA, but the
    // end is red with the checksum message.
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
    // The system data, the writes, the readback and the closing request.
    QTest::newRow("receiver") << &receiverProfile << 250 << -1 << true;
    QTest::newRow("output unit") << &outputUnitProfile << 240 << -1 << true;
    QTest::newRow("detector") << &detectorProfile << 250 << -1 << true;
    QTest::newRow("receiver, cell 90 unverified") << &receiverProfile << 250 << 90 << true;
    QTest::newRow("receiver, cell 99 unverified") << &receiverProfile << 250 << 99 << true;
    QTest::newRow("receiver, checksum cell") << &receiverProfile << 250 << 89 << false;
    QTest::newRow("detector, cell 95") << &detectorProfile << 250 << 95 << false;
    QTest::newRow("output unit, cell 0") << &outputUnitProfile << 240 << 0 << false;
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
    // startProgramming has already stored the checksum into EDATA, so this copy is exactly what
    // the writes must carry.
    const ImageArray sent = b.image.EDATA;
    QVERIFY2(checksumOk(sent, *profile), "the checksum is stored before the first request");
    b.run();

    QCOMPARE(b.line.requests.size(), requests);
    const int sys = profile->sysDataCount;
    // Only cells 0..99 are written, and each request carries the cell index and its value. The
    // request right after them starts the 128-cell readback at cell 0.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(b.request(sys + i), QByteArray("\x86") + char(i) + char(sent[i]));
    QCOMPARE(b.request(sys + 100), QByteArray("\x84") + char(0));
    for (int i = 0; i < 128; ++i)
        QCOMPARE(b.line.device.eeprom[i], i < 100 ? sent[i] : deviceBefore[i]);
    // VDATA keeps the image that was sent, whatever the verify found.
    QCOMPARE(b.image.VDATA, sent);

    if (passes) {
        QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich übertragen"));
        QCOMPARE(b.host.colour, InfoColour::Black);
        // The readback is the working image now: cells 100..127 are the device's.
        for (int i = 0; i < 128; ++i) {
            const std::uint8_t expected = i < 100 ? sent[i] : deviceBefore[i];
            // The differing cell is skipped because EDATA holds the readback there, which is not
            // the sent value.
            if (i != readbackDiffersAt)
                QCOMPARE(b.image.EDATA[i], expected);
        }
    } else {
        QCOMPARE(b.host.info, QStringLiteral("Fehler EEPROM Verify !!!"));
        QCOMPARE(b.host.colour, InfoColour::Red);
        // A failed verify puts the sent image back into EDATA instead of keeping the readback.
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
    // A readback difference at cell 3 makes the verify fail.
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
    // requests counts the answered requests plus the unanswered one. silentAfter 5 gives 6, and 21
    // + 57 gives 21 + 58, with the message naming image cell 57, the position within the phase.
    // The echo row fails at write 40 after 21 + 41 requests, and verify cell 127 counts 21 + 100 +
    // 127 + 1 = 249.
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
    // After run() the link still waits for the missing reply; timeout() fires the reply timer's
    // expiry.
    QVERIFY(b.link.busy());
    b.timeout();
    QCOMPARE(b.host.info, expected);
    QCOMPARE(b.host.colour, InfoColour::Red);
    // Each failure beeps once and refreshes nothing.
    QCOMPARE(beeps.count, 1);
    QCOMPARE(b.host.refreshes, 0);
    if (!programming)
        QCOMPARE(b.image.EDATA, before);
    verifyIdle(b);
}

void TestTransferLink::wrongDevice()
{
    // The simulated device answers as an output unit, while the link expects a receiver.
    Bench b(receiverProfile, Type::OutputUnit);
    b.link.startReadout();
    b.run();
    // All 21 system-data cells are read before the device is refused, and no image request
    // follows.
    QCOMPARE(b.line.requests.size(), 21);
    QCOMPARE(b.host.info, QString::fromUtf8(receiverProfile.wrongDeviceText));
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(int(b.image.SDATA[0]), 33);
    QCOMPARE(b.host.listing.size(), 21);
    // The listing shows the index, the value in decimal and the value in 8-bit binary: 33 appears
    // as 033 and 00100001.
    QCOMPARE(b.host.listing.first(), QStringLiteral(" 0:  033   00100001"));
    QCOMPARE(b.link.progress().position, 255);
    QCOMPARE(b.host.refreshes, 0);
    verifyIdle(b);
}

void TestTransferLink::detectorFirmwareWarning()
{
    BeepCounter beeps;
    Bench b(detectorProfile);
    // Firmware 1.1 is below the v1.02 shown as the minimum, so the panel opens and one beep
    // sounds. This happens even though device code 1 makes the readout refuse the device.
    b.line.device.setFirmware(1, 1);
    b.line.device.setDeviceCode(1); // refused, and still warned about
    b.link.startReadout();
    b.run();
    QVERIFY(b.host.panelVisible);
    QCOMPARE(b.host.minver, QStringLiteral(" v1.02"));
    // The per-readout counts of 1, then 0, then 0 rely on take() returning only the beeps since
    // the previous take.
    QCOMPARE(beeps.take(), 1);

    b.line.device.setFirmware(1, 2);
    b.line.device.setDeviceCode(16);
    b.link.startReadout();
    b.run();
    QVERIFY(!b.host.panelVisible);
    QCOMPARE(beeps.take(), 0);
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));

    // A receiver with the same old firmware shows no panel, so the firmware warning comes with the
    // detector profile.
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
    // The info line is preset in red, to show that the reset changes only the text.
    b.host.setInfo(QStringLiteral("x"), InfoColour::Red);
    // sendReset sends a single request, arms the reset timer rather than the reply timer, and
    // keeps the controls locked until resetWindowEnd.
    b.link.sendReset();
    QCOMPARE(b.line.requests, QList<QByteArray>{QByteArray("\x85\xfe")});
    QCOMPARE(b.line.device.resetCount(), 1);
    QCOMPARE(b.host.info, QStringLiteral("\"reset module\""));
    QCOMPARE(b.host.colour, InfoColour::Red); // the colour is left as it was
    QVERIFY(b.host.resetTimer);
    QVERIFY(!b.host.replyTimer);
    QVERIFY(!b.host.controlsEnabled);
    // Only the end of the reset window shows the reset text in black and clears the timer.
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
    TransferPresenter presenter(receiverProfile, host);
    // The link gets the presenter as its listener, so the host's info line is filled as in the
    // program.
    TransferLink link(receiverProfile, image, line, host, presenter);
    ImageArray programmed = image.EDATA;
    storeChecksum(programmed, receiverProfile);
    line.open(); // the bytes wait in the port, which the start reopens
    line.inject(waiting);

    programming ? link.startProgramming() : link.startReadout();
    // This drains every pending byte. When the host was asked for a quiet wait (quietMs ≥ 0), it
    // clears that request to -1 and calls quietEnd as if the wait had run out. The loop stops once
    // no quiet wait was asked for.
    do {
        while (line.hasPending())
            link.receive();
    } while (std::exchange(host.quietMs, -1) >= 0 && (link.quietEnd(), true));

    // The attempt that met the stray byte, up to the request sent with it waiting.
    const int restart = behind >= 0 ? behind + 2 : 0;
    // With behind = 3, the first attempt sends requests 0..3 plus the one that met the stray byte,
    // 5 in all, before the 150 or 250 of the clean run. Bytes waiting at the start are dropped
    // before the first request, so nothing is repeated.
    QCOMPARE(line.requests.size(), restart + (programming ? 250 : 150));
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
    // With neverAnswer set, only the first request goes out, and the timeout fails the readout
    // there.
    b.line.device.faults.neverAnswer = true;
    b.link.startReadout();
    b.run();
    b.timeout();
    const QString failure = timeoutText("read system data", 0);
    QCOMPARE(b.host.info, failure);
    const ConfigImage before = b.image;

    // This byte comes after the failure, while the link is idle.
    b.line.inject(QByteArray("\x01"));
    b.run();
    QCOMPARE(b.host.info, failure);
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(b.image.RXTXData, before.RXTXData);
    // The late byte makes the link send nothing.
    QVERIFY(b.line.requests.size() == 1);

    // Another late reply is still in the port when the next readout starts.
    b.line.inject(QByteArray("\x01"));
    b.line.device.faults.neverAnswer = false;
    b.line.device.eeprom = randomImage();
    b.line.device.fixChecksum();
    // The new readout succeeds even though the leftover byte is still in the port when it starts.
    b.link.startReadout();
    b.run();
    QCOMPARE(b.host.info, QStringLiteral("Daten erfolgreich gelesen"));
    QCOMPARE(b.image.EDATA, b.line.device.eeprom);
}

void TestTransferLink::lastReplyIsConfirmed_data()
{
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<bool>("lateByteIsDeviceCode"); // the device's late reply to cell 127
    // Each transfer kind runs twice; the second time cell 127 holds the profile's device code, so
    // the late byte equals it.
    for (const bool code : {false, true}) {
        const char* late = code ? ", late byte equal to the device code" : "";
        QTest::addRow("readout%s", late) << Transfer::Readout << code;
        QTest::addRow("comparison%s", late) << Transfer::Comparison << code;
        QTest::addRow("verify%s", late) << Transfer::Programming << code;
    }
}

// A stray byte answers the last request and the device's own reply comes later,
// however late: the closing request's reply is not the device code, or (should
// the late byte be that code) the closing request's own reply follows it. The
// stray byte never ends up in cell 127.
void TestTransferLink::lastReplyIsConfirmed()
{
    QFETCH(Transfer, transfer);
    QFETCH(bool, lateByteIsDeviceCode);
    LateLastReplyLine line;
    line.device.eeprom = randomImage();
    if (lateByteIsDeviceCode)
        line.device.eeprom[127] = receiverProfile.deviceCode;
    line.device.fixChecksum();
    ConfigImage image;
    image.EDATA = randomImage();
    const ImageArray before = image.EDATA;
    // The comparison target must come out unchanged, because a disturbed comparison must not write
    // into it.
    ImageArray compared = randomImage();
    const ImageArray comparedBefore = compared;
    RecordingHost host;
    TransferPresenter presenter(receiverProfile, host);
    TransferLink link(receiverProfile, image, line, host, presenter);
    if (transfer == Transfer::Readout)
        link.startReadout();
    else if (transfer == Transfer::Comparison)
        link.compareReadout(compared);
    else
        link.startProgramming();
    do {
        while (line.hasPending())
            link.receive();
    } while (std::exchange(host.quietMs, -1) >= 0 && (link.quietEnd(), true));
    // If the link still waits after the pump, the reply timeout ends it.
    if (link.busy())
        link.replyTimeout(); // the late reply never came

    // Every row must end Disturbed, at a position within the image, and never refresh the host.
    QCOMPARE(link.outcome().kind, Outcome::Kind::Disturbed);
    QVERIFY(link.outcome().position <= 127);
    QCOMPARE(host.refreshes, 0);
    QCOMPARE(compared, comparedBefore);
    // Programming leaves EDATA as the checksum-stored image it wrote; the readout and the
    // comparison leave it as it was.
    if (transfer == Transfer::Programming) {
        ImageArray programmed = before;
        storeChecksum(programmed, receiverProfile);
        QCOMPARE(image.EDATA, programmed);
    } else {
        QCOMPARE(image.EDATA, before);
    }
    QVERIFY(!link.busy());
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
    // Only COM2 can be opened, while the bench's port is COM1, as the message below shows.
    b.line.openable = {QStringLiteral("COM2")};
    const ImageArray before = b.image.EDATA;
    (command == 0)   ? b.link.startReadout()
    : (command == 1) ? b.link.startProgramming()
                     : b.link.sendReset();
    // None of the three commands sends a request or arms the reset timer; each one beeps once,
    // shows the port error in red and leaves the image as it was.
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
    // After quiet() the first request has gone out and the link is busy.
    b.quiet();
    QVERIFY(!b.host.controlsEnabled);
    // Both starts are ignored while a transfer runs: there is still one request and one port open,
    // and the transfer is not switched to programming.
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
    // Silence after 3 replies leaves the readout waiting in the system-data phase.
    b.line.device.faults.silentAfter = 3;
    b.link.startReadout();
    b.run();
    QVERIFY(b.link.progress().transfer == Transfer::Readout &&
            b.link.phase() == TransferPhase::SystemData);
    // sendReset ends the running transfer and switches the phase to Reset.
    b.link.sendReset();
    QCOMPARE(b.link.phase(), TransferPhase::Reset);
    QCOMPARE(b.link.progress().position, 254);
    const ConfigImage before = b.image;
    const int sent = b.line.requests.size();
    // Bytes that arrive in the reset window neither write into the image nor cause requests.
    b.line.inject(QByteArray("\x01\x02"));
    b.run(); // the late reply and a stray byte are dropped
    QCOMPARE(b.line.requests.size(), sent);
    QCOMPARE(b.image.RXTXData, before.RXTXData);
    QCOMPARE(b.image.EDATA, before.EDATA);
    b.link.resetWindowEnd();
    QCOMPARE(b.host.info, QStringLiteral("Reset-Gerät"));
    verifyIdle(b);
}

namespace {

// The order of the events that open and close a transfer.
class EventLog : public TransferListener
{
public:
    // Each override appends one word, so the list records the order of the listener calls.
    void lineTaken(bool taken) override { events << (taken ? "taken" : "released"); }
    void systemDataRead(const SysDataArray&, int) override { events << "system data"; }
    void imageRead(Transfer) override { events << "image"; }
    void finished(const Outcome&) override { events << "finished"; }

    QStringList events;
};

} // namespace

void TestTransferLink::eventsOfEachEnd_data()
{
    QTest::addColumn<int>("command"); // 0 readout, 1 programming, 2 reset
    QTest::addColumn<int>("fault");   // 0 none, 1 no device, 2 another device, 3 no port,
                                      // 4 a stray byte in the image phase, once
    QTest::addColumn<QStringList>("events");
    // A full transfer takes the line, reports the system data and then the image, releases the
    // line and finishes last. Programming reports the same five events.
    const QStringList read{"taken", "system data", "image", "released", "finished"};
    QTest::newRow("readout") << 0 << 0 << read;
    QTest::newRow("programming") << 1 << 0 << read;
    // A device that never answers gives no system-data event; a missing port gives only finished,
    // because the line is never taken.
    QTest::newRow("no device") << 0 << 1 << QStringList{"taken", "released", "finished"};
    QTest::newRow("another device")
        << 0 << 2 << QStringList{"taken", "system data", "released", "finished"};
    QTest::newRow("no port") << 1 << 3 << QStringList{"finished"};
    // One stray byte in the image phase makes the link read the system data a second time, all
    // within one take and release.
    QTest::newRow("started again") << 0 << 4 << QStringList{"taken", "system data", "system data",
                                                            "image", "released",    "finished"};
    QTest::newRow("reset") << 2 << 0 << QStringList{"taken", "released", "finished"};
    QTest::newRow("reset, no port") << 2 << 3 << QStringList{"finished"};
}

// The line is taken and given back once per transfer, also when it starts
// again, and every end is told once, last: rk5ctl's event loop ends there.
void TestTransferLink::eventsOfEachEnd()
{
    QFETCH(int, command);
    QFETCH(int, fault);
    QFETCH(QStringList, events);
    StrayByteLine line;
    line.device.eeprom = randomImage();
    line.device.fixChecksum();
    line.device.faults.neverAnswer = fault == 1;
    if (fault == 2)
        line.device.setDeviceCode(33);
    if (fault == 3)
        line.openable = {QStringLiteral("COM2")};
    // Fault 4 puts one stray byte behind the reply to request 21 + 40, which is image cell 40.
    line.behind = fault == 4 ? 21 + 40 : -1;
    ConfigImage image;
    RecordingHost host;
    EventLog log;
    // The log is the only listener here, so only the event order is checked, not the host's texts.
    TransferLink link(receiverProfile, image, line, host, log);

    (command == 0)   ? link.startReadout()
    : (command == 1) ? link.startProgramming()
                     : link.sendReset();
    do {
        while (line.hasPending())
            link.receive();
    } while (std::exchange(host.quietMs, -1) >= 0 && (link.quietEnd(), true));
    // A reset leaves the reset timer armed, so its window end closes it; any other transfer still
    // busy ends by reply timeout.
    if (host.resetTimer)
        link.resetWindowEnd();
    else if (link.busy())
        link.replyTimeout();

    QCOMPARE(log.events, events);
    QVERIFY(!link.busy());
}

// The tests need no application object, because the bench drives every event by hand.
QTEST_APPLESS_MAIN(TestTransferLink)
#include "tst_transferlink.moc"
