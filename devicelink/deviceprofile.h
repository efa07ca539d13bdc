#pragma once

#include <array>
#include <cstdint>

// How a tool checks the device's firmware against the minimum it needs.
enum class FirmwareCheck {
    None,
    AtRefresh,    // every refresh, once a firmware is known (warning label)
    AtSystemData, // when a system data block is complete (warning panel)
};

struct CellDefault
{
    int cell;
    std::uint8_t value;
};

// The constants in which the three devices and their programs differ, as far as
// more than the windows need them. One constexpr instance per device; nothing
// selects it at run time.
struct DeviceProfile
{
    // Device link
    std::uint8_t deviceCode;
    const char* wrongDeviceText; // UTF-8
    int sysDataCount;
    int imageSize;
    int progCount;
    int checksumCell;
    int verifyCount;
    int versionMajor;
    int versionMinor;
    const char* softwareVersion;
    int versionMajorCell; // -1: the tool stamps no version into the image
    int versionMinorCell;
    FirmwareCheck firmwareCheck;
    int minFirmware; // major * 256 + minor
    bool hasFreqBand;
    std::array<CellDefault, 3> defaultCells;
    int defaultCellCount;
    bool hasDiagnostics;

    // Configuration files
    const char* fileExtension;
    const char* newFileName;
    const char* defaultFileName;
    const char* openFilter; // "description|pattern|description|pattern"
    const char* saveFilter;

    // The program that configures the device (its window's look is in
    // frame/windowprofile.h)
    const char* programName;
};

// Progress divisors of the three transfer phases, the same in every tool.
inline constexpr int sysDataProgressDivisor = 20;
inline constexpr int readProgressDivisor = 127;
inline constexpr int progProgressDivisor = 99;

inline constexpr DeviceProfile receiverProfile{
    .deviceCode = 1,
    .wrongDeviceText =
        "falsches Gerät - bitte verwenden Sie für dieses Gerät eine andere Software!",
    .sysDataCount = 21,
    .imageSize = 128,
    .progCount = 100,
    .checksumCell = 89,
    .verifyCount = 90,
    .versionMajor = 1,
    .versionMinor = 4,
    .softwareVersion = "1.04",
    .versionMajorCell = 88,
    .versionMinorCell = 87,
    .firmwareCheck = FirmwareCheck::None,
    .minFirmware = 0,
    .hasFreqBand = true,
    .defaultCells = {{{12, 5}, {17, 3}, {36, 2}}},
    .defaultCellCount = 3,
    .hasDiagnostics = true,
    .fileExtension = "e01",
    .newFileName = "neue datei.e01",
    .defaultFileName = "default.e01",
    .openFilter = "RK5E-Konfiguration (*.e01)|*.e01|alle Dateien (*.*)|*.*",
    .saveFilter = "RKE5-Konfiguration (*.e01)|*.e01|alle Dateien (*.*)|*.*",
    .programName = "RK5E",
};

inline constexpr DeviceProfile outputUnitProfile{
    .deviceCode = 33,
    .wrongDeviceText = "falsches Gerät - DE16-Gerät erforderlich!",
    .sysDataCount = 11,
    .imageSize = 128,
    .progCount = 100,
    .checksumCell = 99,
    .verifyCount = 100,
    .versionMajor = 1,
    .versionMinor = 3,
    .softwareVersion = "1.03",
    .versionMajorCell = -1,
    .versionMinorCell = -1,
    .firmwareCheck = FirmwareCheck::AtRefresh,
    .minFirmware = 258,
    .hasFreqBand = false,
    .defaultCells = {},
    .defaultCellCount = 0,
    .hasDiagnostics = false,
    .fileExtension = "oc1",
    .newFileName = "neue datei.oc1",
    .defaultFileName = "default.oc1",
    .openFilter = "RK5E-DE16-Konfiguration (*.oc1)|*.oc1|alle Dateien (*.*)|*.*",
    .saveFilter = "RK5E-DE16-Konfiguration (*.oc1)|*.oc1|alle Dateien (*.*)|*.*",
    .programName = "RK5E_DE16",
};

inline constexpr DeviceProfile detectorProfile{
    .deviceCode = 16,
    .wrongDeviceText =
        "falsches Gerät - bitte verwenden Sie für dieses Gerät eine andere Software!",
    .sysDataCount = 21,
    .imageSize = 128,
    .progCount = 100,
    .checksumCell = 99,
    .verifyCount = 100,
    .versionMajor = 1,
    .versionMinor = 5,
    .softwareVersion = "1.05",
    .versionMajorCell = 98,
    .versionMinorCell = 97,
    .firmwareCheck = FirmwareCheck::AtSystemData,
    .minFirmware = 258,
    .hasFreqBand = true,
    .defaultCells = {{{10, 1}, {17, 3}, {25, 3}}},
    .defaultCellCount = 3,
    .hasDiagnostics = false,
    .fileExtension = "m01",
    .newFileName = "neue datei.m01",
    .defaultFileName = "default.m01",
    .openFilter = "RK5M-Konfiguration (*.m01)|*.m01|alle Dateien (*.*)|*.*",
    .saveFilter = "RKM5-Konfiguration (*.m01)|*.m01|alle Dateien (*.*)|*.*",
    .programName = "TLWX22",
};
