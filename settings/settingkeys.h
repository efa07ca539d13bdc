#pragma once

#include <QString>

// The keys of the settings: the names of the forms' controls. The catalogues
// list each setting under its key; the forms name their controls, and the site
// rules and the site report find settings, by these constants, so that the
// names cannot drift apart.
namespace SettingKeys {

// A numbered control: its prefix and the number, "CBFE3".
inline QString numbered(const char* prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

// Shared by the receiver and the detector.
inline constexpr char HFkanal[] = "HFkanal";
inline constexpr char HFpower[] = "HFpower";
inline constexpr char RBzeitraster[] = "RBzeitraster";

// The receiver.
inline constexpr char CBfremd[] = "CBfremd";
inline constexpr char CBmonitor[] = "CBmonitor";
inline constexpr char raster[] = "raster";
inline constexpr char Lzdelay[] = "Lzdelay";
inline constexpr char timeout[] = "timeout";
inline constexpr char timeoutUnit[] = "timeoutUnit";
// The channel delay's multiplier: the form's own, hidden, never programmed.
inline constexpr char zusmul[] = "zusmul";
// Whether the receiver expects detector `n` (1..32): "CB1".."CB32".
inline constexpr char CB[] = "CB";
inline QString presenceBox(int n)
{
    return numbered(CB, n);
}

// The detector.
inline constexpr char SAdresse[] = "SAdresse";
inline constexpr char Testzyklus[] = "Testzyklus";
inline constexpr char Tantwort[] = "Tantwort";
inline constexpr char Twdh[] = "Twdh";
inline constexpr char TwdhAnzahl[] = "TwdhAnzahl";
// Digital input `n` (1..4): whether it is used ("CBdig1"), its minimum pulse
// ("Puls1") and hold time ("halt1"), whether its high level retriggers the hold
// time ("CBret1") and whether its low level has none ("CBnoH1").
inline constexpr char CBdig[] = "CBdig";
inline constexpr char Puls[] = "Puls";
inline constexpr char halt[] = "halt";
inline constexpr char CBret[] = "CBret";
inline constexpr char CBnoH[] = "CBnoH";
inline QString digitalInputBox(int n)
{
    return numbered(CBdig, n);
}

// The output unit.
inline constexpr char Fehlerblink[] = "Fehlerblink";
inline constexpr char ResetTest[] = "ResetTest";
// The boxes of output `n` (1..16) are these prefixes and the number: "CBFE1".
inline constexpr char CBFE[] = "CBFE"; // active on the unit's own fault
inline constexpr char CBF[] = "CBF";   // blinks on a fault
inline constexpr char CBe[] = "CBe";   // the output is on
// The source of output `n` (1..16): "Q1".."Q16".
inline constexpr char Q[] = "Q";
inline QString outputSource(int n)
{
    return numbered(Q, n);
}

} // namespace SettingKeys
