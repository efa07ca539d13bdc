#pragma once

#include "devicesimulator.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks of rk5sim.
struct SimOptions
{
    DeviceSimulator::DeviceType type = DeviceSimulator::DeviceType::Receiver;
    std::optional<std::uint8_t> code;
    std::optional<int> firmwareMajor;
    std::optional<int> firmwareMinor;
    std::optional<char> band;
    DeviceSimulator::Faults faults;
    bool badChecksum = false;
    bool pace = false;
    bool verbose = false;
    QString eepromFile;
    QString saveFile;
    QString bindName;
    bool force = false;
};

struct ParsedOptions
{
    enum class Outcome { Run, ShowHelp, Refuse };
    Outcome outcome = Outcome::Run;
    SimOptions options;
    QString text; // the help text, or why the command line was refused
};

ParsedOptions parseOptions(const QStringList& arguments);
