#include "diagnosewindow.h"
#include "receptionstats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTemporaryDir>

// RK5E's "Empfangsstatistik": opened from the diagnostic window, fed by its run.
class TestReceptionStats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openerMovesNothing();
    void liveStatisticsOfTheRun();
};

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
    f.window->image.EDATA[32] = 0x10; // detector 5 expected
    f.window->image.EDATA[36] = 2;    // tolerance: 2
    f.window->image.EDATA[37] = 2;    // minutes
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

QTEST_MAIN(TestReceptionStats)
#include "tst_receptionstats.moc"
