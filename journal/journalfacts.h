#pragma once

#include "devicelink/configimage.h"
#include "devicelink/transferoutcome.h"
#include "journal/journalentry.h"
#include "journal/journalfile.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a window or rk5ctl knows of a programming or verify when it has ended:
// enough for the journal's entry, in one call.
struct JournalFacts
{
    JournalTransfer transfer = JournalTransfer::Program;
    // The device the transfer was for; nullptr when not known (no kind, no
    // checksum, no changes in the entry).
    const DeviceProfile* profile = nullptr;
    // Programming: the image as written (refreshed, its checksum stored).
    // Verify: the image the device was compared with.
    ImageArray cells{};
    // The system data block, when the transfer read one.
    std::optional<SysDataArray> systemData;
    Outcome outcome;
    // The words shown for the outcome; empty: the info line's (and its cause).
    QString outcomeText;
    QString port;       // the COM name or device path as given
    QString devicePath; // empty: what the port name opens
    QString file;       // the configuration file loaded; empty for none
    // What the device held before, when the tool read or compared it since
    // it started; nullopt when it does not know.
    std::optional<ImageArray> previous;
    // Empty: the running application's name and version.
    QString program;
    QString programVersion;
};

// The entry for the facts, stamped with the current local time.
JournalEntry journalEntry(const JournalFacts& facts);
// The entry appended to the journal (appendEntry).
JournalWrite recordTransfer(const JournalFacts& facts, const QString& path = journalPath());

// The outcome's key in the journal: "ok", "noReply", "echoRefused", ...
QString outcomeKey(Outcome::Kind kind);

// What differs from `before` to `after` over the first `cells` cells, in the
// words of the comparison list: "HF-Modul: Frequenzkanal: 3 → 5".
QStringList changeWords(const DeviceProfile& profile, const ImageArray& before,
                        const ImageArray& after, int cells);
