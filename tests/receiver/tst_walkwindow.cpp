/*
 * Drives the diagnostic window through a DiagnoseFixture whose fake platform answers folder and
 * file dialogs and whose clock and frame input the tests control, then reads the walk window back
 * through its named child widgets. Each dialog answer has to be queued before the click that opens
 * the dialog. The data-driven walk test feeds detector reports with known times and values, then
 * checks the tick list, summary, missing line and notes, the reception statistics listening to the
 * same run, and the saved JSON record. The other tests cover refused sites, the three ways a walk
 * starts over, and where the window sits and how it hides.
 */
#include "frame/appstart.h"
#include "receiver/receptionstats.h"
#include "receiver/walkwindow.h"
#include "tests/receiver/diagnosewindow.h"
#include "tests/support/sitefolder.h"
#include "walktest/walkjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

// RK5E's "Begehung": opened from the diagnostic window on a site folder, its
// record listening to the window's run beside the reception statistics.
class TestWalkWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walk_data();
    void walk();
    void siteNotWalked_data();
    void siteNotWalked();
    void startsFresh();
    void besideTheDiagnosticWindow();
};

namespace {

WalkWindow* walkWindow(const DiagnoseFixture& f)
{
    // Returns null when no walk window was ever created, which siteNotWalked relies on.
    return f.diag->findChild<WalkWindow*>(QStringLiteral("Fbegehung"));
}

WalkWindow* openWalk(DiagnoseFixture& f, const SiteFolder& site)
{
    // The fake folder dialog takes its answers from this queue, so the path must be queued before
    // the click that opens the dialog.
    f.fake.folderAnswers << site.path();
    f.click("ButBegehung");
    return walkWindow(f);
}

// Reports "detector:inputs" (inputs as bits, 1 = input 1), one a second; the
// n-th report (from 0) carries a1 = 10 + n and a2 = 20 + n.
void feed(DiagnoseFixture& f, const QString& reports)
{
    int n = 0;
    for (const QString& report : reports.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = report.split(QLatin1Char(':'));
        // The clock moves before each frame, so report n is stamped one second after report n-1;
        // in walk_data report 0 lands at 10:15:03 and report 3 at 10:15:06.
        f.fake.clock = f.fake.clock.addSecs(1);
        // Detector and input bits come straight from the report, so "3:5" sends detector 3 with
        // bits 1 and 3 set; the other listed bytes stay fixed.
        f.receive(frameBytes({2, 0, parts.at(0).toInt(), parts.at(1).toInt(), 10 + n, 20 + n, 0}));
        ++n;
    }
}

// The list's expected inputs: "1.2 -" not triggered, "1.1 10:15:06 13/23 x2"
// triggered first at that time with those values, twice.
QString ticks(const WalkWindow& view)
{
    const auto* list = view.findChild<QTreeWidget*>(QStringLiteral("inputs"));
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const QVariant detector = item->data(0, Qt::UserRole);
        // Items with no detector stored under UserRole stand for no input and are left out of the
        // string.
        if (!detector.isValid())
            continue;
        QString row = QStringLiteral("%1.%2")
                          .arg(detector.toInt())
                          .arg(item->data(0, Qt::UserRole + 1).toInt());
        // A checked item is an input already triggered; columns 1 to 4 hold its first time, its
        // two values and its count.
        if (item->checkState(0) == Qt::Checked)
            row += QStringLiteral(" %1 %2/%3 x%4")
                       .arg(item->text(1), item->text(2), item->text(3), item->text(4));
        else
            row += QStringLiteral(" -");
        rows << row;
    }
    return rows.join(QStringLiteral(", "));
}

QString text(const WalkWindow& view, const char* label)
{
    return view.findChild<QLabel*>(QLatin1String(label))->text();
}

QStringList notes(const WalkWindow& view)
{
    QStringList lines;
    const auto* list = view.findChild<QListWidget*>(QStringLiteral("notes"));
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

} // namespace

void TestWalkWindow::walk_data()
{
    // The fixture site expects inputs 1 and 2 of detector 1, input 1 of
    // detectors 2 and 3. The reports start at 10:15:03, one a second.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("openedDuringRun");
    QTest::addColumn<QString>("reports");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("notes");

    // A detector's first report is only its baseline, and a tick needs an input bit to change from
    // that detector's previous report. Report 3 (1:1) ticks 1.1 at 10:15:06 with 13/23; report 5
    // (1:3) changes only bit 2, so it ticks 1.2. Detector 3 never changes, and detector 9 is
    // absent from the site, so it only earns a note.
    QTest::newRow("all but one, and a stranger")
        << QStringList{} << true << "1:0 2:0 3:0 1:1 9:0 1:3 2:1"
        << "1.1 10:15:06 13/23 x1, 1.2 10:15:08 15/25 x1, 2.1 10:15:09 16/26 x1, 3.1 -"
        << "Begehung: 3 von 4 erwarteten Eingängen ausgelöst"
        << "Fehlt: Melder 3 Eingang 1"
        << QStringList{"Hinweis: Melder 9 gehört, die Anlage erwartet ihn nicht"};
    // Report 1 sets input 1 of detector 1 and report 2 clears it again. Both changes count, giving
    // x2 with the first time, 10:15:04. Report 7 (1:2) then changes only input 2.
    QTest::newRow("opened before START, every input, one twice")
        << QStringList{} << false << "1:0 1:1 1:0 2:0 2:1 3:0 3:1 1:2"
        << "1.1 10:15:04 11/21 x2, 1.2 10:15:10 17/27 x1, 2.1 10:15:07 14/24 x1, "
           "3.1 10:15:09 16/26 x1"
        << "Begehung: 4 von 4 erwarteten Eingängen ausgelöst"
        << "Alle erwarteten Eingänge ausgelöst." << QStringList{};
    // Without detector 3's file, all four of its inputs are expected, so 3 + 4 = 7. After the 3:0
    // baseline, 3:5 flips bits 1 and 3 together, so 3.1 and 3.3 share one time and one pair of
    // values.
    QTest::newRow("detector without a file")
        << QStringList{"-melder03.m01"} << true << "3:0 3:5"
        << "1.1 -, 1.2 -, 2.1 -, 3.1 10:15:04 11/21 x1, 3.2 -, 3.3 10:15:04 11/21 x1, 3.4 -"
        << "Begehung: 2 von 7 erwarteten Eingängen ausgelöst"
        << "Fehlt: Melder 1 Eingang 1, Melder 1 Eingang 2, Melder 2 Eingang 1, "
           "Melder 3 Eingang 2, Melder 3 Eingang 4"
        << QStringList{"Melder 3: keine Datei, alle vier Eingänge erwartet"};
}

void TestWalkWindow::walk()
{
    QFETCH(QStringList, edits);
    QFETCH(bool, openedDuringRun);
    QFETCH(QString, reports);
    QFETCH(QString, ticks);
    QFETCH(QString, summary);
    QFETCH(QString, missing);
    QFETCH(QStringList, notes);
    const SiteFolder site(edits);
    DiagnoseFixture f;
    f.open();
    // The statistics window is open before the walk, so both have to hear the same run.
    f.click("ButStatistik");
    WalkWindow* view = nullptr;
    if (!openedDuringRun)
        view = openWalk(f, site);
    f.click("ButStart");
    if (openedDuringRun)
        view = openWalk(f, site);
    QVERIFY(view && view->isVisible());
    feed(f, reports);

    // The list only changes on the view's refresh, so it is polled until it matches; the labels
    // are read once it does.
    QTRY_COMPARE(::ticks(*view), ticks);
    QCOMPARE(text(*view, "summary"), summary);
    QCOMPARE(text(*view, "missing"), missing);
    QCOMPARE(::notes(*view), notes);

    // The statistics hear every frame while the walk listens too.
    auto* stats = f.diag->findChild<ReceptionStatsWindow*>(QStringLiteral("Fempfangsstatistik"));
    auto* table = stats->findChild<QPlainTextEdit*>(QStringLiteral("Tabelle"));
    // One frame per report, counted by its colon with the stranger's report included: seven in the
    // first row.
    const QString frames = QStringLiteral("%1 Rahmen").arg(reports.count(QLatin1Char(':')));
    QTRY_VERIFY2_WITH_TIMEOUT(table->toPlainText().contains(frames),
                              qPrintable(table->toPlainText()), 1500);

    // Saved, the record is the one rk5ctl walktest writes.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("b.json"));
    f.fake.fileAnswers << path;
    view->findChild<QPushButton*>(QStringLiteral("ButJson"))->click();
    QFile json(path);
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(json.readAll()).object();
    QCOMPARE(saved, Walk::walkJson(view->record(), f.diagLine->portName()));
    // The record's missing count equals the number of "Eingang" in the missing line: 1 in the
    // first row, 5 in the third, and 0 for the second row, whose text says "Eingänge".
    QCOMPARE(saved["summary"].toObject()["missing"].toInt(-1),
             int(missing.count(QStringLiteral("Eingang"))));
    f.click("ButStop");
}

void TestWalkWindow::siteNotWalked_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("error");
    QTest::newRow("folder dialog cancelled") << QStringList{} << true << QString();
    QTest::newRow("no receiver file")
        << QStringList{"-empfaenger.e01"} << false << "Anlage nicht lesbar: ";
}

void TestWalkWindow::siteNotWalked()
{
    QFETCH(QStringList, edits);
    QFETCH(bool, cancelled);
    QFETCH(QString, error);
    const SiteFolder site(edits);
    DiagnoseFixture f;
    f.open();
    // With an empty folder answer the dialog counts as cancelled, and neither a window nor an
    // error may follow.
    f.fake.folderAnswers << (cancelled ? QString() : site.path());
    f.click("ButBegehung");
    QVERIFY(!walkWindow(f));
    if (cancelled) {
        QVERIFY(f.fake.errors.isEmpty());
        return;
    }
    // A site without a receiver file gives exactly one error, whose opening and cause are both
    // checked, and still no window.
    QCOMPARE(f.fake.errors.size(), 1);
    QVERIFY2(f.fake.errors.first().startsWith(error), qPrintable(f.fake.errors.first()));
    QVERIFY2(f.fake.errors.first().contains(QStringLiteral("keine Empfänger-Datei (.e01)")),
             qPrintable(f.fake.errors.first()));
}

// Begun anew, by its button, a new START or opened again, nothing heard
// before counts, and each detector's next report is its baseline again.
void TestWalkWindow::startsFresh()
{
    const SiteFolder site;
    DiagnoseFixture f;
    f.open();
    f.click("ButStart");
    WalkWindow* view = openWalk(f, site);
    const QString none = QStringLiteral("1.1 -, 1.2 -, 2.1 -, 3.1 -");
    // Reports at 10:15:03 and 10:15:04; the second changes input 1 after the baseline, so 1.1
    // ticks.
    feed(f, QStringLiteral("1:0 1:1"));
    QTRY_VERIFY(ticks(*view).startsWith(QStringLiteral("1.1 10:15:04")));

    // ButNeu clears the ticks at once, so a plain compare is enough here.
    view->findChild<QPushButton*>(QStringLiteral("ButNeu"))->click();
    QCOMPARE(ticks(*view), none);
    // After the reset, 1:0 at 10:15:05 is only a baseline. Waiting two refresh periods shows that
    // no tick was merely waiting to be displayed.
    feed(f, QStringLiteral("1:0"));
    QTest::qWait(2 * WalkWindow::refreshMs);
    QCOMPARE(ticks(*view), none);
    feed(f, QStringLiteral("1:1"));
    QTRY_VERIFY(ticks(*view).startsWith(QStringLiteral("1.1 10:15:06")));

    f.click("ButStop");
    // A new START clears the list only on the view's next refresh, hence the polling compare.
    f.click("ButStart");
    QTRY_COMPARE(ticks(*view), none);
    // At 10:15:07, 1:1 is a baseline even though input 1 is set; clearing it at 10:15:08 is the
    // change that ticks.
    feed(f, QStringLiteral("1:1"));
    QTest::qWait(2 * WalkWindow::refreshMs);
    QCOMPARE(ticks(*view), none);
    feed(f, QStringLiteral("1:0"));
    QTRY_VERIFY(ticks(*view).startsWith(QStringLiteral("1.1 10:15:08")));

    view->close();
    // Reopening after close gives back the same window object, cleared, with 0 of the site's 4
    // inputs.
    QCOMPARE(openWalk(f, site), view);
    QVERIFY(view->isVisible());
    QCOMPARE(ticks(*view), none);
    QCOMPARE(text(*view, "summary"),
             QStringLiteral("Begehung: 0 von 4 erwarteten Eingängen ausgelöst"));
    f.click("ButStop");
}

void TestWalkWindow::besideTheDiagnosticWindow()
{
    const SiteFolder site;
    DiagnoseFixture f;
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.diag));
    auto* opener = f.control<QPushButton>("ButBegehung");
    QCOMPARE(opener->text(), QStringLiteral("&Begehung…"));
    QCOMPARE(opener->parentWidget(), f.control("ControlPanel"));
    WalkWindow* view = openWalk(f, site);
    // A separate, non-modal window that still has the diagnostic window as its parent.
    QVERIFY(view->isWindow() && !view->isModal());
    QCOMPARE(view->parentWidget(), f.diag);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // expandedTo leaves the room unchanged only if the view's width and height both fit within the
    // room on the diagnostic window's screen.
    QVERIFY(roomOnScreen(*f.diag).size().expandedTo(view->size()) == roomOnScreen(*f.diag).size());

    // Escape only hides the window, since the next open returns the same object.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    QCOMPARE(openWalk(f, site), view);
    // ButClose hides only the walk window; the diagnostic window stays visible.
    view->findChild<QPushButton*>(QStringLiteral("ButClose"))->click();
    QVERIFY(!view->isVisible());
    QVERIFY(f.diag->isVisible());
}

QTEST_MAIN(TestWalkWindow)
#include "tst_walkwindow.moc"
