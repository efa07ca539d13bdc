#pragma once

#include "devicelink/configimage.h"
#include "devicelink/linkdriver.h"
#include "devicelink/transferoutcome.h"
#include "rk5ctl/exitstatus.h"

#include <QString>
#include <functional>
#include <memory>

class ProgressLine;
class SerialLine;

// The outcome of one transfer: its status and the message the window's info
// line would show (with the cause where the line gives one).
struct TransferResult
{
    ExitStatus status = ExitStatus::Ok;
    QString message;
    Outcome outcome; // how the transfer ended, for the journal
    bool ok() const { return status == ExitStatus::Ok; }
};

// The device link of rk5ctl: a LinkDriver whose events it follows (progress,
// system data, the end), each transfer run to its end in a local event loop.
// The device is the one given, or the one the first system data block names: a
// refused block of a known other device restarts the transfer with that
// device's profile.
class LinkSession : public QObject
{
    Q_OBJECT
public:
    // Takes over `line`. `device` nullptr: taken from the device code.
    LinkSession(SerialLine* line, const DeviceProfile* device, ProgressLine& progress);
    ~LinkSession() override;

    SerialLine& line() const { return *serial; }
    // The device's profile once known (given, or found by a transfer).
    const DeviceProfile* profile() const { return known; }
    // Whether the last transfer read a system data block (image.SDATA holds it).
    bool systemDataRead() const { return systemDataSeen; }
    // Keeps the device found so far for all later transfers (series programming).
    void lockDevice() { locked = known != nullptr; }

    ConfigImage image;

    // A readout: system data, then the 128-byte image into image.EDATA.
    TransferResult readout();
    // Programs `cells` with the device's refresh applied (as a window would
    // program the image it loaded), then verifies by readback.
    TransferResult program(const ImageArray& cells);
    TransferResult reset();
    // Ends a running transfer at once (the user stopped the program).
    void cancel();

    // The exit status and message of a transfer's outcome.
    static TransferResult resultOf(const Outcome& outcome, const DeviceProfile& profile);

Q_SIGNALS:
    // A message of the line outside the transfer's own result (a lost port).
    void lineMessage(const QString& message);

private:
    using Start = void (TransferLink::*)();
    TransferResult run(Start start, const std::function<void(const DeviceProfile&)>& prepare);
    TransferResult runOnce(Start start);
    void useProfile(const DeviceProfile& profile);

    std::unique_ptr<SerialLine> serial;
    std::unique_ptr<LinkDriver> driver;
    ProgressLine& progress;
    const DeviceProfile* current = nullptr; // the profile of `driver`
    const DeviceProfile* known = nullptr;
    bool systemDataSeen = false;
    bool locked = false;
};
