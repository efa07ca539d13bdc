/*
 * Tests the site check, which loads the configuration files of one site and reports findings, each
 * with a kind (Fehler or Hinweis), a rule and the files involved, together with the rk5ctl check
 * command built on it. Each case copies the fixture installation into a temporary SiteFolder and
 * edits single cells or entries. It then compares outline's compact lines, findingLine's full
 * text, the load failures, or the command's exit status, last output line and JSON. The clean
 * fixture is the baseline: one receiver, three detectors and one output unit with no findings, so
 * each row's findings come from its edits alone.
 */
#include "sitecheck/siterules.h"
#include "tests/support/sitefolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <pwd.h>
#include <sys/wait.h>

using namespace SiteCheck;

namespace {

// "Fehler kanal empfaenger.e01 melder02.m01": kind, rule and the files, sorted.
QStringList outline(const std::vector<Finding>& findings)
{
    QStringList lines;
    for (const Finding& f : findings) {
        QStringList files = f.files;
        // Files are sorted so the line does not depend on the order a rule names them; the
        // findings' own order is kept, so comparisons also check Fehler before Hinweis.
        files.sort();
        lines << QStringList{kindText(f.kind), f.rule, files.join(QLatin1Char(' '))}
                     .join(QLatin1Char(' '))
                     .trimmed();
    }
    return lines;
}

} // namespace

class TestSiteCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtureChecksClean()
    {
        const Site site = loadFolder(QStringLiteral(SITE_FIXTURE));
        // Any load failure here would make every row below carry an extra finding.
        QVERIFY(site.failures.empty());
        QCOMPARE(site.count(DeviceKind::Receiver), 1);
        QCOMPARE(site.count(DeviceKind::Detector), 3);
        QCOMPARE(site.count(DeviceKind::OutputUnit), 1);
        QCOMPARE(outline(checkSite(site)), QStringList());
    }

    // One change to the fixture and the findings it must raise, Fehler first.
    void singleChange_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, QStringList edits, QStringList expected) {
            QTest::newRow(name) << edits << expected;
        };
        row("wrong channel", {"melder02.m01:16=6"}, {"Fehler kanal empfaenger.e01 melder02.m01"});
        row("detector in time raster, its interval unchecked",
            {"melder03.m01:11=1", "melder03.m01:19=0"},
            {"Fehler betriebsart empfaenger.e01 melder03.m01"});
        // Changing the receiver's cell 11 to 4 turns the same mode mismatch from Fehler into
        // Hinweis.
        row("mode mismatch while receive-only", {"melder03.m01:11=1", "empfaenger.e01:11=4"},
            {"Hinweis betriebsart empfaenger.e01 melder03.m01"});
        row("duplicate address", {"+melder02.m01>melder04.m01"},
            {"Fehler adresse melder02.m01 melder04.m01"});
        // An address outside the list also leaves the receiver's expected entry without a
        // detector, hence the second finding.
        row("address outside the list", {"melder03.m01:10=33"},
            {"Fehler adresse melder03.m01", "Hinweis anwesenheit empfaenger.e01"});
        row("missing presence bit", {"empfaenger.e01:32=3"},
            {"Fehler anwesenheit empfaenger.e01 melder03.m01"});
        row("missing bit, unknown detectors allowed",
            {"empfaenger.e01:32=3", "empfaenger.e01:11=2"},
            {"Hinweis anwesenheit empfaenger.e01 melder03.m01"});
        row("expected detector without file", {"empfaenger.e01:32=15"},
            {"Hinweis anwesenheit empfaenger.e01"});
        // Tolerance 10 minutes = 600 s; the fixture's interval is 240 s.
        row("report interval 0", {"melder03.m01:19=0"},
            {"Fehler ueberwachung empfaenger.e01 melder03.m01"});
        // 89 + 2*256 = 601 s, above the 600 s tolerance: Fehler; the next rows give 600 = 88 + 512
        // and 301 = 45 + 256 as Hinweis and 300 = 44 + 256 as clean, so 301 to 600 s raises a
        // Hinweis.
        row("interval 601 s", {"melder03.m01:19=89", "melder03.m01:20=2"},
            {"Fehler ueberwachung empfaenger.e01 melder03.m01"});
        row("interval 600 s", {"melder03.m01:19=88", "melder03.m01:20=2"},
            {"Hinweis ueberwachung empfaenger.e01 melder03.m01"});
        row("interval 301 s", {"melder03.m01:19=45", "melder03.m01:20=1"},
            {"Hinweis ueberwachung empfaenger.e01 melder03.m01"});
        row("interval 300 s", {"melder03.m01:19=44", "melder03.m01:20=1"}, {});
        // An interval of 0 passes under unit code 3 but is a Fehler under unit code 4.
        row("no supervision (unit code 3)", {"empfaenger.e01:37=3", "melder03.m01:19=0"}, {});
        row("tolerance in hours", {"empfaenger.e01:37=4", "melder03.m01:19=0"},
            {"Fehler ueberwachung empfaenger.e01 melder03.m01"});
        row("output at an inactive input", {"ausgabe1.oc1:34=2"},
            {"Fehler ausgang ausgabe1.oc1 melder02.m01"});
        row("output at input 5", {"ausgabe1.oc1:34=5"}, {"Fehler ausgang ausgabe1.oc1"});
        // A detector without a file yields two findings for the output unit: one naming only it
        // and one also naming the receiver.
        row("output at a detector without file", {"ausgabe1.oc1:18=7"},
            {"Fehler ausgang ausgabe1.oc1", "Fehler ausgang ausgabe1.oc1 empfaenger.e01"});
        row("output at a detector not expected", {"empfaenger.e01:32=5"},
            {"Fehler anwesenheit empfaenger.e01 melder02.m01",
             "Fehler ausgang ausgabe1.oc1 empfaenger.e01"});
        row("switched-off output is not checked", {"ausgabe1.oc1:21=9", "ausgabe1.oc1:37=3"}, {});
        row("detector 0 is the error indicator", {"ausgabe1.oc1:35=3", "ausgabe1.oc1:51=0"}, {});
        row("lowest transmit power", {"melder01.m01:17=0"}, {"Hinweis sendeleistung melder01.m01"});
        row("no receiver", {"-empfaenger.e01"}, {"Fehler empfaenger"});
        row("two receivers", {"+empfaenger.e01>zweiter.e01"},
            {"Fehler empfaenger empfaenger.e01 zweiter.e01"});
        // Besides the two-receiver Fehler, each detector gets a kanal Fehler paired only with the
        // second receiver, since all of them share the first receiver's channel.
        row("second receiver on another channel",
            {"+empfaenger.e01>zweiter.e01", "zweiter.e01:16=7"},
            {"Fehler empfaenger empfaenger.e01 zweiter.e01",
             "Fehler kanal melder01.m01 zweiter.e01", "Fehler kanal melder02.m01 zweiter.e01",
             "Fehler kanal melder03.m01 zweiter.e01"});
        // An unloadable file gets its own finding while the other files are still checked.
        row("file that does not load", {"!kaputt.m01", "melder02.m01:16=6"},
            {"Fehler datei kaputt.m01", "Fehler kanal empfaenger.e01 melder02.m01"});
        row("Hinweis listed after the Fehler", {"melder01.m01:17=0", "melder03.m01:19=0"},
            {"Fehler ueberwachung empfaenger.e01 melder03.m01",
             "Hinweis sendeleistung melder01.m01"});
    }

    void singleChange()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, expected);
        // Each row works on its own temporary copy, so edits never reach other rows or the
        // fixture.
        const SiteFolder folder(edits);
        QCOMPARE(outline(checkSite(loadFolder(folder.path()))), expected);
    }

    // A finding names the settings as the forms show them, and its line says it.
    void findingInTheFormsWords()
    {
        const SiteFolder folder({QStringLiteral("melder02.m01:16=6")});
        const std::vector<Finding> findings = checkSite(loadFolder(folder.path()));
        QCOMPARE(findings.size(), std::size_t(1));
        const Finding& f = findings.front();
        // findingLine follows the message with each setting's file, its form name and its value,
        // the detector first and then the receiver on channel 5.
        QCOMPARE(findingLine(f),
                 QStringLiteral("Fehler: Melder 2 funkt auf einem anderen Kanal als der Empfänger: "
                                "melder02.m01 \"HF-Modul: Frequenzkanal\" = 6, empfaenger.e01 "
                                "\"HF-Modul: Frequenzkanal\" = 5"));
        QCOMPARE(f.settings.size(), std::size_t(2));
        QCOMPARE(f.settings[0].key, QStringLiteral("HFkanal"));
        QCOMPARE(f.settings[1].file, QStringLiteral("empfaenger.e01"));
    }

    // Files and folders mixed; what cannot be read is reported, the rest loaded,
    // a file named twice only once.
    void loadsFilesAndFolders()
    {
        const SiteFolder folder;
        QTemporaryDir empty;
        const QString fixture = QStringLiteral(SITE_FIXTURE);
        const QString other = folder.path(QStringLiteral("notiz.txt"));
        // Creates notiz.txt empty; it has no configuration suffix, so loading the folder passes it
        // by, while naming it directly makes it a failure.
        QFile(other).open(QIODevice::WriteOnly);
        const QString missing = folder.path(QStringLiteral("fehlt.m01"));
        const Site site =
            loadPaths({fixture + QStringLiteral("/melder01.m01"), folder.path(), missing, other,
                       empty.path(), folder.path(QStringLiteral("melder02.m01"))});
        // One file from the fixture plus the folder's five, which are separate paths; melder02
        // named again adds nothing.
        QCOMPARE(site.files.size(), std::size_t(6));
        QCOMPARE(site.files.front().label, fixture + QStringLiteral("/melder01.m01"));
        // Folder entries come after the fixture file, ausgabe1.oc1 first.
        QCOMPARE(site.files.at(1).label, folder.path() + QStringLiteral("/ausgabe1.oc1"));
        QStringList failed;
        for (const LoadFailure& f : site.failures)
            failed << f.label;
        // Failures follow the order of the arguments; the unreadable folder entry is not among
        // them.
        QCOMPARE(failed, (QStringList{missing, other, empty.path()}));
    }

    // Every folder entry with a configuration suffix is checked or reported
    // with its cause, whatever the entry is and whatever bytes name it.
    void everyEntryCheckedOrReported_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("expected"); // the findings' lines
        // Builds the full line expected for an entry that cannot be loaded, from its name and the
        // cause.
        const auto notLoaded = [](const char* name, const char* cause) {
            return QStringLiteral("Fehler: %1 kann nicht geladen werden (%2) und bleibt ungeprüft")
                .arg(QString::fromUtf8(name), QString::fromUtf8(cause));
        };
        // The copy is loaded under that name and reported with it, through the duplicate address
        // it shares with melder02.
        QTest::newRow("name not valid UTF-8")
            << QStringList{"+melder02.m01>melder\\xE4.m01"}
            << QStringList{"Fehler: 2 Melder haben dieselbe Adresse 2: melder02.m01 "
                           "\"Geräte-Grundeinstellung: Adresse\" = 2, melder\\xE4.m01 "
                           "\"Geräte-Grundeinstellung: Adresse\" = 2"};
        QTest::newRow("FIFO") << QStringList{"|fifo.m01"}
                              << QStringList{notLoaded("fifo.m01",
                                                       "Eine FIFO (benannte Pipe), keine Datei")};
        QTest::newRow("loop of links")
            << QStringList{"@schleife.m01>schleife.m01"}
            << QStringList{notLoaded("schleife.m01", "Symbolische Verweise bilden eine Schleife")};
        QTest::newRow("link to nothing")
            << QStringList{"@weg.m01>nirgends.m01"}
            << QStringList{notLoaded("weg.m01",
                                     "Ein symbolischer Verweis auf ein Ziel, das nicht existiert")};
        // melder03 becomes a link to x.bin, a copy of melder01 with address 3; reached through the
        // link it loads although x.bin has no configuration suffix, so no findings result.
        QTest::newRow("link to a file") << QStringList{"-melder03.m01", "@melder03.m01>x.bin",
                                                       "+melder01.m01>x.bin", "x.bin:10=3"}
                                        << QStringList();
        QTest::newRow("folder") << QStringList{"/alt.oc1"}
                                << QStringList{notLoaded("alt.oc1", "Ein Ordner, keine Datei")};
    }

    void everyEntryCheckedOrReported()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, expected);
        const SiteFolder folder(edits);
        const std::vector<Finding> findings = checkSite(loadFolder(folder.path()));
        QStringList lines;
        for (const Finding& f : findings)
            lines << findingLine(f);
        QCOMPARE(lines, expected);
    }

    // A folder that cannot be read is reported with its cause, not as empty.
    void unreadableFolder()
    {
        const SiteFolder folder;
        // Mode 0 on the folder; it is set back to 0700 further down so the temporary folder can
        // still be removed.
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0), 0);
        // Root reads any folder: the check runs as "nobody" then.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The forked child runs the check and reports through its exit status: 0 named as
        // expected, 1 anything else, 2 no way to drop root.
        if (child == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (::geteuid() == 0 &&
                (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
                std::_Exit(2);
            const Site site = loadFolder(folder.path());
            const bool named = site.files.empty() && site.failures.size() == 1 &&
                               site.failures.front().why ==
                                   QStringLiteral("Zugriff verweigert (keine Berechtigung)");
            // _Exit leaves the child without running the parent's exit handlers or test framework
            // teardown in the copied process.
            std::_Exit(named ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The permissions are restored before any check below can end the test.
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
        QVERIFY(WIFEXITED(status));
        // Status 2 comes only from a root child that could not become nobody, so the case is
        // skipped rather than failed.
        if (WEXITSTATUS(status) == 2)
            QSKIP("no user \"nobody\" to read the folder as");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // rk5ctl check: findings on standard output, the summary last, the status.
    void ctlStatus_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("arguments"); // "SITE": the edited fixture folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastLine");
        const QStringList site{QStringLiteral("SITE")};
        // Status 0 for a clean site or one with only Hinweis, 10 with a Fehler, 3 when an entry
        // cannot be loaded, 2 for a usage error.
        QTest::newRow("clean") << QStringList() << site << 0
                               << "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): "
                                  "0 Fehler, 0 Hinweise";
        QTest::newRow("Hinweis only") << QStringList{"melder01.m01:17=0"} << site << 0
                                      << "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 "
                                         "Ausgabegerät): 0 Fehler, 1 Hinweis";
        QTest::newRow("Fehler") << QStringList{"melder02.m01:16=6"} << site << 10
                                << "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): "
                                   "1 Fehler, 0 Hinweise";
        // The unloadable entry is not among the five files counted but adds one Fehler.
        QTest::newRow("file not loadable")
            << QStringList{"!kaputt.m01"} << site << 3
            << "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): 1 Fehler, 0 Hinweise";
        QTest::newRow("FIFO in the folder")
            << QStringList{"|fifo.m01"} << site << 3
            << "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): 1 Fehler, 0 Hinweise";
        // With no output, lines.value(-1) yields an empty QString, which matches the empty
        // lastLine.
        QTest::newRow("no PATH") << QStringList() << QStringList() << 2 << QString();
        QTest::newRow("unknown option")
            << QStringList() << QStringList{"--bogus", "SITE"} << 2 << QString();
    }

    void ctlStatus()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, lastLine);
        const SiteFolder folder(edits);
        // Replaces the SITE token with the temporary copy's path.
        arguments.replaceInStrings(QStringLiteral("SITE"), folder.path());
        QProcess ctl;
        ctl.start(QStringLiteral(RK5CTL_PATH), QStringList{QStringLiteral("check")} + arguments);
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitCode(), status);
        const QStringList lines = QString::fromUtf8(ctl.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(lines.size() - 1), lastLine);
        // With a Fehler the first output line is a finding, so findings come before the summary.
        if (status == 10)
            QVERIFY(lines.first().startsWith(QStringLiteral("Fehler: ")));
    }

    // A file named on the command line by bytes that are no valid text is the
    // file the shell passed, not "nicht gefunden".
    void ctlTakesTheNameAsGiven()
    {
        const SiteFolder folder({QStringLiteral("+melder02.m01>melder\\xE4.m01")});
        QProcess ctl;
        // printf writes the byte: QProcess would pass the name encoded as text.
        ctl.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" check \"$1/$(printf 'melder\\344.m01')\""),
                   QStringLiteral(RK5CTL_PATH), folder.path()});
        // 30 seconds before the wait gives up and the test fails.
        QVERIFY(ctl.waitForFinished(30000));
        const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
        QVERIFY2(!out.contains(QStringLiteral("nicht gefunden")), qPrintable(out));
        QVERIFY2(out.endsWith(QStringLiteral("1 Datei geprüft (0 Empfänger, 1 Melder, 0 "
                                             "Ausgabegeräte): 1 Fehler, 0 Hinweise\n")),
                 qPrintable(out));
        // The single detector checked alone raises one Fehler, so the status is 10.
        QCOMPARE(ctl.exitCode(), 10);
    }

    void ctlJson()
    {
        const SiteFolder folder(
            {QStringLiteral("melder02.m01:16=6"), QStringLiteral("melder01.m01:17=0")});
        QProcess ctl;
        ctl.start(QStringLiteral(RK5CTL_PATH),
                  {QStringLiteral("check"), QStringLiteral("--json"), folder.path()});
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitCode(), 10);
        const QJsonObject all = QJsonDocument::fromJson(ctl.readAllStandardOutput()).object();
        QCOMPARE(all.value(QStringLiteral("errors")).toInt(), 1);
        QCOMPARE(all.value(QStringLiteral("notes")).toInt(), 1);
        QCOMPARE(all.value(QStringLiteral("checked")).toInt(), 5);
        const QJsonArray findings = all.value(QStringLiteral("findings")).toArray();
        QCOMPARE(findings.size(), 2);
        const QJsonObject first = findings.at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("kind")).toString(), QStringLiteral("Fehler"));
        QCOMPARE(first.value(QStringLiteral("rule")).toString(), QStringLiteral("kanal"));
        // JSON keeps the files in the finding's own order, detector then receiver, with full
        // paths, unlike outline, which sorts names.
        QCOMPARE(first.value(QStringLiteral("files")).toArray().toVariantList(),
                 (QVariantList{folder.path() + QStringLiteral("/melder02.m01"),
                               folder.path() + QStringLiteral("/empfaenger.e01")}));
        const QJsonObject setting =
            first.value(QStringLiteral("settings")).toArray().at(0).toObject();
        QCOMPARE(setting.value(QStringLiteral("key")).toString(), QStringLiteral("HFkanal"));
        QCOMPARE(setting.value(QStringLiteral("name")).toString(),
                 QStringLiteral("HF-Modul: Frequenzkanal"));
        // The first setting is the detector's, so its value is the edited channel 6.
        QCOMPARE(setting.value(QStringLiteral("value")).toString(), QStringLiteral("6"));
        QCOMPARE(findings.at(1).toObject().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("Hinweis"));
    }
};

QTEST_GUILESS_MAIN(TestSiteCheck)
#include "tst_sitecheck.moc"
