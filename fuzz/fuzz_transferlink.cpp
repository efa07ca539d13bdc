// The transfer logic driven by arbitrary event sequences.
//
// Input: one setup byte (bits 0-1 the tool, bit 2 a device of another kind, bit 3
// old firmware, bit 4 a wrong checksum in the device, bit 5 a wrong echo, bit 6 a
// readback that differs), one seed byte (image contents and the faulty cell), then
// operations of one byte each, some followed by an argument byte:
//   0 readout click, 1 programming click, 2 reset click,
//   3 n: the device's replies delivered one by one, up to n + 1 of them,
//   4 v: a byte v arrives, 5: the awaited reply is lost,
//   6 v: the reply arrives together with an extra byte v,
//   7: the reply timer fires (when armed), 8: the reset timer fires (when armed),
//   9: the next opening of the port fails, 10: the quiet timer fires (when armed).
// After every event the window's state must be consistent with the link's.

#include "configimage.h"
#include "deviceprofile.h"
#include "fuzzcheck.h"
#include "linkhost.h"
#include "serialline.h"
#include "transferlink.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace {

const QString readSuccess = QStringLiteral("Daten erfolgreich gelesen");
const QString programSuccess = QStringLiteral("Daten erfolgreich programmiert");
const QString transferSuccess = QStringLiteral("Daten erfolgreich übertragen");

// A device on the far end of the line: it answers each request with one byte,
// held back until the input says it arrives (or is lost).
class FakeLine : public SerialLine
{
public:
    explicit FakeLine(const DeviceProfile& profile) : profile(profile) {}

    QString portName() const override { return QStringLiteral("COM1"); }
    bool setPortName(const QString&) override { return opened; }
    bool open() override
    {
        opened = !failNextOpen;
        failNextOpen = false;
        return opened;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool transmit(const QByteArray& bytes) override
    {
        FUZZ_CHECK(opened);
        FUZZ_CHECK(bytes.size() >= 2);
        const auto command = std::uint8_t(bytes[0]);
        const auto addr = std::uint8_t(bytes[1]);
        pending.reset();
        switch (command) {
        case TransferLink::cmdReadSys:
            FUZZ_CHECK(bytes.size() == 2);
            FUZZ_CHECK(addr < profile.sysDataCount || addr == TransferLink::resetAddr);
            if (addr != TransferLink::resetAddr)
                pending = sysData[addr];
            break;
        case TransferLink::cmdReadImage:
            FUZZ_CHECK(bytes.size() == 2);
            FUZZ_CHECK(addr < profile.imageSize);
            pending = std::uint8_t(eeprom[addr] ^ (addr == readbackDiffersAt ? 0x55 : 0));
            break;
        case TransferLink::cmdWriteImage:
            FUZZ_CHECK(bytes.size() == 3);
            FUZZ_CHECK(addr < profile.progCount);
            eeprom[addr] = std::uint8_t(bytes[2]);
            pending = std::uint8_t(eeprom[addr] ^ (addr == wrongEchoAt ? 0x01 : 0));
            break;
        default:
            FUZZ_CHECK(!"unknown request");
        }
        return true;
    }
    void clearOutput() override {}
    void clearInput() override { rx.clear(); }
    bool inputWaiting() override { return !rx.empty(); }
    bool readByte(std::uint8_t& byte) override
    {
        if (rx.empty())
            return false;
        byte = rx.front();
        rx.pop_front();
        return true;
    }
    QString errorString() const override { return {}; }

    const DeviceProfile& profile;
    SysDataArray sysData{};
    ImageArray eeprom{};
    int wrongEchoAt = -1;
    int readbackDiffersAt = -1;
    std::optional<std::uint8_t> pending;
    std::deque<std::uint8_t> rx;
    bool failNextOpen = false;

private:
    bool opened = false;
};

// The window as the link sees it, with the checks on what the link asks of it.
class FakeHost : public LinkHost, public LinkControl
{
public:
    void armReplyTimer() override { replyTimer = true; }
    void stopReplyTimer() override { replyTimer = false; }
    void startResetTimer() override { resetTimer = true; }
    void stopResetTimer() override { resetTimer = false; }
    void armQuietTimer(int ms) override
    {
        FUZZ_CHECK(ms > 0 && ms <= TransferLink::replyTimeoutMs);
        quietTimer = true;
    }
    void stopQuietTimer() override { quietTimer = false; }
    void showGauge(bool visible) override { gaugeVisible = visible; }
    void setGauge(int percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
    QString infoText() const { return info; }
    void setInfo(const QString& text, InfoColour colour) override
    {
        if (text == readSuccess || text == programSuccess || text == transferSuccess)
            FUZZ_CHECK(transferOpen && !faultInTransfer);
        if (colour == InfoColour::Red)
            faultInTransfer = true;
        info = text;
    }
    void setInfoText(const QString& text) override { info = text; }
    void setInfoColour(InfoColour) override {}
    void setTransferControlsEnabled(bool enabled) override
    {
        controlsEnabled = enabled;
        // The transfer is over once its controls come back.
        if (enabled)
            transferOpen = false;
    }
    void showSysListing(const QStringList&) override {}
    void setFirmwarePanel(bool, const QString&) override {}
    void showdata() override { ++refreshes; }

    bool replyTimer = false;
    bool resetTimer = false;
    bool quietTimer = false;
    bool gaugeVisible = false;
    bool controlsEnabled = true;
    QString info;
    int refreshes = 0;
    // Set by the driver when a readout or programming starts.
    bool transferOpen = false;
    bool faultInTransfer = false;
};

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool atEnd() const { return pos >= size; }
    std::uint8_t next() { return pos < size ? data[pos++] : 0; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

const DeviceProfile& profileFor(int index)
{
    switch (index) {
    case 1:
        return outputUnitProfile;
    case 2:
        return detectorProfile;
    default:
        return receiverProfile;
    }
}

class Driver
{
public:
    Driver(const DeviceProfile& profile, std::uint8_t setup, std::uint8_t seed)
        : profile(profile), line(profile), link(profile, image, line, host, host)
    {
        const int cell = seed % profile.progCount;
        line.sysData[0] = std::uint8_t(profile.deviceCode + ((setup & 0x04) ? 1 : 0));
        line.sysData[1] = (setup & 0x08) ? 1 : 2;
        line.sysData[2] = 1;
        for (int i = 0; i < 128; ++i) {
            line.eeprom[i] = std::uint8_t(seed * 31 + i * 7);
            image.EDATA[i] = std::uint8_t(seed * 17 + i * 13);
        }
        storeChecksum(line.eeprom, profile);
        if (setup & 0x10)
            line.eeprom[profile.checksumCell] ^= 0xFF;
        if (setup & 0x20)
            line.wrongEchoAt = cell;
        if (setup & 0x40)
            line.readbackDiffersAt = cell;
    }

    void run(Input& input)
    {
        while (!input.atEnd()) {
            switch (input.next() % 11) {
            case 0:
                step([this] { link.startReadout(); }, Event::Start);
                break;
            case 1:
                step([this] { link.startProgramming(); }, Event::Start);
                break;
            case 2:
                step([this] { link.sendReset(); }, Event::Reset);
                break;
            case 3:
                for (int n = input.next() + 1; n > 0 && line.pending; --n)
                    arrive({}, true);
                break;
            case 4:
                arrive(input.next(), false);
                break;
            case 5:
                clean = false;
                line.pending.reset();
                break;
            case 6:
                arrive(input.next(), true);
                break;
            case 7:
                if (host.replyTimer)
                    step([this] { link.replyTimeout(); }, Event::Other);
                break;
            case 8:
                if (host.resetTimer)
                    step([this] { link.resetWindowEnd(); }, Event::Other);
                break;
            case 9:
                line.failNextOpen = true;
                break;
            case 10:
                if (host.quietTimer) {
                    host.quietTimer = false;
                    step([this] { link.quietEnd(); }, Event::Quiet);
                }
                break;
            }
        }
    }

private:
    enum class Event { Start, Reset, Reply, Quiet, Other };

    // The awaited reply arrives (when `reply` is set and one is awaited), followed
    // by `extra` when given.
    void arrive(std::optional<std::uint8_t> extra, bool reply)
    {
        if (reply && line.pending) {
            line.rx.push_back(*line.pending);
            line.pending.reset();
        }
        if (extra) {
            line.rx.push_back(*extra);
            clean = false;
        }
        step([this] { link.receive(); }, Event::Reply);
    }

    template <typename Action> void step(Action action, Event event)
    {
        const bool wasBusy = link.busy();
        const TransferProgress was = link.progress();
        const bool wasReading = link.transferRunning() && was.transfer != Transfer::Programming;
        const bool wasVerifying = link.transferRunning() && was.phase == TransferPhase::Verify;
        const ImageArray before = image.EDATA;
        const int refreshesBefore = host.refreshes;
        if (event == Event::Start && !wasBusy) {
            // A new transfer may succeed again, whatever happened before it.
            host.transferOpen = true;
            host.faultInTransfer = false;
            clean = true;
        } else if (event != Event::Reply && event != Event::Quiet) {
            clean = false;
        }

        action();

        if (event == Event::Start && !link.busy())
            host.transferOpen = false;
        if (event == Event::Reset)
            host.transferOpen = false;

        FUZZ_CHECK(host.controlsEnabled == !link.busy());
        if (!link.busy())
            FUZZ_CHECK(!host.gaugeVisible && !host.replyTimer && !host.resetTimer &&
                       !host.quietTimer);

        const bool refreshed = host.refreshes != refreshesBefore;
        if (refreshed) {
            // Only the quiet line after the last byte of a readout or verify refreshes
            // (or a reply timeout in its place), and ends the transfer.
            FUZZ_CHECK((event == Event::Quiet || event == Event::Other) &&
                       (wasReading || wasVerifying));
            FUZZ_CHECK(!link.busy());
            if (clean && wasReading && line.readbackDiffersAt < 0)
                FUZZ_CHECK(image.EDATA == line.eeprom);
            if (clean && wasVerifying && line.readbackDiffersAt < 0 && line.wrongEchoAt < 0 &&
                checksumOk(line.eeprom, profile))
                FUZZ_CHECK(host.info == transferSuccess);
        }
        if (image.EDATA != before) {
            if (event == Event::Start) {
                // Programming stores the checksum before it sends anything.
                ImageArray expected = before;
                storeChecksum(expected, profile);
                FUZZ_CHECK(image.EDATA == expected && link.transferRunning() &&
                           link.progress().transfer == Transfer::Programming);
            } else {
                FUZZ_CHECK(refreshed);
            }
        }
    }

    const DeviceProfile& profile;
    ConfigImage image;
    FakeHost host;
    FakeLine line;
    TransferLink link;
    // Only the device's own replies reached the link since the transfer started.
    bool clean = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const std::uint8_t setup = input.next();
    const std::uint8_t seed = input.next();
    Driver driver(profileFor(setup & 0x03), setup, seed);
    driver.run(input);
    return 0;
}
