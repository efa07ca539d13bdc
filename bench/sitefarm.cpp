// sitefarm FOLDER DETECTORS OUTPUTUNITS: writes the configuration files of one
// installation that checks clean, as the three tools would save them after
// these edits: one receiver on channel 5 expecting detectors 1..DETECTORS with
// a tolerance of 10 minutes, the detectors at addresses 1..DETECTORS reporting
// every 240 s with input 1 (detector 1 also input 2) active, and output units
// whose outputs 1..3 follow those inputs in turn; output 4 is the error
// indicator (source 0.0) and the others are switched off.
// `sitefarm tests/sitecheck/anlage 3 1` wrote the tests' fixture; the site check
// benchmark uses 32 detectors and 8 output units.
#include "configvalues/configfile.h"
#include "settings/detectormodel.h"
#include "settings/devicekinds.h"
#include "settings/outputmodel.h"
#include "settings/receivermodel.h"
#include "settings/settingkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

namespace {

bool save(const QString& path, const DeviceProfile& profile, ImageArray image)
{
    DeviceKinds::applyRefresh(profile, image);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ConfigFile::encode(
        ConfigFile::buildLines(image, QStringLiteral("COM1"), QStringLiteral("0.00"),
                               profile.versionMajor, profile.versionMinor)));
    return file.commit();
}

ImageArray defaults(const DeviceProfile& profile)
{
    ConfigImage image;
    setDefaultImage(image, profile);
    return image.EDATA;
}

ImageArray receiver(int detectors)
{
    ImageArray image = defaults(receiverProfile);
    ReceiverModel settings(image);
    settings.apply(QLatin1String(SettingKeys::HFkanal), QStringLiteral("5"));
    settings.apply(QLatin1String(SettingKeys::timeout), QStringLiteral("10"));
    settings.apply(QLatin1String(SettingKeys::timeoutUnit), QStringLiteral("RBmin"));
    for (int n = 1; n <= detectors; ++n)
        settings.apply(SettingKeys::presenceBox(n), QStringLiteral("1"));
    return image;
}

ImageArray detector(int address)
{
    namespace Keys = SettingKeys;
    ImageArray image = defaults(detectorProfile);
    DetectorModel settings(image);
    // The address resets the repeat interval.
    settings.apply(QLatin1String(Keys::SAdresse), QString::number(address));
    settings.apply(QLatin1String(Keys::HFkanal), QStringLiteral("5"));
    settings.apply(QLatin1String(Keys::Testzyklus), QStringLiteral("240"));
    settings.apply(Keys::digitalInputBox(1), QStringLiteral("1"));
    if (address == 1)
        settings.apply(Keys::digitalInputBox(2), QStringLiteral("1"));
    return image;
}

// Unit u (0-based) drives its outputs 1..3 from the next three inputs in use;
// output 4 is the error indicator and the others are switched off.
ImageArray outputUnit(int unit, int detectors)
{
    namespace OS = OutputSettings;
    ImageArray image = defaults(outputUnitProfile);
    QStringList inputs{QStringLiteral("1.1"), QStringLiteral("1.2")};
    for (int d = 2; d <= detectors; ++d)
        inputs << QStringLiteral("%1.1").arg(d);
    OutputModel settings(image);
    for (int n = 1; n <= OS::outputCount; ++n) {
        if (n <= 3)
            settings.apply(SettingKeys::outputSource(n),
                           inputs.at((unit * 3 + n - 1) % inputs.size()));
        else if (n > 4)
            settings.apply(SettingKeys::numbered(SettingKeys::CBe, n), QStringLiteral("0"));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool okD = false, okO = false;
    const int detectors = args.value(2).toInt(&okD);
    const int outputs = args.value(3).toInt(&okO);
    if (args.size() != 4 || !okD || !okO || detectors < 1 || detectors > 32 || outputs < 0) {
        std::fputs("usage: sitefarm FOLDER DETECTORS(1..32) OUTPUTUNITS\n", stderr);
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral(".")))
        return 3;
    bool ok =
        save(dir.filePath(QStringLiteral("empfaenger.e01")), receiverProfile, receiver(detectors));
    for (int d = 1; d <= detectors; ++d)
        ok =
            ok && save(dir.filePath(QStringLiteral("melder%1.m01").arg(d, 2, 10, QLatin1Char('0'))),
                       detectorProfile, detector(d));
    for (int u = 0; u < outputs; ++u)
        ok = ok && save(dir.filePath(QStringLiteral("ausgabe%1.oc1").arg(u + 1)), outputUnitProfile,
                        outputUnit(u, detectors));
    return ok ? 0 : 3;
}
