// rk5ctl's commands on settings in words: show, diff, verify's listing and the
// --set edits of program, all through the devices' settings catalogues and
// models.
#include "rk5ctl/commands.h"

#include "devicelink/serialline.h"
#include "rk5ctl/linksession.h"
#include "rk5ctl/reporter.h"
#include "settings/devicekinds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Joins cell numbers as "3, 4, 7" for the bracket in verify's listing.
QString cellList(const std::vector<int>& cells)
{
    QStringList numbers;
    for (int c : cells)
        numbers << QString::number(c);
    return numbers.join(QStringLiteral(", "));
}

// Indented JSON loses its final newline here, since Reporter::data adds one of its own.
QString toJson(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed();
}

// "FROM..TO" with FROM <= TO, both numbers.
std::optional<std::pair<int, int>> parseRange(const QString& value)
{
    // Example: " 3..7 " splits at index 3 into 3 and 7. "7..3" and "a..3" give nullopt. Only the
    // first ".." splits, so "1..2..3" fails because "2..3" is not a number.
    const qsizetype dots = value.indexOf(QLatin1String(".."));
    if (dots < 0)
        return std::nullopt;
    bool okFrom = false;
    bool okTo = false;
    const int from = value.left(dots).trimmed().toInt(&okFrom);
    const int to = value.mid(dots + 2).trimmed().toInt(&okTo);
    if (!okFrom || !okTo || from > to)
        return std::nullopt;
    return std::pair{from, to};
}

} // namespace

const DeviceProfile* Commands::fileProfile(const QString& path) const
{
    return fileDevice(opt, path);
}

ExitStatus Commands::usageError(const QString& why) const
{
    // Sent as a failure, so the refusal shows even when quiet.
    out.failure(refusalText(why));
    return ExitStatus::BadArguments;
}

// --- show -------------------------------------------------------------------

ExitStatus Commands::show()
{
    // Settings come either from a file, when opt.file is set, or from a readout of the connected
    // device. Both branches end with one image of cells, its profile and a source name.
    const DeviceProfile* profile = nullptr;
    ImageArray cells{};
    QString source;
    if (!opt.file.isEmpty()) {
        profile = fileProfile(opt.file);
        // Without a known device the file's cells cannot be named, so show refuses instead of
        // guessing.
        if (!profile)
            return usageError(QStringLiteral("das Gerät von %1 ist unbekannt: mit --device angeben")
                                  .arg(opt.file));
        const std::optional<ImageArray> loaded = loadFile();
        if (!loaded)
            return ExitStatus::FileError;
        cells = *loaded;
        // A file keeps whatever its checksum cell held when it was saved; the
        // window writes the checksum only when it programs. Listed is the
        // checksum of the file's cells, as verify and diff list it.
        storeChecksum(cells, *profile);
        source = opt.file;
    } else {
        // On a failed readout, failed() reports the error and gives the status; nothing is listed.
        const TransferResult result = session.readout();
        if (!result.ok())
            return failed(result);
        warnAboutFirmware();
        profile = session.profile();
        cells = session.image.EDATA;
        source = session.line().portName();
    }

    // The catalogue turns cells into named values, and both output forms list it in the same
    // order.
    const SettingsCatalogue settings = DeviceKinds::catalogue(*profile, cells);
    if (opt.json) {
        QJsonArray list;
        for (const SettingEntry& e : settings) {
            QJsonArray raw;
            for (const CellBits& b : e.bits) {
                QJsonObject cell{{QStringLiteral("cell"), b.cell},
                                 {QStringLiteral("raw"), int(cells[std::size_t(b.cell)])}};
                // The mask is written only when the setting uses part of a cell; a full byte
                // (0xFF) leaves it out.
                if (b.mask != 0xFF)
                    cell[QStringLiteral("mask")] = int(b.mask);
                raw.append(cell);
            }
            list.append(QJsonObject{{QStringLiteral("key"), e.key},
                                    {QStringLiteral("name"), e.name},
                                    {QStringLiteral("value"), e.value},
                                    {QStringLiteral("cells"), raw}});
        }
        out.data(toJson({{QStringLiteral("device"), DeviceKinds::nameOf(*profile)},
                         {QStringLiteral("source"), source},
                         {QStringLiteral("settings"), list}}));
    } else {
        QStringList lines;
        for (const SettingEntry& e : settings)
            lines << e.name + QStringLiteral(": ") + e.value;
        out.data(lines.join(QLatin1Char('\n')));
    }
    return ExitStatus::Ok;
}

// --- diff -------------------------------------------------------------------

ExitStatus Commands::diff()
{
    // With no second file, the file is compared against the device as it reads now.
    const bool withDevice = opt.secondFile.isEmpty();
    // The profile may be null here. In device mode the device's own profile takes its place after
    // the readout.
    const DeviceProfile* profile = fileProfile(opt.file);
    if (!withDevice) {
        const DeviceProfile* second = fileProfile(opt.secondFile);
        // Two files of different known devices are refused. If only one of them is known, its
        // profile is used for both.
        if (profile && second && profile != second)
            return usageError(QStringLiteral("%1 and %2 belong to different devices")
                                  .arg(opt.file, opt.secondFile));
        if (!profile)
            profile = second;
        if (!profile)
            return usageError(QStringLiteral("das Gerät von %1 ist unbekannt: mit --device angeben")
                                  .arg(opt.file));
    }
    // In device mode the file is loaded before the readout, so a missing file fails without
    // touching the line.
    std::optional<ImageArray> a = loadFile(opt.file);
    if (!a)
        return ExitStatus::FileError;

    ImageArray b{};
    QString nameB = opt.secondFile;
    if (withDevice) {
        const TransferResult result = withKinds(session.readout());
        if (!result.ok())
            return failed(result);
        warnAboutFirmware();
        // A file known to belong to another device is refused with the profile's wrong-device text
        // rather than compared cell by cell.
        if (profile && profile != session.profile())
            return failed(withKinds(
                {ExitStatus::WrongDevice, QString::fromUtf8(profile->wrongDeviceText), {}}));
        profile = session.profile();
        b = session.image.EDATA;
        nameB = session.line().portName();
        // The file as programming would write it, so the list says what
        // programming it would change in the device.
        DeviceKinds::applyRefresh(*profile, *a);
        // The checksum is stored after the refresh, so it covers the cells exactly as programming
        // would write them.
        storeChecksum(*a, *profile);
    } else {
        const std::optional<ImageArray> loaded = loadFile(opt.secondFile);
        if (!loaded)
            return ExitStatus::FileError;
        b = *loaded;
    }

    // Only the first progCount cells are compared. Side a is always the file; side b is the device
    // or the second file, which the text lines call Gerät in device mode.
    const std::vector<SettingDifference> differences =
        compareSettings(DeviceKinds::catalogue(*profile, *a), *a,
                        DeviceKinds::catalogue(*profile, b), b, profile->progCount);
    if (opt.json) {
        QJsonArray list;
        for (const SettingDifference& d : differences) {
            QJsonArray cells;
            for (int c : d.cells)
                cells.append(QJsonObject{{QStringLiteral("cell"), c},
                                         {QStringLiteral("a"), int((*a)[std::size_t(c)])},
                                         {QStringLiteral("b"), int(b[std::size_t(c)])}});
            list.append(QJsonObject{{QStringLiteral("key"), d.key},
                                    {QStringLiteral("name"), d.name},
                                    {QStringLiteral("a"), d.valueA},
                                    {QStringLiteral("b"), d.valueB},
                                    {QStringLiteral("cells"), cells}});
        }
        out.data(toJson({{QStringLiteral("device"), DeviceKinds::nameOf(*profile)},
                         {QStringLiteral("a"), opt.file},
                         {QStringLiteral("b"), nameB},
                         {QStringLiteral("differences"), list}}));
    } else if (!differences.empty()) {
        QStringList lines;
        for (const SettingDifference& d : differences)
            lines << (withDevice ? QStringLiteral("%1: Datei %2, Gerät %3")
                                 : QStringLiteral("%1: %2 | %3"))
                         .arg(d.name, d.valueA, d.valueB);
        out.data(lines.join(QLatin1Char('\n')));
    }
    if (differences.empty()) {
        out.success(QStringLiteral("Keine Unterschiede"));
        return ExitStatus::Ok;
    }
    // Returned instead of Ok, so the status alone tells whether anything differs.
    return ExitStatus::Differ;
}

// --- verify's listing -------------------------------------------------------

bool Commands::reportVerifyDifferences(const DeviceProfile& profile, const ImageArray& device,
                                       const ImageArray& expected, int& differences) const
{
    // Here the device is side A and the file side B, the reverse of diff, so each line prints
    // valueB as Datei and valueA as Gerät.
    const auto list =
        compareSettings(DeviceKinds::catalogue(profile, device), device,
                        DeviceKinds::catalogue(profile, expected), expected, profile.verifyCount);
    // onlyStamp stays true when every differing cell is a version or checksum cell, and also when
    // no cell differs at all.
    bool onlyStamp = true;
    differences = 0;
    // The count is taken on raw cells over verifyCount, independent of the catalogue. One setting
    // spread over two changed cells therefore counts as 2.
    for (int cell = 0; cell < profile.verifyCount; ++cell) {
        if (device[std::size_t(cell)] == expected[std::size_t(cell)])
            continue;
        ++differences;
        onlyStamp = onlyStamp && (cell == profile.versionMinorCell ||
                                  cell == profile.versionMajorCell || cell == profile.checksumCell);
    }
    for (const SettingDifference& d : list) {
        // The label is singular or plural by the number of cells the setting spans.
        const QString where =
            d.cells.size() == 1 ? QStringLiteral("Zelle") : QStringLiteral("Zellen");
        out.data(QStringLiteral("%1: Datei %2, Gerät %3 [%4 %5]")
                     .arg(d.name, d.valueB, d.valueA, where, cellList(d.cells)));
    }
    return onlyStamp;
}

// --- program --set ----------------------------------------------------------

std::optional<Commands::SetPlan> Commands::planSettings() const
{
    SetPlan plan;
    // With no --set the result is an empty plan, not nullopt, so leaving out --set is not an
    // error.
    if (opt.sets.isEmpty())
        return plan;
    const DeviceProfile* profile = fileProfile(opt.file);
    if (!profile) {
        // The refusal is reported here; nullopt only tells the caller that it has been.
        usageError(QStringLiteral("--set braucht das Gerät: mit --device angeben"));
        return std::nullopt;
    }
    const QStringList keys = DeviceKinds::settableKeys(*profile);
    const QString validKeys =
        QStringLiteral("Einstellungen für %1: %2")
            .arg(DeviceKinds::germanNameOf(*profile), keys.join(QStringLiteral(", ")));
    QStringList given;
    for (const QString& set : opt.sets) {
        // The text is split at the first '=', so a value may itself contain '='. Text without '='
        // is refused just below.
        const qsizetype equals = set.indexOf(QLatin1Char('='));
        const QString key = set.left(equals);
        const QString value = equals < 0 ? QString() : set.mid(equals + 1);
        if (equals < 0 || !keys.contains(key)) {
            usageError(QStringLiteral("--set %1: unbekannte Einstellung\n%2").arg(set, validKeys));
            return std::nullopt;
        }
        // Which of two values is meant cannot be told.
        if (given.contains(key)) {
            usageError(QStringLiteral("--set %1: %2 ist mehrfach angegeben").arg(set, key));
            return std::nullopt;
        }
        given << key;
        // values holds what is tried on a scratch image: the single value, or both ends of a
        // range.
        QStringList values{value};
        // A range needs --series, where each connected device takes the next value.
        if (value.contains(QLatin1String("..")) && !opt.series) {
            usageError(QStringLiteral("--set %1: ein Bereich FROM..TO braucht --series").arg(set));
            return std::nullopt;
        }
        if (value.contains(QLatin1String(".."))) {
            const auto range = parseRange(value);
            // At most one key may carry a range; a second range is refused even when it is well
            // formed.
            if (!range || !plan.rangeKey.isEmpty()) {
                usageError(
                    QStringLiteral("--set %1: nur ein Bereich FROM..TO mit FROM <= TO").arg(set));
                return std::nullopt;
            }
            plan.rangeKey = key;
            plan.from = range->first;
            plan.to = range->second;
            values = {QString::number(plan.from), QString::number(plan.to)};
        } else {
            plan.fixed.emplace_back(key, value);
        }
        // Typed on the form, a value out of range or no number at all is
        // corrected with a beep; on the command line nobody hears it, so such a
        // value is refused before any device is touched. A range's values lie
        // between its ends.
        for (const QString& v : values) {
            // Each value is tried on a fresh zeroed image, so earlier --set values do not decide
            // whether this one is accepted.
            ImageArray scratch{};
            const EditOutcome edit = DeviceKinds::settingsModel(*profile, scratch)->apply(key, v);
            // A value that is stored but corrected counts as refused, like one the model rejects.
            // edit.accepted names what is allowed.
            if (edit.result != SettingEdit::Result::Stored || edit.corrected) {
                usageError(QStringLiteral("--set %1: erlaubt ist %2\n%3")
                               .arg(set, edit.accepted, validKeys));
                return std::nullopt;
            }
        }
    }
    return plan;
}

// Edits the cells in place through the settings model. A value the model corrects is kept in its
// corrected form and reported as a failure line, so it shows even when quiet.
void Commands::applyEdit(const DeviceProfile& profile, ImageArray& cells, const QString& key,
                         const QString& value) const
{
    // The form's own edit, follow-up rules included.
    const std::unique_ptr<SettingsModel> settings = DeviceKinds::settingsModel(profile, cells);
    if (!settings->apply(key, value).corrected)
        return;
    const SettingsCatalogue shown = settings->catalogue();
    const SettingEntry* entry = findSetting(shown, key);
    out.failure(
        QStringLiteral("%1=%2 korrigiert: %3: %4").arg(key, value, entry->name, entry->value));
}

// Programs one device per value from plan.from to plan.to, each from the same cells with rangeKey
// set, and waits for the user to connect the next device and press Enter. Example: with the range
// 3..5, device 1 gets 3 and device 2 fails on 4. Device 3 then gets 4 again and device 4 gets 5,
// ending the series with 3 succeeded and 1 failed.
ExitStatus Commands::programValueSeries(const DeviceProfile& profile, const ImageArray& cells,
                                        const SetPlan& plan)
{
    struct Attempt
    {
        int value;
        int device;
        TransferResult result;
    };
    std::vector<Attempt> attempts;
    int value = plan.from;
    bool done = false;
    const auto assignment = [&] { return QStringLiteral("%1=%2").arg(plan.rangeKey).arg(value); };
    out.prompt(QStringLiteral("Gerät 1 erhält %1\n").arg(assignment()));
    for (int device = 1;; ++device) {
        // A fresh copy for each device, so one device's edit never carries over to the next.
        ImageArray deviceCells = cells;
        applyEdit(profile, deviceCells, plan.rangeKey, QString::number(value));
        const TransferResult result = withKinds(session.program(deviceCells));
        session.lockDevice();
        warnAboutFirmware();
        attempts.push_back({value, device, result});
        const QString line =
            QStringLiteral("Gerät %1 (%2): %3").arg(device).arg(assignment(), result.message);
        if (result.ok())
            out.success(line);
        else
            out.failure(line);
        recordProgramming(result, deviceCells);
        // A failed device keeps its value: the next one connected gets it again.
        if (result.ok()) {
            // The loop stops right after the last value succeeds. Incrementing first would leave
            // value past plan.to.
            if (value == plan.to) {
                done = true;
                break;
            }
            ++value;
        }
        // The line is closed before the wait, so no port is held while the device is swapped.
        session.line().close();
        // Answering q ends the loop with done still false. A value being tried again is marked
        // "(wieder)" in the prompt.
        if (!askForNextDevice(
                QStringLiteral("Nächstes Gerät erhält %1%2. Anschließen und Enter drücken, "
                               "q beendet: ")
                    .arg(assignment(), result.ok() ? QString() : QStringLiteral(" (wieder)"))))
            break;
    }

    int succeeded = 0;
    QStringList summary;
    for (const Attempt& a : attempts) {
        succeeded += a.result.ok() ? 1 : 0;
        // A failure is cut to the first line of its message so that each attempt fits on one
        // summary line.
        summary << QStringLiteral("  %1=%2 → Gerät %3: %4")
                       .arg(plan.rangeKey)
                       .arg(a.value)
                       .arg(a.device)
                       .arg(a.result.ok() ? QStringLiteral("erfolgreich")
                                          : a.result.message.section(QLatin1Char('\n'), 0, 0));
    }
    // When stopped early, the summary names the unprogrammed rest from the current value to
    // plan.to. Example: with the range 3..5, stopping after 3 succeeded gives "4 bis 5 nicht
    // programmiert".
    summary.prepend(
        QStringLiteral("Serie beendet: %1 erfolgreich, %2 fehlgeschlagen%3")
            .arg(succeeded)
            .arg(attempts.size() - std::size_t(succeeded))
            .arg(done ? QString()
                      : QStringLiteral(", %1 bis %2 nicht programmiert").arg(value).arg(plan.to)));
    // The series succeeds when every value of the range went to a device; a
    // failed device whose value the next one took does not fail it.
    if (done) {
        out.success(summary.join(QLatin1Char('\n')));
        return ExitStatus::Ok;
    }
    // Stopped early: the status of the last failure, as a series without a
    // range ends, or, when none failed, that values were left.
    out.failure(summary.join(QLatin1Char('\n')));
    // Searching from the back picks the most recent failure.
    for (auto a = attempts.rbegin(); a != attempts.rend(); ++a)
        if (!a->result.ok())
            return a->result.status;
    // Reached only when every attempt succeeded but the user stopped before plan.to.
    return ExitStatus::SeriesIncomplete;
}
