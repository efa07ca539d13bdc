/*
 * Converts one journal entry to and from a JSON object and writes it out as German text lines.
 * toJson always writes the fixed fields and writes the optional ones only when they are set.
 * fromJson reads them back and rejects an object with an unparsable time, an unknown transfer word
 * or bad cells; any other missing field becomes empty, false or nullopt. Both directions use the
 * key constants below. entryWords builds the listing from the same fields and takes its time text
 * from journalTimeText.
 */
#include "journal/journalentry.h"

#include "settings/devicekinds.h"

#include <QJsonArray>
#include <algorithm>
#include <cstdlib>

namespace {

// These strings are the file format. Lines already written are read back by these names, so if a
// key is renamed, older lines lose that field when read.
const QString keyTime = QStringLiteral("time");
const QString keyProgram = QStringLiteral("program");
const QString keyProgramVersion = QStringLiteral("programVersion");
const QString keyPort = QStringLiteral("port");
const QString keyDevicePath = QStringLiteral("devicePath");
const QString keyDevice = QStringLiteral("device");
const QString keyTransfer = QStringLiteral("transfer");
const QString keyDeviceCode = QStringLiteral("deviceCode");
const QString keyFirmware = QStringLiteral("firmware");
const QString keyDetectorAddress = QStringLiteral("detectorAddress");
const QString keyOutcome = QStringLiteral("outcome");
const QString keyOutcomeText = QStringLiteral("outcomeText");
const QString keySuccess = QStringLiteral("success");
const QString keyCells = QStringLiteral("cells");
const QString keyChecksum = QStringLiteral("checksum");
const QString keyFile = QStringLiteral("file");
const QString keyPreviousKnown = QStringLiteral("previousKnown");
const QString keyChanges = QStringLiteral("changes");

// Takes the first cells.size() bytes of the array's storage and writes two lowercase hex digits
// for each. The text is therefore twice the cell count long, which is the length cellsOfHex
// requires.
QString cellsHex(const ImageArray& cells)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(cells.data()), qsizetype(cells.size())).toHex());
}

// The length and every character are checked before decoding, because QByteArray::fromHex skips
// invalid characters without failing. Without these checks a stray letter would shift every later
// cell.
std::optional<ImageArray> cellsOfHex(const QString& text)
{
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    ImageArray cells{};
    if (text.size() != 2 * qsizetype(cells.size()))
        return std::nullopt;
    for (QChar c : text) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // Once both checks pass, fromHex yields exactly cells.size() bytes, so the copy fills the
    // whole array and never goes past its end.
    std::copy(bytes.begin(), bytes.end(), cells.begin());
    return cells;
}

// A missing key, a null or a non-number such as the string "5" all give nullopt. The optional
// numeric fields then stay unset instead of becoming 0.
std::optional<int> optionalInt(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toInt();
}

// The device in the German of the messages: "Melder"; "Gerät" when unknown.
QString deviceWords(const QString& kind)
{
    const DeviceProfile* profile = DeviceKinds::byName(kind);
    return profile ? DeviceKinds::germanNameOf(*profile) : QStringLiteral("Gerät");
}

} // namespace

// Every transfer other than Verify is written as "program". transferOfKey reverses this and
// rejects any other word, and fromJson treats that as no entry.
QString transferKey(JournalTransfer transfer)
{
    return transfer == JournalTransfer::Verify ? QStringLiteral("verify")
                                               : QStringLiteral("program");
}

std::optional<JournalTransfer> transferOfKey(const QString& key)
{
    if (key == QLatin1String("program"))
        return JournalTransfer::Program;
    if (key == QLatin1String("verify"))
        return JournalTransfer::Verify;
    return std::nullopt;
}

// Uses the time's own offset and writes it as ±HH:MM. For example, 3600 s becomes 60 minutes and
// "+01:00", and -12600 s becomes "-03:30". toOffsetFromUtc makes the clock digits agree with that
// suffix.
QString journalTimeText(const QDateTime& time)
{
    // Always with the offset, also at UTC (no "Z"): the local time as the user saw it.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// An empty kind is written as JSON null rather than left out, and toString reads it back as empty.
// The changes array is written only when previousKnown is true, so a known history with no changes
// gets an empty array.
QJsonObject toJson(const JournalEntry& e)
{
    QJsonObject o;
    o[keyTime] = journalTimeText(e.time);
    o[keyProgram] = e.program;
    o[keyProgramVersion] = e.programVersion;
    o[keyPort] = e.port;
    o[keyDevicePath] = e.devicePath;
    o[keyDevice] = e.deviceKind.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(e.deviceKind);
    o[keyTransfer] = transferKey(e.transfer);
    if (e.deviceCode)
        o[keyDeviceCode] = *e.deviceCode;
    if (!e.firmware.isEmpty())
        o[keyFirmware] = e.firmware;
    if (e.detectorAddress)
        o[keyDetectorAddress] = *e.detectorAddress;
    o[keyOutcome] = e.outcome;
    o[keyOutcomeText] = e.outcomeText;
    o[keySuccess] = e.success;
    if (e.cells)
        o[keyCells] = cellsHex(*e.cells);
    if (e.checksum)
        o[keyChecksum] = *e.checksum;
    if (!e.file.isEmpty())
        o[keyFile] = e.file;
    o[keyPreviousKnown] = e.previousKnown;
    if (e.previousKnown)
        o[keyChanges] = QJsonArray::fromStringList(e.changes);
    return o;
}

// Only time and transfer are required. Qt::ISODate accepts the ±HH:MM suffix that journalTimeText
// writes.
std::optional<JournalEntry> fromJson(const QJsonObject& o)
{
    JournalEntry e;
    e.time = QDateTime::fromString(o.value(keyTime).toString(), Qt::ISODate);
    const std::optional<JournalTransfer> transfer = transferOfKey(o.value(keyTransfer).toString());
    if (!e.time.isValid() || !transfer)
        return std::nullopt;
    e.transfer = *transfer;
    e.program = o.value(keyProgram).toString();
    e.programVersion = o.value(keyProgramVersion).toString();
    e.port = o.value(keyPort).toString();
    e.devicePath = o.value(keyDevicePath).toString();
    e.deviceKind = o.value(keyDevice).toString();
    e.deviceCode = optionalInt(o, keyDeviceCode);
    e.firmware = o.value(keyFirmware).toString();
    e.detectorAddress = optionalInt(o, keyDetectorAddress);
    e.outcome = o.value(keyOutcome).toString();
    e.outcomeText = o.value(keyOutcomeText).toString();
    e.success = o.value(keySuccess).toBool();
    // Cells may be absent, but a cells value that fails cellsOfHex rejects the whole entry. A
    // non-string value also fails, because toString gives an empty text.
    if (o.contains(keyCells)) {
        e.cells = cellsOfHex(o.value(keyCells).toString());
        if (!e.cells)
            return std::nullopt;
    }
    e.checksum = optionalInt(o, keyChecksum);
    e.file = o.value(keyFile).toString();
    e.previousKnown = o.value(keyPreviousKnown).toBool();
    // Changes are read only when previousKnown is true, matching toJson. An array item that is not
    // a string becomes an empty line.
    if (e.previousKnown) {
        for (const QJsonValue& change : o.value(keyChanges).toArray())
            e.changes << change.toString();
    }
    return e;
}

QStringList entryWords(const JournalEntry& e)
{
    const QString indent = QStringLiteral("  ");
    QStringList lines;
    // The port is shown alone when the path is empty or the same as the port; otherwise both are
    // shown, e.g. "COM3 (/dev/ttyS2)".
    const QString where = e.devicePath.isEmpty() || e.devicePath == e.port
                              ? e.port
                              : QStringLiteral("%1 (%2)").arg(e.port, e.devicePath);
    lines << QStringLiteral("%1 %2 %3 an %4")
                 .arg(journalTimeText(e.time),
                      e.transfer == JournalTransfer::Verify ? QStringLiteral("Verify")
                                                            : QStringLiteral("Programmierung"),
                      deviceWords(e.deviceKind), where);
    // A message of several lines keeps them, indented under the first.
    lines << indent + QStringLiteral("Ergebnis: ") +
                 e.outcomeText.split(QLatin1Char('\n')).join(QLatin1Char('\n') + indent + indent);
    // trimmed applies only to the "Programm" text, so an empty version leaves no trailing space
    // and the indent is kept.
    lines << indent + QStringLiteral("Programm: %1 %2").arg(e.program, e.programVersion).trimmed();
    QStringList device;
    if (e.deviceCode)
        device << QStringLiteral("Gerätecode %1").arg(*e.deviceCode);
    if (!e.firmware.isEmpty())
        device << QStringLiteral("Firmware %1").arg(e.firmware);
    if (e.detectorAddress)
        device << QStringLiteral("Adresse %1").arg(*e.detectorAddress);
    // Device code, firmware and address share one line, and the line is left out when none of them
    // is known.
    if (!device.isEmpty())
        lines << indent + device.join(QStringLiteral(", "));
    if (!e.file.isEmpty())
        lines << indent + QStringLiteral("Datei: ") + e.file;
    if (e.checksum)
        lines << indent + QStringLiteral("Prüfsumme: %1").arg(*e.checksum);
    if (e.cells)
        lines << indent + QStringLiteral("Zellen: ") + cellsHex(*e.cells);
    const QString changes = e.transfer == JournalTransfer::Verify
                                ? QStringLiteral("Abweichungen (Gerät → geprüfte Daten)")
                                : QStringLiteral("Änderungen");
    // There are three cases: the earlier content is unknown, it is known and nothing differs, or
    // each difference is listed on its own, further indented line.
    if (!e.previousKnown)
        lines << indent + changes +
                     QStringLiteral(": unbekannt, der Inhalt des Geräts davor "
                                    "wurde nicht gelesen");
    else if (e.changes.isEmpty())
        lines << indent + changes + QStringLiteral(": keine");
    else {
        lines << indent + changes + QLatin1Char(':');
        for (const QString& change : e.changes)
            lines << indent + indent + change;
    }
    return lines;
}
