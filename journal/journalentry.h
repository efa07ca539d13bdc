#pragma once

#include "devicelink/configimage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// What was done to the device.
enum class JournalTransfer { Program, Verify };

// One programming or verify as the journal keeps it: when, by which program,
// over which port, to which device, how it ended, and what went in.
struct JournalEntry
{
    QDateTime time;         // local time with its offset from UTC
    QString program;        // "rk5ctl", "RK5E"
    QString programVersion; // "1.0", "1.04"
    QString port;           // the COM name (or device path) as given
    QString devicePath;     // what the name opened: "/dev/ttyUSB0"; empty when none
    QString deviceKind;     // "receiver", "outputunit", "detector"; empty when unknown
    JournalTransfer transfer = JournalTransfer::Program;
    std::optional<int> deviceCode; // from the system data, when they were read
    QString firmware;              // "1.07", when the system data were read
    std::optional<int> detectorAddress;
    QString outcome;     // the outcome's key: "ok", "noReply", "interrupted", ...
    QString outcomeText; // the words the info line or rk5ctl showed for it
    bool success = false;
    std::optional<ImageArray> cells; // the image written or verified against
    std::optional<int> checksum;     // its checksum cell, as the device stores it
    QString file;                    // the configuration file loaded; empty for none
    // Whether the tool knew what the device held before; only then `changes`
    // says what differs ("HF-Modul: Frequenzkanal: 3 → 5"): programming,
    // what it changed; verify, where the device differs from the image.
    bool previousKnown = false;
    QStringList changes;
};

// The transfer's word in the file: "program", "verify".
QString transferKey(JournalTransfer transfer);
std::optional<JournalTransfer> transferOfKey(const QString& key);

// "2026-12-18T05:17:53+01:00"
QString journalTimeText(const QDateTime& time);

// The entry as one JSON object, and back; nullopt for an object that is no
// entry (no time, no transfer, cells that are no 256 hex digits).
QJsonObject toJson(const JournalEntry& entry);
std::optional<JournalEntry> fromJson(const QJsonObject& object);

// The entry in German, one line each, as rk5ctl journal lists it and the
// windows' journal shows it.
QStringList entryWords(const JournalEntry& entry);
