#pragma once

#include "devicelink/configimage.h"
#include "settings/devicekinds.h"
#include "settings/settingscatalogue.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The configuration files of one installation, loaded with the windows' loader.
namespace SiteCheck {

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

// Loads files and folders one step at a time, so that a window can show the
// progress and stay responsive: a step lists a folder or loads one file. A
// folder contributes each entry whose name has one of the three suffixes (not
// those of its subfolders), whatever the entry is. A path that does not exist,
// a file of another kind, a folder that cannot be read or has no such entries,
// and an entry that does not load (a FIFO, a link to nothing, a loop of links,
// no configuration) are failures with their cause; everything else is loaded,
// a file named twice once. Names are used as the file system gives them.
class SiteLoader
{
public:
    // Labels are the paths as given, a folder's files joined to the folder's
    // path. `nativePaths`, where not empty, holds each path's bytes as the
    // system passed them (a command line's arguments): a name that is not
    // valid text in the locale's encoding cannot be encoded back from text.
    explicit SiteLoader(const QStringList& paths, const QList<QByteArray>& nativePaths = {});

    // One folder; its files are labelled by their names alone.
    static SiteLoader forFolder(const QString& folder);

    bool atEnd() const { return next == pending.size(); }
    void step();

    // Entries done and known so far; a folder is replaced by its entries once
    // listed.
    int done() const { return int(next - listed); }
    int total() const { return int(pending.size() - listed); }

    const Site& site() const { return loaded; }
    Site takeSite() { return std::move(loaded); }

private:
    enum class Step { Path, Folder, File };
    struct Pending
    {
        Step step = Step::Path;
        QString label;
        QByteArray native;
        DeviceKind kind = DeviceKind::Receiver;
        QString prefix; // a folder's: in front of its entries' names
    };

    SiteLoader() = default;
    void examinePath(const Pending& path);
    void listFolder(const Pending& folder);
    void loadFile(const Pending& file);

    std::vector<Pending> pending;
    std::size_t next = 0;
    std::size_t listed = 0; // folders among the steps done
    QSet<QByteArray> canonicalPaths;
    Site loaded;
};

// All of a SiteLoader's steps at once.
Site loadPaths(const QStringList& paths, const QList<QByteArray>& nativePaths = {});
Site loadFolder(const QString& folder);

} // namespace SiteCheck
