#pragma once

#include "configimage.h"
#include "settingscatalogue.h"

#include <QString>
#include <QStringList>
#include <vector>

// The configuration files of one installation, loaded with the windows' loader.
namespace SiteCheck {

enum class DeviceKind { Receiver, Detector, OutputUnit };

struct SiteFile
{
    QString label; // how findings name the file: the path as given, or the name in its folder
    QString path;
    DeviceKind kind = DeviceKind::Receiver;
    ImageArray image{};
    SettingsCatalogue catalogue; // the settings in the words of the device's form
};

struct LoadFailure
{
    QString label;
    QString why;
};

struct Site
{
    std::vector<SiteFile> files; // in the order given, a folder's files by name
    std::vector<LoadFailure> failures;

    int count(DeviceKind kind) const;
};

// The file kind of an extension ("e01", "oc1", "m01", any case); false for others.
bool kindOfSuffix(const QString& suffix, DeviceKind& kind);

// Loads files and folders: a folder contributes its .e01, .oc1 and .m01 files
// (not those of its subfolders). Labels are the paths as given, a folder's
// files joined to the folder's path. A path that does not exist, a file of
// another kind, a folder without such files and a file that does not load are
// failures; everything else is loaded, a file named twice once.
Site loadPaths(const QStringList& paths);

// Loads one folder; its files are labelled by their names alone.
Site loadFolder(const QString& folder);

} // namespace SiteCheck
