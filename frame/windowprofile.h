#pragma once

#include "devicelink/deviceprofile.h"

// How a device's program window looks and where it opens: what only the windows
// need of the constants in which the three programs differ.
struct WindowProfile
{
    const char* windowCaption; // UTF-8
    int clientWidth;
    int clientHeight;
    bool centredOnDesktop;
    int designLeft;
    int designTop;
    const char* applicationTitle; // nullptr: the toolkit's default
    const char* bresetCaption;    // UTF-8
};

inline constexpr WindowProfile receiverWindow{
    .windowCaption = "RK5E   - Funksystem Empfänger (Grundgerät) -",
    .clientWidth = 538,
    .clientHeight = 597,
    .centredOnDesktop = true,
    .designLeft = 0,
    .designTop = 0,
    .applicationTitle = nullptr,
    .bresetCaption = "RESET GERÄT",
};

inline constexpr WindowProfile outputUnitWindow{
    .windowCaption = "RK5E-DE16 - Funkempfänger Direktausgabe -",
    .clientWidth = 523,
    .clientHeight = 655,
    .centredOnDesktop = false,
    .designLeft = 199,
    .designTop = 109,
    .applicationTitle = "RK5E_DE16",
    .bresetCaption = "RESET GERÄT",
};

inline constexpr WindowProfile detectorWindow{
    .windowCaption = "RK5M   - Funksystem Melder (standard) -",
    .clientWidth = 758,
    .clientHeight = 519,
    .centredOnDesktop = false,
    .designLeft = 71,
    .designTop = 50,
    .applicationTitle = nullptr,
    .bresetCaption = "RESET",
};

// The window of the program that configures `device`'s kind.
constexpr const WindowProfile& windowProfileOf(const DeviceProfile& device)
{
    if (device.deviceCode == outputUnitProfile.deviceCode)
        return outputUnitWindow;
    if (device.deviceCode == detectorProfile.deviceCode)
        return detectorWindow;
    return receiverWindow;
}
