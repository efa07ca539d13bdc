/*
 * Tests rk5ctl's settings commands (read, verify, diff, show, program with --set and --series,
 * info) by running the built rk5ctl as a child process. Most tests start one rk5sim on COM1, fed
 * an EEPROM image written into the temporary configuration folder, and check rk5ctl's exit status
 * and its German output on stdout and stderr. A test swaps devices by stopping the simulator and
 * starting a new one on the same port. initTestCase must run first: it points XDG_CONFIG_HOME at
 * the temporary folder that every helper writes into and that both programs are given.
 */
#include "settings/devicekinds.h"
#include "tests/support/ctlrunner.h"
#include "tests/support/simprocess.h"
#include "tests/support/testdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Limit in milliseconds for each wait on a transfer, prompt or exit of a running rk5ctl.
constexpr int transferMs = 15000;

// An image as a tool of an older version programmed it: refresh cells set,
// version 1.01 stamped where the device has version cells, checksum valid.
ImageArray programmedByOlderTool(const DeviceProfile& profile, ImageArray cells)
{
    // Refresh cells go in first, so the checksum stored last covers them and the version stamp.
    DeviceKinds::applyRefresh(profile, cells);
    // A negative cell index means the kind has no version cells; the image then gets only refresh
    // cells and a checksum.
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
    // If the JSON does not parse or has no "settings" array, this array is empty and the function
    // returns "(none)". A test comparison on that value then fails.
    const QJsonArray settings =
        QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("settings")).toArray();
    // The first entry whose key matches wins; the value is returned as a string, so numbers with
    // units such as "285 ms" compare as text.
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
    // Runs once before any test, so every rk5ctl and rk5sim started later sees the temporary
    // folder.
    void initTestCase();
    void readThenVerify_data();
    void readThenVerify();
    void diffOfFiles();
    void showListsTheFilesChecksum();
    void diffWithDevice();
    void setGoesThroughTheFormsRules();
    void setRefusesWhatNoControlTakes_data();
    void setRefusesWhatNoControlTakes();
    void seriesOfValuesRetriesAFailedDevice();
    void seriesStoppedEarlyFails();
    void fileOfAnotherKindIsRefused_data();
    void fileOfAnotherKindIsRefused();

private:
    // Runs rk5ctl to the end and returns its exit status together with its stdout and stderr text.
    CtlRun ctl(const QStringList& arguments);
    // Starts rk5ctl without waiting, for series that need answers on stdin; the QProcess is
    // parented to this object.
    QProcess* startCtl(const QStringList& arguments);
    // Returns the full path of the written file, or an empty string if writing failed.
    QString writeConfig(const ImageArray& cells, const QString& name);
    // `more` is appended to the simulator's arguments, e.g. {"--wrong-echo-at", "10"}.
    std::unique_ptr<SimProcess> startSim(const QString& device, const ImageArray& eeprom,
                                         const QStringList& more = {});

    // Holds the configuration home shared by both programs and every file the tests write; it is
    // removed when the test object is destroyed.
    QTemporaryDir configHome;
};

void TestRk5ctlSettings::initTestCase()
{
    QVERIFY(configHome.isValid());
    // Both the rk5ctl runs and the simulators take this folder as their configuration home, so
    // port bindings and files stay inside it.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

QString TestRk5ctlSettings::writeConfig(const ImageArray& cells, const QString& name)
{
    const QString path = configHome.filePath(name);
    // An empty path from a failed write reaches rk5ctl as it is, and the test then fails on
    // rk5ctl's status.
    return writeEepromFile(path, cells) ? path : QString();
}

std::unique_ptr<SimProcess> TestRk5ctlSettings::startSim(const QString& device,
                                                         const ImageArray& eeprom,
                                                         const QStringList& more)
{
    // The image file is named after the device kind, so restarting a simulator of the same kind
    // overwrites the previous image.
    const QString file = writeConfig(eeprom, QStringLiteral("eeprom-%1.cfg").arg(device));
    return std::make_unique<SimProcess>(configHome.path(), QStringLiteral("COM1"),
                                        QStringList{"--device", device, "--eeprom", file} + more);
}

QProcess* TestRk5ctlSettings::startCtl(const QStringList& arguments)
{
    // Qualified with :: so the free helper from ctlrunner is called rather than this member of the
    // same name.
    return ::startCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments, this);
}

CtlRun TestRk5ctlSettings::ctl(const QStringList& arguments)
{
    return runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
}

void TestRk5ctlSettings::readThenVerify_data()
{
    // The extension of the backup file tells rk5ctl the device kind.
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
    // Random cells make the remaining settings arbitrary. Only the version stamp and the checksum
    // are fixed, so a verify that succeeds shows that these two are what the tool tolerates.
    auto sim = startSim(device, programmedByOlderTool(profile, randomImage()));
    QVERIFY2(sim->started(), sim->errors().constData());

    const QString backup = configHome.filePath(QStringLiteral("backup.") + extension);
    // The backup is read from the device, so its content is exactly what the simulator holds.
    const CtlRun read = ctl({"read", backup});
    QVERIFY2(read.status == 0, qPrintable(read.err));
    const CtlRun verified = ctl({"verify", backup});
    QVERIFY2(verified.status == 0, qPrintable(verified.err + verified.out));
    QVERIFY(verified.err.contains(QStringLiteral("Gerät und Datei stimmen überein")));
    if (profile.versionMajorCell >= 0) {
        // The notes are on stdout while the success message is on stderr. With version cells there
        // are exactly two notes: the version line, then the checksum line.
        const QStringList lines = verified.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Softwareversion: Datei ")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral(", Gerät 1.01 [Zelle")), qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith(QStringLiteral("Prüfsumme: ")));
    } else {
        QVERIFY(verified.out.isEmpty());
    }

    // The same file with one setting changed no longer verifies.
    const QString key = device == QLatin1String("outputunit") ? QStringLiteral("Fehlerblink")
                                                              : QStringLiteral("HFkanal");
    const QString changed = configHome.filePath(QStringLiteral("changed.") + extension);
    // A fresh readout is used, so the backup verified above stays untouched.
    const CtlRun saved = ctl({"read", changed});
    QVERIFY2(saved.status == 0, qPrintable(saved.err));
    QFile file(changed);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    const int cell = key == QLatin1String("HFkanal") ? 16 : 50;
    const int old = lines[cell].trimmed().toInt();
    // The new value always differs: 1 becomes 2, and any other value, 2 included, becomes 1.
    const int now = old == 1 ? 2 : 1;
    // Lines were split on '\n' only, so each keeps its '\r'. Writing "\r" back keeps the CRLF
    // ending of the line.
    lines[cell] = QByteArray::number(now) + "\r";
    // Truncating before writing matters: after readAll the position is at the end, and without
    // resize the joined text would be appended.
    file.resize(0);
    file.write(lines.join('\n'));
    file.close();
    const CtlRun failed = ctl({"verify", changed});
    // Status 8 is what rk5ctl returns when device and file differ on verify.
    QCOMPARE(failed.status, 8);
    QVERIFY(failed.err.startsWith(QStringLiteral("Fehler EEPROM Verify !!!")));
    QVERIFY2(failed.out.contains(QStringLiteral("[Zelle %1]").arg(cell)), qPrintable(failed.out));
    QVERIFY(failed.out.contains((key == QLatin1String("HFkanal")
                                     ? QStringLiteral("HF-Modul: Frequenzkanal: Datei %1")
                                     : QStringLiteral("Fehler-Blinkfrequenz: Datei %1"))
                                    .arg(now)));
}

void TestRk5ctlSettings::diffOfFiles()
{
    // Both files share every cell except the three set below, so only those three may appear in
    // the diff.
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
    // The text lines come in this order: presence list, channel, then the cell that belongs to no
    // setting, named by its number.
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
    // Index 1 matches the second text line, so the JSON list keeps the same order as the text
    // output.
    const QJsonObject channel = list.at(1).toObject();
    QCOMPARE(channel.value(QStringLiteral("key")).toString(), QStringLiteral("HFkanal"));
    QCOMPARE(channel.value(QStringLiteral("b")).toString(), QStringLiteral("7"));
    // Besides the shown value, each difference lists its raw cells with the B file's byte under
    // "b".
    QCOMPARE(channel.value(QStringLiteral("cells")).toArray().at(0).toObject().value("b").toInt(),
             7);

    // Identical files give status 0, nothing on stdout, and the note on stderr only.
    const CtlRun same = ctl({"diff", fileA, fileA});
    QCOMPARE(same.status, 0);
    QVERIFY(same.out.isEmpty());
    QCOMPARE(same.err.trimmed(), QStringLiteral("Keine Unterschiede"));

    // Files of two devices, or of none known, cannot be compared.
    QCOMPARE(ctl({"diff", fileA, writeConfig(b, QStringLiteral("b.m01"))}).status, 2);
    QCOMPARE(ctl({"show", writeConfig(b, QStringLiteral("b.txt"))}).status, 2);
}

// A file saved by a window holds the checksum cell of its last readout, or 0;
// show lists the checksum of the file's cells, as verify and diff do.
void TestRk5ctlSettings::showListsTheFilesChecksum()
{
    ImageArray cells{};
    cells[12] = 100;
    cells[16] = 7;
    // Only cells 12 and 16 are non-zero, 100 and 7, and the expected checksum is 107. The checksum
    // cell stays 0, so the listed sum comes from the cells and not from a stored value.
    const CtlRun shown = ctl({"show", writeConfig(cells, QStringLiteral("sum.e01"))});
    QVERIFY2(shown.status == 0, qPrintable(shown.err));
    QVERIFY2(shown.out.trimmed().endsWith(QStringLiteral("\nPrüfsumme: 107")),
             qPrintable(shown.out));
}

// Without B the file, as programming would write it, is compared with the device.
void TestRk5ctlSettings::diffWithDevice()
{
    ImageArray cells = randomImage();
    // The image is made as programming would write it, refresh cells and checksum included, so the
    // identical file below diffs clean against the device.
    DeviceKinds::applyRefresh(detectorProfile, cells);
    storeChecksum(cells, detectorProfile);
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());

    QCOMPARE(ctl({"diff", writeConfig(cells, QStringLiteral("same.m01"))}).status, 0);
    ImageArray other = cells;
    // The uint8_t cast wraps 255 to 0, so the file cell always differs from the device's.
    other[25] = std::uint8_t(cells[25] + 1); // repeat count
    const CtlRun run = ctl({"diff", writeConfig(other, QStringLiteral("other.m01"))});
    QCOMPARE(run.status, 1);
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    // Two lines: the changed setting, then the checksum note it brings with it.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Geräte-Grundeinstellung: wdhAnzahl: Datei %1, Gerät %2")
                           .arg(other[25])
                           .arg(cells[25]));
    QVERIFY(lines[1].startsWith(QStringLiteral("Prüfsumme: ")));

    // A file of another device is refused as the readout refuses the device.
    const CtlRun wrong = ctl({"diff", writeConfig(cells, QStringLiteral("x.e01"))});
    // Status 6 is the wrong-kind refusal, here a receiver file against the detector simulator.
    QCOMPARE(wrong.status, 6);
}

// The address brings its repeat interval and wait time along, as on the form.
// (A value the form would correct is refused: setRefusesWhatNoControlTakes.)
void TestRk5ctlSettings::setGoesThroughTheFormsRules()
{
    ImageArray cells{};
    cells[10] = 1;
    DeviceKinds::applyRefresh(detectorProfile, cells);
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    const QString file = writeConfig(cells, QStringLiteral("set.m01"));

    const CtlRun run =
        ctl({"program", file, "--set", "HFkanal=9", "--set", "SAdresse=5", "--set", "CBdig3=1"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // "korrigiert" would mean rk5ctl changed a value; these three must go through as given.
    QVERIFY2(!run.err.contains(QStringLiteral("korrigiert")), qPrintable(run.err));

    // Without a file, show reads the device, so the values checked are what was programmed.
    const CtlRun shown = ctl({"show", "--json"});
    QVERIFY2(shown.status == 0, qPrintable(shown.err));
    QCOMPARE(shownValue(shown.out, QStringLiteral("HFkanal")), QStringLiteral("9"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("SAdresse")), QStringLiteral("5"));
    // Twdh and Tantwort are not set here; they follow from SAdresse=5 as the form derives them.
    QCOMPARE(shownValue(shown.out, QStringLiteral("Twdh")), QStringLiteral("285 ms"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("Tantwort")), QStringLiteral("193 ms"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("CBdig3")), QStringLiteral("ja"));
}

void TestRk5ctlSettings::setRefusesWhatNoControlTakes_data()
{
    // .m01, .e01 and .oc1 choose the detector, receiver and output unit.
    QTest::addColumn<QString>("file"); // its extension gives the device
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // An empty string means the error output is not checked for a key listing.
    QTest::addColumn<QString>("keys"); // the start of the key listing, if any

    const QString detectorKeys = QStringLiteral("Einstellungen für Melder: RBzeitraster, SAdresse");
    const QString receiverKeys = QStringLiteral("Einstellungen für Empfänger: CB1, CB2");
    QTest::newRow("unknown key") << "refuse.m01" << QStringList{"--set", "Adresse=5"}
                                 << "--set Adresse=5: unbekannte Einstellung" << detectorKeys;
    // Tantwort is shown by show but is derived, so --set treats it as unknown.
    QTest::newRow("derived wait time") << "refuse.m01" << QStringList{"--set", "Tantwort=5"}
                                       << "unbekannte Einstellung" << detectorKeys;
    QTest::newRow("check box value") << "refuse.m01" << QStringList{"--set", "CBdig1=2"}
                                     << "--set CBdig1=2: erlaubt ist 0 oder 1" << detectorKeys;
    // Range errors list no keys; the key itself is valid.
    QTest::newRow("range without series") << "refuse.m01" << QStringList{"--set", "SAdresse=1..3"}
                                          << "ein Bereich FROM..TO braucht --series" << QString();
    QTest::newRow("backwards range")
        << "refuse.m01" << QStringList{"--series", "--set", "SAdresse=3..1"}
        << "nur ein Bereich FROM..TO" << QString();

    // What the form would correct with a beep nobody hears here.
    const QString channel = QStringLiteral("erlaubt ist eine Zahl von 0 bis 11");
    // Each typed text becomes its own row. Empty, padded, hex, exponent, negative and too large
    // input must all be refused with the same range message, none trimmed or converted.
    for (const char* typed : {"abc", "5x", "1e1", "-3", "300", "0x10", "", " 5 "})
        QTest::addRow("receiver channel '%s'", typed)
            << "refuse.e01" << QStringList{"--set", QStringLiteral("HFkanal=%1").arg(typed)}
            << QStringLiteral("--set HFkanal=%1: %2").arg(typed, channel) << receiverKeys;
    QTest::newRow("receiver power")
        << "refuse.e01" << QStringList{"--set", "HFpower=abc"}
        << "--set HFpower=abc: erlaubt ist -8, -2, 4 oder 10" << receiverKeys;
    QTest::newRow("receiver raster 0")
        << "refuse.e01" << QStringList{"--set", "raster=0"}
        << "--set raster=0: erlaubt ist eine Zahl von 1 bis 255" << receiverKeys;
    QTest::newRow("detector channel 12")
        << "refuse.m01" << QStringList{"--set", "HFkanal=12"}
        << "--set HFkanal=12: erlaubt ist eine Zahl von 0 bis 9" << detectorKeys;
    // The range is checked at both ends; its lower end 0 is below the address minimum of 1.
    QTest::newRow("detector address 0 in a range")
        << "refuse.m01" << QStringList{"--series", "--set", "SAdresse=0..3"}
        << "--set SAdresse=0..3: erlaubt ist eine Zahl von 1 bis 32" << detectorKeys;
    QTest::newRow("output source out of range")
        << "refuse.oc1" << QStringList{"--set", "Q3=33.1"}
        << "--set Q3=33.1: erlaubt ist Melder.Eingang von 1.1 bis 32.4, oder 0.0"
        << "Einstellungen für Ausgabegerät: Q1, CBFE1, CBF1, CBe1, Q2";
    // The second occurrence is named in the message, whether or not both values are valid.
    QTest::newRow("repeated key") << "refuse.e01"
                                  << QStringList{"--set", "HFkanal=5", "--set", "HFkanal=6"}
                                  << "--set HFkanal=6: HFkanal ist mehrfach angegeben" << QString();
    QTest::newRow("repeated range key")
        << "refuse.m01" << QStringList{"--series", "--set", "SAdresse=1..3", "--set", "SAdresse=4"}
        << "--set SAdresse=4: SAdresse ist mehrfach angegeben" << QString();
}

// Refused before any port is opened: no simulator runs here, and COM9 would
// fail with status 4.
void TestRk5ctlSettings::setRefusesWhatNoControlTakes()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, keys);
    // All-zero cells are enough, since the refusal must come before the file's content is compared
    // with any device.
    const QString path = writeConfig(ImageArray{}, file);
    // COM9 has no simulator: a refusal with status 2 shows the check ran before the port was
    // opened.
    const CtlRun run = ctl(QStringList{"program", path, "--port", "COM9"} + arguments);
    QVERIFY2(run.status == 2, qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Some rows expect a key listing after the error; only its start is compared.
    QVERIFY2(keys.isEmpty() || run.err.contains(keys), qPrintable(run.err));
}

// Three detectors in a row, the second refusing an echo: it keeps its value,
// the third gets it, and the series ends after the last value.
void TestRk5ctlSettings::seriesOfValuesRetriesAFailedDevice()
{
    ImageArray cells{};
    const QString file = writeConfig(cells, QStringLiteral("series.m01"));
    auto sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    // Started asynchronously because, between devices, the series waits for a line on stdin.
    std::unique_ptr<QProcess> series(
        startCtl({"program", file, "--series", "--set", "SAdresse=1..2"}));
    QString err;
    // readAllStandardError drains what has arrived, so output is appended to err and the prompts
    // are counted over everything read so far. QTRY re-evaluates the lambda while processing
    // events.
    const auto prompts = [&] {
        err += QString::fromUtf8(series->readAllStandardError());
        return err.count(QStringLiteral("Nächstes Gerät erhält"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 1, transferMs);
    // The first device gets the first value of the range before any prompt.
    QVERIFY(err.startsWith(QStringLiteral("Gerät 1 erhält SAdresse=1\n")));
    QVERIFY(err.contains(QStringLiteral("Nächstes Gerät erhält SAdresse=2. ")));

    QVERIFY(sim->stop());
    // Replacing the simulator on COM1 stands for the next device. Its wrong echo makes this second
    // device fail, so the same value is offered again with "(wieder)".
    sim = startSim(QStringLiteral("detector"), cells, {"--wrong-echo-at", "10"});
    QVERIFY2(sim->started(), sim->errors().constData());
    // A newline on stdin answers the prompt and starts the next device.
    series->write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 2, transferMs);
    QVERIFY(err.contains(QStringLiteral("Nächstes Gerät erhält SAdresse=2 (wieder). ")));

    QVERIFY(sim->stop());
    sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    series->write("\n");
    QVERIFY(series->waitForFinished(transferMs));
    // Collects the stderr that arrived between the last prompt and the exit.
    prompts();
    QCOMPARE(series->exitCode(), 0);
    // The summary is the end of stderr from "Serie beendet": one header line and one line per
    // device attempt, four in all here.
    const QString summary = err.mid(err.indexOf(QStringLiteral("Serie beendet")));
    const QStringList lines = summary.trimmed().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() == 4, qPrintable(summary));
    QCOMPARE(lines[0], QStringLiteral("Serie beendet: 2 erfolgreich, 1 fehlgeschlagen"));
    QCOMPARE(lines[1], QStringLiteral("  SAdresse=1 → Gerät 1: erfolgreich"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("  SAdresse=2 → Gerät 2: \"write config data\"")),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("  SAdresse=2 → Gerät 3: erfolgreich"));

    const CtlRun shown = ctl({"show", "--json"});
    // The last simulator, the third device, holds value 2 together with the Twdh that follows from
    // it.
    QCOMPARE(shownValue(shown.out, QStringLiteral("SAdresse")), QStringLiteral("2"));
    QCOMPARE(shownValue(shown.out, QStringLiteral("Twdh")), QStringLiteral("234 ms"));
}

// A series asked for values 1 to 3 has not done what it was asked for when it
// stops after one value: it fails, with the status of its failed device, or 11
// when none failed.
void TestRk5ctlSettings::seriesStoppedEarlyFails()
{
    ImageArray cells{};
    const QString file = writeConfig(cells, QStringLiteral("early.m01"));
    // This simulator fails the first device, so the first prompt follows a failure.
    auto sim = startSim(QStringLiteral("detector"), cells, {"--wrong-echo-at", "10"});
    QVERIFY2(sim->started(), sim->errors().constData());
    std::unique_ptr<QProcess> series(
        startCtl({"program", file, "--series", "--set", "SAdresse=1..3"}));
    QString err;
    const auto prompts = [&] {
        err += QString::fromUtf8(series->readAllStandardError());
        return err.count(QStringLiteral("Nächstes Gerät erhält"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 1, transferMs);
    QVERIFY(sim->stop());
    sim = startSim(QStringLiteral("detector"), cells);
    QVERIFY2(sim->started(), sim->errors().constData());
    series->write("\n");
    // The second prompt means the retried value was programmed; values 2 and 3 remain.
    QTRY_COMPARE_WITH_TIMEOUT(prompts(), 2, transferMs);
    // Closing stdin is the end of input that stops the series before its last values.
    series->closeWriteChannel();
    QVERIFY(series->waitForFinished(transferMs));
    prompts();
    // Exit status 7 here is the failed device's status, taken over by the series.
    QCOMPARE(series->exitCode(), 7);
    QVERIFY2(err.contains(QStringLiteral(
                 "Serie beendet: 1 erfolgreich, 1 fehlgeschlagen, 2 bis 3 nicht programmiert")),
             qPrintable(err));

    // One device programmed, then the end of the input.
    std::unique_ptr<QProcess> stopped(
        startCtl({"program", file, "--series", "--set", "SAdresse=1..3"}));
    // Stdin closes straight away, yet one device is still programmed before the series first asks
    // for input.
    stopped->closeWriteChannel();
    QVERIFY(stopped->waitForFinished(transferMs));
    QCOMPARE(stopped->exitCode(), 12);
    QVERIFY(QString::fromUtf8(stopped->readAllStandardError())
                .contains(QStringLiteral(
                    "Serie beendet: 1 erfolgreich, 0 fehlgeschlagen, 2 bis 3 nicht programmiert")));
}

void TestRk5ctlSettings::fileOfAnotherKindIsRefused_data()
{
    QTest::addColumn<QString>("fileKind");
    QTest::addColumn<QString>("deviceKind");
    // Every ordered pair of distinct kinds becomes a row, so each kind is tried both as file and
    // as device.
    for (const QString& file : DeviceKinds::names())
        for (const QString& device : DeviceKinds::names())
            if (file != device)
                QTest::addRow("%s file into %s", qPrintable(file), qPrintable(device))
                    << file << device;
}

// program and verify refuse a device of another kind than the file's, from its
// extension, once the system data are in: status 6, both kinds named, nothing
// written.
void TestRk5ctlSettings::fileOfAnotherKindIsRefused()
{
    QFETCH(QString, fileKind);
    QFETCH(QString, deviceKind);
    const DeviceProfile& fileProfile = *DeviceKinds::byName(fileKind);
    const DeviceProfile& deviceProfile = *DeviceKinds::byName(deviceKind);
    // The device holds a valid, stamped image, so the refusal can only come from the kind.
    auto sim = startSim(deviceKind, programmedByOlderTool(deviceProfile, randomImage()));
    QVERIFY2(sim->started(), sim->errors().constData());

    const CtlRun info = ctl({"info"});
    QVERIFY2(info.status == 0, qPrintable(info.err));
    // info proves the device code read from the simulator names the expected kind.
    QVERIFY2(info.out.contains(QStringLiteral("Gerätecode: %1 (%2, %3)")
                                   .arg(deviceProfile.deviceCode)
                                   .arg(DeviceKinds::germanNameOf(deviceProfile),
                                        QLatin1String(deviceProfile.programName))),
             qPrintable(info.out));
    const QString deviceExtension = QLatin1String(deviceProfile.fileExtension);
    const QString before = configHome.filePath(QStringLiteral("before.") + deviceExtension);
    // This readout before the attempts is compared at the end with one taken after them.
    QCOMPARE(ctl({"read", before}).status, 0);

    const QString file = writeConfig(programmedByOlderTool(fileProfile, randomImage()),
                                     QStringLiteral("other.") + fileProfile.fileExtension);
    // The expected message names the file path, both German kind names and the device code.
    const QString kinds = QStringLiteral("Datei %1: %2, Gerät an COM1: %3 (Gerätecode %4)")
                              .arg(file, DeviceKinds::germanNameOf(fileProfile),
                                   DeviceKinds::germanNameOf(deviceProfile))
                              .arg(deviceProfile.deviceCode);
    for (const char* command : {"program", "verify"}) {
        const CtlRun run = ctl({command, file});
        QVERIFY2(run.status == 6, qPrintable(command + QStringLiteral(": ") + run.err));
        QVERIFY2(run.err.contains(kinds), qPrintable(run.err));
    }
    // With --set too: the key is checked against the file's kind, then the
    // device is refused.
    const QString key = fileKind == QLatin1String("outputunit") ? QStringLiteral("Fehlerblink=5")
                                                                : QStringLiteral("HFkanal=5");
    // The key exists for the file's kind, so --set passes its own checks and the refusal with 6
    // comes from the device.
    QCOMPARE(ctl({"program", file, "--set", key}).status, 6);

    const QString after = configHome.filePath(QStringLiteral("after.") + deviceExtension);
    QCOMPARE(ctl({"read", after}).status, 0);
    QFile a(before);
    QFile b(after);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Byte-equal readouts before and after show that neither program nor --set wrote to the
    // device.
    QCOMPARE(b.readAll(), a.readAll());
}

QTEST_GUILESS_MAIN(TestRk5ctlSettings)
#include "tst_rk5ctlsettings.moc"
