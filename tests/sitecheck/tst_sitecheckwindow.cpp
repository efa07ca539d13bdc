/*
 * Drives the RK5E window's Datei menu through a fake platform to test the site check and the site
 * documentation. Each test gets a fresh TFRK5E on a SimulatedLine and a FakePlatform whose
 * recorded dialogs and opened URLs init() clears. Tests queue the folder and file answers the
 * dialog service will give, then trigger MAnlage or MDoku. The check's results are read back from
 * the SiteCheckDialog child: its findings list, its summary label and its progress bar, whose
 * visibility the helpers treat as loading still under way. SiteFolder supplies a five-file
 * fixture, optionally edited, in a folder of its own.
 */
#include "receiver/urk5e.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simulatedline.h"
#include "tests/support/sitefolder.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// RK5E's "Anlage prüfen…": the folder from the dialog service, the findings in
// a dialog, Fehler first.
class TestSiteCheckWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Clearing the recorded dialogs and URLs keeps one test's calls from counting in the next;
    // urlsOpen starts true so only the no-viewer row has to switch it off.
    void init()
    {
        platform.dialogs.clear();
        platform.urls.clear();
        platform.urlsOpen = true;
        // A new window per test means no SiteCheckDialog from an earlier check carries over.
        window = std::make_unique<TFRK5E>(new SimulatedLine);
    }
    // Destroys the window, and the dialog it owns as a child, before the next init() builds
    // another.
    void cleanup() { window.reset(); }

    void menuItemFollowsTheDateiItems()
    {
        const QList<QAction*> items =
            window->findChild<QMenu*>(QStringLiteral("MDatei"))->actions();
        QStringList names;
        // Separators become "-" so their places are compared along with the named items; indexes 3
        // and 4 are then MAnlage and MDoku.
        for (QAction* a : items)
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(names,
                 (QStringList{"Laden1", "Speichern1", "-", "MAnlage", "MDoku", "-", "MJournal", "-",
                              "Exit1"}));
        QCOMPARE(items.at(3)->text(), QStringLiteral("&Anlage prüfen…"));
        QCOMPARE(items.at(4)->text(), QStringLiteral("Anlagen&dokumentation…"));
    }

    // "Anlagendokumentation…": a folder, then where to save; the PDF is written
    // in the background, opened, and the info line says so, or why not.
    void documentationIsWrittenAndOpened_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("viewer"); // a program takes PDF files
        // "onto a folder" aims at the directory made below, so its prefix is the "nicht
        // geschrieben" one.
        QTest::newRow("new file") << "doku.pdf"
                                  << "Anlagendokumentation geschrieben: " << true;
        QTest::newRow("onto a folder") << "ordner.pdf"
                                       << "Anlagendokumentation nicht geschrieben: " << true;
        QTest::newRow("no PDF viewer") << "doku.pdf"
                                       << "Anlagendokumentation geschrieben: " << false;
    }
    void documentationIsWrittenAndOpened()
    {
        QFETCH(QString, target);
        QFETCH(QString, info);
        QFETCH(bool, viewer);
        // Whether the fake platform reports that a program opened the URL it was handed.
        platform.urlsOpen = viewer;
        const SiteFolder folder;
        // ordner.pdf exists as a directory, so the "onto a folder" row chooses a save target that
        // cannot become a file.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ordner.pdf")));
        const QString file = folder.path(target);
        // Queued in the order the item asks: first the folder to document, then the file to save
        // to.
        platform.folderAnswers << folder.path();
        platform.fileAnswers << file;
        auto* item = window->findChild<QAction*>(QStringLiteral("MDoku"));
        item->trigger();
        // Exactly one dialog is recorded, and it is a save dialog with pdf as its default suffix.
        QCOMPARE(platform.dialogs.size(), 1);
        QVERIFY(platform.dialogs.first().save);
        QCOMPARE(platform.dialogs.first().defaultSuffix, QStringLiteral("pdf"));
        // Waits up to 30 s for MDoku to be enabled, so the info line is read only after the
        // background write has reported.
        QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 30000);
        const QString line = window->findChild<QLabel*>(QStringLiteral("info"))->text();
        QVERIFY2(line.startsWith(info), qPrintable(line));
        // A file is expected exactly when the prefix says geschrieben without nicht: true for both
        // "doku.pdf" rows, false for "onto a folder".
        const bool written = QFileInfo(file).isFile();
        QCOMPARE(written, info.contains(QStringLiteral(" geschrieben")) &&
                              !info.contains(QStringLiteral("nicht")));
        // A written file is handed to the platform once as a local-file URL, also in the no-viewer
        // row; nothing is handed over when writing failed.
        QCOMPARE(platform.urls, written ? QList<QUrl>{QUrl::fromLocalFile(file)} : QList<QUrl>{});
        // Without a viewer the line says where the file is and that none was started.
        QVERIFY2(line.contains(QDir::toNativeSeparators(file)) || !written, qPrintable(line));
        const QString noViewer =
            QStringLiteral("; kein Programm zum Anzeigen von PDF-Dateien gefunden");
        // The no-viewer suffix appears only when the file was written and no viewer took it; the
        // "new file" row ends without it.
        QCOMPARE(line.endsWith(noViewer), written && !viewer);
        if (written) {
            QFile pdf(file);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            // The first five bytes "%PDF-" show that real PDF content was written, not an empty
            // file.
            QVERIFY(pdf.read(5) == "%PDF-");
        }
    }

    void documentationCancelledWritesNothing()
    {
        const SiteFolder folder;
        platform.folderAnswers << folder.path();
        // The empty file answer cancels the save dialog.
        platform.fileAnswers << QString();
        window->findChild<QAction*>(QStringLiteral("MDoku"))->trigger();
        QVERIFY(platform.urls.isEmpty());
        // The fixture's five files stay the only files, so no PDF was created.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 5);
    }

    void showsTheFixtureClean()
    {
        const SiteFolder folder;
        // The unedited fixture yields no findings; the summary still counts its five files by kind
        // and spells out the zero counts.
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
        // Colour marks severity: the Fehler row is red, the Hinweis row is not.
        QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::red));
        QVERIFY(list->item(1)->foreground().color() != QColor(Qt::red));
        // Singular forms here, "1 Fehler, 1 Hinweis", against "0 Hinweise" in the clean fixture.
        QCOMPARE(dialog()->findChild<QLabel*>(QStringLiteral("summary"))->text(),
                 QStringLiteral("5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): "
                                "1 Fehler, 1 Hinweis"));

        // A second check reuses the dialog with the new folder's findings.
        const SiteFolder clean;
        QCOMPARE(check(clean.path()), QStringList());
        // Exactly one SiteCheckDialog child exists after two checks.
        QCOMPARE(window->findChildren<QDialog*>(QStringLiteral("SiteCheckDialog")).size(), 1);
    }

    // A folder of many files loads a slice at a time: the dialog shows the
    // progress and offers "Abbrechen" while the window keeps running its event
    // loop, and shows the findings at the end.
    void loadsWithProgress()
    {
        const SiteFolder folder(manyOutputUnits());
        platform.folderAnswers << folder.path();
        menuItem()->trigger();
        QVERIFY(dialog() && dialog()->isVisible());
        auto* progress = dialog()->findChild<QProgressBar*>(QStringLiteral("progress"));
        QVERIFY(progress && progress->isVisible());
        QVERIFY(dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isVisible());
        // Right after the trigger nothing is loaded yet, so loading does not happen inside the
        // trigger call.
        QVERIFY(progress->value() <= 0);
        // One pass of the event loop after another, until some files are loaded.
        for (int pass = 0; pass < 1000 && progress->value() <= 0; ++pass)
            QCoreApplication::processEvents();
        // The loop above stops after 1000 passes, so a stalled load fails here instead of hanging.
        QVERIFY(progress->value() > 0);
        // 65 is the fixture's 5 files plus the 60 from manyOutputUnits().
        QCOMPARE(progress->maximum(), 65);
        // Still below the maximum shows that the files arrive in slices over several event-loop
        // passes, not all at once.
        QVERIFY(progress->value() < progress->maximum());
        // The summary stays empty until loading ends.
        QVERIFY(summary().isEmpty());
        // QTRY_VERIFY keeps the event loop running until the progress bar hides at the end of the
        // load.
        QTRY_VERIFY(progress->isHidden());
        QCOMPARE(summary(), QStringLiteral("65 Dateien geprüft (1 Empfänger, 3 Melder, 61 "
                                           "Ausgabegeräte): 0 Fehler, 0 Hinweise"));
        // Once finished, the close button is shown and the cancel button hidden.
        QVERIFY(dialog()->findChild<QPushButton*>(QStringLiteral("closeButton"))->isVisible());
        QVERIFY(dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isHidden());
    }

    // Cancelling while the files load closes the dialog and stops the loading;
    // the next check starts afresh.
    void cancelWhileLoading_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelWhileLoading()
    {
        // Escape on the dialog and a click on cancelButton must behave the same.
        QFETCH(bool, byEscape);
        const SiteFolder folder(manyOutputUnits());
        platform.folderAnswers << folder.path();
        menuItem()->trigger();
        QVERIFY(dialog() && dialog()->isVisible());
        // One event-loop pass so loading is under way before it is cancelled.
        QCoreApplication::processEvents();
        auto* cancel = dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        QVERIFY(cancel && cancel->isVisible());
        if (byEscape)
            QTest::keyClick(dialog(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(dialog()->isHidden());
        // The progress bar is hidden too, which checking() reads as loading stopped.
        QVERIFY(!checking());
        // 100 ms of event loop let any leftover slice run; the summary staying empty shows no
        // result was produced after the cancel.
        QTest::qWait(100);
        QVERIFY(summary().isEmpty());

        const SiteFolder clean;
        // A later check on a clean folder starts from zero and reports only its own five files.
        QCOMPARE(check(clean.path()), QStringList());
        QCOMPARE(summary(), QStringLiteral("5 Dateien geprüft (1 Empfänger, 3 Melder, 1 "
                                           "Ausgabegerät): 0 Fehler, 0 Hinweise"));
    }

    void cancelShowsNothing()
    {
        // The empty folder answer cancels the folder dialog.
        platform.folderAnswers << QString();
        menuItem()->trigger();
        // Either no dialog was ever created or it stays hidden.
        QVERIFY(!dialog() || !dialog()->isVisible());
    }

private:
    QAction* menuItem() const { return window->findChild<QAction*>(QStringLiteral("MAnlage")); }
    QDialog* dialog() const
    {
        return window->findChild<QDialog*>(QStringLiteral("SiteCheckDialog"));
    }

    // The progress is shown while the files load (also in a hidden dialog).
    bool checking() const
    {
        // Expects the dialog to exist. isHidden() tests only the bar's own hidden flag, so this
        // holds while the dialog itself is hidden; isVisible() would be false there.
        const auto* progress = dialog()->findChild<QProgressBar*>(QStringLiteral("progress"));
        return progress && !progress->isHidden();
    }

    QString summary() const
    {
        // Expects the dialog to exist.
        return dialog()->findChild<QLabel*>(QStringLiteral("summary"))->text();
    }

    // The fixture with 60 more output units, 65 files.
    static QStringList manyOutputUnits()
    {
        QStringList edits;
        // n from 2 to 61 gives 60 edits naming ausgabe2.oc1 to ausgabe61.oc1; with the fixture's 5
        // files that makes 65.
        for (int n = 2; n <= 61; ++n)
            edits << QStringLiteral("+ausgabe1.oc1>ausgabe%1.oc1").arg(n);
        return edits;
    }

    // Runs the menu item on `folder` and returns the dialog's lines once the
    // check has finished.
    QStringList check(const QString& folder)
    {
        platform.folderAnswers << folder;
        menuItem()->trigger();
        QStringList lines;
        // QTest::qFail is used because QVERIFY returns from the function and so only works in void
        // functions; qFail records the failure and the empty list just ends the call.
        if (!dialog() || !dialog()->isVisible()) {
            QTest::qFail("no dialog shown", __FILE__, __LINE__);
            return lines;
        }
        // Waits up to 10 s for the progress bar to hide.
        if (!QTest::qWaitFor([this] { return !checking(); }, 10000)) {
            QTest::qFail("the check did not finish", __FILE__, __LINE__);
            return lines;
        }
        auto* list = dialog()->findChild<QListWidget*>(QStringLiteral("findings"));
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    // Declared before window, so window is destroyed first.
    FakePlatform platform;
    std::unique_ptr<TFRK5E> window;
};

QTEST_MAIN(TestSiteCheckWindow)
#include "tst_sitecheckwindow.moc"
