#include "frame/paintpacer.h"

#include <QLabel>
#include <QtTest>

// A window changed on every pass of the event loop, as the diagnostic window is
// by a busy line: paced, it paints far less often than it changes, and its last
// change is on the screen soon after.
class TestPaintPacer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changesPaintedTogether_data();
    void changesPaintedTogether();
};

namespace {

// Counts a label's paints and keeps the text it last painted.
struct PaintCounter : QObject
{
    explicit PaintCounter(QLabel* label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted = static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
    int count = 0;
    QString painted;
};

} // namespace

void TestPaintPacer::changesPaintedTogether_data()
{
    QTest::addColumn<bool>("paced");
    QTest::newRow("paced") << true;
    QTest::newRow("not paced") << false;
}

void TestPaintPacer::changesPaintedTogether()
{
    QFETCH(bool, paced);
    QWidget window;
    window.resize(200, 60);
    auto* text = new QLabel(&window);
    text->setGeometry(10, 10, 180, 40);
    if (paced)
        new PaintPacer(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    PaintCounter paints(text);
    const int changes = 200;
    for (int i = 1; i <= changes; ++i) {
        text->setText(QString::number(i));
        QCoreApplication::processEvents();
    }
    // The last change reaches the screen soon after.
    QTRY_COMPARE(paints.painted, QString::number(changes));
    QTest::qWait(50);
    const int afterLast = paints.count;
    if (paced)
        QVERIFY2(afterLast < changes / 4, qPrintable(QString::number(afterLast)));
    else
        QCOMPARE(afterLast, changes); // the yardstick: one paint a change
}

QTEST_MAIN(TestPaintPacer)
#include "tst_paintpacer.moc"
