/*
 * Compares the configuration files of one installation with each other and turns every mismatch
 * into a Finding that names the settings involved. A Checker sorts the site's files by kind once,
 * indexing detectors by the address stored in their image. run() then works through the load
 * failures, the receiver count, the addresses, each detector's transmit power and each output
 * unit's sources. Last, it checks every detector and output unit against each receiver. Every rule
 * reports through add(), which appends the named settings to the text and gathers the files
 * involved. The findings are returned after sortFindings has ordered them.
 */
#include "sitecheck/siterules.h"

#include "settings/detectorsettings.h"
#include "settings/outputsettings.h"
#include "settings/receiversettings.h"
#include "settings/settingkeys.h"
#include "sitecheck/sitewords.h"

#include <map>

namespace SiteCheck {

namespace {

namespace RS = ReceiverSettings;
namespace DS = DetectorSettings;
namespace OS = OutputSettings;

// The keys of the settings the findings name: the forms' control names.
const QString channelKey = QLatin1String(SettingKeys::HFkanal);
const QString powerKey = QLatin1String(SettingKeys::HFpower);
const QString modeKey = QLatin1String(SettingKeys::RBzeitraster);
const QString monitorKey = QLatin1String(SettingKeys::CBmonitor);
const QString foreignKey = QLatin1String(SettingKeys::CBfremd);
const QString timeoutKey = QLatin1String(SettingKeys::timeout);
const QString unitKey = QLatin1String(SettingKeys::timeoutUnit);
const QString addressKey = QLatin1String(SettingKeys::SAdresse);
const QString intervalKey = QLatin1String(SettingKeys::Testzyklus);

using SettingKeys::digitalInputBox;
using SettingKeys::outputSource;
using SettingKeys::presenceBox;

// Reads a raw cell of the file's image at a position taken from the settings layouts; the position
// is not range-checked here.
int cell(const SiteFile& f, int at)
{
    return f.image[std::size_t(at)];
}

int address(const SiteFile& detector)
{
    return cell(detector, DS::addressCell);
}

// Only addresses 1 to RS::detectorCount are usable. checkAddresses reports the others, and the
// presence checks skip them.
bool validAddress(int detector)
{
    return detector >= 1 && detector <= RS::detectorCount;
}

// Collects findings; each names its settings at the end of its text.
class Checker
{
public:
    // The stored pointers point into site.files, so the Site must stay unchanged while the Checker
    // lives. Every kind other than receiver and detector is taken as an output unit.
    explicit Checker(const Site& site) : site(site)
    {
        for (const SiteFile& f : site.files) {
            if (f.kind == DeviceKind::Receiver)
                receivers.push_back(&f);
            else if (f.kind == DeviceKind::Detector) {
                detectors.push_back(&f);
                // operator[] creates the list for an address on first use, and files sharing an
                // address keep their order from site.files.
                byAddress[address(f)].push_back(&f);
            } else
                outputs.push_back(&f);
        }
    }

    std::vector<Finding> run()
    {
        // A file that failed to load is named only by its label, with no setting references.
        for (const LoadFailure& failure : site.failures)
            add(Kind::Fehler, QStringLiteral("datei"),
                QStringLiteral("%1 kann nicht geladen werden (%2) und bleibt ungeprüft")
                    .arg(failure.label, failure.why),
                {}, {failure.label});
        checkReceiverCount();
        checkAddresses();
        for (const SiteFile* d : detectors)
            checkPower(*d);
        for (const SiteFile* o : outputs)
            checkOutputSources(*o);
        // With several receivers, each one gets the full set of pairwise checks, so one faulty
        // detector can yield one finding per receiver. With none, these checks are skipped and
        // only the ones above run.
        for (const SiteFile* r : receivers) {
            for (const SiteFile* d : detectors) {
                checkChannel(*r, *d);
                checkMode(*r, *d);
                checkPresence(*r, *d);
                checkSupervision(*r, *d);
            }
            checkExpectedDetectors(*r);
            for (const SiteFile* o : outputs)
                checkOutputPresence(*r, *o);
        }
        sortFindings(findings);
        return findings;
    }

private:
    void add(Kind kind, const QString& rule, const QString& text, std::vector<SettingRef> settings,
             QStringList files = {})
    {
        // Explicit files come first, then each setting's file once. For a channel mismatch this
        // gives the detector's file, then the receiver's.
        for (const SettingRef& s : settings)
            if (!files.contains(s.file))
                files << s.file;
        QStringList named;
        for (const SettingRef& s : settings)
            named << settingText(s);
        Finding f;
        f.kind = kind;
        f.rule = rule;
        // The setting names follow the text after a colon, separated by commas; with no settings,
        // the text stands alone.
        f.text =
            named.isEmpty() ? text : text + QStringLiteral(": ") + named.join(QStringLiteral(", "));
        f.files = files;
        f.settings = std::move(settings);
        findings.push_back(std::move(f));
    }

    void checkReceiverCount()
    {
        // Exactly one receiver produces no finding.
        if (receivers.size() == 1)
            return;
        if (receivers.empty()) {
            add(Kind::Fehler, QStringLiteral("empfaenger"),
                QStringLiteral("Keine Empfängerdatei (.e01): eine Anlage hat genau einen "
                               "Empfänger; Melder und Ausgabegeräte werden nur untereinander "
                               "geprüft"),
                {});
            return;
        }
        QStringList names;
        for (const SiteFile* r : receivers)
            names << r->label;
        add(Kind::Fehler, QStringLiteral("empfaenger"),
            QStringLiteral("Mehrere Empfängerdateien (%1): eine Anlage hat genau einen "
                           "Empfänger; die übrigen Dateien werden gegen jeden einzeln geprüft")
                .arg(names.join(QStringLiteral(", "))),
            {}, names);
    }

    void checkChannel(const SiteFile& r, const SiteFile& d)
    {
        // The raw cell values of the two images are compared directly.
        if (cell(d, DS::channelCell) == cell(r, RS::channelCell))
            return;
        add(Kind::Fehler, QStringLiteral("kanal"),
            QStringLiteral("Melder %1 funkt auf einem anderen Kanal als der Empfänger")
                .arg(address(d)),
            {settingOf(d, channelKey), settingOf(r, channelKey)});
    }

    void checkMode(const SiteFile& r, const SiteFile& d)
    {
        if (RadioSettings::timeGridMode(d.image) == RadioSettings::timeGridMode(r.image))
            return;
        const QString text =
            QStringLiteral("Melder %1 arbeitet in einer anderen Betriebsart als der Empfänger")
                .arg(address(d));
        // When the receiver's monitor bit is set, the mismatch is only a hint, and the monitor
        // setting is named as the reason.
        if (RS::bitSet(r.image, RS::modeCell, RS::monitorBit))
            add(Kind::Hinweis, QStringLiteral("betriebsart"),
                text + QStringLiteral(" (der Empfänger steht auf nur Empfangsbetrieb)"),
                {settingOf(d, modeKey), settingOf(r, modeKey), settingOf(r, monitorKey)});
        else
            add(Kind::Fehler, QStringLiteral("betriebsart"), text,
                {settingOf(d, modeKey), settingOf(r, modeKey)});
    }

    void checkAddresses()
    {
        for (const auto& [number, files] : byAddress) {
            // An out-of-range address gives one finding per file, and if several files share it
            // they also get the duplicate finding below. Two files with address 40 thus yield
            // three findings.
            if (!validAddress(number)) {
                for (const SiteFile* d : files)
                    add(Kind::Fehler, QStringLiteral("adresse"),
                        QStringLiteral("Melder-Adresse %1 liegt außerhalb von 1 bis 32")
                            .arg(number),
                        {settingOf(*d, addressKey)});
            }
            if (files.size() < 2)
                continue;
            std::vector<SettingRef> named;
            for (const SiteFile* d : files)
                named.push_back(settingOf(*d, addressKey));
            add(Kind::Fehler, QStringLiteral("adresse"),
                QStringLiteral("%1 Melder haben dieselbe Adresse %2").arg(files.size()).arg(number),
                named);
        }
    }

    void checkPresence(const SiteFile& r, const SiteFile& d)
    {
        const int number = address(d);
        // Invalid addresses were already reported by checkAddresses and have no presence entry to
        // look up.
        if (!validAddress(number) || RS::isExpected(r.image, number))
            return;
        // With the foreign bit set the receiver still accepts the detector, so this finding is
        // only a hint.
        if (RS::bitSet(r.image, RS::modeCell, RS::foreignBit))
            add(Kind::Hinweis, QStringLiteral("anwesenheit"),
                QStringLiteral("Melder %1 steht nicht in der Anwesenheitsliste; der Empfänger "
                               "nimmt ihn nur als unbekannten Melder an")
                    .arg(number),
                {settingOf(d, addressKey), settingOf(r, presenceBox(number)),
                 settingOf(r, foreignKey)});
        else
            add(Kind::Fehler, QStringLiteral("anwesenheit"),
                QStringLiteral("Melder %1 steht nicht in der Anwesenheitsliste des Empfängers")
                    .arg(number),
                {settingOf(d, addressKey), settingOf(r, presenceBox(number))});
    }

    void checkExpectedDetectors(const SiteFile& r)
    {
        // Looks the other way from checkPresence: an address the receiver expects that no detector
        // file has. An address used only by files outside 1..detectorCount never matches here.
        for (int n = 1; n <= RS::detectorCount; ++n) {
            if (!RS::isExpected(r.image, n) || hasDetector(n))
                continue;
            add(Kind::Hinweis, QStringLiteral("anwesenheit"),
                QStringLiteral("Melder %1 wird erwartet, es liegt aber keine Datei vor").arg(n),
                {settingOf(r, presenceBox(n))});
        }
    }

    // Supervision in seconds, or 0 when the receiver does not supervise.
    static bool toleranceSeconds(const SiteFile& r, long& seconds)
    {
        // An empty optional means the receiver does not supervise, and checkSupervision then makes
        // no finding for any detector.
        const std::optional<qint64> tolerance = RS::toleranceSeconds(r.image);
        if (!tolerance)
            return false;
        seconds = long(*tolerance);
        return true;
    }

    void checkSupervision(const SiteFile& r, const SiteFile& d)
    {
        long tolerance = 0;
        // A detector in time-grid operation is polled: its form greys the
        // interval, which then plays no part.
        if (!toleranceSeconds(r, tolerance) || DS::timeGridMode(d.image))
            return;
        // The interval and the tolerance are both in seconds and are compared directly.
        const long interval =
            numberValue(d.image, DS::field(QLatin1String(SettingKeys::Testzyklus)));
        const std::vector<SettingRef> named{settingOf(d, intervalKey), settingOf(r, timeoutKey),
                                            settingOf(r, unitKey)};
        const QString rule = QStringLiteral("ueberwachung");
        // With a tolerance of 300 s: an interval of 0 is an error, and so is 301 or more. From 151
        // to 300 it is a hint, since two intervals exceed the tolerance. At 150 or less it passes.
        if (interval == 0)
            add(Kind::Fehler, rule,
                QStringLiteral("Melder %1 meldet sich nicht von selbst; der Empfänger meldet ihn "
                               "nach %2 s als fehlend")
                    .arg(address(d))
                    .arg(tolerance),
                named);
        else if (interval > tolerance)
            add(Kind::Fehler, rule,
                QStringLiteral("Melder %1 meldet sich seltener (alle %2 s), als der Empfänger "
                               "toleriert (%3 s)")
                    .arg(address(d))
                    .arg(interval)
                    .arg(tolerance),
                named);
        else if (2 * interval > tolerance)
            add(Kind::Hinweis, rule,
                QStringLiteral("Melder %1 meldet sich alle %2 s, mehr als die halbe Toleranz des "
                               "Empfängers (%3 s): schon eine verlorene Meldung löst Alarm aus")
                    .arg(address(d))
                    .arg(interval)
                    .arg(tolerance),
                named);
    }

    void checkPower(const SiteFile& d)
    {
        // A power cell of 0 is the only value flagged.
        if (cell(d, DS::powerCell) != 0)
            return;
        add(Kind::Hinweis, QStringLiteral("sendeleistung"),
            QStringLiteral("Melder %1 sendet mit der kleinsten Leistung (kurze Reichweite)")
                .arg(address(d)),
            {settingOf(d, powerKey)});
    }

    bool hasDetector(int number) const { return byAddress.count(number) > 0; }

    const std::vector<const SiteFile*>& detectorsAt(int number) const
    {
        // A function-local static empty list lets the method return a reference even for an
        // address without files.
        static const std::vector<const SiteFile*> none;
        const auto found = byAddress.find(number);
        return found == byAddress.end() ? none : found->second;
    }

    // One output that follows a detector. It holds the output number (1..OS::outputCount), the
    // detector address from its source cell, and the input from the cell OS::inputCellOffset after
    // that.
    struct Source
    {
        int output;
        int detector;
        int input;
    };

    // The outputs in use whose source names a detector.
    static std::vector<Source> drivenOutputs(const SiteFile& o)
    {
        std::vector<Source> sources;
        for (int n = 1; n <= OS::outputCount; ++n) {
            // Outputs that are switched off are skipped, whatever source they hold.
            const int detector = cell(o, OS::detectorCell(n));
            // Detector 0 is the error indicator setting, whatever the input cell holds.
            if (!OS::flagTicked(o.image, OS::Flag::On, n) || detector == 0)
                continue;
            sources.push_back({n, detector, cell(o, OS::detectorCell(n) + OS::inputCellOffset)});
        }
        return sources;
    }

    void checkOutputSources(const SiteFile& o)
    {
        const QString rule = QStringLiteral("ausgang");
        for (const Source& s : drivenOutputs(o)) {
            const SettingRef source = settingOf(o, outputSource(s.output));
            // The missing-file and input-range findings are independent, so one output may get
            // both.
            if (!hasDetector(s.detector))
                add(Kind::Fehler, rule,
                    QStringLiteral("Ausgang %1 folgt Melder %2, für den keine Datei vorliegt")
                        .arg(s.output)
                        .arg(s.detector),
                    {source});
            if (s.input < 1 || s.input > OS::maxInput) {
                add(Kind::Fehler, rule,
                    QStringLiteral("Ausgang %1 folgt Eingang %2 von Melder %3; ein Melder hat die "
                                   "Eingänge 1 bis 4")
                        .arg(s.output)
                        .arg(s.input)
                        .arg(s.detector),
                    {source});
                // An input outside 1..OS::maxInput is never looked up among a detector's inputs.
                continue;
            }
            // Every file with that address is checked, so duplicates each get their own finding.
            // With no file the list is empty and only the missing-file finding remains.
            for (const SiteFile* d : detectorsAt(s.detector)) {
                if (DS::inputActive(d->image, s.input))
                    continue;
                add(Kind::Fehler, rule,
                    QStringLiteral("Ausgang %1 folgt Eingang %2 von Melder %3, der dort nicht "
                                   "aktiv ist")
                        .arg(s.output)
                        .arg(s.input)
                        .arg(s.detector),
                    {source, settingOf(*d, digitalInputBox(s.input))});
            }
        }
    }

    void checkOutputPresence(const SiteFile& r, const SiteFile& o)
    {
        for (const Source& s : drivenOutputs(o)) {
            // Addresses outside 1..detectorCount have no presence entry and are skipped. Whether a
            // detector file exists plays no part here.
            if (!validAddress(s.detector) || RS::isExpected(r.image, s.detector))
                continue;
            add(Kind::Fehler, QStringLiteral("ausgang"),
                QStringLiteral("Ausgang %1 folgt Melder %2, den der Empfänger nicht erwartet")
                    .arg(s.output)
                    .arg(s.detector),
                {settingOf(o, outputSource(s.output)), settingOf(r, presenceBox(s.detector))});
        }
    }

    const Site& site;
    std::vector<const SiteFile*> receivers;
    std::vector<const SiteFile*> detectors;
    // The detectors by address, each address's in the order given.
    std::map<int, std::vector<const SiteFile*>> byAddress;
    std::vector<const SiteFile*> outputs;
    // Holds the findings in the order the checks add them, until run() sorts them.
    std::vector<Finding> findings;
};

} // namespace

std::vector<Finding> checkSite(const Site& site)
{
    // The Checker is a temporary, so each call starts with empty findings.
    return Checker(site).run();
}

} // namespace SiteCheck
