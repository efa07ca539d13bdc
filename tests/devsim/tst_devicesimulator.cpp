/*
 * Drives DeviceSimulator byte by byte through its serial protocol and checks the replies, the
 * counters and the EEPROM image it keeps. Small helpers build each request as a raw byte string,
 * and exchange feeds it in one byte at a time, so every test sees what a host on the line would
 * see. The tests cover system reads, image reads and writes, a reset that gets no reply, noise
 * between requests, checksum upkeep and injected faults. Data-driven cases pair a device type or a
 * fault setup with the bytes sent and the bytes expected back.
 */
#include "devsim/devicesimulator.h"
#include "tests/support/testdata.h"

#include <QtTest>

using Type = DeviceSimulator::DeviceType;
using SetUp = std::function<void(DeviceSimulator&)>;

Q_DECLARE_METATYPE(DeviceSimulator::DeviceType)
Q_DECLARE_METATYPE(SetUp)

namespace {

// Feeds the bytes one by one and collects every reply.
QByteArray exchange(DeviceSimulator& device, const QByteArray& bytes)
{
    // Replies are joined in order, and a request that gets no reply adds nothing, so the result
    // can hold fewer bytes than there were requests.
    QByteArray replies;
    for (const char byte : bytes)
        replies += device.receive(std::uint8_t(byte));
    return replies;
}

QByteArray readSys(int n)
{
    // A system read is command byte 133 followed by the address, and it is answered with one byte.
    return bytes({133, n});
}

QByteArray readCell(int n)
{
    // Command byte 132 reads one image cell; addresses past 127 read as 0, as imageReadAndWrite
    // checks.
    return bytes({132, n});
}

QByteArray writeCell(int n, int value)
{
    // Command byte 134 writes value to cell n and is answered with an echo of value.
    return bytes({134, n, value});
}

// An image with a different value in every cell of the spans that matter.
void fillPattern(DeviceSimulator& device)
{
    // Because 7 is odd, i*7+3 modulo 256 gives a distinct byte for each i from 0 to 127: cell 0
    // holds 3, cell 1 holds 10, and cell 127 holds 892 mod 256 = 124. With every cell distinct, a
    // checksum over the wrong span is unlikely to match.
    for (int i = 0; i < 128; ++i)
        device.eeprom[i] = std::uint8_t(i * 7 + 3);
}

} // namespace

class TestDeviceSimulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemData_data();
    void systemData();
    void imageReadAndWrite();
    void resetGetsNoReply();
    void resynchronisesOnCommandBytes_data();
    void resynchronisesOnCommandBytes();
    void checksumSpan_data();
    void checksumSpan();
    void faults_data();
    void faults();
    void silentAfterCountsReplies();
};

void TestDeviceSimulator::systemData_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // Reading system cell 0 gives a code that differs by device type; the rows also cover cells 1
    // and 2 (firmware minor and major) and cell 5 (the band character).
    QTest::newRow("receiver code") << Type::Receiver << readSys(0) << bytes({1});
    QTest::newRow("output unit code") << Type::OutputUnit << readSys(0) << bytes({33});
    QTest::newRow("detector code") << Type::Detector << readSys(0) << bytes({16});
    QTest::newRow("firmware minor 02") << Type::Detector << readSys(1) << bytes({2});
    QTest::newRow("firmware major 1") << Type::Detector << readSys(2) << bytes({1});
    QTest::newRow("band 434 MHz") << Type::Receiver << readSys(5) << bytes({'0'});
    // Cell 20 ends the system block, yet reads at 21 and all the way up to 255 still get a reply
    // of 0 rather than silence.
    QTest::newRow("last cell 20") << Type::Receiver << readSys(20) << bytes({0});
    QTest::newRow("beyond the block") << Type::Receiver << readSys(21) << bytes({0});
    QTest::newRow("address 255") << Type::Receiver << readSys(255) << bytes({0});
}

void TestDeviceSimulator::systemData()
{
    QFETCH(Type, type);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    DeviceSimulator device(type);
    QCOMPARE(exchange(device, request), reply);
    // Every row sends exactly one request, so the count must be 1.
    QCOMPARE(device.requestCount(), 1);
}

void TestDeviceSimulator::imageReadAndWrite()
{
    DeviceSimulator device;
    // A write is answered by echoing its value.
    QCOMPARE(exchange(device, writeCell(5, 200)), bytes({200}));
    QCOMPARE(exchange(device, writeCell(127, 7)), bytes({7}));
    QCOMPARE(exchange(device, readCell(5)), bytes({200}));
    QCOMPARE(exchange(device, readCell(127)), bytes({7}));
    // Cells never written read 0, so a fresh device starts with a zeroed image.
    QCOMPARE(exchange(device, readCell(6)), bytes({0}));
    QCOMPARE(device.eeprom[5], 200);

    // Outside the EEPROM: answered, nothing stored anywhere.
    const auto before = device.eeprom;
    // Cell 128 lies just past the 128-byte image, and the write is still echoed.
    QCOMPARE(exchange(device, writeCell(128, 9)), bytes({9}));
    QCOMPARE(exchange(device, readCell(200)), bytes({0}));
    QVERIFY(device.eeprom == before);

    // A value equal to a command byte is data inside a write.
    QCOMPARE(exchange(device, writeCell(9, 134) + readCell(9)), bytes({134, 134}));
    // Two writes and three reads inside the image, one write and one read outside it, then the
    // write and read of cell 9 make 9 requests, and each one is answered.
    QCOMPARE(device.requestCount(), 9);
    QCOMPARE(device.repliesSent(), 9);
}

void TestDeviceSimulator::resetGetsNoReply()
{
    DeviceSimulator device;
    // 133 followed by 254 is a reset. It counts as a request but gets no reply, so only the
    // readSys(0) after it answers, with the receiver code 1.
    QCOMPARE(exchange(device, bytes({133, 254}) + readSys(0)), bytes({1}));
    QCOMPARE(device.resetCount(), 1);
    QCOMPARE(device.requestCount(), 2);
    QCOMPARE(device.repliesSent(), 1);
    // completedRequest holds the later request, the ReadSys, not the reset.
    QVERIFY(device.completedRequest());
    QCOMPARE(device.completedRequest()->kind, DeviceSimulator::Request::Kind::ReadSys);
}

void TestDeviceSimulator::resynchronisesOnCommandBytes_data()
{
    QTest::addColumn<QByteArray>("noise");
    // 131 and 135 sit just outside the command bytes 132 to 134, so they must be dropped like any
    // other non-command byte.
    QTest::newRow("zero") << bytes({0});
    QTest::newRow("one byte below the commands") << bytes({131});
    QTest::newRow("one byte above the commands") << bytes({135});
    QTest::newRow("several") << bytes({255, 1, 2, 135, 0});
}

// Noise before a request is dropped; the request after it is answered.
void TestDeviceSimulator::resynchronisesOnCommandBytes()
{
    QFETCH(QByteArray, noise);

    DeviceSimulator device;
    device.eeprom[3] = 77;
    QCOMPARE(exchange(device, noise + readCell(3)), bytes({77}));
    // With the same noise before a write, 66 is echoed, so the address and value after 134 were
    // taken in order.
    QCOMPARE(exchange(device, noise + writeCell(4, 66)), bytes({66}));
    // Noise bytes are not counted as requests.
    QCOMPARE(device.requestCount(), 2);
}

void TestDeviceSimulator::checksumSpan_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<int>("cell");
    // Receiver images keep their checksum in cell 89, and the other two types keep it in cell 99.
    QTest::newRow("receiver") << Type::Receiver << 89;
    QTest::newRow("output unit") << Type::OutputUnit << 99;
    QTest::newRow("detector") << Type::Detector << 99;
}

void TestDeviceSimulator::checksumSpan()
{
    QFETCH(Type, type);
    QFETCH(int, cell);

    QCOMPARE(DeviceSimulator::checksumCellOf(type), cell);
    DeviceSimulator device(type);
    fillPattern(device);
    // The reference sum covers every cell before the checksum cell and is taken before fixChecksum
    // touches the image.
    unsigned sum = 0;
    for (int i = 0; i < cell; ++i)
        sum += device.eeprom[i];
    const auto outside = device.eeprom;

    device.fixChecksum();
    // fixChecksum stores that sum modulo 256, and spoilChecksum must then leave a different byte
    // there.
    QCOMPARE(device.eeprom[cell], std::uint8_t(sum % 256));
    device.spoilChecksum();
    QVERIFY(device.eeprom[cell] != std::uint8_t(sum % 256));
    // Only the checksum cell changes.
    for (int i = 0; i < 128; ++i) {
        if (i != cell)
            QCOMPARE(device.eeprom[i], outside[i]);
    }
    // Cells after the checksum are not covered.
    device.eeprom[cell + 1] ^= 0xFF;
    // Inverting the byte after the checksum and fixing again gives the same checksum, so the span
    // ends one cell before it.
    device.fixChecksum();
    QCOMPARE(device.eeprom[cell], std::uint8_t(sum % 256));
}

void TestDeviceSimulator::faults_data()
{
    QTest::addColumn<SetUp>("setUp");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<int>("writtenCell"); // -1: no write among the requests
    QTest::addColumn<int>("writtenValue");

    // The write to cell 1 is stored even though no reply is ever sent.
    QTest::newRow("never answer") << SetUp([](DeviceSimulator& d) { d.faults.neverAnswer = true; })
                                  << readSys(0) + writeCell(1, 5) + readCell(1) << QByteArray() << 1
                                  << 5;
    // Only the first two requests are answered. The write to cell 2 is stored although its echo is
    // withheld, and the final system read gets nothing.
    QTest::newRow("silent after 2")
        << SetUp([](DeviceSimulator& d) { d.faults.silentAfter = 2; })
        << readSys(0) + writeCell(1, 5) + writeCell(2, 6) + readSys(0) << bytes({1, 5}) << 2 << 6;
    // silentAfter 0 withholds every reply from the start.
    QTest::newRow("silent after 0") << SetUp([](DeviceSimulator& d) { d.faults.silentAfter = 0; })
                                    << readSys(0) << QByteArray() << -1 << 0;
    // Only the echo for cell 40 is wrong: it is 0xF5, the bitwise complement of 10. Cells 39 and
    // 41 echo normally, and a later read of cell 40 returns the stored 10.
    QTest::newRow("wrong echo at 40")
        << SetUp([](DeviceSimulator& d) { d.faults.wrongEchoAt = 40; })
        << writeCell(39, 10) + writeCell(40, 10) + writeCell(41, 10) + readCell(40)
        << bytes({10, 0xF5, 10, 10}) << 40 << 10;
    // Cell 7 stores 0x0F and echoes it, but reading it back gives 0xF0; the neighbouring cells 6
    // and 8 still read 0.
    QTest::newRow("readback differs at 7")
        << SetUp([](DeviceSimulator& d) { d.faults.readbackDiffersAt = 7; })
        << writeCell(7, 0x0F) + readCell(6) + readCell(7) + readCell(8) << bytes({0x0F, 0, 0xF0, 0})
        << 7 << 0x0F;
    // These setters override what a fresh device reports in its system cells: here device code 33,
    // firmware 1.1 and band '1'.
    QTest::newRow("other device code") << SetUp([](DeviceSimulator& d) { d.setDeviceCode(33); })
                                       << readSys(0) << bytes({33}) << -1 << 0;
    QTest::newRow("old firmware") << SetUp([](DeviceSimulator& d) { d.setFirmware(1, 1); })
                                  << readSys(1) + readSys(2) << bytes({1, 1}) << -1 << 0;
    QTest::newRow("868 MHz") << SetUp([](DeviceSimulator& d) { d.setBand('1'); }) << readSys(5)
                             << bytes({'1'}) << -1 << 0;
}

// Each fault shows in the replies; a withheld or wrong reply still leaves the
// write stored, since only the way back is broken.
void TestDeviceSimulator::faults()
{
    QFETCH(SetUp, setUp);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, replies);
    QFETCH(int, writtenCell);
    QFETCH(int, writtenValue);

    DeviceSimulator device;
    // setUp runs before any byte is sent, so faults and overrides apply from the first request on.
    setUp(device);
    QCOMPARE(exchange(device, requests), replies);
    // A cell of -1 marks rows with no write to check.
    if (writtenCell >= 0)
        QCOMPARE(int(device.eeprom[writtenCell]), writtenValue);
}

// The count is of replies sent, not of requests: a reset does not use one up.
void TestDeviceSimulator::silentAfterCountsReplies()
{
    DeviceSimulator device;
    device.faults.silentAfter = 1;
    // A reset is sent, then two system reads. The reset does not use up silentAfter 1, so the
    // first read is answered with 1 and the second gets nothing.
    QCOMPARE(exchange(device, bytes({133, 254}) + readSys(0) + readSys(0)), bytes({1}));
    QCOMPARE(device.repliesSent(), 1);
    // All three, the reset included, count as requests.
    QCOMPARE(device.requestCount(), 3);
}

QTEST_GUILESS_MAIN(TestDeviceSimulator)
#include "tst_devicesimulator.moc"
