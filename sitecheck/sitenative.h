#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QFile;

// Paths as the file system gives them: bytes, which need not be valid text in
// the locale's encoding. A name decoded to text and encoded again may no
// longer name the same file, so the site check keeps the bytes for every
// system call and uses text only to show a name.
namespace SiteCheck::Native {

// How a finding shows the path: the decoded text, or, where some bytes are no
// valid text, those bytes as "\xNN" so that two such names stay apart.
QString displayName(const QByteArray& path);

// `folder/name`, without doubling a separator the folder ends with.
QByteArray join(const QByteArray& folder, const QByteArray& name);

enum class PathState { Missing, Folder, Entry, Unreachable };

// What a path names: nothing (Missing), a folder (following links), an entry
// of any other kind, or an entry that cannot be examined (`why` tells).
PathState stateOf(const QByteArray& path, QString& why);

// The names of a folder's entries (without "." and ".."), sorted as a folder
// listing by name sorts them. False, with the cause in `why`, when the folder
// cannot be read.
bool listFolder(const QByteArray& folder, std::vector<QByteArray>& names, QString& why);

// Why the entry cannot be followed to what it names (a link to nothing, a loop
// of links, no permission on the way); empty when it can.
QString unreachableCause(const QByteArray& path);

// The absolute path without links, "." or ".."; empty when there is none.
QByteArray canonical(const QByteArray& path);

// Opens a regular file for reading without ever waiting on a FIFO or touching
// a device; on failure `why` tells the cause.
bool openForReading(QFile& file, const QByteArray& path, QString& why);

} // namespace SiteCheck::Native
