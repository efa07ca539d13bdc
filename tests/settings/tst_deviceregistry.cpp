/*
 * Checks the device registry that ties each device kind to its profile, command-line name, device
 * code, file suffix, MIME type and settings catalogue. The lookups are compared with each other
 * for every kind, and unknown inputs are shown to find nothing. The registry's MIME types are
 * matched against the package's MIME XML file. The keys the site rules use are looked up in each
 * kind's catalogue.
 */
#include "settings/devicekinds.h"
#include "settings/settingkeys.h"

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Maps a kind to its profile object directly, so lookups can be compared by address. OutputUnit,
// and any value outside the three cases, ends at the output unit profile.
const DeviceProfile* profileOf(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Receiver:
        return &receiverProfile;
    case DeviceKind::Detector:
        return &detectorProfile;
    case DeviceKind::OutputUnit:
        break;
    }
    return &outputUnitProfile;
}

bool hasKey(const SettingsCatalogue& catalogue, const QString& key)
{
    return findSetting(catalogue, key) != nullptr;
}

} // namespace

class TestDeviceRegistry : public QObject
{
    Q_OBJECT

private slots:
    void everyLookupFindsTheSameDevice_data();
    void everyLookupFindsTheSameDevice();
    void unknownNamesFindNoDevice();
    void mimeTypesAreThoseThePackageDeclares();
    void keysNameCatalogueEntries();
};

void TestDeviceRegistry::everyLookupFindsTheSameDevice_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    // File names carry a directory, blanks and mixed-case suffixes, so byFileName has to judge
    // them by their last suffix alone.
    QTest::newRow("receiver") << DeviceKind::Receiver << "receiver"
                              << "/site/Zentrale.E01";
    QTest::newRow("output unit") << DeviceKind::OutputUnit << "outputunit"
                                 << "halle.oc1";
    QTest::newRow("detector") << DeviceKind::Detector << "detector"
                              << "tor 3.M01";
}

// The kind, the profile, the command line's name, the device code and the
// file suffix all lead to one entry: the site check loads a file by its suffix
// and rk5ctl talks to a device by its code.
void TestDeviceRegistry::everyLookupFindsTheSameDevice()
{
    QFETCH(DeviceKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, fileName);

    // Pointer comparisons show that every lookup returns the one registry entry, not an equal
    // copy.
    const DeviceKinds::Device& device = DeviceKinds::of(kind);
    QCOMPARE(device.kind, kind);
    QCOMPARE(device.profile, profileOf(kind));
    QCOMPARE(&DeviceKinds::of(*device.profile), &device);
    QCOMPARE(DeviceKinds::byName(name), device.profile);
    QCOMPARE(DeviceKinds::nameOf(*device.profile), name);
    QCOMPARE(DeviceKinds::byCode(device.profile->deviceCode), device.profile);
    QCOMPARE(DeviceKinds::byFileName(fileName), device.profile);
    // The suffix is turned to upper case to show that bySuffix matches it whatever the case.
    QCOMPARE(DeviceKinds::bySuffix(device.suffix().toUpper()), &device);
    QVERIFY(DeviceKinds::names().contains(name));
}

void TestDeviceRegistry::unknownNamesFindNoDevice()
{
    // byName is case-sensitive: "Receiver" finds nothing, though "receiver" does.
    QVERIFY(!DeviceKinds::byName(QStringLiteral("Receiver")));
    QVERIFY(!DeviceKinds::byName(QString()));
    QVERIFY(!DeviceKinds::byCode(0));
    QVERIFY(!DeviceKinds::bySuffix(QStringLiteral("e02")));
    QVERIFY(!DeviceKinds::bySuffix(QString()));
    // Only the last suffix counts, so a trailing .bak hides the device, and a bare suffix without
    // a dot is no file name.
    QVERIFY(!DeviceKinds::byFileName(QStringLiteral("Zentrale.e01.bak")));
    QVERIFY(!DeviceKinds::byFileName(QStringLiteral("e01")));
    // A default-constructed profile belongs to no device and has an empty name.
    QVERIFY(DeviceKinds::nameOf(DeviceProfile{}).isEmpty());
}

// A file manager opens a configuration file with the program that wrote it
// through the package's MIME types: the registry names the same ones.
void TestDeviceRegistry::mimeTypesAreThoseThePackageDeclares()
{
    QFile file(QStringLiteral(MIME_XML));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Maps each MIME type to a glob pattern. insert replaces, so a type with several globs keeps
    // its last.
    QMap<QString, QString> globOfType;
    QXmlStreamReader xml(&file);
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // type remembers the latest mime-type element, so each glob is filed under the type that
        // encloses it.
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("glob"))
            globOfType.insert(type, xml.attributes().value(QLatin1String("pattern")).toString());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Equal counts keep the file from declaring more types than the registry has devices, and the
    // loop then checks each device's own glob.
    QCOMPARE(globOfType.size(), int(DeviceKinds::devices().size()));
    for (const DeviceKinds::Device& device : DeviceKinds::devices())
        QCOMPARE(globOfType.value(QLatin1String(device.mimeType)),
                 QStringLiteral("*.") + device.suffix());
}

// The site rules and the site report find settings by these keys; one that is
// not in its device's catalogue would leave a finding naming the bare key.
void TestDeviceRegistry::keysNameCatalogueEntries()
{
    // The catalogues are built from an all-zero image, since only their keys are looked at.
    const ImageArray image{};
    const SettingsCatalogue receiver = DeviceKinds::of(DeviceKind::Receiver).catalogue(image);
    const SettingsCatalogue detector = DeviceKinds::of(DeviceKind::Detector).catalogue(image);
    const SettingsCatalogue output = DeviceKinds::of(DeviceKind::OutputUnit).catalogue(image);
    namespace K = SettingKeys;

    // The radio keys must appear in both the receiver and the detector catalogue.
    for (const char* key : {K::HFkanal, K::HFpower, K::RBzeitraster}) {
        QVERIFY2(hasKey(receiver, QLatin1String(key)), key);
        QVERIFY2(hasKey(detector, QLatin1String(key)), key);
    }
    for (const char* key :
         {K::CBfremd, K::CBmonitor, K::raster, K::Lzdelay, K::timeout, K::timeoutUnit})
        QVERIFY2(hasKey(receiver, QLatin1String(key)), key);
    for (const char* key : {K::SAdresse, K::Testzyklus, K::Tantwort, K::Twdh, K::TwdhAnzahl})
        QVERIFY2(hasKey(detector, QLatin1String(key)), key);
    for (const char* key : {K::Fehlerblink, K::ResetTest})
        QVERIFY2(hasKey(output, QLatin1String(key)), key);
    // Numbered keys cover every presence box, digital input box and output source by their full
    // ranges.
    for (int n = 1; n <= 32; ++n)
        QVERIFY2(hasKey(receiver, K::presenceBox(n)), qPrintable(K::presenceBox(n)));
    for (int n = 1; n <= 4; ++n)
        QVERIFY2(hasKey(detector, K::digitalInputBox(n)), qPrintable(K::digitalInputBox(n)));
    for (int n = 1; n <= 16; ++n)
        QVERIFY2(hasKey(output, K::outputSource(n)), qPrintable(K::outputSource(n)));
}

QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
