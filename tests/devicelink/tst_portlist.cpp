/*
 * Tests how serial port names are found and listed. It filters (value name, data) pairs into the
 * dialog's sorted port list and resolves a COM name to a device, either through an alias folder or
 * through a fixed numbering of ttyS, ttyUSB and ttyACM devices. It also checks how the alias
 * folder is chosen from XDG_CONFIG_HOME and how the system's pair list is built from aliases and
 * present devices. initTestCase fills one AliasFolder with links that the resolve and system-pair
 * slots rely on, and both of those slots are skipped on Windows.
 */
#include "devicelink/portlist.h"
#include "devicelink/portnames.h"
#include "tests/support/aliasfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using PortPairs = QList<QPair<QString, QString>>;

class TestPortList : public QObject
{
    Q_OBJECT

private:
    // A temporary folder of alias links shared by all slots; initTestCase fills it once.
    AliasFolder config;

    void link(const QString& target, const QString& name)
    {
        // Binds alias `name` to `target`, with the alias name as the failure message; a failed
        // QVERIFY2 returns only from this helper.
        QVERIFY2(config.bind(name, target), qPrintable(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // Opening the file for writing creates it, so the aliases that point at it are not
        // dangling.
        QFile target(config.path() + QStringLiteral("/device"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        link(target.fileName(), QStringLiteral("COM2"));
        link(target.fileName(), QStringLiteral("SIM"));
        // COM3's target is relative and, as the resolve rows show, still leads to the same device
        // file.
        link(QStringLiteral("../../device"), QStringLiteral("COM3")); // relative link
        // COM4 points at a file that is never created: a dangling alias.
        link(config.path() + QStringLiteral("/gone"), QStringLiteral("COM4"));
        // COM1 aliases a name the fixed mapping gives to /dev/ttyS0, so the system-pair test can
        // check that the alias hides that device.
        link(target.fileName(), QStringLiteral("COM1"));
    }

    void filterPortPairs_data()
    {
        QTest::addColumn<PortPairs>("pairs");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("names of the usual drivers, data trimmed")
            << PortPairs{{"\\Device\\Serial0", "COM1"}, {"\\Device\\VCP0", "COM10  "}}
            << QStringList{"COM1", "COM10"};
        // The COM test runs on the untrimmed data, so " COM1" with a leading blank is dropped even
        // though trimming would make it COM1.
        QTest::newRow("COM tested before trimming")
            << PortPairs{{"\\Device\\Serial0", " COM1"}, {"\\Device\\Serial1", "COM2"}}
            << QStringList{"COM2"};
        // Only value names that start with \Device\, in any case, are kept.
        QTest::newRow("value name without DEVICE")
            << PortPairs{{"\\Driver\\Serial0", "COM1"}, {"Serial1", "COM2"}} << QStringList{};
        QTest::newRow("data not beginning with COM")
            << PortPairs{{"\\Device\\com0com10", "CNCA0"}, {"\\Device\\Serial2", "LPT1"}}
            << QStringList{};
        QTest::newRow("case ignored by the tests, data kept as stored")
            << PortPairs{{"\\device\\x", "com5"}, {"\\DEVICE\\Y", "Com6"}}
            << QStringList{"com5", "Com6"};
        // Sorting compares text, not numbers, and ignores case: COM10 comes before COM2, and the
        // case-equal com3 and COM3 are expected in their input order.
        QTest::newRow("sorted as text without regard to case")
            << PortPairs{{"\\Device\\A", "COM2"},
                         {"\\Device\\B", "COM10"},
                         {"\\Device\\C", "com3"},
                         {"\\Device\\D", "COM3 "}}
            << QStringList{"COM10", "COM2", "com3", "COM3"};
        // Trimming removes tab, CR, LF, NUL and DEL at both ends, not only blanks.
        QTest::newRow("control characters trimmed at both ends")
            << PortPairs{{"\\Device\\Serial0", QStringLiteral("COM4\t\r\n") + QChar(0)},
                         {"\\Device\\Serial1", QStringLiteral("COM5") + QChar(0x7f)}}
            << QStringList{"COM4", "COM5"};
        QTest::newRow("inner blanks stay")
            << PortPairs{{"\\Device\\Serial0", "COM 7 "}} << QStringList{"COM 7"};
        QTest::newRow("empty registry key") << PortPairs{} << QStringList{};
    }

    void filterPortPairs()
    {
        QFETCH(PortPairs, pairs);
        QFETCH(QStringList, expected);
        QCOMPARE(::filterPortPairs(pairs), expected);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("comName");
        QTest::addColumn<QString>("device");

        // Aliases are expected to resolve to the canonical path of the device file, which the
        // relative COM3 link has to reach too.
        const QString device =
            QFileInfo(config.path() + QStringLiteral("/device")).canonicalFilePath();
        QTest::newRow("alias wins over the mapping") << "COM2" << device;
        QTest::newRow("alias of any name") << "SIM" << device;
        QTest::newRow("relative alias link") << "COM3" << device;
        // A dangling alias yields its own target path instead of the fixed mapping's device.
        QTest::newRow("dangling alias does not fall back")
            << "COM4" << config.path() + QStringLiteral("/gone");
        QTest::newRow("lower case finds the alias") << "com2" << device;
        // COMn for n from 1 to 32 gives /dev/ttyS(n−1), e.g. COM5 gives ttyS4. COM33 to COM64 give
        // ttyUSB0 to 31, and COM65 to COM96 give ttyACM0 to 31; e.g. COM64 − 33 = ttyUSB31.
        QTest::newRow("first of ttyS") << "COM5"
                                       << "/dev/ttyS4";
        QTest::newRow("last of ttyS") << "COM32"
                                      << "/dev/ttyS31";
        QTest::newRow("first of ttyUSB") << "COM33"
                                         << "/dev/ttyUSB0";
        QTest::newRow("last of ttyUSB") << "COM64"
                                        << "/dev/ttyUSB31";
        QTest::newRow("first of ttyACM") << "COM65"
                                         << "/dev/ttyACM0";
        QTest::newRow("last of ttyACM") << "COM96"
                                        << "/dev/ttyACM31";
        QTest::newRow("lower case maps") << "com33"
                                         << "/dev/ttyUSB0";
        // Any name outside 1 to 96, or not written as COM plus a number with no leading zero or
        // blanks, resolves to an empty string.
        QTest::newRow("beyond the mapping") << "COM97"
                                            << "";
        QTest::newRow("COM0") << "COM0"
                              << "";
        QTest::newRow("leading zero") << "COM07"
                                      << "";
        QTest::newRow("blank inside") << "COM 5"
                                      << "";
        QTest::newRow("trailing blank") << "COM5 "
                                        << "";
        QTest::newRow("no number") << "COM"
                                   << "";
        QTest::newRow("the name of no choice") << "error-COM"
                                               << "";
        QTest::newRow("empty") << ""
                               << "";
        // A name that is a path must not reach outside the alias folder.
        QTest::newRow("path out of the alias folder") << "../device"
                                                      << "";
    }

    void resolve()
    {
#ifdef Q_OS_WIN
        QSKIP("COM names are device names on Windows");
#endif
        QFETCH(QString, comName);
        QFETCH(QString, device);
        QCOMPARE(PortNames::resolve(comName), device);
    }

    void aliasFolderFollowsXdg_data()
    {
        QTest::addColumn<QByteArray>("xdgConfigHome");
        QTest::addColumn<QString>("folder");

        const QString fallback = QDir::homePath() + QStringLiteral("/.config/rk5tools/ports");
        // An absolute XDG_CONFIG_HOME is used as the base, while an empty or relative one falls
        // back to ~/.config.
        QTest::newRow("set") << QByteArray("/srv/cfg") << "/srv/cfg/rk5tools/ports";
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("relative is ignored") << QByteArray("cfg") << fallback;
    }

    void aliasFolderFollowsXdg()
    {
        QFETCH(QByteArray, xdgConfigHome);
        QFETCH(QString, folder);
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
        const QString actual = PortNames::aliasFolder();
        // XDG_CONFIG_HOME goes back to the fixture's path before the comparison, so a failing
        // QCOMPARE, which returns at once, can't leave the row's value set for the slots that
        // follow.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QCOMPARE(actual, folder);
    }

    void systemPortPairsListsPresentPorts()
    {
#ifdef Q_OS_WIN
        QSKIP("reads the real registry on Windows");
#endif
        // Each alias appears with the value name \Device\alias_ followed by the alias name.
        const PortPairs pairs = PortNames::systemPortPairs();
        QVERIFY(pairs.contains(
            qMakePair(QStringLiteral("\\Device\\alias_COM2"), QStringLiteral("COM2"))));
        QVERIFY(pairs.contains(
            qMakePair(QStringLiteral("\\Device\\alias_SIM"), QStringLiteral("SIM"))));
        QVERIFY(pairs.contains(
            qMakePair(QStringLiteral("\\Device\\alias_COM3"), QStringLiteral("COM3"))));

        QStringList names;
        for (const auto& [valueName, name] : pairs) {
            names.append(name);
            // Alias entries are skipped here because only fixed-mapping entries have a device to
            // check.
            if (valueName.startsWith(QLatin1String("\\Device\\alias_")))
                continue;
            // A port of the fixed mapping: its device is there and named in the value.
            const QString device = PortNames::fixedDevice(name);
            QVERIFY2(QFileInfo::exists(device), qPrintable(name));
            QCOMPARE(valueName, QStringLiteral("\\Device\\") + QFileInfo(device).fileName());
        }
        QVERIFY2(!names.contains(QStringLiteral("COM4")), "a dangling alias is no port");
        QCOMPARE(names.count(QStringLiteral("COM1")), 1); // the alias hides /dev/ttyS0

        // Only the aliases and the existing devices are listed by the dialog.
        const QStringList listed = ::filterPortPairs(pairs);
        // filterPortPairs keeps only data that begins with COM, so SIM is not offered even though
        // it is a working alias.
        QVERIFY(listed.contains(QStringLiteral("COM2")));
        QVERIFY(!listed.contains(QStringLiteral("SIM")));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
