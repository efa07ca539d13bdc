#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

// Keeps the pairs whose data begins with "COM" (upper-cased, before trimming) and
// whose value name contains "DEVICE" (upper-cased); returns their data trimmed of
// blanks and control characters, sorted as text without regard to case.
QStringList filterPortPairs(const QList<QPair<QString, QString>>& pairs);
// The serial ports of the system, as the port dialog lists them.
QStringList readportlist();
