#pragma once

#include "devicelink/deviceprofile.h"

#include <QString>
#include <array>
#include <cstdint>

using ImageArray = std::array<std::uint8_t, 128>;
using SysDataArray = std::array<std::uint8_t, 21>;

// The arrays of a main window: working image, last programmed copy, receive
// buffer of a transfer and the last system data block.
struct ConfigImage
{
    ImageArray EDATA{};
    ImageArray VDATA{};
    ImageArray RXTXData{};
    SysDataArray SDATA{};
};

// Sum of EDATA cells 0..checksumCell-1, wrapping at 256.
std::uint8_t imageChecksum(const ImageArray& image, const DeviceProfile& profile);
void storeChecksum(ImageArray& image, const DeviceProfile& profile);
bool checksumOk(const ImageArray& image, const DeviceProfile& profile);
// True when the two images agree in cells 0..verifyCount-1.
bool verifyEqual(const ImageArray& programmed, const ImageArray& readBack,
                 const DeviceProfile& profile);

// Zeroes EDATA and SDATA and sets the tool's default cells.
void setDefaultImage(ConfigImage& image, const DeviceProfile& profile);
// Writes the tool's software version into its version cells, where it has them.
void stampVersionCells(ImageArray& image, const DeviceProfile& profile);

// SDATA[2] * 256 + SDATA[1]
int firmwareVersion(const SysDataArray& sdata);
// "major.minor" with two minor digits, as the firmware label shows it: 1.02
QString versionText(int major, int minor);
// "434 MHz", "868 MHz" or "- no data -" from the band character in SDATA[5].
QString freqBandText(const SysDataArray& sdata);
