#pragma once

#include "devsim/devicesimulator.h"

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
    // A site's traffic over hours: the detectors' base interval in seconds.
    std::optional<double> siteInterval;
    // A walk test through the site whose configuration files are in this folder
    // (--site FOLDER --walk).
    QString walkSite;
    // Pauses between frames shortened by this factor.
    double timeScale = 1;
    QList<int> detectors{1, 2, 3, 4, 5, 6, 7, 8};
};

struct ParsedOptions
{
    enum class Outcome { Run, ShowHelp, ShowVersion, Refuse };
    Outcome outcome = Outcome::Run;
    SimOptions options;
    QString text; // the help text, or why the command line was refused
};

ParsedOptions parseOptions(const QStringList& arguments);

// The folders a frame script's short name (--frames demo) is looked up in, in
// order: the data folder beside the program (../share/rk5tools/frames, which is
// /usr/share/rk5tools/frames when installed and the build's copy of the
// sources' scripts when run from a build), then the XDG data folders.
QStringList frameScriptFolders();
// The frame script `value` names: a path as given when it contains a slash or
// names an existing file, otherwise NAME or NAME.frames in one of `folders`.
// Empty when a short name is found nowhere.
QString findFrameScript(const QString& value, const QStringList& folders);
