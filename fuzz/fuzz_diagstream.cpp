// The receiver's diagnostic frame stream driven with arbitrary bytes, frame
// timeouts, run starts, log marks and option changes. After every step the
// stream's state must hold together: a frame open at its first byte has the
// frame timer running, a later one has not; records keep their presence a
// flag; only detectors 1..32 are rewritten; a log line is one line; and the
// adoption writes exactly the present detectors into the presence list.
//
// Input: a sequence of operations. 0xF0: the frame timer fires (when it runs);
// 0xF1 b: a run starts (relative stamps when b is odd); 0xF2 n: the log mark of
// detector n (taken modulo 34, so 0 and 33 occur) flips; 0xF3 b: the options
// become the bits of b; 0xF4 b: the byte b arrives; any other byte arrives.

#include "diagnostics/diagstream.h"
#include "fuzz/fuzzcheck.h"
#include "settings/receiversettings.h"

#include <QDateTime>
#include <cstdint>

namespace {

class Host : public DiagControl, public DiagHost
{
public:
    void startFrameTimer() override { timerRunning = true; }
    void stopFrameTimer() override { timerRunning = false; }
    Diag::DiagOptions options() const override { return opts; }
    void rxSignal() override {}
    void rowChanged(int detector) override { FUZZ_CHECK(detector >= 1 && detector <= 32); }
    void logLine(const QString& line) override
    {
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
        ++lines;
    }
    QDateTime now() const override { return clock; }

    bool timerRunning = false;
    Diag::DiagOptions opts;
    QDateTime clock{QDate(2026, 12, 31), QTime(23, 59, 0), Qt::UTC};
    int lines = 0;
};

Diag::DiagOptions optionsFrom(std::uint8_t bits)
{
    Diag::DiagOptions o;
    o.rxSignal = bits & 0x01;
    o.showTime = bits & 0x02;
    o.showError = bits & 0x04;
    o.showData = bits & 0x08;
    o.onlyLog = bits & 0x10;
    o.onlyChanges = bits & 0x20;
    o.digital = bits & 0x40;
    o.analog = bits & 0x80;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Host host;
    DiagStream stream(host, host);
    stream.setFormats({QStringLiteral("HH:mm:ss"), QStringLiteral("dd.MM.yyyy")});
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t op = data[i];
        const std::uint8_t arg = i + 1 < size ? data[i + 1] : 0;
        host.clock = host.clock.addMSecs(7); // time goes on, across midnight too
        switch (op) {
        case 0xF0:
            if (host.timerRunning)
                stream.frameTimeout();
            break;
        case 0xF1:
            stream.startRun(host.clock, arg & 1);
            ++i;
            break;
        case 0xF2:
            stream.records().toggleLogMark(arg % 34);
            ++i;
            break;
        case 0xF3:
            host.opts = optionsFrom(arg);
            ++i;
            break;
        case 0xF4:
            stream.receive(arg);
            ++i;
            break;
        default:
            stream.receive(op);
            break;
        }
        FUZZ_CHECK(stream.framePos() >= 0 && stream.framePos() < Diag::frameLength);
        if (stream.framePos() == 1)
            FUZZ_CHECK(host.timerRunning);
        if (stream.framePos() >= 2)
            FUZZ_CHECK(!host.timerRunning);
        for (int n = 1; n <= Diag::detectorCount; ++n)
            FUZZ_CHECK(stream.records().now(n).present <= 1);
    }

    // The adoption writes the present detectors, and nothing else, into the list.
    ImageArray image;
    image.fill(0xA5);
    const ImageArray before = image;
    stream.records().adoptPresent(image);
    for (int n = 1; n <= Diag::detectorCount; ++n)
        FUZZ_CHECK(ReceiverSettings::isExpected(image, n) ==
                   (stream.records().now(n).present != 0));
    for (int cell = 0; cell < int(image.size()); ++cell) {
        if (cell < 32 || cell > 35)
            FUZZ_CHECK(image[cell] == before[cell]);
    }
    return 0;
}
