#pragma once

#include <QString>
#include <QStringList>

// The locks serial programs take on a port: the lock files they leave in the
// system's lock folder ("LCK..ttyUSB0"), as QSerialPort takes them when it opens
// a port, and the flock(2) some take on the device itself instead (picocom).
//
// A program that is killed can leave such a file behind, empty or naming a
// process that is gone; QSerialPort then refuses the port for half a minute.
// Worse, QSerialPort takes a lock in another program's format (the number alone,
// or minicom's "PID minicom user") for a stale one of its own and deletes it, and
// it waits forever on a lock file that is a FIFO. These functions look at a lock
// before QSerialPort does: they remove only a lock whose process is gone, tell
// which program holds a live one, and refuse anything that is no regular file.
namespace PortLock {

// Why a device's lock keeps it from being opened.
enum class Obstacle {
    None,       // no lock, or only a stale one (now removed)
    Held,       // a running program holds the lock
    BeingTaken, // a lock just created that names no process yet
    NotAFile,   // the lock (or its removal guard) is a FIFO, a link, a folder, ...
};

struct Check
{
    Obstacle obstacle = Obstacle::None;
    QString lockFile; // the file that is in the way
    QString holder;   // Held: "NAME (PID n)", empty when the process cannot be seen
    QString kind;     // NotAFile: what the file is, in words ("eine FIFO")
};

// The lock file for a device as QSerialPort names it, in the first usable lock
// folder; empty when there is none (or off Unix).
QString lockFilePath(const QString& device);

// Looks at the device's lock file and at the guard a program leaves while it
// removes one. A lock whose process is gone (or an empty one that has stood for
// a while) is removed; anything else is left as it is and reported.
Check clearStaleLock(const QString& device);

// The running programs that keep the device from being opened, each as
// "NAME (PID n)": those that have the device open, and those that hold its lock
// file without having opened it (one that does both is named once, as having
// it open).
struct Holders
{
    QStringList withDevice;
    QStringList lockOnly;

    bool isEmpty() const { return withDevice.isEmpty() && lockOnly.isEmpty(); }
};
Holders holdersOf(const QString& device);

// The programs that hold a flock(2) on the device, each as "NAME (PID n)"; an
// empty name stands for a holder that cannot be seen (a process of another
// PID namespace). Empty when nobody holds one.
QStringList deviceLockHolders(const QString& device);

// Takes an exclusive flock(2) on the descriptor of an opened device, without
// waiting, so that programs which lock the device the same way are refused
// while we hold it. Closing the descriptor releases it. False when another
// open description of the device holds a flock.
bool lockDevice(int fd);

} // namespace PortLock
