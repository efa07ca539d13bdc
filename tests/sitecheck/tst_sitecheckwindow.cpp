#include "fakeplatform.h"
#include "simulatedline.h"
#include "sitefolder.h"
#include "urk5e.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QtTest>

// RK5E's "Anlage prüfen…": the folder from the dialog service, the findings in
// a dialog, Fehler first.
class TestSiteCheckWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        platform.dialogs.clear();
        platform.urls.clear();
        window = std::make_unique<TFRK5E>(new SimulatedLine);
    }
    void cleanup() { window.reset(); }

    void menuItemFollowsTheDateiItems()
    {
        const QList<QAction*> items =
            window->findChild<QMenu*>(QStringLiteral("MDatei"))->actions();
        QStringList names;
        for (QAction* a : items)
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(names.mid(0, 4), (QStringList{"Laden1", "Speichern1", "-", "Exit1"}));
        QCOMPARE(items.at(items.size() - 2)->text(), QStringLiteral("Anlage prüfen…"));
        QCOMPARE(items.last()->text(), QStringLiteral("Anlagendokumentation…"));
    }

    // "Anlagendokumentation…": a folder, then where to save; the PDF is written
    // in the background, opened, and the info line says so, or why not.
    void documentationIsWrittenAndOpened_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("info");
        QTest::newRow("new file") << "doku.pdf"
                                  << "Anlagendokumentation geschrieben: ";
        QTest::newRow("onto a folder") << "ordner.pdf"
                                       << "Anlagendokumentation nicht geschrieben: ";
    }
    void documentationIsWrittenAndOpened()
    {
        QFETCH(QString, target);
        QFETCH(QString, info);
        const SiteFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ordner.pdf")));
        const QString file = folder.path(target);
        platform.folderAnswers << folder.path();
        platform.fileAnswers << file;
        auto* item = window->findChild<QAction*>(QStringLiteral("MDoku"));
        item->trigger();
        QCOMPARE(platform.dialogs.size(), 1);
        QVERIFY(platform.dialogs.first().save);
        QCOMPARE(platform.dialogs.first().defaultSuffix, QStringLiteral("pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 30000);
        const QString line = window->findChild<QLabel*>(QStringLiteral("info"))->text();
        QVERIFY2(line.startsWith(info), qPrintable(line));
        const bool written = QFileInfo(file).isFile();
        QCOMPARE(written, info.contains(QStringLiteral(" geschrieben")) &&
                              !info.contains(QStringLiteral("nicht")));
        QCOMPARE(platform.urls, written ? QList<QUrl>{QUrl::fromLocalFile(file)} : QList<QUrl>{});
        if (written) {
            QFile pdf(file);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
    }

    void documentationCancelledWritesNothing()
    {
        const SiteFolder folder;
        platform.folderAnswers << folder.path();
        platform.fileAnswers << QString();
        window->findChild<QAction*>(QStringLiteral("MDoku"))->trigger();
        QVERIFY(platform.urls.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 5);
    }

    void showsTheFixtureClean()
    {
        const SiteFolder folder;
        const QStringList lines = check(folder.path());
        QCOMPARE(lines, QStringList());
        QCOMPARE(dialog()->findChild<QLabel*>(QStringLiteral("summary"))->text(),
                 QStringLiteral("5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): "
                                "0 Fehler, 0 Hinweise"));
    }

    void showsFehlerFirstInRed()
    {
        // The Hinweis is found before the Fehler.
        const SiteFolder folder(
            {QStringLiteral("melder01.m01:17=0"), QStringLiteral("melder03.m01:16=6")});
        const QStringList lines = check(folder.path());
        QCOMPARE(lines.size(), 2);
        QVERIFY(
            lines[0].startsWith(QStringLiteral("Fehler: Melder 3 funkt auf einem anderen Kanal")));
        QVERIFY(lines[1].startsWith(QStringLiteral("Hinweis: Melder 1 sendet")));
        auto* list = dialog()->findChild<QListWidget*>(QStringLiteral("findings"));
        QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::red));
        QVERIFY(list->item(1)->foreground().color() != QColor(Qt::red));
        QCOMPARE(dialog()->findChild<QLabel*>(QStringLiteral("summary"))->text(),
                 QStringLiteral("5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): "
                                "1 Fehler, 1 Hinweis"));

        // A second check reuses the dialog with the new folder's findings.
        const SiteFolder clean;
        QCOMPARE(check(clean.path()), QStringList());
        QCOMPARE(window->findChildren<QDialog*>(QStringLiteral("SiteCheckDialog")).size(), 1);
    }

    void cancelShowsNothing()
    {
        platform.folderAnswers << QString();
        menuItem()->trigger();
        QVERIFY(!dialog() || !dialog()->isVisible());
    }

private:
    QAction* menuItem() const { return window->findChild<QAction*>(QStringLiteral("MAnlage")); }
    QDialog* dialog() const
    {
        return window->findChild<QDialog*>(QStringLiteral("SiteCheckDialog"));
    }

    // Runs the menu item on `folder` and returns the dialog's lines.
    QStringList check(const QString& folder)
    {
        platform.folderAnswers << folder;
        menuItem()->trigger();
        QStringList lines;
        if (!dialog() || !dialog()->isVisible()) {
            QTest::qFail("no dialog shown", __FILE__, __LINE__);
            return lines;
        }
        auto* list = dialog()->findChild<QListWidget*>(QStringLiteral("findings"));
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    FakePlatform platform;
    std::unique_ptr<TFRK5E> window;
};

QTEST_MAIN(TestSiteCheckWindow)
#include "tst_sitecheckwindow.moc"
