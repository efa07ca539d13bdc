/*
 * Loads an installation's configuration files through a work queue. pending holds the steps and
 * next marks the current one; listing a folder inserts its matching entries right behind the
 * current step, so they run next in listed order. A path given directly is examined first and
 * becomes either a folder listing or a file load. Failures are collected with their cause instead
 * of stopping the load. done and total leave out listed folders, since each folder is replaced by
 * its entries.
 */
#include "sitecheck/sitefiles.h"

#include "configvalues/configfile.h"
#include "sitecheck/sitenative.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace SiteCheck {

namespace {

const QString noKindText = QStringLiteral("keine .e01-, .oc1- oder .m01-Datei");

// What follows the name's last dot; the suffixes looked for are plain ASCII.
QString suffixOf(const QByteArray& name)
{
    // "a.b.e01" gives "e01"; a name without a dot gives an empty suffix.
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : QString::fromLatin1(name.mid(dot + 1));
}

} // namespace

int Site::count(DeviceKind kind) const
{
    return int(std::count_if(files.begin(), files.end(),
                             [kind](const SiteFile& f) { return f.kind == kind; }));
}

SiteLoader::SiteLoader(const QStringList& paths, const QList<QByteArray>& nativePaths)
{
    pending.reserve(std::size_t(paths.size()));
    // When nativePaths is shorter than paths, each remaining path is encoded from its text. The
    // kind is a placeholder until the path is examined.
    for (qsizetype i = 0; i < paths.size(); ++i)
        pending.push_back(
            {Step::Path, paths.at(i),
             i < nativePaths.size() ? nativePaths.at(i) : QFile::encodeName(paths.at(i)),
             DeviceKind::Receiver, QString()});
}

SiteLoader SiteLoader::forFolder(const QString& folder)
{
    SiteLoader loader;
    // The prefix stays empty, so the folder's files are labelled by their names alone.
    loader.pending.push_back({Step::Folder, QDir::toNativeSeparators(folder),
                              QFile::encodeName(folder), DeviceKind::Receiver, QString()});
    return loader;
}

void SiteLoader::step()
{
    if (atEnd())
        return;
    // Copied: listing a folder inserts its entries behind it.
    const Pending current = pending[next];
    switch (current.step) {
    case Step::Path:
        examinePath(current);
        break;
    case Step::Folder:
        listFolder(current);
        break;
    case Step::File:
        loadFile(current);
        break;
    }
    // Advancing only after the step lets listFolder insert the entries at next + 1, directly
    // behind this step.
    ++next;
}

void SiteLoader::examinePath(const Pending& path)
{
    QString why;
    switch (Native::stateOf(path.native, why)) {
    case Native::PathState::Missing:
        loaded.failures.push_back({path.label, QStringLiteral("nicht gefunden")});
        return;
    case Native::PathState::Unreachable:
        loaded.failures.push_back({path.label, why});
        return;
    case Native::PathState::Folder: {
        Pending folder = path;
        folder.step = Step::Folder;
        // "site" gets the prefix "site/", while "site/" is kept as it is. The folder is listed
        // within this same step.
        folder.prefix =
            path.label.endsWith(QLatin1Char('/')) ? path.label : path.label + QLatin1Char('/');
        listFolder(folder);
        return;
    }
    case Native::PathState::Entry:
        break;
    }
    // The kind comes from the label's suffix, as for a folder's entries.
    const DeviceKinds::Device* device = DeviceKinds::bySuffix(QFileInfo(path.label).suffix());
    if (!device) {
        loaded.failures.push_back({path.label, noKindText});
        return;
    }
    Pending file = path;
    file.kind = device->kind;
    loadFile(file);
}

void SiteLoader::listFolder(const Pending& folder)
{
    // Counted before any failure, so a folder that cannot be read also drops out of done and
    // total.
    ++listed;
    std::vector<QByteArray> names;
    QString why;
    if (!Native::listFolder(folder.native, names, why)) {
        loaded.failures.push_back({folder.label, why});
        return;
    }
    std::vector<Pending> entries;
    for (const QByteArray& name : names) {
        const DeviceKinds::Device* device = DeviceKinds::bySuffix(suffixOf(name));
        // Entries with other suffixes are skipped silently; only a folder with none of the three
        // suffixes is a failure.
        if (!device)
            continue;
        entries.push_back({Step::File, folder.prefix + Native::displayName(name),
                           Native::join(folder.native, name), device->kind, QString()});
    }
    if (entries.empty()) {
        loaded.failures.push_back(
            {folder.label, QStringLiteral("Ordner ohne .e01-, .oc1- oder .m01-Dateien")});
        return;
    }
    // Example: pending [F, B] with next at F and entries x, y becomes [F, x, y, B].
    pending.insert(pending.begin() + std::ptrdiff_t(next) + 1,
                   std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
}

void SiteLoader::loadFile(const Pending& file)
{
    const QString unreachable = Native::unreachableCause(file.native);
    if (!unreachable.isEmpty()) {
        loaded.failures.push_back({file.label, unreachable});
        return;
    }
    // A file named twice (on its own and in its folder) is one device, not two
    // with the same address.
    const QByteArray canonical = Native::canonical(file.native);
    // With an empty canonical path there is no duplicate check, and such a file loads each time it
    // is named.
    if (!canonical.isEmpty() && canonicalPaths.contains(canonical))
        return;
    QFile opened;
    QString why;
    if (!Native::openForReading(opened, file.native, why)) {
        loaded.failures.push_back({file.label, why});
        return;
    }
    const std::optional<ConfigFile::Content> content = ConfigFile::read(opened);
    if (!content) {
        loaded.failures.push_back(
            {file.label, QStringLiteral("keine vollständige Konfigurationsdatei")});
        return;
    }
    // Recorded only after a successful read, so a file that fails when named twice is reported
    // twice.
    if (!canonical.isEmpty())
        canonicalPaths.insert(canonical);
    SiteFile site;
    site.label = file.label;
    site.path = QFile::decodeName(file.native);
    site.kind = file.kind;
    site.image = content->cells;
    // The catalogue comes from the kind's own function, worded as that device's form shows it.
    site.catalogue = DeviceKinds::of(file.kind).catalogue(site.image);
    loaded.files.push_back(std::move(site));
}

Site loadPaths(const QStringList& paths, const QList<QByteArray>& nativePaths)
{
    SiteLoader loader(paths, nativePaths);
    while (!loader.atEnd())
        loader.step();
    return loader.takeSite();
}

Site loadFolder(const QString& folder)
{
    SiteLoader loader = SiteLoader::forFolder(folder);
    while (!loader.atEnd())
        loader.step();
    return loader.takeSite();
}

} // namespace SiteCheck
