/*
 * Checks the Outcome values TransferLink reaches, the words infoLine gives them, and the link's
 * behaviour on lines that carry more than the device's replies. outcomeWords feeds hand-built
 * Outcomes from outcomeOf straight into infoLine. The other tests run real transfers on a Bench, a
 * DirtyBench or a QueuedOutputLine, then compare link.outcome(), the host's info line and colour,
 * the beep count and the working image. A disturbed transfer is read again from the start, so
 * several tests count how often the line's scripted disturbance fired.
 */
#include "tests/devicelink/linkbench.h"

namespace {

// Builds an Outcome from the fields most rows vary; deviceCode, port, cause and cells keep what a
// default Outcome holds unless the caller sets them.
Outcome outcomeOf(Outcome::Kind kind, Transfer transfer, TransferPhase phase, int position = 0)
{
    Outcome o;
    o.kind = kind;
    o.transfer = transfer;
    o.phase = phase;
    o.position = position;
    return o;
}

} // namespace

class TestTransferOutcome : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomeWords_data();
    void outcomeWords();
    void outcomeOfTransfer_data();
    void outcomeOfTransfer();
    void dirtyLine_data();
    void dirtyLine();
    void queuedRequestsAreNeverWithdrawn_data();
    void queuedRequestsAreNeverWithdrawn();
    void disturbedSystemDataIsNotJudged_data();
    void disturbedSystemDataIsNotJudged();
    void quietWaitDropsAndAsksToStop();
    void resetCutsProgrammingShort_data();
    void resetCutsProgrammingShort();
};

void TestTransferOutcome::outcomeWords_data()
{
    using K = Outcome::Kind;
    using P = TransferPhase;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    const QString read = QStringLiteral("Daten erfolgreich gelesen");
    // A successful readout ends at position 128, past the last image cell.
    QTest::newRow("readout") << outcomeOf(K::Ok, Transfer::Readout, P::Readout, 128) << read
                             << false;
    QTest::newRow("comparison") << outcomeOf(K::Ok, Transfer::Comparison, P::Readout) << read
                                << false;
    QTest::newRow("programming") << outcomeOf(K::Ok, Transfer::Programming, P::Verify)
                                 << "Daten erfolgreich übertragen" << false;
    QTest::newRow("reset") << outcomeOf(K::Ok, Transfer::Reset, P::Reset) << "Reset-Gerät" << false;
    // NoReply is worded by timeoutText from the phase's name and the position within that phase.
    QTest::newRow("no reply at 0") << outcomeOf(K::NoReply, Transfer::Readout, P::SystemData)
                                   << timeoutText("read system data", 0) << true;
    QTest::newRow("no reply at 57") << outcomeOf(K::NoReply, Transfer::Comparison, P::Readout, 57)
                                    << timeoutText("read config data", 57) << true;
    QTest::newRow("no reply in verify")
        << outcomeOf(K::NoReply, Transfer::Programming, P::Verify, 127)
        << timeoutText("verify config data", 127) << true;
    // A refused echo is worded like a timeout while writing, at the same position.
    QTest::newRow("echo refused") << outcomeOf(K::EchoRefused, Transfer::Programming,
                                               P::Programming, 40)
                                  << timeoutText("write config data", 40) << true;
    Outcome wrong = outcomeOf(K::WrongDevice, Transfer::Readout, P::SystemData);
    wrong.deviceCode = 33;
    // The wrong-device text comes from the profile, not from the device code in the Outcome.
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
    // Only the port name enters the text; the cause travels separately as the detail.
    QTest::newRow("port") << port << "!!! Fehler bei Öffnen von COM7 !!!" << true;
    QTest::newRow("line busy") << outcomeOf(K::LineBusy, Transfer::Readout, P::SystemData)
                               << "\"read system data\"  Übertragungsfehler: das Gerät sendet "
                                  "ununterbrochen    ! Verbindung prüfen !"
                               << true;
    QTest::newRow("disturbed")
        << outcomeOf(K::Disturbed, Transfer::Readout, P::Readout, 101)
        << "\"read config data\"  Übertragungsfehler bei Byte 101    ! Störung auf der Leitung !"
        << true;
    // Position -1 switches the disturbed text to say that the place is not known.
    QTest::newRow("disturbed, place unknown")
        << outcomeOf(K::Disturbed, Transfer::Comparison, P::Readout, -1)
        << "\"read config data\"  Übertragungsfehler: ein Byte zu viel, die Stelle ist nicht "
           "bekannt    ! Störung auf der Leitung !"
        << true;
    const QString lost = QStringLiteral("!!! Verbindung zu COM7 unterbrochen !!!");
    const struct
    {
        const char* name;
        Transfer transfer;
        P phase;
        QString text;
    } losses[] = {
        {"line lost in a readout", Transfer::Readout, P::Readout, lost},
        {"line lost before writing", Transfer::Programming, P::SystemData,
         lost + "  Programmierung abgebrochen, bevor etwas geschrieben wurde: das Gerät ist "
                "unverändert"},
        {"line lost in programming", Transfer::Programming, P::Programming,
         lost + "  Programmierung abgebrochen: das Gerät enthält eine unvollständige "
                "Konfiguration !!! Bitte erneut programmieren"},
        {"line lost in the verify", Transfer::Programming, P::Verify,
         lost + "  Verify abgebrochen: die Daten im Gerät sind nicht geprüft !!! Bitte erneut "
                "programmieren"},
    };
    for (const auto& loss : losses) {
        // Each loss row gets position 33 and port COM7, which must not change its text.
        Outcome o = outcomeOf(K::LineLost, loss.transfer, loss.phase, 33);
        o.port = QStringLiteral("COM7");
        o.cause = QStringLiteral("Der Port COM7 ist nicht mehr verfügbar");
        QTest::newRow(loss.name) << o << loss.text << true;
    }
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
void TestTransferOutcome::outcomeWords()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QFETCH(bool, red);
    const InfoLine shown = infoLine(outcome, receiverProfile);
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.colour, red ? InfoColour::Red : InfoColour::Black);
    // The detail is always the Outcome's cause, including the empty cause of rows that set none.
    QCOMPARE(shown.detail, outcome.cause);
}

void TestTransferOutcome::outcomeOfTransfer_data()
{
    using K = Outcome::Kind;
    QTest::addColumn<bool>("programming");
    QTest::addColumn<Type>("device");
    QTest::addColumn<int>("fault"); // 0 none, 1 silent after, 2 wrong echo, 3 readback, 4 checksum
    QTest::addColumn<int>("at");
    QTest::addColumn<Outcome::Kind>("kind");
    QTest::addColumn<TransferPhase>("phase");
    QTest::addColumn<int>("position");
    // at is the device's fault point, counted over all requests, while position is counted within
    // the phase. Silent at 21 + 57 gives position 57 in Readout, and 21 + 100 + 3 gives 3 in
    // Verify. Successes and the verify and checksum failures report 128.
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
    // The bench's device answers as an output unit while the receiver profile is in use, and the
    // Outcome keeps device code 33.
    QTest::newRow("wrong device") << false << Type::OutputUnit << 0 << 0 << K::WrongDevice
                                  << TransferPhase::SystemData << 0;
    QTest::newRow("readback differs")
        << true << Type::Receiver << 3 << 50 << K::VerifyFailed << TransferPhase::Verify << 128;
    QTest::newRow("checksum") << false << Type::Receiver << 4 << 0 << K::ChecksumError
                              << TransferPhase::Readout << 128;
}

// Each way a transfer ends is a value with its particulars, and the info line
// shows that value's words.
void TestTransferOutcome::outcomeOfTransfer()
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
    // Silent devices leave the link waiting, so the test fires the reply timeout.
    if (b.link.busy())
        b.timeout();

    const Outcome& o = b.link.outcome();
    QCOMPARE(o.kind, kind);
    QCOMPARE(o.transfer, programming ? Transfer::Programming : Transfer::Readout);
    QCOMPARE(o.phase, phase);
    QCOMPARE(o.position, position);
    if (kind == Outcome::Kind::WrongDevice)
        QCOMPARE(o.deviceCode, 33);
    // cells lists the differing readback cells, and only a failed verify fills it: readback at 50
    // gives {50}.
    QCOMPARE(o.cells, kind == Outcome::Kind::VerifyFailed ? QList<int>{at} : QList<int>{});
    const InfoLine shown = infoLine(o, receiverProfile);
    // The host shows exactly what infoLine makes of the final Outcome.
    QCOMPARE(b.host.info, shown.text);
    QCOMPARE(b.host.colour, shown.colour);
    verifyIdle(b);
}

void TestTransferOutcome::dirtyLine_data()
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
    // Frames streaming at the start only delay the first request. once limits the extra byte to
    // the first time the follow request is answered. Otherwise the repeated attempt meets it too,
    // and the transfer ends Disturbed with the position in its text.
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
        << QStringLiteral("\"read config data\"  Übertragungsfehler bei Byte 127") + disturbed;
    // A wrong echo followed by the right one is still a disturbance, because the wrong echo
    // arrives first in both attempts.
    QTest::newRow("a wrong echo, then the right one")
        << true << 0 << QByteArray("\x86\x28") << QByteArray("\x5a") << false << false
        << QStringLiteral("\"write config data\"  Übertragungsfehler bei Byte 40") + disturbed;
    QTest::newRow("a stray byte in the verify")
        << true << 0 << QByteArray("\x84\x10") << QByteArray("\xff") << true << true << QString();
}

// A transfer on a line that carries more than the device's replies may fail,
// but never succeeds with data that are not the device's.
void TestTransferOutcome::dirtyLine()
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
    // The port is opened before the start, so the frame sent here is already waiting when the
    // transfer begins.
    b.line.open();
    b.line.sendFrame(); // already waiting in the port when the transfer starts
    const ImageArray before = b.image.EDATA;
    ImageArray programmed = before;
    storeChecksum(programmed, receiverProfile);
    // This applies only to programming rows whose follow request has the write requests' first
    // byte. The second byte of follow is the cell, and extra becomes the programmed value the
    // device should echo.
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
        // A success must hold the device's own image; for programming, its cells 0..99 must equal
        // what was written.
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
    // A failure leaves EDATA as it was for a readout, and as the checksum-stored image for
    // programming.
    QCOMPARE(b.image.EDATA, programming ? programmed : before);
    QCOMPARE(b.line.followed, 2); // tried once more from the start
}

void TestTransferOutcome::disturbedSystemDataIsNotJudged_data()
{
    QTest::addColumn<const DeviceProfile*>("profile");
    QTest::addColumn<int>("deviceCode");
    QTest::addColumn<bool>("oldFirmware");
    QTest::addColumn<bool>("stray"); // a byte behind the last system data reply, each time
    QTest::addColumn<Outcome::Kind>("kind");
    QTest::newRow("another device")
        << &receiverProfile << 33 << false << true << Outcome::Kind::Disturbed;
    QTest::newRow("another device, clean line")
        << &receiverProfile << 33 << false << false << Outcome::Kind::WrongDevice;
    QTest::newRow("old firmware") << &detectorProfile << 16 << true << true
                                  << Outcome::Kind::Disturbed;
    QTest::newRow("old firmware, clean line")
        << &detectorProfile << 16 << true << false << Outcome::Kind::Ok;
}

// A system data block with a byte too many behind it may be shifted: it is
// neither refused as another device nor warned about for its firmware, but read
// again, and the transfer fails as disturbed when that happens once more.
void TestTransferOutcome::disturbedSystemDataIsNotJudged()
{
    QFETCH(const DeviceProfile*, profile);
    QFETCH(int, deviceCode);
    QFETCH(bool, oldFirmware);
    QFETCH(bool, stray);
    QFETCH(Outcome::Kind, kind);
    BeepCounter beeps;
    DirtyBench b(*profile);
    b.line.device.setDeviceCode(std::uint8_t(deviceCode));
    if (oldFirmware)
        b.line.device.setFirmware(1, 1);
    // The checksum is stored so that the clean-line rows can end Ok or WrongDevice rather than as
    // checksum errors.
    storeChecksum(b.line.device.eeprom, *profile);
    if (stray) {
        // follow names the request for the last system-data cell, index sysDataCount - 1, so the
        // stray byte lands behind the whole block.
        b.line.follow = QByteArray("\x85") + char(profile->sysDataCount - 1);
        b.line.extra = QByteArray("\x07");
    }
    b.link.startReadout();
    b.run();

    QVERIFY(!b.link.busy());
    QCOMPARE(b.link.outcome().kind, kind);
    // The firmware panel opens only for old firmware read on a clean line.
    QCOMPARE(b.host.panelVisible, oldFirmware && !stray);
    if (stray) {
        QCOMPARE(b.line.followed, 2); // read once more
        QCOMPARE(b.host.info,
                 QStringLiteral("\"read system data\"  Übertragungsfehler: ein Byte zu viel, "
                                "die Stelle ist nicht bekannt    ! Störung auf der Leitung !"));
        QCOMPARE(beeps.count, 1);
    }
}

// Before the first request the link drops what comes in until the line has
// been quiet for a few byte times. A device that keeps sending is asked to stop
// once; one that does not fails the transfer when the reply timeout runs out.
void TestTransferOutcome::quietWaitDropsAndAsksToStop()
{
    BeepCounter beeps;
    DirtyBench b;
    b.link.startReadout();
    // Nothing is sent at the start; the link waits for quietMs of quiet, bounded by the reply
    // timer.
    QVERIFY(b.line.requests.isEmpty());
    QCOMPARE(b.host.quietMs, TransferLink::quietMs);
    QVERIFY(b.host.replyTimer); // the bound

    // One byte short of nudgeAfterBytes leaves the wait as it was. The next byte reaches the
    // count, so the link sends one request and lengthens the wait to quietAfterNudgeMs.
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
    // The wait fails as LineBusy, red and with one beep, and no quiet wait is left asked for.
    QCOMPARE(b.link.outcome().kind, Outcome::Kind::LineBusy);
    QCOMPARE(b.host.info, QStringLiteral("\"read system data\"  Übertragungsfehler: das Gerät "
                                         "sendet ununterbrochen    ! Verbindung prüfen !"));
    QCOMPARE(b.host.colour, InfoColour::Red);
    QCOMPARE(beeps.count, 1);
    QVERIFY(!b.link.busy());
    QCOMPARE(b.host.quietMs, -1);
}

void TestTransferOutcome::resetCutsProgrammingShort_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("repliesBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    // repliesBefore is the number of replies before the device goes silent. 21 + 30 stops a
    // readout at image cell 30, 5 stops programming still in the system data, 21 + 73 stops at
    // write 73, and 21 + 100 + 12 stops at verify cell 12. Only the last two, where the device has
    // already been written, end red.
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
void TestTransferOutcome::resetCutsProgrammingShort()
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
    // The reset request goes out even while a request is still unanswered.
    QCOMPARE(b.line.requests.last(), QByteArray("\x85\xfe"));
    QCOMPARE(b.host.info, QStringLiteral("\"reset module\""));
    b.link.resetWindowEnd();
    QCOMPARE(b.host.info, text);
    QCOMPARE(b.host.colour, red ? InfoColour::Red : InfoColour::Black);
    // The red rows end as Interrupted; a reset that cuts a readout, or programming before any
    // write, ends as Ok.
    QCOMPARE(b.link.outcome().kind, red ? Outcome::Kind::Interrupted : Outcome::Kind::Ok);
    verifyIdle(b);
}

void TestTransferOutcome::queuedRequestsAreNeverWithdrawn_data()
{
    QTest::addColumn<bool>("programming");
    QTest::addColumn<int>("behind");
    QTest::newRow("readout, byte behind an image reply") << false << 21 + 100;
    QTest::newRow("programming, byte behind a verify reply") << true << 21 + 100 + 5;
}

// A byte arriving while the next request still waits in the port's output must
// not withdraw that request: the device would miss it, the stray byte would
// stand in for its reply, and the replies, one short, would line up again
// behind it, so the end would find no byte too many and a wrong image would be
// reported as read.
void TestTransferOutcome::queuedRequestsAreNeverWithdrawn()
{
    QFETCH(bool, programming);
    QFETCH(int, behind);
    // QueuedOutputLine keeps each request in the port's output until sendQueued passes it to the
    // device.
    QueuedOutputLine line;
    line.behind = behind;
    line.device.eeprom = randomImage();
    line.device.fixChecksum();
    ConfigImage image;
    image.EDATA = randomImage();
    RecordingHost host;
    TransferPresenter presenter(receiverProfile, host);
    TransferLink link(receiverProfile, image, line, host, presenter);

    programming ? link.startProgramming() : link.startReadout();
    // Each step sends what is queued and delivers the replies, plus one stray byte when the line
    // has one due. Otherwise it ends an armed quiet wait or fires the reply timeout. The 5000-step
    // bound ends the loop even if the link never goes idle.
    for (int step = 0; step < 5000 && link.busy(); ++step) {
        if (line.sendQueued()) {
            while (line.hasPending())
                link.receive();
            if (std::exchange(line.strayDue, false)) {
                line.inject(QByteArray("\x07"));
                link.receive();
            }
        } else if (host.quietMs >= 0) {
            host.quietMs = -1;
            link.quietEnd();
        } else if (host.replyTimer) {
            link.replyTimeout();
        }
    }
    QVERIFY(!link.busy());
    // Whatever the outcome, a success holds the device's image.
    const QString success = programming ? QStringLiteral("Daten erfolgreich übertragen")
                                        : QStringLiteral("Daten erfolgreich gelesen");
    // Either the success text comes with the device's exact image, or the info line reports a
    // transfer error.
    if (host.info == success)
        QCOMPARE(image.EDATA, line.device.eeprom);
    else
        QVERIFY2(host.info.contains(QStringLiteral("Übertragungsfehler")), qPrintable(host.info));
}

QTEST_APPLESS_MAIN(TestTransferOutcome)
#include "tst_transferoutcome.moc"
