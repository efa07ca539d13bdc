/*
 * Turns what a finished programming or verify knows into one journal entry and appends it.
 * journalEntry fills each field from JournalFacts, with these defaults: the running application's
 * name and version, the device path that PortNames resolves for the port, and the info line's
 * words as the outcome text. The device profile, when given, supplies the kind, the checksum, the
 * detector address and the change list. recordTransfer passes the entry to appendEntry.
 */
#include "journal/journalfacts.h"

#include "devicelink/portnames.h"
#include "settings/detectorsettings.h"
#include "settings/devicekinds.h"
#include "settings/settingscatalogue.h"

#include <QCoreApplication>

// These keys are stored in the file. "unknown" is returned only for a value outside the listed
// kinds.
QString outcomeKey(Outcome::Kind kind)
{
    using Kind = Outcome::Kind;
    switch (kind) {
    case Kind::Ok:
        return QStringLiteral("ok");
    case Kind::NoReply:
        return QStringLiteral("noReply");
    case Kind::EchoRefused:
        return QStringLiteral("echoRefused");
    case Kind::WrongDevice:
        return QStringLiteral("wrongDevice");
    case Kind::VerifyFailed:
        return QStringLiteral("verifyFailed");
    case Kind::ChecksumError:
        return QStringLiteral("checksumError");
    case Kind::PortFailed:
        return QStringLiteral("portFailed");
    case Kind::LineBusy:
        return QStringLiteral("lineBusy");
    case Kind::Disturbed:
        return QStringLiteral("disturbed");
    case Kind::LineLost:
        return QStringLiteral("lineLost");
    case Kind::Interrupted:
        return QStringLiteral("interrupted");
    }
    return QStringLiteral("unknown");
}

// Builds a catalogue for each image and lets compareSettings list the differences over the first
// `cells` cells. Each difference becomes "name: before → after".
QStringList changeWords(const DeviceProfile& profile, const ImageArray& before,
                        const ImageArray& after, int cells)
{
    QStringList words;
    for (const SettingDifference& d :
         compareSettings(DeviceKinds::catalogue(profile, before), before,
                         DeviceKinds::catalogue(profile, after), after, cells))
        words << QStringLiteral("%1: %2 → %3").arg(d.name, d.valueA, d.valueB);
    return words;
}

JournalEntry journalEntry(const JournalFacts& facts)
{
    JournalEntry e;
    e.time = QDateTime::currentDateTime();
    // Name and version both depend on program being empty. A program given without a version is
    // therefore written with an empty version, not the application's.
    e.program = facts.program.isEmpty() ? QCoreApplication::applicationName() : facts.program;
    e.programVersion =
        facts.program.isEmpty() ? QCoreApplication::applicationVersion() : facts.programVersion;
    e.port = facts.port;
    e.devicePath = facts.devicePath.isEmpty() ? PortNames::resolve(facts.port) : facts.devicePath;
    e.transfer = facts.transfer;
    if (facts.systemData) {
        const SysDataArray& sdata = *facts.systemData;
        // The device code is the block's first value. The firmware text comes from versionText
        // given the third and then the second value.
        e.deviceCode = sdata[0];
        e.firmware = versionText(sdata[2], sdata[1]);
    }
    e.outcome = outcomeKey(facts.outcome.kind);
    e.success = facts.outcome.ok();
    e.outcomeText = facts.outcomeText;
    // With no profile, receiverProfile supplies the info line's wording. A detail goes on a second
    // line, which entryWords indents.
    if (e.outcomeText.isEmpty()) {
        const InfoLine shown =
            infoLine(facts.outcome, facts.profile ? *facts.profile : receiverProfile);
        e.outcomeText =
            shown.detail.isEmpty() ? shown.text : shown.text + QLatin1Char('\n') + shown.detail;
    }
    e.cells = facts.cells;
    e.file = facts.file;
    if (const DeviceProfile* profile = facts.profile) {
        e.deviceKind = DeviceKinds::nameOf(*profile);
        // The checksum is whatever the image holds at the profile's checksum cell. The address is
        // recorded only when the profile is detectorProfile itself, compared by address.
        e.checksum = facts.cells[std::size_t(profile->checksumCell)];
        if (profile == &detectorProfile)
            e.detectorAddress = facts.cells[DetectorSettings::addressCell];
        if (facts.previous) {
            e.previousKnown = true;
            // Verify compares verifyCount cells and programming compares progCount, so the change
            // list covers only the cells the transfer touched.
            const int span = facts.transfer == JournalTransfer::Verify ? profile->verifyCount
                                                                       : profile->progCount;
            e.changes = changeWords(*profile, *facts.previous, facts.cells, span);
        }
    }
    return e;
}

JournalWrite recordTransfer(const JournalFacts& facts, const QString& path)
{
    return appendEntry(journalEntry(facts), path);
}
