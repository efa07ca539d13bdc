/*
 * Wraps the file-system calls the site check needs so that paths stay raw bytes. Under Unix it
 * calls lstat, stat, opendir/readdir and realpath directly on those bytes; elsewhere it decodes
 * them and goes through QFileInfo and QDir. Each query reports a failure through a `why` text from
 * FileCauses rather than by throwing. displayName is the only way back to text, used just for
 * showing a path, and join builds the child paths the other calls then take.
 */
#include "sitecheck/sitenative.h"

#include "configvalues/configfile.h"
#include "configvalues/filecauses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace SiteCheck::Native {

namespace {

const QString danglingText = QStringLiteral("Ein symbolischer Verweis auf ein Ziel, das nicht "
                                            "existiert");

// The length of the valid UTF-8 sequence at `at`, 0 when the byte there starts none.
int validSequenceAt(const QByteArray& bytes, qsizetype at)
{
    // The lead byte fixes the length: 0x00–0x7f gives one byte, 0xc2–0xdf two, 0xe0–0xef three and
    // 0xf0–0xf4 four. The range 0x80–0xc1 (continuation bytes and the overlong leads 0xc0, 0xc1)
    // and 0xf5 upward start no sequence.
    const auto lead = std::uint8_t(bytes.at(at));
    const int length = lead < 0x80   ? 1
                       : lead < 0xc2 ? 0
                       : lead < 0xe0 ? 2
                       : lead < 0xf0 ? 3
                       : lead < 0xf5 ? 4
                                     : 0;
    // A sequence cut off by the end of the array counts as invalid, so its bytes are escaped one
    // at a time.
    if (length == 0 || at + length > bytes.size())
        return 0;
    // The round trip also rejects bad continuation bytes, since they too come back as the
    // replacement character and so no longer match the input.
    const QByteArray sequence = bytes.mid(at, length);
    // Overlong forms and surrogates decode to the replacement character.
    return QString::fromUtf8(sequence).toUtf8() == sequence ? length : 0;
}

} // namespace

QString displayName(const QByteArray& path)
{
    const QString decoded = QFile::decodeName(path);
    // When decoding and encoding again gives the same bytes, the text names the file exactly and
    // is shown as it is.
    if (QFile::encodeName(decoded) == path)
        return decoded;
    QString shown;
    // Otherwise each valid UTF-8 sequence is kept as text and every other byte becomes a
    // backslash, x and two upper-case hex digits; the bytes 61 FF 62 give "a\xFFb".
    for (qsizetype at = 0; at < path.size();) {
        const int length = validSequenceAt(path, at);
        if (length > 0) {
            shown += QString::fromUtf8(path.mid(at, length));
            at += length;
        } else {
            const auto byte = std::uint8_t(path.at(at));
            shown += QStringLiteral("\\x") +
                     QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++at;
        }
    }
    return shown;
}

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

#ifdef Q_OS_UNIX

PathState stateOf(const QByteArray& path, QString& why)
{
    struct stat status
    {
    };
    // lstat does not follow a final link, so a link to nothing still exists here. ENOTDIR, where a
    // component of the path is a plain file, also counts as missing.
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return PathState::Missing;
        why = FileCauses::ofError(errno);
        return PathState::Unreachable;
    }
    // This second call follows links, so a link to a folder is a Folder. A dangling link or a loop
    // fails stat and falls back to Entry.
    if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return PathState::Folder;
    return PathState::Entry;
}

bool listFolder(const QByteArray& folder, std::vector<QByteArray>& names, QString& why)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        why = FileCauses::ofError(errno);
        return false;
    }
    std::vector<std::pair<QString, QByteArray>> entries;
    for (;;) {
        // readdir returns null both at the end of the folder and on error; clearing errno first is
        // what tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            entries.emplace_back(QFile::decodeName(name), name);
    }
    // errno is saved before closedir, which may change it.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        why = FileCauses::ofError(readError);
        return false;
    }
    // Pairs compare by decoded text first and raw bytes second, so the order follows the names as
    // shown, and two names that decode alike still get a fixed order. `names` is replaced only
    // after the listing succeeded; on failure it keeps its old content.
    std::sort(entries.begin(), entries.end());
    names.clear();
    names.reserve(entries.size());
    for (auto& e : entries)
        names.push_back(std::move(e.second));
    return true;
}

QString unreachableCause(const QByteArray& path)
{
    struct stat status
    {
    };
    if (::stat(path.constData(), &status) == 0)
        return {};
    // errno is kept here because the lstat below overwrites it.
    const int error = errno;
    // Only ENOENT on a path whose final entry is itself a link means the link points at nothing.
    // Other errors, such as a loop of links or a missing permission, get FileCauses' text.
    if (error == ENOENT && ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return danglingText;
    return FileCauses::ofError(error);
}

QByteArray canonical(const QByteArray& path)
{
    // With a null buffer, realpath allocates the result with malloc, which is why it is released
    // with free once copied.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    const QByteArray result(resolved);
    std::free(resolved);
    return result;
}

bool openForReading(QFile& file, const QByteArray& path, QString& why)
{
    return ConfigFile::openNativeForReading(file, path, why);
}

#else

PathState stateOf(const QByteArray& path, QString&)
{
    // Nothing here yields Unreachable or sets `why`.
    const QFileInfo info(QFile::decodeName(path));
    if (info.isDir())
        return PathState::Folder;
    // QFileInfo says a dangling link does not exist, yet it is still a link, so it counts as an
    // Entry just as under Unix.
    return info.exists() || info.isSymLink() ? PathState::Entry : PathState::Missing;
}

bool listFolder(const QByteArray& folder, std::vector<QByteArray>& names, QString& why)
{
    const QDir dir(QFile::decodeName(folder));
    if (!dir.exists() || !dir.isReadable()) {
        // Any folder that exists but cannot be read is reported as a permission error.
        why = FileCauses::ofError(dir.exists() ? EACCES : ENOENT);
        return false;
    }
    // On this path `names` is emptied before the listing.
    names.clear();
    const QStringList list = dir.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : list)
        names.push_back(QFile::encodeName(name));
    return true;
}

QString unreachableCause(const QByteArray& path)
{
    const QFileInfo info(QFile::decodeName(path));
    if (info.exists())
        return {};
    return info.isSymLink() ? danglingText : FileCauses::ofError(ENOENT);
}

QByteArray canonical(const QByteArray& path)
{
    // canonicalFilePath is empty for a path that does not exist, which gives the empty result.
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath());
}

bool openForReading(QFile& file, const QByteArray& path, QString& why)
{
    return ConfigFile::openForReading(file, QFile::decodeName(path), why);
}

#endif

} // namespace SiteCheck::Native
