#include "sitefiles.h"

#include "configfile.h"
#include "sitewords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace SiteCheck {

namespace {

const QString noKindText = QStringLiteral("keine .e01-, .oc1- oder .m01-Datei");

void loadFile(Site& site, const QString& label, const QString& path, DeviceKind kind)
{
    // A file named twice (on its own and in its folder) is one device, not two
    // with the same address.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const SiteFile& f : site.files)
        if (QFileInfo(f.path).canonicalFilePath() == canonical)
            return;
    QFile file;
    QString why;
    if (!ConfigFile::openForReading(file, path, why)) {
        site.failures.push_back({label, why});
        return;
    }
    const std::optional<ConfigFile::Content> content = ConfigFile::read(file);
    if (!content) {
        site.failures.push_back({label, QStringLiteral("keine vollständige Konfigurationsdatei")});
        return;
    }
    SiteFile loaded;
    loaded.label = label;
    loaded.path = path;
    loaded.kind = kind;
    loaded.image = content->cells;
    loaded.catalogue = catalogueOf(kind, loaded.image);
    site.files.push_back(std::move(loaded));
}

// `labelPrefix` goes in front of each file name: the folder's path, or nothing.
void loadFolderInto(Site& site, const QString& folder, const QString& labelPrefix,
                    const QString& folderLabel)
{
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    int found = 0;
    for (const QString& name : std::as_const(names)) {
        DeviceKind kind;
        if (!kindOfSuffix(QFileInfo(name).suffix(), kind))
            continue;
        ++found;
        loadFile(site, labelPrefix + name, dir.filePath(name), kind);
    }
    if (found == 0)
        site.failures.push_back({folderLabel, QStringLiteral("Ordner ohne .e01-, .oc1- oder "
                                                             ".m01-Dateien")});
}

} // namespace

int Site::count(DeviceKind kind) const
{
    return int(std::count_if(files.begin(), files.end(),
                             [kind](const SiteFile& f) { return f.kind == kind; }));
}

bool kindOfSuffix(const QString& suffix, DeviceKind& kind)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("e01"))
        kind = DeviceKind::Receiver;
    else if (s == QLatin1String("m01"))
        kind = DeviceKind::Detector;
    else if (s == QLatin1String("oc1"))
        kind = DeviceKind::OutputUnit;
    else
        return false;
    return true;
}

Site loadPaths(const QStringList& paths)
{
    Site site;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            site.failures.push_back({path, QStringLiteral("nicht gefunden")});
            continue;
        }
        if (info.isDir()) {
            QString prefix = path;
            if (!prefix.endsWith(QLatin1Char('/')))
                prefix += QLatin1Char('/');
            loadFolderInto(site, path, prefix, path);
            continue;
        }
        DeviceKind kind;
        if (!kindOfSuffix(info.suffix(), kind)) {
            site.failures.push_back({path, noKindText});
            continue;
        }
        loadFile(site, path, path, kind);
    }
    return site;
}

Site loadFolder(const QString& folder)
{
    Site site;
    loadFolderInto(site, folder, QString(), QDir::toNativeSeparators(folder));
    return site;
}

} // namespace SiteCheck
