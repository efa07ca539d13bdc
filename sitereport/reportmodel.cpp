/*
 * Assembles the printable site documentation as a Document, section by section in a fixed order.
 * The sections are the title and file list, the check findings, overview tables for receivers,
 * detectors and output units, the input cross-reference, an optional section from the caller, and
 * every setting of every file. Values come from each file's setting catalogue, trimmed, so the
 * tables show what the forms show. The output tables and the cross-reference share one
 * crossReference result. Each Table gets its headings, one width per column summing to 100, and
 * rows whose cells may carry a flag.
 */
#include "sitereport/reportmodel.h"

#include "settings/devicekinds.h"
#include "settings/outputsettings.h"
#include "settings/receiversettings.h"
#include "settings/settingkeys.h"
#include "sitereport/crossreference.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace SiteReport {

namespace OS = OutputSettings;
namespace RS = ReceiverSettings;
namespace Keys = SettingKeys;
using SiteCheck::SiteFile;

namespace {

// "Empfänger RK5E": the kind and the program that configures it.
QString kindName(DeviceKind kind)
{
    // germanName is decoded as UTF-8, while programName is taken as Latin-1.
    const DeviceKinds::Device& device = DeviceKinds::of(kind);
    return QString::fromUtf8(device.germanName) + QLatin1Char(' ') +
           QLatin1String(device.profile->programName);
}

// A file as the overview tables name it: its name alone (the title block has its path).
QString shortName(const SiteFile& file)
{
    // fileName drops the folders; a label without a slash stays whole.
    return QFileInfo(file.label).fileName();
}

// The setting's value as the form shows it, without the blanks that align it there.
QString value(const SiteFile& file, const QString& key)
{
    const SettingEntry* entry = findSetting(file.catalogue, key);
    // A key missing from the catalogue gives an empty string, so the table cell stays blank.
    return entry ? entry->value.trimmed() : QString();
}

std::vector<const SiteFile*> filesOf(const SiteCheck::Site& site, DeviceKind kind)
{
    std::vector<const SiteFile*> files;
    for (const SiteFile& f : site.files)
        if (f.kind == kind)
            files.push_back(&f);
    return files;
}

// "1–3, 7, 9–12"; "keine" for none.
QString numberRanges(const std::vector<int>& numbers)
{
    // Expects ascending numbers without repeats and collapses runs of consecutive ones: {1, 2, 3,
    // 7, 9, 10, 11, 12} gives "1–3, 7, 9–12", and {4, 5} gives "4–5".
    QStringList parts;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts << (j == i ? QString::number(numbers[i])
                         : QStringLiteral("%1–%2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    return parts.isEmpty() ? QStringLiteral("keine") : parts.join(QStringLiteral(", "));
}

void titleBlock(Document& doc, const SiteCheck::Site& site, const Heading& heading)
{
    doc.heading(QStringLiteral("Anlagendokumentation: ") + heading.title);
    // doc.date must already be set; buildDocument sets it before calling this.
    doc.line(QStringLiteral("Erstellt am %1 mit rk5tools %2").arg(doc.date, heading.version));
    Table files{{QStringLiteral("Datei"), QStringLiteral("Gerät"),
                 QStringLiteral("gespeicherte Prüfsumme")},
                {56, 26, 18},
                {}};
    // Loaded files come first with their stored checksum, then the failures, flagged and without a
    // checksum.
    for (const SiteFile& f : site.files)
        files.rows.push_back(
            {{f.label}, {kindName(f.kind)}, {value(f, QStringLiteral("Pruefsumme"))}});
    for (const SiteCheck::LoadFailure& f : site.failures)
        files.rows.push_back({{f.label}, {QStringLiteral("nicht ladbar: ") + f.why, true}, {}});
    doc.subheading(QStringLiteral("Dateien"));
    doc.table(std::move(files));
}

void findingsBlock(Document& doc, const SiteCheck::Site& site,
                   const std::vector<SiteCheck::Finding>& findings)
{
    doc.heading(QStringLiteral("Ergebnis der Anlagenprüfung"));
    // The summary line follows even when there are no findings.
    if (findings.empty())
        doc.line(QStringLiteral("Die Prüfung ergab keine Fehler und keine Hinweise."));
    // Fehler lines are passed with the flag set, hints without it.
    for (const SiteCheck::Finding& f : findings)
        doc.line(SiteCheck::findingLine(f), f.kind == SiteCheck::Kind::Fehler);
    doc.line(SiteCheck::summaryLine(site, findings));
}

void receiverTable(Document& doc, const SiteCheck::Site& site)
{
    doc.subheading(QStringLiteral("Empfänger"));
    // Soft hyphens let narrow columns break their headings between syllables.
    Table t{{QStringLiteral("Datei"), QStringLiteral("Kanal"), QStringLiteral("Leis\u00adtung"),
             QStringLiteral("Betriebsart"), QStringLiteral("Toleranz"),
             QStringLiteral("Anwesenheitsliste"), QStringLiteral("unbekannte erlaubt")},
            {16, 7, 9, 18, 11, 21, 18},
            {}};
    for (const SiteFile* r : filesOf(site, DeviceKind::Receiver)) {
        std::vector<int> expected;
        for (int n = 1; n <= RS::detectorCount; ++n)
            if (RS::isExpected(r->image, n))
                expected.push_back(n);
        // When the unit setting reads as the None unit, its text stands alone without the number;
        // otherwise the number comes first, separated by a space.
        QString tolerance = value(*r, Keys::timeoutUnit);
        if (tolerance != RS::unitText(RS::Unit::None))
            tolerance = value(*r, Keys::timeout) + QLatin1Char(' ') + tolerance;
        QString mode = value(*r, Keys::RBzeitraster);
        // The monitor setting is compared with the form's ticked text rather than read from the
        // image bits.
        if (value(*r, Keys::CBmonitor) == tickedText(true))
            mode += QStringLiteral(", nur Empfangsbetrieb");
        t.rows.push_back({{shortName(*r)},
                          {value(*r, Keys::HFkanal)},
                          {value(*r, Keys::HFpower)},
                          {mode},
                          {tolerance},
                          {numberRanges(expected)},
                          {value(*r, Keys::CBfremd)}});
    }
    // A site without receiver files gets a flagged line instead of an empty table; the detector
    // case below is not flagged.
    if (t.rows.empty())
        doc.line(QStringLiteral("Keine Empfängerdatei."), true);
    else
        doc.table(std::move(t));
}

void detectorTable(Document& doc, const SiteCheck::Site& site)
{
    doc.subheading(QStringLiteral("Melder"));
    std::vector<const SiteFile*> detectors = filesOf(site, DeviceKind::Detector);
    // Sorted by stored address, stably, so equal addresses keep the site's order just as in
    // crossReference.
    std::stable_sort(detectors.begin(), detectors.end(), [](const SiteFile* a, const SiteFile* b) {
        return detectorAddress(*a) < detectorAddress(*b);
    });
    Table t{{QStringLiteral("Adres\u00adse"), QStringLiteral("Datei"), QStringLiteral("Kanal"),
             QStringLiteral("Leis\u00adtung"), QStringLiteral("Betriebsart"),
             QStringLiteral("Melde\u00adintervall"), QStringLiteral("Wieder\u00adholung"),
             QStringLiteral("aktive Eingänge")},
            {9, 14, 7, 9, 14, 11, 12, 24},
            {}};
    for (const SiteFile* d : detectors) {
        QStringList inputs;
        // Only ticked inputs are listed, one per line within the cell, each with its pulse and
        // hold values.
        for (int i = 1; i <= OS::maxInput; ++i)
            if (value(*d, Keys::digitalInputBox(i)) == tickedText(true))
                inputs << QStringLiteral("%1: Puls %2, Halt %3")
                              .arg(i)
                              .arg(value(*d, Keys::numbered(Keys::Puls, i)),
                                   value(*d, Keys::numbered(Keys::halt, i)));
        t.rows.push_back(
            {{value(*d, Keys::SAdresse)},
             {shortName(*d)},
             {value(*d, Keys::HFkanal)},
             {value(*d, Keys::HFpower)},
             {value(*d, Keys::RBzeitraster)},
             {value(*d, Keys::Testzyklus)},
             {QStringLiteral("%1, %2-mal").arg(value(*d, Keys::Twdh), value(*d, Keys::TwdhAnzahl))},
             {inputs.isEmpty() ? QStringLiteral("keine") : inputs.join(QLatin1Char('\n'))}});
    }
    if (t.rows.empty())
        doc.line(QStringLiteral("Keine Melderdatei."));
    else
        doc.table(std::move(t));
}

QString sourceText(const OutputSource& s)
{
    if (s.detector == 0)
        return QStringLiteral("Fehleranzeige");
    return QStringLiteral("Melder %1, Eingang %2").arg(s.detector).arg(s.input);
}

void outputTables(Document& doc, const SiteCheck::Site& site, const std::vector<InputUse>& uses)
{
    for (const SiteFile* o : filesOf(site, DeviceKind::OutputUnit)) {
        doc.subheading(QStringLiteral("Ausgabegerät ") + shortName(*o));
        Table t{{QStringLiteral("Ausgang"), QStringLiteral("Quelle"),
                 QStringLiteral("on (aktiviert)"), QStringLiteral("F (eigener Fehler)"),
                 QStringLiteral("B (blinkt)")},
                {10, 36, 18, 18, 18},
                {}};
        // Every output is listed, switched on or not; only the undriven mark depends on the on
        // flag.
        for (int n = 1; n <= OS::outputCount; ++n) {
            const OutputSource s = outputSource(*o, n);
            bool undriven = false;
            // An output is marked when the cross-reference row for its detector and input is
            // undriven, meaning outputs follow it but no detector file has that input active.
            for (const InputUse& u : uses)
                if (u.undriven() && u.detector == s.detector && u.input == s.input && s.on)
                    undriven = true;
            QString source = sourceText(s);
            if (undriven)
                source += QStringLiteral(" – nicht getrieben");
            t.rows.push_back({{QString::number(n)},
                              {source, undriven},
                              {value(*o, Keys::numbered(Keys::CBe, n))},
                              {value(*o, Keys::numbered(Keys::CBFE, n))},
                              {value(*o, Keys::numbered(Keys::CBF, n))}});
        }
        doc.table(std::move(t));
        doc.line(QStringLiteral("Fehler-Blinkfrequenz: %1; Test Ausgänge nach Reset: %2")
                     .arg(value(*o, Keys::Fehlerblink), value(*o, Keys::ResetTest)));
    }
    // Without output units the loop above adds nothing, so a separate heading with a note takes
    // its place.
    if (site.count(DeviceKind::OutputUnit) == 0) {
        doc.subheading(QStringLiteral("Ausgabegeräte"));
        doc.line(QStringLiteral("Keine Ausgabegerätedatei."));
    }
}

void crossReferenceTable(Document& doc, const std::vector<InputUse>& uses)
{
    doc.heading(QStringLiteral("Querverweis: Melder-Eingang → Ausgänge"));
    doc.line(
        QStringLiteral("Nur eingeschaltete Ausgänge (\"on\"), deren Quelle einen Melder nennt. "
                       "Hervorgehoben: ein aktiver Eingang, dem kein Ausgang folgt, und ein "
                       "Eingang, dem Ausgänge folgen, den aber kein Melder treibt."));
    Table t{{QStringLiteral("Melder"), QStringLiteral("Eingang"), QStringLiteral("Melderdatei"),
             QStringLiteral("Ausgänge, die folgen"), QStringLiteral("Bemerkung")},
            {8, 10, 16, 33, 33},
            {}};
    for (const InputUse& u : uses) {
        QStringList followers;
        for (const OutputRef& f : u.followers)
            followers
                << QStringLiteral("%1 Ausgang %2").arg(QFileInfo(f.file).fileName()).arg(f.output);
        QString note;
        // The notes are tried in order: unused first, then the undriven cases with the missing
        // file first. "nicht aktiv" applies only to an inactive input that nothing follows, and an
        // active input with followers gets no note.
        if (u.unused())
            note = QStringLiteral("ungenutzt: kein Ausgang folgt");
        else if (u.undriven() && u.detectorFile.isEmpty())
            note = QStringLiteral("nicht getrieben: keine Datei für Melder %1").arg(u.detector);
        else if (u.undriven() && (u.input < 1 || u.input > OS::maxInput))
            note = QStringLiteral("nicht getrieben: ein Melder hat die Eingänge 1 bis 4");
        else if (u.undriven())
            note = QStringLiteral("nicht getrieben: Eingang im Melder nicht aktiv");
        else if (!u.active)
            note = QStringLiteral("nicht aktiv");
        // The followers cell and the note cell are flagged for the same rows the introductory line
        // describes.
        const bool marked = u.unused() || u.undriven();
        t.rows.push_back(
            {{QString::number(u.detector)},
             {QString::number(u.input)},
             {u.detectorFile.isEmpty() ? QStringLiteral("keine")
                                       : QFileInfo(u.detectorFile).fileName()},
             {followers.isEmpty() ? QStringLiteral("–") : followers.join(QStringLiteral(", ")),
              marked},
             {note, marked}});
    }
    // There are no rows only when the site has neither detector files nor outputs following a
    // detector.
    if (t.rows.empty())
        doc.line(QStringLiteral("Weder Melder noch Ausgänge, die Meldern folgen."));
    else
        doc.table(std::move(t));
}

void settingsSections(Document& doc, const SiteCheck::Site& site)
{
    doc.heading(QStringLiteral("Alle Einstellungen der Dateien"));
    // Settings appear in catalogue order, with values trimmed as in the tables.
    for (const SiteFile& f : site.files) {
        doc.subheading(QStringLiteral("Einstellungen: %1 (%2)").arg(f.label, kindName(f.kind)));
        // One line each, as rk5ctl show lists them.
        for (const SettingEntry& e : f.catalogue)
            doc.line(e.name + QStringLiteral(": ") + e.value.trimmed());
    }
}

} // namespace

Document buildDocument(const SiteCheck::Site& site, const std::vector<SiteCheck::Finding>& findings,
                       const Heading& heading, const std::function<void(Document&)>& afterOverview)
{
    Document doc;
    doc.title = heading.title;
    // The date is formatted before titleBlock runs, because titleBlock prints doc.date.
    doc.date = heading.date.toString(QStringLiteral("dd.MM.yyyy"));
    titleBlock(doc, site, heading);
    findingsBlock(doc, site, findings);
    // Computed once and shared by the output tables and the cross-reference, so both mark the same
    // inputs.
    const std::vector<InputUse> uses = crossReference(site);
    doc.heading(QStringLiteral("Übersicht der Geräte"));
    receiverTable(doc, site);
    detectorTable(doc, site);
    outputTables(doc, site, uses);
    crossReferenceTable(doc, uses);
    // The caller's section goes after the cross-reference and before the long list of settings; an
    // empty function adds nothing.
    if (afterOverview)
        afterOverview(doc);
    settingsSections(doc, site);
    return doc;
}

QString defaultTitle(const QStringList& paths)
{
    if (paths.isEmpty())
        return QString();
    // The title comes from the first path only: the path itself when it is a folder, otherwise the
    // folder holding it.
    const QFileInfo first(paths.first());
    const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    const QString name = QDir(QDir::cleanPath(folder)).dirName();
    // For a root folder dirName is empty, so the cleaned path itself serves as the title.
    return name.isEmpty() ? QDir::cleanPath(folder) : name;
}

} // namespace SiteReport
