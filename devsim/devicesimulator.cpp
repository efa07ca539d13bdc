/*
 * Simulates the device on the byte level: receive() gathers the tool's bytes into a request,
 * carryOut() applies it to the system data block or the EEPROM, and reply() decides whether a
 * reply byte is sent, applying the line faults. The counts of replies, resets and requests and the
 * last completed request persist between calls. The constructor fills the device code, firmware
 * and band of the system data block from the type.
 */
#include "devsim/devicesimulator.h"

namespace {

constexpr int sysDataSize = 21;
constexpr int imageSize = 128;

// A fresh device: firmware 1.02 in the 434 MHz band.
constexpr int defaultFirmwareMajor = 1;
constexpr int defaultFirmwareMinor = 2;
constexpr char band434 = '0';

} // namespace

DeviceSimulator::DeviceSimulator(DeviceType type) : deviceType(type)
{
    setDeviceCode(deviceCodeOf(type));
    setFirmware(defaultFirmwareMajor, defaultFirmwareMinor);
    setBand(band434);
}

void DeviceSimulator::setDeviceCode(std::uint8_t code)
{
    sysData[0] = code;
}

void DeviceSimulator::setFirmware(int major, int minor)
{
    // Minor in byte 1 and major in byte 2; EepromFile::save reads them back in that order.
    sysData[1] = static_cast<std::uint8_t>(minor);
    sysData[2] = static_cast<std::uint8_t>(major);
}

void DeviceSimulator::setBand(char band)
{
    sysData[5] = static_cast<std::uint8_t>(band);
}

int DeviceSimulator::checksumCellOf(DeviceType type)
{
    // A receiver's sum covers cells 0..88 and is stored in cell 89; the other types sum cells
    // 0..98 into cell 99.
    return type == DeviceType::Receiver ? 89 : 99;
}

std::uint8_t DeviceSimulator::deviceCodeOf(DeviceType type)
{
    switch (type) {
    case DeviceType::Receiver:
        return 1;
    case DeviceType::OutputUnit:
        return 33;
    case DeviceType::Detector:
        return 16;
    }
    // Only for a value outside the enumeration.
    return 0;
}

std::uint8_t DeviceSimulator::checksum() const
{
    unsigned sum = 0;
    for (int i = 0; i < checksumCellOf(deviceType); ++i)
        sum += eeprom[i];
    return static_cast<std::uint8_t>(sum);
}

void DeviceSimulator::spoilChecksum()
{
    // The sum excludes the checksum cell, so writing it leaves checksum() unchanged, and sum + 1
    // differs from sum modulo 256, so the stored value is always wrong.
    eeprom[checksumCellOf(deviceType)] = static_cast<std::uint8_t>(checksum() + 1);
}

void DeviceSimulator::fixChecksum()
{
    eeprom[checksumCellOf(deviceType)] = checksum();
}

QByteArray DeviceSimulator::receive(std::uint8_t byte)
{
    // Cleared first so that completedRequest() is empty after any byte that does not finish a
    // request.
    completed.reset();
    if (pendingCount == 0) {
        // Only a command byte starts a request; anything else is dropped, so the
        // device falls back into step with the next request.
        if (byte == cmdReadImage || byte == cmdReadSys || byte == cmdWriteImage)
            pending[pendingCount++] = byte;
        return {};
    }
    // A write takes three bytes (command, address, value); the reads and the reset take two.
    if (pendingCount == 1 && pending[0] == cmdWriteImage) {
        pending[pendingCount++] = byte;
        return {};
    }

    Request request{};
    // For a write the address is the second byte; for a read it is the current byte, set below.
    request.address = pending[1];
    if (pending[0] == cmdWriteImage) {
        request.kind = Request::Kind::WriteImage;
        request.value = byte;
    } else {
        request.address = byte;
        if (pending[0] == cmdReadImage)
            request.kind = Request::Kind::ReadImage;
        else
            request.kind = byte == resetAddress ? Request::Kind::Reset : Request::Kind::ReadSys;
    }
    pendingCount = 0;
    ++requests;
    completed = request;
    return carryOut(request);
}

QByteArray DeviceSimulator::carryOut(const Request& request)
{
    const int address = request.address;
    switch (request.kind) {
    case Request::Kind::Reset:
        ++resets;
        return {};
    case Request::Kind::ReadSys:
        // An address past the block is answered with 0 rather than refused, so a read of byte 30
        // replies 0.
        return reply(address < sysDataSize ? sysData[address] : 0);
    case Request::Kind::ReadImage: {
        if (address >= imageSize)
            return reply(0);
        const std::uint8_t value = eeprom[address];
        // The complement always differs from the stored value, so the readback of that cell never
        // matches.
        return reply(address == faults.readbackDiffersAt ? static_cast<std::uint8_t>(~value)
                                                         : value);
    }
    case Request::Kind::WriteImage: {
        const std::uint8_t value = request.value;
        // A write past the image is not stored but is still echoed.
        if (address < imageSize)
            eeprom[address] = value;
        return reply(address == faults.wrongEchoAt ? static_cast<std::uint8_t>(~value) : value);
    }
    }
    return {};
}

QByteArray DeviceSimulator::reply(std::uint8_t value)
{
    if (faults.neverAnswer)
        return {};
    // With silentAfter 3 the first three replies go out and none after; a withheld reply is not
    // counted.
    if (faults.silentAfter >= 0 && replies >= faults.silentAfter)
        return {};
    ++replies;
    return QByteArray(1, static_cast<char>(value));
}
