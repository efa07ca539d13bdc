/*
 * Helpers over a configuration image's byte arrays: they compute and check the checksum over the
 * cells before the profile's checksum cell, compare a programmed image with its read-back, and
 * fill in default contents and version cells. They also decode the firmware version and frequency
 * band from the system data block. Each takes its cell positions and counts from the DeviceProfile
 * passed in.
 */
#include "devicelink/configimage.h"

#include "configvalues/codecs.h"

#include <algorithm>
#include <numeric>

std::uint8_t imageChecksum(const ImageArray& image, const DeviceProfile& profile)
{
    // The sum is unsigned, so it cannot overflow before the mask; cells summing to 300 give 300 &
    // 0xFF = 44.
    const unsigned sum = std::accumulate(image.begin(), image.begin() + profile.checksumCell, 0u);
    return std::uint8_t(sum & 0xFF);
}

void storeChecksum(ImageArray& image, const DeviceProfile& profile)
{
    image[profile.checksumCell] = imageChecksum(image, profile);
}

bool checksumOk(const ImageArray& image, const DeviceProfile& profile)
{
    return image[profile.checksumCell] == imageChecksum(image, profile);
}

bool verifyEqual(const ImageArray& programmed, const ImageArray& readBack,
                 const DeviceProfile& profile)
{
    return std::equal(programmed.begin(), programmed.begin() + profile.verifyCount,
                      readBack.begin());
}

void setDefaultImage(ConfigImage& image, const DeviceProfile& profile)
{
    image.EDATA.fill(0);
    image.SDATA.fill(0);
    for (int i = 0; i < profile.defaultCellCount; ++i)
        image.EDATA[profile.defaultCells[i].cell] = profile.defaultCells[i].value;
}

void stampVersionCells(ImageArray& image, const DeviceProfile& profile)
{
    // -1 marks a profile without version cells; the minor cell is then left alone as well.
    if (profile.versionMajorCell < 0)
        return;
    image[profile.versionMajorCell] = std::uint8_t(profile.versionMajor);
    image[profile.versionMinorCell] = std::uint8_t(profile.versionMinor);
}

int firmwareVersion(const SysDataArray& sdata)
{
    // Low byte in SDATA[1], high byte in SDATA[2]: 2 and 1 give 258.
    return sdata[2] * 256 + sdata[1];
}

QString versionText(int major, int minor)
{
    return QString::number(major) + QLatin1Char('.') + fillString(2, QLatin1Char('0'), minor);
}

QString freqBandText(const SysDataArray& sdata)
{
    switch (sdata[5]) {
    case '0':
        return QStringLiteral("434 MHz");
    case '1':
        return QStringLiteral("868 MHz");
    default:
        return QStringLiteral("- no data -");
    }
}
