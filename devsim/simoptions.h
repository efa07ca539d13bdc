#pragma once

#include "devicesimulator.h"

#include <QList>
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
    // Every reply held back this long, as a USB adapter's latency timer does.
    int latencyMs = 0;
    bool verbose = false;
    QString eepromFile;
    QString saveFile;
    QString bindName;
    bool force = false;
    // Diagnostic frames of a receiver: a script file, or a generator's rate in
    // frames per second and its detectors.
    QString framesFile;
    bool repeat = false;
    std::optional<double> generateRate;
    QList<int> detectors{1, 2, 3, 4, 5, 6, 7, 8};
};

struct ParsedOptions
{
    enum class Outcome { Run, ShowHelp, Refuse };
    Outcome outcome = Outcome::Run;
    SimOptions options;
    QString text; // the help text, or why the command line was refused
};

ParsedOptions parseOptions(const QStringList& arguments);
