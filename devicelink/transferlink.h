#pragma once

#include "configimage.h"
#include "deviceprofile.h"

#include <QString>
#include <cstdint>

class LinkHost;
class SerialLine;

// The request/reply protocol with a device: readout, programming with echo
// check and verify, and the reset request. Driven by the window's handlers
// (button clicks, received characters, the two timers); one byte of progress
// per received reply, nothing ever waits.
class TransferLink
{
public:
    static constexpr std::uint8_t cmdReadImage = 132;
    static constexpr std::uint8_t cmdReadSys = 133;
    static constexpr std::uint8_t cmdWriteImage = 134;
    static constexpr std::uint8_t resetAddr = 254;
    static constexpr int replyTimeoutMs = 1000;
    static constexpr int resetWindowMs = 200;

    TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                 LinkHost& host);

    void LeseButtonClick();
    // A readout into `target` in place of EDATA, with the same phases, gauge,
    // messages and failures but no refresh at its end: the window's comparison
    // with the device. A completed read ends in host.comparisonRead().
    void compareReadout(ImageArray& target);
    void ProgButtonClick();
    void BresetClick();
    void RS232RxChar();
    void Timer1Timer();
    void resettimerTimer();

    // A transfer or a reset window is running.
    bool busy() const;

    std::uint8_t xferPos = 0;
    bool readMode = false;
    bool sysMode = false;
    bool progMode = false;
    bool verifyMode = false;

    // One line of the system data listing: " 0:  016   00010000".
    static QString sysListingLine(int index, std::uint8_t value);

private:
    bool setupport();
    void closeport();
    void transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data = 0);
    void readsysdata(std::uint8_t b);
    void readStep(std::uint8_t b);
    void progStep(std::uint8_t b);
    void verifyStep(std::uint8_t b);
    void storeReceived(std::uint8_t b, int divisor);
    void checkFirmware();
    bool transferRunning() const;
    void startReadout(ImageArray* target);

    const DeviceProfile& profile;
    ConfigImage& img;
    SerialLine& line;
    LinkHost& host;
    bool resetWindow = false;
    ImageArray* compareTarget = nullptr; // set while a comparison's readout runs
};
