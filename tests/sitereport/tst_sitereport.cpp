#include "sitefolder.h"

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
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
    }

    // Outputs 5, 6 and 7 switched on: 5 follows detector 3's input 1 (active),
    // 6 a detector without a file, 7 an input detector 2 does not use.
    void documentsThePlantedSite_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("title") << "Anlagendokumentation: Musterhaus";
        QTest::newRow("file list") << "./ausgabe1.oc1 Ausgabegerät RK5E_DE16";
        QTest::newRow("receiver") << "empfaenger.e01 5 10 dBm ereignisgesteuerter";
        QTest::newRow("receiver's list") << "10 Minuten 1–3 nein";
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
        check.start(QStringLiteral(RK5CTL_PATH), {QStringLiteral("check"), QStringLiteral(".")});
        QVERIFY(check.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(check.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // three Fehler and the summary
        qsizetype at = 0;
        for (const QString& line : lines) {
            const QString words = normalized(line);
            for (const QString* text : {&w.pdf, &w.html}) {
                QVERIFY2(text->indexOf(words, at) > 0, qPrintable(words));
            }
            at = w.pdf.indexOf(words);
        }
        QVERIFY(w.pdf.indexOf(normalized(lines.first())) <
                w.pdf.indexOf(QStringLiteral("Übersicht")));
    }

    void everyPageHasItsHeaderAndNumber()
    {
        const Written& w = planted();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {w.folder->path(QStringLiteral("doku.pdf"))});
        QVERIFY(info.waitForFinished(30000));
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        QVERIFY(pages.hasMatch());
        const int n = pages.captured(1).toInt();
        QVERIFY(n > 1);
        for (int p = 1; p <= n; ++p)
            QVERIFY(w.pdf.contains(QStringLiteral("Seite %1 von %2").arg(p).arg(n)));
        QCOMPARE(w.pdf.count(QStringLiteral("Anlagendokumentation: Musterhaus ")), n + 1);
        // The output unit's table breaks after page 1 and repeats its heading.
        const QString heading = QStringLiteral("Ausgang Quelle on (aktiviert)");
        QCOMPARE(w.html.count(heading), 1);
        QVERIFY(w.pdf.count(heading) > 1);
    }

    void unusedInputIsMarked()
    {
        SiteFolder folder;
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
        SiteFolder folder({QStringLiteral("!kaputt.m01")});
        const QString pdf = run(folder,
                                {QStringLiteral("."), QStringLiteral("fehlt.e01"),
                                 QStringLiteral("-o"), QStringLiteral("doku.pdf")},
                                3);
        QVERIFY2(pdf.contains(QStringLiteral(
                     "./kaputt.m01 nicht ladbar: keine vollständige Konfigurationsdatei")),
                 qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("fehlt.e01 nicht ladbar: nicht gefunden")));
        QVERIFY(pdf.contains(QStringLiteral("Einstellungen: ./melder03.m01")));
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("no -o") << QStringList{"."} << 2;
        QTest::newRow("no PATH") << QStringList{"-o", "doku.pdf"} << 2;
        QTest::newRow("other format") << QStringList{".", "-o", "doku.txt"} << 2;
        QTest::newRow("unknown option") << QStringList{".", "-o", "doku.pdf", "--farbe"} << 2;
        QTest::newRow("onto a folder") << QStringList{".", "-o", "ordner.pdf"} << 3;
        QTest::newRow("onto a FIFO") << QStringList{".", "-o", "fifo.html"} << 3;
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        SiteFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ordner.pdf")));
        QCOMPARE(mkfifo(qPrintable(folder.path(QStringLiteral("fifo.html"))), 0600), 0);
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        ctl.start(QStringLiteral(RK5CTL_PATH), QStringList{QStringLiteral("report")} + arguments);
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitCode(), status);
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("doku.pdf"))));
        QVERIFY(QFileInfo(folder.path(QStringLiteral("ordner.pdf"))).isDir());
        QVERIFY(!QFileInfo(folder.path(QStringLiteral("fifo.html"))).isFile());
    }

private:
    struct Written
    {
        std::unique_ptr<SiteFolder> folder;
        QString pdf;  // pdftotext's text, whitespace folded
        QString html; // the HTML's text as shown, whitespace folded
    };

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
        if (!ctl.waitForFinished(30000) || ctl.exitCode() != status) {
            qWarning() << ctl.readAllStandardError();
            return QStringLiteral("rk5ctl ended with %1").arg(ctl.exitCode());
        }
        const QString path = folder.path(arguments.at(arguments.indexOf(QStringLiteral("-o")) + 1));
        if (path.endsWith(QLatin1String(".html"))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            QTextDocument doc;
            doc.setHtml(QString::fromUtf8(file.readAll()));
            return normalized(doc.toPlainText());
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return normalized(QString::fromUtf8(text.readAllStandardOutput()));
    }

    const Written& planted()
    {
        if (!written.folder) {
            written.folder = std::make_unique<SiteFolder>(QStringList{
                "ausgabe1.oc1:20=3", "ausgabe1.oc1:36=1", "ausgabe1.oc1:21=7", "ausgabe1.oc1:37=2",
                "ausgabe1.oc1:22=2", "ausgabe1.oc1:38=3", "ausgabe1.oc1:51=128"});
            const QStringList common{QStringLiteral("."), QStringLiteral("--title"),
                                     QStringLiteral("Musterhaus"), QStringLiteral("-o")};
            written.pdf = run(*written.folder, common + QStringList{QStringLiteral("doku.pdf")}, 0);
            written.html =
                run(*written.folder, common + QStringList{QStringLiteral("doku.html")}, 0);
        }
        return written;
    }

    Written written;
};

QTEST_MAIN(TestSiteReport)
#include "tst_sitereport.moc"
