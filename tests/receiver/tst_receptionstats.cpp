#include "configvalues/configfile.h"
#include "receiver/receptionstats.h"
#include "tests/receiver/diagnosewindow.h"
#include "tests/support/toolwindows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

// RK5E's "Empfangsstatistik": opened from the diagnostic window, fed by its run.
class TestReceptionStats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openerMovesNothing();
    void liveStatisticsOfTheRun();
    void unknownPresenceListJudgesNothing();
    void fitsScreenAndEscapeCloses();
};

namespace {

// The main window's image saved to a configuration file and loaded back, as a
// user loads the site's file.
void loadImage(DiagnoseFixture& f, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("site.e01"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ConfigFile::encode(ConfigFile::buildLines(
        f.window->image.EDATA, QStringLiteral("COM1"), QStringLiteral("1.04"), 1, 0)));
    file.close();
    f.window->loadFile(path);
}

} // namespace

// With the opener shown or hidden, every other control of the diagnostic
// window has the same place and size.
void TestReceptionStats::openerMovesNothing()
{
    DiagnoseFixture f;
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.diag));
    auto* opener = f.control<QPushButton>("ButStatistik");
    QVERIFY(opener);
    QCOMPARE(opener->parentWidget(), f.control("ControlPanel"));
    QCOMPARE(opener->text(), QStringLiteral("&Empfangsstatistik…"));
    const auto places = [&f, opener] {
        QMap<QString, QRect> map;
        for (QWidget* w : f.diag->findChildren<QWidget*>()) {
            if (w == opener || w->objectName().isEmpty() || !w->isVisible())
                continue;
            map[w->objectName()] = QRect(w->mapTo(f.diag, QPoint(0, 0)), w->size());
        }
        return map;
    };
    const QMap<QString, QRect> with = places();
    opener->hide();
    f.diag->layout()->activate();
    QCOMPARE(places(), with);
    opener->show();
    f.diag->layout()->activate();
    QCOMPARE(places(), with);
    QVERIFY(with.contains(QStringLiteral("Button3")));
    QVERIFY(!with.value(QStringLiteral("Button3"))
                 .intersects(QRect(opener->mapTo(f.diag, QPoint(0, 0)), opener->size())));
}

void TestReceptionStats::liveStatisticsOfTheRun()
{
    DiagnoseFixture f;
    // Detector 5 expected, tolerance: 2 minutes.
    setCells(*f.window, {{32, 0x10}, {36, 2}, {37, 2}});
    QTemporaryDir site;
    loadImage(f, site);
    f.open();
    f.click("ButStart");
    f.receive(frameBytes({2, 0, 5, 1, 10, 20, 0}));
    f.fake.clock = f.fake.clock.addSecs(30);
    f.receive(frameBytes({2, 0, 7, 0, 10, 20, 0}));

    f.click("ButStatistik");
    auto* stats = f.diag->findChild<ReceptionStatsWindow*>(QStringLiteral("Fempfangsstatistik"));
    QVERIFY(stats && stats->isVisible() && stats->isWindow());
    QCOMPARE(stats->windowTitle(), QStringLiteral("Empfangsstatistik"));
    QVERIFY(!stats->isModal());
    // A child of the modal diagnostic window: not blocked by it.
    QCOMPARE(stats->parentWidget(), f.diag);
    auto* table = stats->findChild<QPlainTextEdit*>(QStringLiteral("Tabelle"));
    QVERIFY(table->toPlainText().contains(QStringLiteral("Hinweis: Melder 7 wurde gehört")));
    QVERIFY(table->toPlainText().contains(QStringLiteral("2 Rahmen")));
    QVERIFY(!stats->findChild<QLabel*>(QStringLiteral("Zeitleiste"))->pixmap().isNull());

    // Updated within a second while the run goes on.
    f.fake.clock = f.fake.clock.addSecs(200);
    f.receive(frameBytes({2, 0, 5, 1, 10, 20, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(table->toPlainText().contains(QStringLiteral("3 Rahmen")), 1500);
    QVERIFY(table->toPlainText().contains(QStringLiteral("Fehler: Melder 5 war 00:03:50 lang")));

    QTemporaryDir folder;
    f.fake.fileAnswers << folder.filePath(QStringLiteral("s.json"))
                       << folder.filePath(QStringLiteral("s.png"));
    stats->findChild<QPushButton*>(QStringLiteral("ButJson"))->click();
    stats->findChild<QPushButton*>(QStringLiteral("ButBild"))->click();
    QFile json(folder.filePath(QStringLiteral("s.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(json.readAll()).object()["errors"].toInt(), 1);
    QVERIFY(!QImage(folder.filePath(QStringLiteral("s.png"))).isNull());

    // A new START begins a fresh count.
    f.click("ButStop");
    f.click("ButStart");
    QTRY_VERIFY_WITH_TIMEOUT(table->toPlainText().contains(QStringLiteral("0 Rahmen")), 1500);
    f.click("ButStop");
}

// Neither read from the receiver nor loaded from a file, the image holds the
// defaults: the presence list is unknown, and no detector heard is judged
// against it. Once the site's file is loaded, the next run is judged.
void TestReceptionStats::unknownPresenceListJudgesNothing()
{
    DiagnoseFixture f;
    f.open();
    f.click("ButStart");
    f.receive(frameBytes({2, 0, 5, 1, 10, 20, 0}));
    f.fake.clock = f.fake.clock.addSecs(3600);
    f.receive(frameBytes({2, 0, 7, 0, 10, 20, 0}));
    f.click("ButStatistik");
    auto* stats = f.diag->findChild<ReceptionStatsWindow*>(QStringLiteral("Fempfangsstatistik"));
    auto* table = stats->findChild<QPlainTextEdit*>(QStringLiteral("Tabelle"));
    const QString text = table->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Anwesenheitsliste des Empfängers: unbekannt")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Hinweis:")) &&
                 !text.contains(QStringLiteral("Fehler:")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("2 Melder ausgewertet: 0 Fehler, 0 Hinweise")));
    QTemporaryDir folder;
    f.fake.fileAnswers << folder.filePath(QStringLiteral("s.json"));
    stats->findChild<QPushButton*>(QStringLiteral("ButJson"))->click();
    QFile json(folder.filePath(QStringLiteral("s.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(json.readAll()).object();
    QCOMPARE(saved["run"].toObject()["expectationKnown"].toBool(true), false);
    QCOMPARE(saved["notes"].toInt(-1), 0);
    f.click("ButStop");
    f.diag->close();

    setCells(*f.window, {{32, 0x10}}); // detector 5 expected
    loadImage(f, folder);
    f.open();
    f.click("ButStart");
    f.receive(frameBytes({2, 0, 7, 0, 10, 20, 0}));
    f.click("ButStatistik");
    QTRY_VERIFY_WITH_TIMEOUT(table->toPlainText().contains(QStringLiteral("Hinweis: Melder 7")),
                             1500);
    QVERIFY2(!table->toPlainText().contains(
                 QStringLiteral("Anwesenheitsliste des Empfängers: unbekannt")),
             qPrintable(table->toPlainText()));
    f.click("ButStop");
}

// On a screen smaller than its timeline (the test's screen is 800 x 600) the
// window keeps within the screen, its picture and table scrolling inside, so its
// buttons stay in reach; Escape closes it.
void TestReceptionStats::fitsScreenAndEscapeCloses()
{
    DiagnoseFixture f;
    f.open();
    f.click("ButStart");
    f.receive(frameBytes({2, 0, 5, 1, 10, 20, 0}));
    f.click("ButStatistik");
    auto* stats = f.diag->findChild<ReceptionStatsWindow*>(QStringLiteral("Fempfangsstatistik"));
    QVERIFY(stats && stats->isVisible());
    const QRect area = stats->screen()->availableGeometry();
    QVERIFY(area.width() < 1240);
    QVERIFY2(area.contains(stats->geometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                              .arg(stats->width())
                                                              .arg(stats->height())
                                                              .arg(stats->x())
                                                              .arg(stats->y())));
    for (const char* name : {"ButJson", "ButBild"}) {
        auto* button = stats->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(stats->rect().contains(QRect(button->mapTo(stats, QPoint()), button->size())));
    }
    QCOMPARE(stats->findChild<QPushButton*>(QStringLiteral("ButJson"))->text(),
             QStringLiteral("&JSON speichern…"));
    stats->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(stats));
    QTest::keyClick(stats->findChild<QPlainTextEdit*>(QStringLiteral("Tabelle")), Qt::Key_Escape);
    QTRY_VERIFY(!stats->isVisible());
}

QTEST_MAIN(TestReceptionStats)
#include "tst_receptionstats.moc"
