// sitefarm FOLDER DETECTORS OUTPUTUNITS: writes the configuration files of one
// installation that checks clean, as the three tools would save them after
// these edits: one receiver on channel 5 expecting detectors 1..DETECTORS with
// a tolerance of 10 minutes, the detectors at addresses 1..DETECTORS reporting
// every 240 s with input 1 (detector 1 also input 2) active, and output units
// whose outputs 1..3 follow those inputs in turn; output 4 is the error
// indicator (source 0.0) and the others are switched off.
// `sitefarm tests/sitecheck/anlage 3 1` wrote the tests' fixture; the site check
// benchmark uses 32 detectors and 8 output units.
#include "configfile.h"
#include "detectorsettings.h"
#include "devicekinds.h"
#include "outputsettings.h"
#include "receiversettings.h"
#include "systembeep.h"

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
    namespace RS = ReceiverSettings;
    ImageArray image = defaults(receiverProfile);
    RS::commitField(image, RS::Field::Channel, QStringLiteral("5"));
    RS::commitField(image, RS::Field::Timeout, QStringLiteral("10"));
    RS::storeUnit(image, RS::Unit::Minutes);
    for (int n = 1; n <= detectors; ++n)
        RS::setExpected(image, n, true);
    return image;
}

ImageArray detector(int address)
{
    namespace DS = DetectorSettings;
    ImageArray image = defaults(detectorProfile);
    DS::commitField(image, DS::Field::SAdresse, QString::number(address));
    DS::commitField(image, DS::Field::Twdh, DS::repeatIntervalText(address));
    DS::commitField(image, DS::Field::HFkanal, QStringLiteral("5"));
    DS::commitField(image, DS::Field::Testzyklus, QStringLiteral("240"));
    DS::setBox(image, DS::Box::CBdig1, true);
    if (address == 1)
        DS::setBox(image, DS::Box::CBdig2, true);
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
    for (int n = 1; n <= OS::outputCount; ++n) {
        if (n <= 3)
            OS::checkfeld(inputs.at((unit * 3 + n - 1) % inputs.size()), image,
                          OS::detectorCell(n));
        else if (n > 4)
            OS::storeFlag(image, OS::Flag::On, n, false);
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
