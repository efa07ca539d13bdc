#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

// Saves a file in full or not at all, and only as a file: the bytes go to a new
// file beside the target, which replaces the target once it is complete and on
// the disk. The new file has no name until then where the file system allows
// it, so a save that is killed leaves nothing behind; elsewhere a save removes
// the named files that killed saves left in its folder. The target must be a regular file or a name
// not in use; a FIFO, a device, a folder, a socket, a symbolic link that points nowhere or into a
// loop is refused and stays as it is. A symbolic link to a regular file is followed: the file it
// points at is replaced and the link stays.
//
// Failures are reported by errorString() in the programs' own language.
class SafeSaveFile : public QIODevice
{
public:
    explicit SafeSaveFile(const QString& path);
    ~SafeSaveFile() override; // an uncommitted file is dropped

    // WriteOnly only; the device is always unbuffered, so a failed write shows
    // in write()'s result.
    bool open(OpenMode mode) override;
    // Makes the written bytes the target's content; false (and the target as it
    // was) when anything went wrong since open().
    bool commit();
    bool isSequential() const override { return true; }

    // Why `path` may not be saved to: empty for a regular file or a new name.
    static QString whyNotSavable(const QString& path);

    // Whether saves may write into a file without a name (on by default); off,
    // they use a named one beside the target, as on file systems without them.
    static void setUnnamedTemporaries(bool allowed);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail(const QString& cause);
    void discard();
    bool giveName();

    QString path;
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes `bytes` to `path` with a SafeSaveFile; on failure `error` tells why.
bool saveWholeFile(const QString& path, const QByteArray& bytes, QString& error);
