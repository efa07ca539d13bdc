#pragma once

#include <QString>

class QFileDevice;

// Why a file or device could not be used, in the programs' own language. The
// system's own words appear only for an error number not known here.
namespace FileCauses {

// The cause for a system error number (errno).
QString ofError(int errorNumber);
// The cause for a path that exists but is no regular file: names what it is
// (a folder, a FIFO, a device, a socket). Empty when it is a regular file or
// cannot be examined.
QString ofNonRegular(const QString& path);
#ifdef Q_OS_UNIX
// The same for a path given as the file system's bytes.
QString ofNonRegularNative(const QByteArray& nativePath);
#endif
// Something that is no regular file, when nothing more is known about it.
QString notRegular();
// The cause a QFile reports: the words of the system's error number where its
// error text is that of a number known here, else those of its error kind.
QString ofQFile(const QFileDevice& file);
// A write that the system accepted only in part and without an error number.
QString shortWrite();

} // namespace FileCauses
