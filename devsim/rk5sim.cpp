// rk5sim: a device of the radio system on a pseudo-terminal, for the tools'
// tests, their demo and users without hardware. See --help.

#include "configvalues/configfile.h"
#include "devsim/devicesimulator.h"
#include "devsim/eepromfile.h"
#include "devsim/exitsignals.h"
#include "devsim/framefeed.h"
#include "devsim/portbinding.h"
#include "generated/projectversion.h"
#include "sitecheck/sitefiles.h"
#include "walktest/walkplan.h"

#include "devsim/pseudoterminal.h"
#include "devsim/simoptions.h"
#include "devsim/simsession.h"
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "rk5sim: %s\n", qPrintable(message));
}

DeviceSimulator makeDevice(const SimOptions& options)
{
    DeviceSimulator device(options.type);
    if (options.code)
        device.setDeviceCode(*options.code);
    if (options.firmwareMajor)
        device.setFirmware(*options.firmwareMajor, *options.firmwareMinor);
    if (options.band)
        device.setBand(*options.band);
    device.faults = options.faults;
    return device;
}

// A receiver playing a site is set up for it, as an installer would have: the
// site's detectors in its presence list (cells 32..35) and a supervision
// tolerance of nine report intervals (cell 36 in the unit of cell 37: 1
// seconds, 2 minutes, 4 hours), so a listener that reads the configuration
// judges the night as the receiver does.
void configureSite(DeviceSimulator& device, double interval, const QList<int>& detectors)
{
    for (int cell = 32; cell <= 35; ++cell)
        device.eeprom[std::size_t(cell)] = 0;
    for (const int n : detectors)
        device.eeprom[std::size_t(32 + (n - 1) / 8)] |= std::uint8_t(1 << ((n - 1) % 8));
    const qint64 seconds = std::max<qint64>(1, qint64(std::ceil(9 * interval)));
    const struct
    {
        qint64 unit;
        std::uint8_t code;
    } units[] = {{1, 1}, {60, 2}, {3600, 4}};
    for (const auto& u : units) {
        const qint64 count = (seconds + u.unit - 1) / u.unit;
        if (count <= 255 || u.unit == 3600) {
            device.eeprom[36] = std::uint8_t(std::min<qint64>(count, 255));
            device.eeprom[37] = u.code;
            break;
        }
    }
    device.fixChecksum();
}

// A walk through the site in `folder`: its detectors' inputs as the walk test
// plans them. The receiver takes the site's configuration unless `keepEeprom`.
// Nothing, with `error` set, for a folder that is no site.
std::unique_ptr<FrameFeed> makeWalkFeed(const QString& folder, DeviceSimulator& device,
                                        bool keepEeprom, QString& error)
{
    const SiteCheck::Site site = SiteCheck::loadFolder(folder);
    QString why;
    const std::optional<Walk::Plan> plan = Walk::planOf(site, why);
    if (!plan) {
        error = QStringLiteral("--site %1: %2").arg(folder, why);
        return nullptr;
    }
    if (!keepEeprom) {
        // As programmed: the file's settings with their checksum.
        for (const SiteCheck::SiteFile& file : site.files)
            if (file.kind == DeviceKind::Receiver)
                device.eeprom = file.image;
        device.fixChecksum();
    }
    QList<int> detectors;
    QList<WalkFeed::Input> inputs;
    for (const Walk::PlannedDetector& d : plan->detectors) {
        detectors << d.address;
        for (int k = 1; k <= Walk::inputCount; ++k)
            if (d.inputs[std::size_t(k)])
                inputs.push_back({d.address, k});
    }
    const auto pace = WalkFeed::paceFor(inputs.size());
    return std::make_unique<WalkFeed>(detectors, inputs, pace);
}

// The frame stream the options ask for; nullptr for none, or on failure with
// `error` set. A walk sets the receiver up for its site.
std::unique_ptr<FrameFeed> makeUnscaledFeed(const SimOptions& options, DeviceSimulator& device,
                                            QString& error);

std::unique_ptr<FrameFeed> makeFeed(const SimOptions& options, DeviceSimulator& device,
                                    QString& error)
{
    std::unique_ptr<FrameFeed> feed = makeUnscaledFeed(options, device, error);
    if (feed && options.timeScale != 1)
        return std::make_unique<ScaledFeed>(std::move(feed), options.timeScale);
    return feed;
}

std::unique_ptr<FrameFeed> makeUnscaledFeed(const SimOptions& options, DeviceSimulator& device,
                                            QString& error)
{
    if (!options.walkSite.isEmpty())
        return makeWalkFeed(options.walkSite, device, !options.eepromFile.isEmpty(), error);
    if (options.siteInterval)
        return std::make_unique<SiteFeed>(
            std::chrono::microseconds(qint64(*options.siteInterval * 1e6)), options.detectors);
    if (options.generateRate)
        return std::make_unique<GeneratorFeed>(*options.generateRate, options.detectors);
    if (options.framesFile.isEmpty())
        return nullptr;
    // A FIFO would wait for a writer, /dev/zero never end: only a regular file of
    // bounded size is read.
    QFile file;
    QString why;
    if (!ConfigFile::openForReading(file, options.framesFile, why)) {
        error = QStringLiteral("%1: %2").arg(options.framesFile, why);
        return nullptr;
    }
    const QByteArray text = file.read(ScriptFeed::maxScriptBytes + 1);
    if (text.size() > ScriptFeed::maxScriptBytes) {
        error = QStringLiteral("%1: larger than %2 bytes")
                    .arg(options.framesFile)
                    .arg(ScriptFeed::maxScriptBytes);
        return nullptr;
    }
    auto script = ScriptFeed::parse(QString::fromUtf8(text), options.repeat, why);
    if (!script) {
        error = QStringLiteral("%1: %2").arg(options.framesFile, why);
        return nullptr;
    }
    return std::make_unique<ScriptFeed>(std::move(*script));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const ParsedOptions parsed = parseOptions(QCoreApplication::arguments());
    if (parsed.outcome == ParsedOptions::Outcome::ShowHelp) {
        std::fputs(qPrintable(parsed.text), stdout);
        return 0;
    }
    if (parsed.outcome == ParsedOptions::Outcome::ShowVersion) {
        std::printf("rk5sim %s\n", PROJECT_VERSION);
        return 0;
    }
    if (parsed.outcome == ParsedOptions::Outcome::Refuse) {
        fail(parsed.text);
        std::fputs("Try 'rk5sim --help'.\n", stderr);
        return 2;
    }
    const SimOptions& options = parsed.options;

    DeviceSimulator device = makeDevice(options);
    QString error;
    if (!options.eepromFile.isEmpty() && !EepromFile::load(options.eepromFile, device, error)) {
        fail(error);
        return 1;
    }
    if (options.eepromFile.isEmpty() && options.siteInterval &&
        device.type() == DeviceSimulator::DeviceType::Receiver)
        configureSite(device, *options.siteInterval, options.detectors);
    const std::unique_ptr<FrameFeed> feed = makeFeed(options, device, error);
    if (!error.isEmpty()) {
        fail(error);
        return 1;
    }
    if (options.badChecksum)
        device.spoilChecksum();

    // From here on an exit signal waits for the loop, which cleans up.
    const sigset_t waitMask = ExitSignals::install();
#ifdef __linux__
    // Paced replies are due every byte time; the default timer slack blurs that.
    prctl(PR_SET_TIMERSLACK, 1000UL);
#endif

    PseudoTerminal terminal;
    if (!terminal.open(error)) {
        fail(QStringLiteral("no pseudo-terminal: ") + error);
        return 1;
    }
    PortBinding binding;
    if (!options.bindName.isEmpty() &&
        !binding.bind(options.bindName, terminal.slavePath(), options.force, error)) {
        fail(error);
        return 1;
    }

    std::printf("rk5sim: %s\n", qPrintable(terminal.slavePath()));
    if (!options.bindName.isEmpty())
        std::printf("bound %s -> %s\n", qPrintable(options.bindName),
                    qPrintable(terminal.slavePath()));
    std::fflush(stdout);

    SimSession session(device, terminal, options.pace, options.verbose,
                       std::chrono::milliseconds(options.latencyMs));
    session.setFeed(feed.get());
    bool ok = session.run(waitMask);
    if (!options.saveFile.isEmpty() && !EepromFile::save(options.saveFile, device, error)) {
        fail(error);
        ok = false;
    }
    binding.release();
    return ok ? 0 : 1;
}
