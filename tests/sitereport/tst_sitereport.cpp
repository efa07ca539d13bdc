/*
 * Runs the rk5ctl binary at RK5CTL_PATH with its report command, as a user would, on SiteFolder
 * fixtures and checks the text of the document it writes. run() starts the process in the folder,
 * insists on an exit status and returns the output's text: a PDF through pdftotext, an HTML file
 * through QTextDocument's plain text, both passed through normalized() so they compare word for
 * word. planted() and surveyed() build their folder and both documents on first use and keep them
 * in the written and survey members, so later test functions read the same texts without running
 * rk5ctl again. The survey case first writes a statistics JSON from Survey::Statistics, then
 * reports with --survey.
 */
#include "survey/surveyreport.h"
#include "survey/surveystats.h"
#include "tests/support/sitefolder.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

// rk5ctl report as a user runs it: the PDF read back with pdftotext, the HTML
// as a browser would show its text, both against what rk5ctl check says.
class TestSiteReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Stops the run at once if pdftotext is missing, since every PDF text in these tests comes
        // from it.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
    }

    // Outputs 5, 6 and 7 switched on: 5 follows detector 3's input 1 (active),
    // 6 a detector without a file, 7 an input detector 2 does not use.
    void documentsThePlantedSite_data()
    {
        // Each row is a phrase that must appear in both the PDF and the HTML text; with whitespace
        // folded, table cells read as words separated by single spaces.
        QTest::addColumn<QString>("expected");
        QTest::newRow("title") << "Anlagendokumentation: Musterhaus";
        QTest::newRow("file list") << "./ausgabe1.oc1 Ausgabegerät RK5E_DE16";
        QTest::newRow("receiver") << "empfaenger.e01 5 10 dBm ereignisgesteuerter";
        QTest::newRow("receiver's list") << "10 Minuten 1–3 nein";
        // Rows "1 melder01.m01 5 10 dBm" to "3 melder03.m01 5 10 dBm", one per fixture detector.
        for (int d = 1; d <= 3; ++d)
            QTest::addRow("detector %d", d) << QStringLiteral("%1 melder0%1.m01 5 10 dBm").arg(d);
        QTest::newRow("output 6 source") << "6 Melder 7, Eingang 2 – nicht getrieben ja";
        QTest::newRow("error indicator") << "8 Fehleranzeige nein ja nein";
        QTest::newRow("planted follower") << "3 1 melder03.m01 ausgabe1.oc1 Ausgang 5";
        QTest::newRow("two followers") << "1 1 melder01.m01 ausgabe1.oc1 Ausgang 1";
        QTest::newRow("inactive input followed")
            << "2 3 melder02.m01 ausgabe1.oc1 Ausgang 7 nicht getrieben: Eingang im Melder nicht "
               "aktiv";
        QTest::newRow("detector without file")
            << "7 2 keine ausgabe1.oc1 Ausgang 6 nicht getrieben: keine Datei für Melder 7";
        // One settings heading per fixture file, with its ./ path and device kind in brackets.
        for (const char* name : {"ausgabe1.oc1 (Ausgabegerät RK5E_DE16)",
                                 "empfaenger.e01 (Empfänger RK5E)", "melder01.m01 (Melder TLWX22)",
                                 "melder02.m01 (Melder TLWX22)", "melder03.m01 (Melder TLWX22)"})
            QTest::addRow("settings of %s", name) << QStringLiteral("Einstellungen: ./") + name;
        QTest::newRow("a setting") << "Geräte-Grundeinstellung: autom. Meldeintervall: 240 sec";
        QTest::newRow("last setting") << "Test Ausgänge nach Reset: 0 x 100 ms Prüfsumme: 0";
    }
    void documentsThePlantedSite()
    {
        QFETCH(QString, expected);
        // Only the first call to planted() runs rk5ctl; later rows reuse the cached texts.
        const Written& w = planted();
        QVERIFY2(w.pdf.contains(expected), qPrintable(w.pdf));
        QVERIFY2(w.html.contains(expected), qPrintable(w.html));
    }

    // The findings in the check's own words, Fehler first, then its summary.
    void findingsAsTheCheckWordsThem()
    {
        const Written& w = planted();
        QProcess check;
        check.setWorkingDirectory(w.folder->path());
        // check runs on "." in the same folder, so its findings come from the same files the
        // report read.
        check.start(QStringLiteral(RK5CTL_PATH), {QStringLiteral("check"), QStringLiteral(".")});
        QVERIFY(check.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(check.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // three Fehler and the summary
        // at is the PDF offset of the previous line; each line must be found past it, so the
        // document keeps the check's order, and "> 0" also means found at all.
        qsizetype at = 0;
        for (const QString& line : lines) {
            const QString words = normalized(line);
            for (const QString* text : {&w.pdf, &w.html}) {
                QVERIFY2(text->indexOf(words, at) > 0, qPrintable(words));
            }
            at = w.pdf.indexOf(words);
        }
        // The first finding must come before the "Übersicht" heading in the PDF.
        QVERIFY(w.pdf.indexOf(normalized(lines.first())) <
                w.pdf.indexOf(QStringLiteral("Übersicht")));
    }

    void everyPageHasItsHeaderAndNumber()
    {
        const Written& w = planted();
        QProcess info;
        // pdfinfo prints a "Pages:" line whose number is taken as the page count n.
        info.start(QStringLiteral("pdfinfo"), {w.folder->path(QStringLiteral("doku.pdf"))});
        QVERIFY(info.waitForFinished(30000));
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        QVERIFY(pages.hasMatch());
        const int n = pages.captured(1).toInt();
        // More than one page is needed, or the page-break checks below would prove nothing.
        QVERIFY(n > 1);
        // Each page carries "Seite p von n", e.g. "Seite 2 von 3" when n is 3.
        for (int p = 1; p <= n; ++p)
            QVERIFY(w.pdf.contains(QStringLiteral("Seite %1 von %2").arg(p).arg(n)));
        // The title followed by a space turns up n + 1 times, once per page header and once more:
        // 4 for three pages.
        QCOMPARE(w.pdf.count(QStringLiteral("Anlagendokumentation: Musterhaus ")), n + 1);
        // The output unit's table breaks after page 1 and repeats its heading.
        const QString heading = QStringLiteral("Ausgang Quelle on (aktiviert)");
        // The HTML has no pages and shows the table heading once; more than once in the PDF shows
        // it is repeated after a break.
        QCOMPARE(w.html.count(heading), 1);
        QVERIFY(w.pdf.count(heading) > 1);
    }

    void unusedInputIsMarked()
    {
        SiteFolder folder;
        // The unedited fixture without --title, expecting status 0.
        const QString pdf =
            run(folder, {QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("doku.pdf")}, 0);
        QVERIFY(pdf.contains(QStringLiteral("3 1 melder03.m01 – ungenutzt: kein Ausgang folgt")));
        QVERIFY(pdf.contains(QStringLiteral("Die Prüfung ergab keine Fehler und keine Hinweise.")));
        // Without --title: the folder's name.
        QVERIFY(
            pdf.contains(QStringLiteral("Anlagendokumentation: ") + QDir(folder.path()).dirName()));
    }

    void unloadableFileIsListedAndExits3()
    {
        // The fixture gains kaputt.m01, which the report must list as not loadable.
        SiteFolder folder({QStringLiteral("!kaputt.m01")});
        // fehlt.e01 is named though absent; status 3 is expected, yet the PDF is still written and
        // read back.
        const QString pdf = run(folder,
                                {QStringLiteral("."), QStringLiteral("fehlt.e01"),
                                 QStringLiteral("-o"), QStringLiteral("doku.pdf")},
                                3);
        QVERIFY2(pdf.contains(QStringLiteral(
                     "./kaputt.m01 nicht ladbar: keine vollständige Konfigurationsdatei")),
                 qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("fehlt.e01 nicht ladbar: nicht gefunden")));
        // Loadable files are still documented despite the two failures.
        QVERIFY(pdf.contains(QStringLiteral("Einstellungen: ./melder03.m01")));
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        // Status 2 for arguments refused outright, 3 for an output that cannot be written: a
        // directory or a FIFO with the output's name.
        QTest::newRow("no -o") << QStringList{"."} << 2;
        QTest::newRow("no PATH") << QStringList{"-o", "doku.pdf"} << 2;
        QTest::newRow("other format") << QStringList{".", "-o", "doku.txt"} << 2;
        QTest::newRow("unknown option") << QStringList{".", "-o", "doku.pdf", "--farbe"} << 2;
        QTest::newRow("onto a folder") << QStringList{".", "-o", "ordner.pdf"} << 3;
        QTest::newRow("onto a FIFO") << QStringList{".", "-o", "fifo.html"} << 3;
        // "--survey=" gives an empty file name; two --survey options are refused as well.
        QTest::newRow("--survey without a file")
            << QStringList{".", "-o", "doku.pdf", "--survey="} << 2;
        QTest::newRow("two surveys")
            << QStringList{".", "-o", "doku.pdf", "--survey", "a.json", "--survey", "b.json"} << 2;
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        SiteFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ordner.pdf")));
        // A named pipe at fifo.html, which the report must neither write into nor replace.
        QCOMPARE(mkfifo(qPrintable(folder.path(QStringLiteral("fifo.html"))), 0600), 0);
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        ctl.start(QStringLiteral(RK5CTL_PATH), QStringList{QStringLiteral("report")} + arguments);
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitCode(), status);
        // Whatever the failure, no doku.pdf appears, ordner.pdf stays a directory and fifo.html
        // never becomes a regular file.
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("doku.pdf"))));
        QVERIFY(QFileInfo(folder.path(QStringLiteral("ordner.pdf"))).isDir());
        QVERIFY(!QFileInfo(folder.path(QStringLiteral("fifo.html"))).isFile());
    }

    // A survey's statistics follow the cross-reference: the run, the table in
    // the words rk5ctl survey prints, its findings, and the timeline picture.
    void documentsTheSurvey_data()
    {
        // Each phrase must also lie between the cross-reference and the settings sections of the
        // PDF, checked below.
        QTest::addColumn<QString>("expected");
        QTest::newRow("heading") << "Empfangsstatistik Aus der Datei nacht.json.";
        QTest::newRow("run") << "Lauf: 17.12.2026 22:00:00 bis 17.12.2026 22:10:00 (00:10:00), "
                                "54 Rahmen, 1 Bruchstück vom Rahmen-Timer verworfen, 1 "
                                "Empfänger-Reset";
        QTest::newRow("tolerance") << "Empfangstoleranz pro Melder (Empfänger): 60 s";
        // Detector 1: 30 frames, one every 20 s over the ten minutes built in surveyed().
        QTest::newRow("detector 1") << "01 ja ja 22:00:00 22:09:40 30 00:00:20 22:00:00 2 "
                                       "00:01:00 0 010-030 030 020-020 020";
        // Detector 2: 20 frames and a longest gap of 00:03:40 from 22:03:00, the missing frames
        // between t = 180 and t = 400 in surveyed().
        QTest::newRow("detector 2 silent") << "02 ja ja 22:00:00 22:09:40 20 00:03:40 22:03:00 0 "
                                              "00:00:00 0 100-100 100 200-200 200";
        QTest::newRow("detector 3 never heard")
            << "03 ja nein --:--:-- --:--:-- 0 00:10:00 22:00:00 0 00:00:00 0";
        QTest::newRow("detector 9 unexpected")
            << "09 nein ja 22:05:00 22:05:00 1 00:05:00 22:00:00 0 00:00:00 0";
        QTest::newRow("Fehler never heard")
            << "Fehler: Melder 3 wird erwartet, wurde aber nie gehört";
        QTest::newRow("Fehler silence")
            << "Fehler: Melder 2 war 00:03:40 lang nicht zu hören (ab 17.12.2026 22:03:00), "
               "länger als der Empfänger toleriert (60 s)";
        QTest::newRow("Hinweis") << "Hinweis: Melder 9 wurde gehört, steht aber nicht in der "
                                    "Anwesenheitsliste des Empfängers";
        QTest::newRow("summary") << "4 Melder ausgewertet: 2 Fehler, 1 Hinweis Zeitleiste";
    }
    void documentsTheSurvey()
    {
        QFETCH(QString, expected);
        const Written& w = surveyed();
        QVERIFY2(w.pdf.contains(expected), qPrintable(w.pdf));
        QVERIFY2(w.html.contains(expected), qPrintable(w.html));
        // The phrase's PDF offset must follow "Querverweis: Melder-Eingang" and precede "Alle
        // Einstellungen der Dateien".
        const qsizetype at = w.pdf.indexOf(expected);
        QVERIFY(at > w.pdf.indexOf(QStringLiteral("Querverweis: Melder-Eingang")));
        QVERIFY(at < w.pdf.indexOf(QStringLiteral("Alle Einstellungen der Dateien")));
    }

    // The picture: embedded in the HTML as a PNG (red where detector 1 was in
    // error, grey where detector 2 was silent too long), an image in the PDF.
    void embedsTheTimeline()
    {
        const Written& w = surveyed();
        // The raw file is read, not the cached plain text, because the image lives in the markup.
        QFile file(w.folder->path(QStringLiteral("doku.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // The picture must be inline as a base64 data URL, and no src may start with http, so the
        // HTML fetches nothing from the network.
        const QRegularExpressionMatch data =
            QRegularExpression(QStringLiteral("<img src=\"data:image/png;base64,([^\"]+)\""))
                .match(html);
        QVERIFY(data.hasMatch());
        QVERIFY(!html.contains(QStringLiteral("src=\"http")));
        const QImage picture =
            QImage::fromData(QByteArray::fromBase64(data.captured(1).toLatin1()));
        QVERIFY(picture.width() >= 1200);
        int red = 0;
        int grey = 0;
        // Every second pixel in both directions is sampled, about a quarter of the image; each
        // exact colour must be counted more than 100 times.
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QRgb p = picture.pixel(x, y);
                red += p == qRgb(220, 0, 0) ? 1 : 0;
                grey += p == qRgb(160, 160, 160) ? 1 : 0;
            }
        QVERIFY(red > 100);
        QVERIFY(grey > 100);

        QProcess images;
        images.start(QStringLiteral("pdfimages"),
                     {QStringLiteral("-list"), w.folder->path(QStringLiteral("doku.pdf"))});
        QVERIFY(images.waitForFinished(30000));
        // The PDF's image must have the same width and height as the HTML's PNG.
        const QString list = QString::fromUtf8(images.readAllStandardOutput());
        // "page num type width height color comp bpc enc": lossless, not JPEG.
        QVERIFY2(QRegularExpression(QStringLiteral(" image +%1 +%2 +rgb +3 +8 +image ")
                                        .arg(picture.width())
                                        .arg(picture.height()))
                     .match(list)
                     .hasMatch(),
                 qPrintable(list));
    }

    // A survey that cannot be read: the document is written and says why, exit 3.
    void unreadableSurveyExits3_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray() << "nicht gefunden";
        QTest::newRow("broken") << QByteArray("{\"run\": {") << "kein gültiges JSON";
        QTest::newRow("a check's JSON")
            << QByteArray("{\"findings\": [], \"errors\": 0, \"notes\": 0}")
            << "keine Empfangsstatistik (wie rk5ctl listen oder survey sie mit --json schreiben)";
    }
    void unreadableSurveyExits3()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        SiteFolder folder;
        // Empty content leaves nacht.json absent, which gives the "missing" row.
        if (!content.isEmpty()) {
            QFile file(folder.path(QStringLiteral("nacht.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString pdf =
            run(folder,
                {QStringLiteral("."), QStringLiteral("--survey"), QStringLiteral("nacht.json"),
                 QStringLiteral("-o"), QStringLiteral("doku.pdf")},
                3);
        // The reason follows a fixed sentence, and the settings further on show the rest of the
        // document was still written.
        QVERIFY2(pdf.contains(QStringLiteral("Die Empfangsstatistik nacht.json konnte nicht "
                                             "gelesen werden: ") +
                              why),
                 qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("Einstellungen: ./melder03.m01")));
    }

private:
    struct Written
    {
        // Set once the cache is built; it owns the SiteFolder for as long as the test object
        // lives.
        std::unique_ptr<SiteFolder> folder;
        QString pdf;  // pdftotext's text, whitespace folded
        QString html; // the HTML's text as shown, whitespace folded
    };

    // NFKC turns ligatures into plain letters; simplified() folds the column padding of pdftotext
    // -layout and the HTML's line breaks into single spaces.
    static QString normalized(const QString& text)
    {
        // pdftotext gives ligatures as single characters ("ﬁ").
        return text.normalized(QString::NormalizationForm_KC).simplified();
    }

    // Runs rk5ctl report in the folder, expects the status and returns the
    // PDF's text (argument "-o doku.pdf").
    static QString run(const SiteFolder& folder, const QStringList& arguments, int status)
    {
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        ctl.start(QStringLiteral(RK5CTL_PATH), QStringList{QStringLiteral("report")} + arguments);
        // On a timeout or a wrong status, stderr is logged and a message is returned instead of
        // the text, so the caller's contains checks fail and print it.
        if (!ctl.waitForFinished(30000) || ctl.exitCode() != status) {
            qWarning() << ctl.readAllStandardError();
            return QStringLiteral("rk5ctl ended with %1").arg(ctl.exitCode());
        }
        // The output path is the argument after "-o", taken relative to the folder.
        const QString path = folder.path(arguments.at(arguments.indexOf(QStringLiteral("-o")) + 1));
        // HTML goes through QTextDocument so the text is what a browser shows, without the tags.
        if (path.endsWith(QLatin1String(".html"))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            QTextDocument doc;
            doc.setHtml(QString::fromUtf8(file.readAll()));
            return normalized(doc.toPlainText());
        }
        QProcess text;
        // -layout keeps a table row's cells on one line in column order; "-" sends the text to
        // standard output.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return normalized(QString::fromUtf8(text.readAllStandardOutput()));
    }

    const Written& planted()
    {
        // QTEST_MAIN runs all test functions on one instance, so every later call returns these
        // same texts.
        if (!written.folder) {
            written.folder = std::make_unique<SiteFolder>(QStringList{
                "ausgabe1.oc1:20=3", "ausgabe1.oc1:36=1", "ausgabe1.oc1:21=7", "ausgabe1.oc1:37=2",
                "ausgabe1.oc1:22=2", "ausgabe1.oc1:38=3", "ausgabe1.oc1:51=128"});
            // Both runs share the arguments up to -o and differ only in the output name, so the
            // PDF and the HTML describe the same site.
            const QStringList common{QStringLiteral("."), QStringLiteral("--title"),
                                     QStringLiteral("Musterhaus"), QStringLiteral("-o")};
            written.pdf = run(*written.folder, common + QStringList{QStringLiteral("doku.pdf")}, 0);
            written.html =
                run(*written.folder, common + QStringList{QStringLiteral("doku.html")}, 0);
        }
        return written;
    }

    // The planted site with a ten-minute survey of detectors 1 to 3 (tolerance
    // 60 s): 1 in error for a minute, 2 silent for 220 s, 3 never heard, and
    // 9 heard though not expected.
    const Written& surveyed()
    {
        // Built once like planted(), in its own folder and member.
        if (!survey.folder) {
            survey.folder = std::make_unique<SiteFolder>();
            Survey::Statistics stats;
            // Indexed by detector number, so index 0 stays false and 1 to 3 are expected.
            std::array<bool, Survey::detectorCount + 1> expected{};
            expected[1] = expected[2] = expected[3] = true;
            stats.setExpected(expected);
            stats.setTolerance(60);
            // 22:00:00, the start in the "run" row.
            const Survey::Msecs start =
                QDateTime(QDate(2026, 12, 17), QTime(22, 0)).toMSecsSinceEpoch();
            stats.start(start);
            // t goes 0 to 580 in steps of 20: 30 passes, each frame stamped t seconds after the
            // start.
            for (int t = 0; t < 600; t += 20) {
                const Survey::Msecs at = start + t * 1000;
                stats.frame({2, 0, 1, 0, std::uint8_t(t < 300 ? 10 : 30), 20, 0}, at);
                // Skipped for t from 200 to 380, which leaves a gap from 180 to 400: 220 s, the
                // 00:03:40 silence from 22:03:00.
                if (t < 200 || t >= 400)
                    stats.frame({2, 0, 2, 0, 100, 200, 0}, at);
                if (t == 120)
                    stats.frame({1, 1, 0, 0, 0, 1, 0}, at); // detector 1 in error
                if (t == 180)
                    stats.frame({1, 0, 0, 0, 0, 1, 0}, at);
                if (t == 300)
                    stats.frame({2, 0, 9, 0, 0, 0, 0}, at);
                // 30 + 20 frames from the loop plus the four single ones give the 54 frames of the
                // "run" row; the one fragment is its "1 Bruchstück".
                if (t == 320) {
                    stats.frame({3, 1, 1, 2, 0, 0, 0}, at); // a receiver reset
                    stats.fragment(at);
                }
            }
            // Ends 600000 ms, ten minutes, after the start: 22:10:00.
            stats.end(start + 600000);
            const Survey::Snapshot s = stats.snapshot();
            QFile json(survey.folder->path(QStringLiteral("nacht.json")));
            // If the JSON cannot be written, the texts stay empty and the survey tests fail on
            // their contains checks.
            if (!json.open(QIODevice::WriteOnly))
                return survey;
            // The JSON holds the snapshot, Survey::judge's findings on it and the timeline.
            json.write(
                QJsonDocument(Survey::reportJson(s, Survey::judge(s), stats.timeline())).toJson());
            json.close();
            const QStringList common{QStringLiteral("."), QStringLiteral("--survey"),
                                     QStringLiteral("nacht.json"), QStringLiteral("-o")};
            survey.pdf = run(*survey.folder, common + QStringList{QStringLiteral("doku.pdf")}, 0);
            survey.html = run(*survey.folder, common + QStringList{QStringLiteral("doku.html")}, 0);
        }
        return survey;
    }

    // Caches filled by planted() and surveyed().
    Written written;
    Written survey;
};

QTEST_MAIN(TestSiteReport)
#include "tst_sitereport.moc"
