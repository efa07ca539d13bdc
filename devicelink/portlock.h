#pragma once

#include <QString>

// The lock files serial programs leave in the system's lock folder
// ("LCK..ttyUSB0"), as QSerialPort takes them when it opens a port.
//
// A program that is killed can leave such a file behind, empty or naming a
// process that is gone; QSerialPort then refuses the port for half a minute.
// These functions tell such a stale lock from one a running program holds, and
// name the program that holds a port.
namespace PortLock {

// The lock file for a device as QSerialPort names it, in the first usable lock
// folder; empty when there is none (or off Unix).
QString lockFilePath(const QString& device);

// Removes the device's lock file, and the guard a program leaves while it
// removes one, when no running program holds them. Returns false when a running
// program holds the lock.
bool clearStaleLock(const QString& device);

// Who keeps the device from being opened: "NAME (PID n)" for a running program
// that holds its lock or has the device open, several joined by ", "; empty
// when no running program can be found.
QString holderOf(const QString& device);

} // namespace PortLock
