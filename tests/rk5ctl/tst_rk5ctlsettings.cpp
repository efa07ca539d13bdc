#include "ctlrunner.h"
#include "devicekinds.h"
#include "simprocess.h"
#include "testdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int transferMs = 15000;

// An image as a tool of an older version programmed it: refresh cells set,
// version 1.01 stamped where the device has version cells, checksum valid.
ImageArray programmedByOlderTool(const DeviceProfile& profile, ImageArray cells)
{
    DeviceKinds::applyRefresh(profile, cells);
    if (profile.versionMajorCell >= 0) {
        cells[std::size_t(profile.versionMajorCell)] = 1;
        cells[std::size_t(profile.versionMinorCell)] = 1;
    }
    storeChecksum(cells, profile);
    return cells;
}

// The value of `key` in the settings of `show --json`.
QString shownValue(const QString& json, const QString& key)
{
    const QJsonArray settings =
        QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("settings")).toArray();
    for (const QJsonValue& s : settings)
        if (s.toObject().value(QStringLiteral("key")).toString() == key)
            return s.toObject().value(QStringLiteral("value")).toString();
    return QStringLiteral("(none)");
}

} // namespace

// rk5ctl's settings commands: on files alone and against rk5sim bound to COM1
// in a temporary configuration folder.
class TestRk5ctlSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readThenVerify_data();
    void readThenVerify();
    void diffOfFiles();
    void diffWithDevice();
    void setGoesThroughTheFormsRules();
    void setRefusesWhatNoControlTakes_data();
    void setRefusesWhatNoControlTakes();
    void seriesOfValuesRetriesAFailedDevice();

private:
    CtlRun ctl(const QStringList& arguments);
    QProcess* startCtl(const QStringList& arguments);
    QString writeConfig(const ImageArray& cells, const QString& name);
    std::unique_ptr<SimProcess> startSim(const QString& device, const ImageArray& eeprom,
                                         const QStringList& more = {});

    QTemporaryDir configHome;
};

void TestRk5ctlSettings::initTestCase()
{
    QVERIFY(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

QString TestRk5ctlSettings::writeConfig(const ImageArray& cells, const QString& name)
{
    const QString path = configHome.filePath(name);
    return writeEepromFile(path, cells) ? path : QString();
}

std::unique_ptr<SimProcess> TestRk5ctlSettings::startSim(const QString& device,
                                                         const ImageArray& eeprom,
                                                         const QStringList& more)
{
    const QString file = writeConfig(eeprom, QStringLiteral("eeprom-%1.cfg").arg(device));
    return std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM1"),
                                        QStringList{"--device", device, "--eeprom", file} + more);
}

QProcess* TestRk5ctlSettings::startCtl(const QStringList& arguments)
{
    return ::startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments, this);
}

CtlRun TestRk5ctlSettings::ctl(const QStringList& arguments)
{
    return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
}

void TestRk5ctlSettings::readThenVerify_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("extension");
    QTest::newRow("receiver") << "receiver"
                              << "e01";
    QTest::newRow("outputunit") << "outputunit"
                                << "oc1";
    QTest::newRow("detector") << "detector"
                              << "m01";
}

// A backup of a device programmed by an older tool verifies: the version stamp
// and the checksum that follows are named, not failed. Any other difference
// still fails, named in words with its cells.
void TestRk5ctlSettings::readThenVerify()
{
    QFETCH(QString, device);
    QFETCH(QString, extension);
    const DeviceProfile& profile = *DeviceKinds::byName(device);
    auto sim = startSim(device, programmedByOlderTool(profile, randomImage()));
    QVERIFY2(sim->started(), sim->errors().constData());

    const QString backup = configHome.filePath(QStringLiteral("backup.") + extension);
    const CtlRun read = ctl({"read", backup});
    QVERIFY2(read.status == 0, qPrintable(read.err));
    const CtlRun verified = ctl({"verify", backup});
    QVERIFY2(verified.status == 0, qPrintable(verified.err + verified.out));
    QVERIFY(verified.err.contains(QStringLiteral("Gerät und Datei stimmen überein")));
    if (profile.versionMajorCell >= 0) {
        const QStringList lines = verified.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Softwareversion: Gerät 1.01, Datei ")),
                 qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith(QStringLiteral("Prüfsumme: ")));
    } else {
        QVERIFY(verified.out.isEmpty());
    }

    // The same file with one setting changed no longer verifies.
    const QString key = device == QLatin1String("outputunit") ? QStringLiteral("Fehlerblink")
                                                              : QStringLiteral("HFkanal");
    const QString changed = configHome.filePath(QStringLiteral("changed.") + extension);
    const CtlRun saved = ctl({"read", changed});
    QVERIFY2(saved.status == 0, qPrintable(saved.err));
    QFile file(changed);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    const int cell = key == QLatin1String("HFkanal") ? 16 : 50;
    const int old = lines[cell].trimmed().toInt();
    const int now = old == 1 ? 2 : 1;
    lines[cell] = QByteArray::number(now) + "\r";
    file.resize(0);
    file.write(lines.join('\n'));
    file.close();
    const CtlRun failed = ctl({"verify", changed});
    QCOMPARE(failed.status, 8);
    QVERIFY(failed.err.startsWith(QStringLiteral("Fehler EEPROM Verify !!!")));
    QVERIFY2(failed.out.contains(QStringLiteral("[Zelle %1]").arg(cell)), qPrintable(failed.out));
    QVERIFY(failed.out.contains(key == QLatin1String("HFkanal")
                                    ? QStringLiteral("HF-Modul: Frequenzkanal: Gerät ")
                                    : QStringLiteral("Fehler-Blinkfrequenz: Gerät ")));
}

void TestRk5ctlSettings::diffOfFiles()
{
    ImageArray a{};
    a[12] = 100;
    ImageArray b = a;
    b[16] = 7;    // channel
    b[32] = 0x10; // detector 5
    b[60] = 1;    // no setting
    const QString fileA = writeConfig(a, QStringLiteral("a.e01"));
    const QString fileB = writeConfig(b, QStringLiteral("b.e01"));

    const CtlRun differ = ctl({"diff", fileA, fileB});
    QCOMPARE(differ.status, 1);
    QCOMPARE(differ.out.trimmed().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Anwesenheitsliste: Melder 5: nicht erwartet | erwartet"),
                          QStringLiteral("HF-Modul: Frequenzkanal: 0 | 7"),
                          QStringLiteral("Zelle 60: 0 | 1")}));

    const CtlRun json = ctl({"diff", fileA, fileB, "--json"});
    QCOMPARE(json.status, 1);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8())
                                .object()
                                .value(QStringLiteral("differences"))
                                .toArray();
    QCOMPARE(list.size(), 3);
    const QJsonObject channel = list.at(1).toObject();
    QCOMPARE(channel.value(QStringLiteral("key")).toString(), QStringLiteral("HFkanal"));
    QCOMPARE(channel.value(QStringLiteral("b")).toString(), QStringLiteral("7"));
    QCOMPARE(channel.value(QStringLiteral("cells")).toArray().at(0).toObject().value("b").toInt(),
             7);

    const CtlRun same = ctl({"diff", fileA, fileA});
    QCOMPARE(same.status, 0);
    QVERIFY(same.out.isEmpty());
    QCOMPARE(same.err.trimmed(), QStringLiteral("Keine Unterschiede"));

    // Files of two devices, or of none known, cannot be compared.
    QCOMPARE(ctl({"diff", fileA, writeConfig(b, QStringLiteral("b.m01"))}).status, 2);
    QCOMPARE(ctl({"show", writeConfig(b, QStringLiteral("b.txt"))}).status, 2);
}

// Without B the file, as programming would write it, is compared with the device.
void TestRk5ctlSettings::diffWithDevice()
{
    ImageArray cells = randomImage();
    DeviceKinds::applyRefresh(detectorProfile, cells);
    storeChecksum(cells, detectorProfile);
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());

    QCOMPARE(ctl({"diff", writeConfig(cells, QStringLiteral("same.m01"))}).status, 0);
    ImageArray other = cells;
    other[25] = std::uint8_t(cells[25] + 1); // repeat count
    const CtlRun run = ctl({"diff", writeConfig(other, QStringLiteral("other.m01"))});
    QCOMPARE(run.status, 1);
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Geräte-Grundeinstellung: wdhAnzahl: Datei %1, Gerät %2")
                           .arg(other[25])
                           .arg(cells[25]));
    QVERIFY(lines[1].startsWith(QStringLiteral("Prüfsumme: ")));

    // A file of another device is refused as the readout refuses the device.
    const CtlRun wrong = ctl({"diff", writeConfig(cells, QStringLiteral("x.e01"))});
    QCOMPARE(wrong.status, 6);
}

// A clamped channel is corrected as the form corrects it and said so; the
// address brings its repeat interval and wait time along.
void TestRk5ctlSettings::setGoesThroughTheFormsRules()
{
    ImageArray cells{};
    cells[10] = 1;
    DeviceKinds::applyRefresh(detectorProfile, cells);
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    const QString file = writeConfig(cells, QStringLiteral("set.m01"));

    const CtlRun run =
        ctl({"program", file, "--set", "HFkanal=12", "--set", "SAdresse=5", "--set", "CBdig3=1"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("HFkanal=12 korrigiert: HF-Modul: Frequenzkanal: 9")),
             qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("SAdresse=5 korrigiert")));

    const CtlRun shown = ctl({"show", "--json"});
    QVERIFY2(shown.status == 0, qPrintable(shown.err));
    QCOMPARE(shownValue(shown.out, QStringLiteral("HFkanal")), QStringLiteral("9"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("SAdresse")), QStringLiteral("5"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("Twdh")), QStringLiteral("285 ms"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("Tantwort")), QStringLiteral("193 ms"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("CBdig3")), QStringLiteral("ja"));
}

void TestRk5ctlSettings::setRefusesWhatNoControlTakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown key") << QStringList{"--set", "Adresse=5"} << "unknown key";
    QTest::newRow("derived wait time") << QStringList{"--set", "Tantwort=5"} << "unknown key";
    QTest::newRow("check box value") << QStringList{"--set", "CBdig1=2"} << "CBdig1 takes 0 oder 1";
    QTest::newRow("range without series")
        << QStringList{"--set", "SAdresse=1..3"} << "a range FROM..TO needs --series";
    QTest::newRow("backwards range")
        << QStringList{"--series", "--set", "SAdresse=3..1"} << "one range FROM..TO";
}

// Refused before any port is opened: no simulator runs here.
void TestRk5ctlSettings::setRefusesWhatNoControlTakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString file = writeConfig(ImageArray{}, QStringLiteral("refuse.m01"));
    const CtlRun run = ctl(QStringList{"program", file, "--port", "COM9"} + arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (message.contains(QLatin1String("key")) || message.contains(QLatin1String("takes")))
        QVERIFY(
            run.err.contains(QStringLiteral("valid keys for detector: RBzeitraster, SAdresse")));
}

// Three detectors in a row, the second refusing an echo: it keeps its value,
// the third gets it, and the series ends after the last value.
void TestRk5ctlSettings::seriesOfValuesRetriesAFailedDevice()
{
    ImageArray cells{};
    const QString file = writeConfig(cells, QStringLiteral("series.m01"));
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    std::unique_ptr<QProcess> series(
        startCtl({"program", file, "--series", "--set", "SAdresse=1..2"}));
    QString err;
    const auto prompts = [&] {
        err += QString::fromUtf8(series->readAllStandardError());
        return err.count(QStringLiteral("Nächstes Gerät erhält"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 1, transferMs);
    QVERIFY(err.startsWith(QStringLiteral("Gerät 1 erhält SAdresse=1\n")));
    QVERIFY(err.contains(QStringLiteral("Nächstes Gerät erhält SAdresse=2. ")));

    QVERIFY(sim->stop());
    sim = startSim(QStringLiteral("detector"), cells, {"--wrong-echo-at", "10"});
    QVERIFY2(sim->started(), sim->errors().constData());
    series->write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 2, transferMs);
    QVERIFY(err.contains(QStringLiteral("Nächstes Gerät erhält SAdresse=2 (wieder). ")));

    QVERIFY(sim->stop());
    sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    series->write("\n");
    QVERIFY(series->waitForFinished(transferMs));
    prompts();
    QCOMPARE(series->exitCode(), 0);
    const QString summary = err.mid(err.indexOf(QStringLiteral("Serie beendet")));
    const QStringList lines = summary.trimmed().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() == 4, qPrintable(summary));
    QCOMPARE(lines[0], QStringLiteral("Serie beendet: 2 erfolgreich, 1 fehlgeschlagen"));
    QCOMPARE(lines[1], QStringLiteral("  SAdresse=1 → Gerät 1: erfolgreich"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("  SAdresse=2 → Gerät 2: \"write config data\"")),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("  SAdresse=2 → Gerät 3: erfolgreich"));

    const CtlRun shown = ctl({"show", "--json"});
    QCOMPARE(shownValue(shown.out, QStringLiteral("SAdresse")), QStringLiteral("2"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("Twdh")), QStringLiteral("234 ms"));
}

QTEST_GUILESS_MAIN(TestRk5ctlSettings)
#include "tst_rk5ctlsettings.moc"
