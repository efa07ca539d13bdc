// The transfer logic as rk5ctl runs it (LinkDriver with its three timers), with
// a listener that checks its events, against the simulated device, driven by
// arbitrary event sequences. No time passes: a timer fires only when the input
// says so.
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
// After every event what the listener was told must be consistent with the link's state.

#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "devicelink/finetimer.h"
#include "devicelink/linkdriver.h"
#include "devicelink/serialline.h"
#include "devicelink/transferlink.h"
#include "devicelink/transferlistener.h"
#include "devsim/devicesimulator.h"
#include "fuzz/fuzzcheck.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <optional>

namespace {

const QString transferSuccess = QStringLiteral("Daten erfolgreich übertragen");

// The line to the simulated device. Each request must be one whole request of the
// protocol within the profile's bounds; the device's reply is held back until the
// input says it arrives (or is lost).
class HeldLine : public SerialLine
{
public:
    HeldLine(const DeviceProfile& profile, DeviceSimulator::DeviceType type)
        : profile(profile), device(type)
    {}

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
        using Kind = DeviceSimulator::Request::Kind;
        FUZZ_CHECK(opened);
        FUZZ_CHECK(!bytes.isEmpty());
        // The device completes a request with the last byte sent, and none before:
        // an unknown command or a wrong length leaves it half done or early.
        QByteArray replies;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            replies += device.receive(std::uint8_t(bytes[i]));
            FUZZ_CHECK(device.completedRequest().has_value() == (i == bytes.size() - 1));
        }
        const DeviceSimulator::Request request = *device.completedRequest();
        switch (request.kind) {
        case Kind::ReadSys:
            FUZZ_CHECK(request.address < profile.sysDataCount);
            break;
        case Kind::Reset:
            break;
        case Kind::ReadImage:
            FUZZ_CHECK(request.address < profile.imageSize);
            break;
        case Kind::WriteImage:
            FUZZ_CHECK(request.address < profile.progCount);
            break;
        }
        FUZZ_CHECK(replies.size() == (request.kind == Kind::Reset ? 0 : 1));
        pending.reset();
        if (!replies.isEmpty())
            pending = std::uint8_t(replies[0]);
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
    DeviceSimulator device;
    std::optional<std::uint8_t> pending;
    std::deque<std::uint8_t> rx;
    bool failNextOpen = false;

private:
    bool opened = false;
};

// Follows the link's events as a window's presenter would, with the checks on them.
class CheckedListener : public TransferListener
{
public:
    void lineTaken(bool taken) override
    {
        controlsEnabled = !taken;
        if (!taken)
            gaugeVisible = false;
    }
    void phaseStarted(TransferPhase phase) override
    {
        // The verify follows programming that went through.
        if (phase == TransferPhase::Verify)
            FUZZ_CHECK(transferOpen && !faultInTransfer);
        if (phase != TransferPhase::Reset)
            gaugeVisible = true;
    }
    void progressed(const TransferProgress& progress) override
    {
        FUZZ_CHECK(progress.percent >= 0 && progress.percent <= 100);
    }
    void imageRead(Transfer transfer) override
    {
        if (transfer != Transfer::Comparison)
            ++refreshes;
    }
    void finished(const Outcome& outcome) override
    {
        // Success only for a transfer that was started and has not failed.
        if (outcome.ok() && outcome.transfer != Transfer::Reset)
            FUZZ_CHECK(transferOpen && !faultInTransfer);
        if (!outcome.ok())
            faultInTransfer = true;
        transferOpen = false;
        last = outcome;
    }

    // Set by the driver when a readout or programming starts.
    bool transferOpen = false;
    bool faultInTransfer = false;
    bool controlsEnabled = true;
    bool gaugeVisible = false;
    int refreshes = 0;
    Outcome last;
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

DeviceSimulator::DeviceType deviceFor(int index)
{
    switch (index) {
    case 1:
        return DeviceSimulator::DeviceType::OutputUnit;
    case 2:
        return DeviceSimulator::DeviceType::Detector;
    default:
        return DeviceSimulator::DeviceType::Receiver;
    }
}

template <typename Timer> Timer* timerOf(const LinkDriver& driver, const char* name)
{
    auto* timer = driver.findChild<Timer*>(QLatin1String(name));
    FUZZ_CHECK(timer != nullptr);
    return timer;
}

class Driver
{
public:
    Driver(std::uint8_t setup, std::uint8_t seed)
        : profile(profileFor(setup & 0x03)), line(profile, deviceFor(setup & 0x03)),
          driver(profile, image, line, &events), link(driver.link()),
          replyTimer(timerOf<QTimer>(driver, "Timer1")),
          resetTimer(timerOf<QTimer>(driver, "resettimer")),
          quietTimer(timerOf<FineTimer>(driver, "quiettimer"))
    {
        const int cell = seed % profile.progCount;
        DeviceSimulator& device = line.device;
        device.setDeviceCode(std::uint8_t(profile.deviceCode + ((setup & 0x04) ? 1 : 0)));
        device.setFirmware(1, (setup & 0x08) ? 1 : 2);
        for (int i = 0; i < 128; ++i) {
            device.eeprom[std::size_t(i)] = std::uint8_t(seed * 31 + i * 7);
            image.EDATA[std::size_t(i)] = std::uint8_t(seed * 17 + i * 13);
        }
        device.fixChecksum();
        if (setup & 0x10)
            device.spoilChecksum();
        if (setup & 0x20)
            device.faults.wrongEchoAt = cell;
        if (setup & 0x40)
            device.faults.readbackDiffersAt = cell;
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
                if (replyTimer->isActive())
                    step([this] { fire(replyTimer); }, Event::Other);
                break;
            case 8:
                if (resetTimer->isActive())
                    step([this] { fire(resetTimer); }, Event::Other);
                break;
            case 9:
                line.failNextOpen = true;
                break;
            case 10:
                if (quietTimer->isActive())
                    step([this] { fire(quietTimer); }, Event::Quiet);
                break;
            }
        }
    }

private:
    enum class Event { Start, Reset, Reply, Quiet, Other };

    // A single-shot timer runs out: it stops, then signals its timeout.
    template <typename Timer> static void fire(Timer* timer)
    {
        timer->stop();
        FUZZ_CHECK(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    }

    // The awaited reply arrives (when `reply` is set and one is awaited), followed
    // by `extra` when given; the port announces what came in.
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
        step([this] { emit line.charactersReceived(); }, Event::Reply);
    }

    template <typename Action> void step(Action action, Event event)
    {
        const bool wasBusy = link.busy();
        const TransferProgress was = link.progress();
        const bool wasReading = link.transferRunning() && was.transfer != Transfer::Programming;
        const bool wasVerifying = link.transferRunning() && was.phase == TransferPhase::Verify;
        const ImageArray before = image.EDATA;
        const int refreshesBefore = events.refreshes;
        if (event == Event::Start && !wasBusy) {
            // A new transfer may succeed again, whatever happened before it.
            events.transferOpen = true;
            events.faultInTransfer = false;
            clean = true;
        } else if (event != Event::Reply && event != Event::Quiet) {
            clean = false;
        }

        action();

        if (event == Event::Start && !link.busy())
            events.transferOpen = false;
        if (event == Event::Reset)
            events.transferOpen = false;

        FUZZ_CHECK(events.controlsEnabled == !link.busy());
        if (!link.busy())
            FUZZ_CHECK(!events.gaugeVisible && !replyTimer->isActive() && !resetTimer->isActive() &&
                       !quietTimer->isActive());
        if (quietTimer->isActive())
            FUZZ_CHECK(quietTimer->interval() > std::chrono::nanoseconds(0) &&
                       quietTimer->interval() <=
                           std::chrono::milliseconds(TransferLink::replyTimeoutMs));

        const bool refreshed = events.refreshes != refreshesBefore;
        const DeviceSimulator& device = line.device;
        if (refreshed) {
            // Only the quiet line after the last byte of a readout or verify refreshes
            // (or a reply timeout in its place), and ends the transfer.
            FUZZ_CHECK((event == Event::Quiet || event == Event::Other) &&
                       (wasReading || wasVerifying));
            FUZZ_CHECK(!link.busy());
            if (clean && wasReading && device.faults.readbackDiffersAt < 0)
                FUZZ_CHECK(image.EDATA == device.eeprom);
            if (clean && wasVerifying && device.faults.readbackDiffersAt < 0 &&
                device.faults.wrongEchoAt < 0 && checksumOk(device.eeprom, profile))
                FUZZ_CHECK(infoLine(events.last, profile).text == transferSuccess);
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
    CheckedListener events;
    HeldLine line;
    LinkDriver driver;
    TransferLink& link;
    QTimer* replyTimer;
    QTimer* resetTimer;
    FineTimer* quietTimer;
    // Only the device's own replies reached the link since the transfer started.
    bool clean = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The driver's timers need an application object; its event loop never runs,
    // so they fire only as the input says.
    static int argc = 1;
    static char name[] = "fuzz_transferlink";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    Input input(data, size);
    const std::uint8_t setup = input.next();
    const std::uint8_t seed = input.next();
    Driver driver(setup, seed);
    driver.run(input);
    return 0;
}
