#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// A device of the radio system as seen from its serial line: it answers the
// request/reply protocol (read system data byte, read image byte, write image
// byte with echo, reset request) from its system data block and its 128-byte
// EEPROM, and can be told to misbehave in the ways a real line or device does.
// Pure logic: bytes in, bytes out, no time and no port.
class DeviceSimulator
{
public:
    enum class DeviceType { Receiver, OutputUnit, Detector };

    // Request bytes; a reset is a system data read of resetAddress.
    static constexpr std::uint8_t cmdReadImage = 132;
    static constexpr std::uint8_t cmdReadSys = 133;
    static constexpr std::uint8_t cmdWriteImage = 134;
    static constexpr std::uint8_t resetAddress = 254;

    // Failures of a real device or line. Requests are still carried out (a write
    // is stored) when a reply is withheld: only the way back is broken.
    struct Faults
    {
        bool neverAnswer = false;   // no reply at all
        int silentAfter = -1;       // stop replying after this many replies
        int wrongEchoAt = -1;       // echo of a write to this cell differs from the value
        int readbackDiffersAt = -1; // reads of this image cell return a different value
    };

    // A complete request as the device understood it.
    struct Request
    {
        enum class Kind { ReadSys, ReadImage, WriteImage, Reset };
        Kind kind;
        std::uint8_t address;
        std::uint8_t value; // the value written (WriteImage only)
    };

    explicit DeviceSimulator(DeviceType type = DeviceType::Receiver);

    DeviceType type() const { return deviceType; }
    // Device code, firmware and band character ('0' 434 MHz, '1' 868 MHz) of the
    // system data block; the type sets their usual values.
    void setDeviceCode(std::uint8_t code);
    void setFirmware(int major, int minor);
    void setBand(char band);

    // Writes a wrong value into the checksum cell of the type's checksum span.
    void spoilChecksum();
    // Stores the right checksum for the type's span.
    void fixChecksum();
    static int checksumCellOf(DeviceType type);
    static std::uint8_t deviceCodeOf(DeviceType type);
    // Sum of the cells before the type's checksum cell, wrapping at 256.
    std::uint8_t checksum() const;

    // Feeds one byte the tool sent; returns the bytes to send back (none or one).
    QByteArray receive(std::uint8_t byte);
    // The request the last receive() completed, if it completed one.
    const std::optional<Request>& completedRequest() const { return completed; }

    std::array<std::uint8_t, 21> sysData{};
    std::array<std::uint8_t, 128> eeprom{};
    Faults faults;

    int repliesSent() const { return replies; }
    int resetCount() const { return resets; }
    int requestCount() const { return requests; }

private:
    QByteArray reply(std::uint8_t value);
    QByteArray carryOut(const Request& request);

    DeviceType deviceType;
    std::uint8_t pending[2]{};
    int pendingCount = 0;
    int replies = 0;
    int resets = 0;
    int requests = 0;
    std::optional<Request> completed;
};
