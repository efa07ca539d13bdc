/*
 * Carries out rk5ctl's device commands through one link session. run dispatches on the parsed
 * command; each command reads, programs, verifies or resets the device, reports through `out`, and
 * returns an ExitStatus. A file's device kind comes from its content, then an explicit device
 * option, then its name. withKinds adds the device's real kind to a WrongDevice message. Program
 * and verify apply the profile's refresh and checksum to a copy of the cells, so the file is
 * compared and journaled as the device would hold it. Each programming and verify transfer is
 * journaled by record, failed ones included.
 */
#include "rk5ctl/commands.h"

#include "configvalues/configfile.h"
#include "configvalues/safesavefile.h"
#include "devicelink/serialline.h"
#include "devicelink/transferlink.h"
#include "journal/journalfacts.h"
#include "rk5ctl/linksession.h"
#include "rk5ctl/portscommand.h"
#include "rk5ctl/reporter.h"
#include "settings/devicekinds.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>
#include <string>

namespace {

QString quoted(const char* text)
{
    return QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
}

// The firmware label's text, as the window shows it and writes it to a file.
QString firmwareText(const SysDataArray& sdata)
{
    // Byte 2 goes where warnAboutFirmware puts the high byte of minFirmware, and byte 1 where it
    // puts the low byte.
    return versionText(sdata[2], sdata[1]);
}

} // namespace

ExitStatus Commands::run()
{
    // Reset, and any value the switch does not list, leaves the switch and reaches reset() below,
    // so the function always returns a status.
    switch (opt.command) {
    case CtlOptions::Command::Info:
        return info();
    case CtlOptions::Command::Read:
        return read();
    case CtlOptions::Command::Program:
        return program();
    case CtlOptions::Command::Verify:
        return verify();
    case CtlOptions::Command::Ports:
        return listPorts(opt, out);
    case CtlOptions::Command::Show:
        return show();
    case CtlOptions::Command::Diff:
        return diff();
    case CtlOptions::Command::Reset:
        break;
    }
    return reset();
}

ExitStatus Commands::failed(const TransferResult& result) const
{
    // Prints the transfer's message and hands its status back, so callers can write `return
    // failed(result)`.
    out.failure(result.message);
    return result.status;
}

const DeviceProfile* Commands::fileDevice(const CtlOptions& options, const QString& path)
{
    // The file's content wins over both the option and the name. A file whose content names one
    // kind keeps that kind even when --device names another.
    if (const DeviceProfile* named = DeviceKinds::ofFileContent(path))
        return named;
    return options.device ? options.device : DeviceKinds::byFileName(path);
}

const DeviceProfile* Commands::requiredDevice(const CtlOptions& options)
{
    // A file goes only into a device of its own kind, and is compared only with
    // one: another kind is refused once its system data are in.
    switch (options.command) {
    // A Diff with a second file, and every other command, fall through to the option, which may be
    // null.
    case CtlOptions::Command::Program:
    case CtlOptions::Command::Verify:
        return fileDevice(options, options.file);
    case CtlOptions::Command::Diff:
        if (options.secondFile.isEmpty())
            return fileDevice(options, options.file);
        break;
    case CtlOptions::Command::Read:
        // The file is written by the readout: its name must not call it a file
        // of another device.
        if (const DeviceProfile* named = DeviceKinds::byFileName(options.file))
            return named;
        break;
    default:
        break;
    }
    return options.device;
}

TransferResult Commands::withKinds(TransferResult result) const
{
    // read names the file's kind only when its extension gives one.
    const DeviceProfile* file = opt.command == CtlOptions::Command::Read
                                    ? DeviceKinds::byFileName(opt.file)
                                    : requiredDevice(opt);
    // Only a WrongDevice result for a file of known kind gets the extra line; every other result
    // passes through unchanged.
    if (result.status != ExitStatus::WrongDevice || !file)
        return result;
    // The first system data byte is the code that byCode looks up. A code with no profile is named
    // "unbekannt", and the number is appended.
    const std::uint8_t code = session.image.SDATA[0];
    const DeviceProfile* device = DeviceKinds::byCode(code);
    result.message +=
        QLatin1Char('\n') +
        DeviceKinds::fileAndOtherDevice(
            opt.file, *file, QStringLiteral("Gerät an ") + session.line().portName(),
            device ? DeviceKinds::germanNameOf(*device) : QStringLiteral("unbekannt")) +
        QStringLiteral(" (Gerätecode %1)").arg(code);
    return result;
}

void Commands::warnAboutFirmware() const
{
    const DeviceProfile* profile = session.profile();
    // There is no warning without a profile, for a profile without a check, or in quiet mode.
    if (!profile || profile->firmwareCheck == FirmwareCheck::None || out.isQuiet())
        return;
    const SysDataArray& sdata = session.image.SDATA;
    if (firmwareVersion(sdata) >= profile->minFirmware)
        return;
    // The minimum is shown as high and low byte: 0x0203 gives versionText(2, 3).
    const QString minimum = versionText(profile->minFirmware / 256, profile->minFirmware % 256);
    // AtSystemData always warns. The other check stays silent when bytes 1 and 2 are both zero.
    if (profile->firmwareCheck == FirmwareCheck::AtSystemData) {
        out.failure(QStringLiteral("ACHTUNG: diese PC-Software erfordert mindestens eine "
                                   "Geräte-Firmware mit der Versionsnummer v%1 um alle "
                                   "Funktionen nützen zu können.")
                        .arg(minimum));
    } else if (sdata[2] != 0 || sdata[1] != 0) {
        out.failure(QStringLiteral("!!! diese Software erfordert eine Firmwareversion ab %1 um "
                                   "alle Funktionen nutzen zu können !!!")
                        .arg(minimum));
    }
}

// --- info -------------------------------------------------------------------

ExitStatus Commands::info()
{
    const TransferResult result = session.readout();
    // A checksum error concerns the image, not the system data shown here.
    const bool haveSysData = result.ok() || result.status == ExitStatus::ChecksumError ||
                             result.status == ExitStatus::WrongDevice;
    if (!haveSysData)
        return failed(result);

    // Quiet: the exit status alone says that the device answered; a wrong
    // device is a failure, and its message is shown all the same.
    if (out.isQuiet())
        return result.status == ExitStatus::WrongDevice ? failed(result) : ExitStatus::Ok;
    const SysDataArray& sdata = session.image.SDATA;
    const DeviceProfile* profile = DeviceKinds::byCode(sdata[0]);
    // With a known profile, only its system data count is listed; an unknown code lists the whole
    // array.
    const int count = profile ? profile->sysDataCount : int(sdata.size());
    // The band is shown unless a known profile says it has none.
    const bool band = !profile || profile->hasFreqBand;
    const bool checksum = result.ok();
    if (opt.json) {
        QJsonObject o;
        o[QStringLiteral("port")] = session.line().portName();
        o[QStringLiteral("deviceCode")] = int(sdata[0]);
        o[QStringLiteral("device")] =
            profile ? QJsonValue(DeviceKinds::nameOf(*profile)) : QJsonValue(QJsonValue::Null);
        o[QStringLiteral("program")] = profile ? QJsonValue(QLatin1String(profile->programName))
                                               : QJsonValue(QJsonValue::Null);
        o[QStringLiteral("firmware")] = firmwareText(sdata);
        o[QStringLiteral("band")] =
            band ? QJsonValue(freqBandText(sdata)) : QJsonValue(QJsonValue::Null);
        // On a wrong device, the checksum status is left out, both from the JSON and from the text
        // lines.
        if (result.status != ExitStatus::WrongDevice)
            o[QStringLiteral("checksumOk")] = checksum;
        QJsonArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(int(sdata[std::size_t(i)]));
        o[QStringLiteral("systemData")] = bytes;
        // trimmed() drops the newline that toJson ends with.
        out.data(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        QStringList lines;
        lines << QStringLiteral("Port: %1").arg(session.line().portName());
        lines << QStringLiteral("Gerätecode: %1 (%2)")
                     .arg(sdata[0])
                     .arg(profile ? DeviceKinds::germanNameOf(*profile) + QStringLiteral(", ") +
                                        QLatin1String(profile->programName)
                                  : QStringLiteral("unbekannt"));
        lines << QStringLiteral("Firmware: %1").arg(firmwareText(sdata));
        if (band)
            lines << QStringLiteral("Frequenzband: %1").arg(freqBandText(sdata));
        if (result.status != ExitStatus::WrongDevice)
            lines << QStringLiteral("EEPROM-Checksumme: %1")
                         .arg(checksum ? QStringLiteral("in Ordnung") : QStringLiteral("Fehler"));
        lines << QStringLiteral("Systemdaten:");
        for (int i = 0; i < count; ++i)
            lines << sysListingLine(i, sdata[std::size_t(i)]);
        out.data(lines.join(QLatin1Char('\n')));
    }
    // A wrong device's data are printed first and then reported as a failure, without the firmware
    // warning.
    if (result.status == ExitStatus::WrongDevice)
        return failed(result);
    warnAboutFirmware();
    return ExitStatus::Ok;
}

// --- read -------------------------------------------------------------------

ExitStatus Commands::read()
{
    const TransferResult result = withKinds(session.readout());
    // Only a sound readout is saved: a failed one never replaces a file.
    if (!result.ok()) {
        // A checksum error still has the system data, so the firmware warning is printed before
        // the failure.
        if (result.status == ExitStatus::ChecksumError)
            warnAboutFirmware();
        return failed(result);
    }
    // As the window after its readout: the refresh has written its cells before
    // the file is built.
    ImageArray cells = session.image.EDATA;
    // The refresh changes a copy; the session image keeps what was read.
    DeviceKinds::applyRefresh(*session.profile(), cells);
    // If the file cannot be saved, read returns FileError without the firmware warning or the
    // success lines.
    if (!saveFile(cells))
        return ExitStatus::FileError;
    warnAboutFirmware();
    out.success(result.message);
    out.success(QStringLiteral("file gespeichert: %1").arg(opt.file));
    return ExitStatus::Ok;
}

bool Commands::saveFile(const ImageArray& cells) const
{
    const DeviceProfile& profile = *session.profile();
    // The file records the port name, the firmware text and the profile's version numbers beside
    // the cells.
    const QByteArray bytes = ConfigFile::encode(
        ConfigFile::buildLines(cells, session.line().portName(), firmwareText(session.image.SDATA),
                               profile.versionMajor, profile.versionMinor));
    // Written beside the target and renamed over it when complete, as the window
    // saves: a failed save leaves an existing file as it was, and anything that is
    // no file is refused.
    QString why;
    if (saveWholeFile(opt.file, bytes, why))
        return true;
    out.failure(QStringLiteral(" Fehler bei ") + quoted("Datei speichern!") + QLatin1Char('\n') +
                opt.file + QStringLiteral(": ") + why);
    return false;
}

// --- program ----------------------------------------------------------------

std::optional<ImageArray> Commands::loadFile(const QString& path) const
{
    QFile file;
    QString why;
    std::optional<ConfigFile::Content> content;
    // When opening fails, the reason is the one openForReading gave. When the contents are
    // incomplete, a fixed reason replaces it.
    if (ConfigFile::openForReading(file, path, why)) {
        content = ConfigFile::read(file);
        if (!content)
            why = QStringLiteral("keine vollständige Konfigurationsdatei");
    }
    if (!content) {
        out.failure(QStringLiteral(" Fehler bei ") + quoted("Datei laden!") + QLatin1Char('\n') +
                    path + QStringLiteral(": ") + why);
        return std::nullopt;
    }
    // The port stays the one given on the command line; the file's port line
    // is not used.
    return content->cells;
}

ExitStatus Commands::program()
{
    // The settings are planned before the file is read, so a bad setting is refused before
    // anything is loaded or sent.
    const std::optional<SetPlan> plan = planSettings();
    if (!plan)
        return ExitStatus::BadArguments;
    std::optional<ImageArray> cells = loadFile();
    if (!cells)
        return ExitStatus::FileError;
    // Fixed edits change the loaded cells before any transfer, and apply to every device of a
    // series too.
    for (const auto& [key, value] : plan->fixed)
        applyEdit(*fileProfile(opt.file), *cells, key, value);
    if (opt.series && !plan->rangeKey.isEmpty())
        return programValueSeries(*fileProfile(opt.file), *cells, *plan);
    if (opt.series)
        return programSeries(*cells);
    const TransferResult result = withKinds(session.program(*cells));
    // The firmware warning follows the transfer whether it succeeded or not, and the attempt is
    // journaled either way.
    warnAboutFirmware();
    if (result.ok())
        out.success(result.message);
    else
        out.failure(result.message);
    recordProgramming(result, *cells);
    return result.status;
}

ExitStatus Commands::programSeries(const ImageArray& cells)
{
    int succeeded = 0;
    int failures = 0;
    ExitStatus lastFailure = ExitStatus::Ok;
    // device only numbers the messages. The loop ends only when askForNextDevice says so.
    for (int device = 1;; ++device) {
        const TransferResult result = withKinds(session.program(cells));
        // Every later device must be of the kind of the first one found.
        session.lockDevice();
        warnAboutFirmware();
        if (result.ok()) {
            ++succeeded;
            out.success(QStringLiteral("Gerät %1: %2").arg(device).arg(result.message));
        } else {
            ++failures;
            lastFailure = result.status;
            out.failure(QStringLiteral("Gerät %1: %2").arg(device).arg(result.message));
        }
        recordProgramming(result, cells);
        // The port is free while devices are swapped.
        session.line().close();
        if (!askForNextDevice(QStringLiteral("%1 erfolgreich, %2 fehlgeschlagen. Nächstes Gerät "
                                             "anschließen und Enter drücken, q beendet: ")
                                  .arg(succeeded)
                                  .arg(failures)))
            break;
    }
    const QString summary = QStringLiteral("Serie beendet: %1 erfolgreich, %2 fehlgeschlagen")
                                .arg(succeeded)
                                .arg(failures);
    // Any failure decides the series' status, even when later devices succeeded. For example, ok,
    // ChecksumError, ok returns ChecksumError with "2 erfolgreich, 1 fehlgeschlagen".
    if (failures > 0) {
        out.failure(summary);
        return lastFailure;
    }
    out.success(summary);
    return ExitStatus::Ok;
}

bool Commands::askForNextDevice(const QString& question) const
{
    out.prompt(question);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        // End of input: finish the prompt's line before the summary.
        out.prompt(QStringLiteral("\n"));
        return false;
    }
    // Only "q" or "Q", ignoring surrounding blanks, stops the series; an empty line continues it.
    return QString::fromLocal8Bit(answer.c_str())
               .trimmed()
               .compare(QLatin1String("q"), Qt::CaseInsensitive) != 0;
}

// --- verify -----------------------------------------------------------------

ExitStatus Commands::verify()
{
    const std::optional<ImageArray> cells = loadFile();
    if (!cells)
        return ExitStatus::FileError;
    const TransferResult result = withKinds(session.readout());
    // Without a profile from the session, the file's required kind is used.
    const DeviceProfile* profile = session.profile() ? session.profile() : requiredDevice(opt);
    // The file as `program` would write it: refreshed, with a fresh checksum.
    ImageArray expected = *cells;
    if (profile) {
        DeviceKinds::applyRefresh(*profile, expected);
        storeChecksum(expected, *profile);
    }
    // A failed readout, other than a checksum error, is journaled with no device image, since none
    // was read.
    if (!result.ok() && result.status != ExitStatus::ChecksumError) {
        failed(result);
        record(JournalTransfer::Verify, result.outcome, result.message, expected, std::nullopt);
        return result.status;
    }
    warnAboutFirmware();

    const ImageArray& device = session.image.EDATA;
    int differences = 0;
    // With a checksum error, onlyVersion is false: any difference is then a verify failure, and an
    // image without differences returns the checksum status below.
    const bool onlyVersion =
        reportVerifyDifferences(*profile, device, expected, differences) && result.ok();
    if (differences > 0 && !onlyVersion) {
        const QString words =
            QStringLiteral("Fehler EEPROM Verify !!!\n%1 von %2 Zellen weichen ab")
                .arg(differences)
                .arg(profile->verifyCount);
        // Differences are journaled as a failed comparison, with the device image beside the
        // expected one.
        Outcome differs;
        differs.kind = Outcome::Kind::VerifyFailed;
        differs.transfer = Transfer::Comparison;
        out.failure(words);
        record(JournalTransfer::Verify, differs, words, expected, device);
        return ExitStatus::VerifyFailed;
    }
    if (!result.ok()) {
        failed(result);
        record(JournalTransfer::Verify, result.outcome, result.message, expected, device);
        return result.status;
    }
    // A backup read by this tool carries its version stamp; the device keeps
    // the one it was programmed with. That is no difference of configuration.
    const QString apartFrom =
        differences > 0 ? QStringLiteral(", bis auf Softwareversion und Prüfsumme") : QString();
    // For example, a verifyCount of 256 reads "Zellen 0 bis 255".
    const QString words = QStringLiteral("Gerät und Datei stimmen überein (Zellen 0 bis %1)%2")
                              .arg(profile->verifyCount - 1)
                              .arg(apartFrom);
    out.success(words);
    record(JournalTransfer::Verify, result.outcome, words, expected, device);
    return ExitStatus::Ok;
}

// --- the journal ------------------------------------------------------------

void Commands::recordProgramming(const TransferResult& result, const ImageArray& cells) const
{
    const DeviceProfile* profile = session.profile() ? session.profile() : requiredDevice(opt);
    // The same refresh and checksum as in verify, so the journal holds the image as it was sent.
    ImageArray written = cells;
    if (profile) {
        DeviceKinds::applyRefresh(*profile, written);
        storeChecksum(written, *profile);
    }
    // Programming reads no image first: what the device held is not known.
    record(JournalTransfer::Program, result.outcome, result.message, written, std::nullopt);
}

void Commands::record(JournalTransfer transfer, const Outcome& outcome, const QString& words,
                      const ImageArray& cells, const std::optional<ImageArray>& previous) const
{
    JournalFacts facts;
    facts.transfer = transfer;
    facts.profile = session.profile() ? session.profile() : requiredDevice(opt);
    facts.cells = cells;
    // System data are journaled only when the session has read them.
    if (session.systemDataRead())
        facts.systemData = session.image.SDATA;
    facts.outcome = outcome;
    facts.outcomeText = words;
    facts.port = session.line().portName();
    facts.file = QFileInfo(opt.file).absoluteFilePath();
    facts.previous = previous;
    const JournalWrite written = recordTransfer(facts);
    // A missing journal entry is reported but does not change the command's exit status.
    if (!written.ok)
        out.failure(QStringLiteral("Journaleintrag fehlt: ") + written.cause);
}

// --- reset ------------------------------------------------------------------

ExitStatus Commands::reset()
{
    const TransferResult result = session.reset();
    // A reset that fails returns its own status through failed; one that succeeds prints its
    // message.
    if (!result.ok())
        return failed(result);
    out.success(result.message);
    return ExitStatus::Ok;
}
