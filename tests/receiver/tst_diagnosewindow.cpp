/*
 * Drives the receiver's diagnosis window end to end and checks what it shows. Each test builds a
 * fresh DiagnoseFixture, opens the window, clicks named controls, ticks boxes and feeds raw frame
 * bytes through the simulated line. It then compares log lines, grid cells, painted colours and
 * info texts. Timers are fired by calling their slots directly, and message boxes and file dialogs
 * are answered in advance through t.fake. Background saves are awaited with savesDone. Several
 * cases are data-driven, with rows supplied by the matching _data slot.
 */
#include "tests/receiver/diagnosewindow.h"
#include "tests/support/toolwindows.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include "tests/support/filesizelimit.h"
#endif

namespace {

// The log text that report5 produces; many tests compare log lines against this pair.
const QString info5 = QStringLiteral("INFO  Melder:05 Data:00000101 a1:128 a2:003");
// The frame that yields info5 when received during a run.
const QByteArray report5 = frameBytes({2, 0, 5, 5, 128, 3, 0});

// Collects one grid row's texts across all Diag::gridColumns columns, left to right, so a whole
// row compares against one QStringList.
QStringList rowTexts(const PresenceGrid* grid, int row)
{
    QStringList texts;
    for (int column = 0; column < Diag::gridColumns; ++column)
        texts << grid->cell(column, row);
    return texts;
}

// visualRect is in viewport coordinates, so the image must be a grab of the grid's viewport, not
// of the whole widget.
QColor pixelOf(const QImage& image, const PresenceGrid* grid, int column, int row)
{
    // Bottom left of the cell: below the text, inside the grid lines.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    return image.pixelColor(cell.left() + 1, cell.bottom() - 2);
}

} // namespace

// Each private slot is one test run by QTEST_MAIN; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestDiagnoseWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void runWithFramesAndReopen();
    void startOnPortThatCannotOpen();
    void longCauseKeepsWindowWidth_data();
    void longCauseKeepsWindowWidth();
    void commandsOff();
    void stampsStayRelativeUntilNextStart();
    void frameTimerAndIndicator();
    void presenceColours_data();
    void presenceColours();
    void logColumnToggles();
    void adoption_data();
    void adoption();
    void clearLog_data();
    void clearLog();
    void saveLog();
    void boxesOpenOverTheModalWindow();
    void saveInBackground();
    void fullDiskUnderLog();
    void screenReader();
};

void TestDiagnoseWindow::layout()
{
    DiagnoseFixture t;
    QVERIFY(t.diag);
    QCOMPARE(t.diag->windowTitle(), QStringLiteral("Empfangs-Diagnose"));
    QCOMPARE(t.diag->size(), QSize(1016, 601));
    QCOMPARE(t.diag->windowModality(), Qt::ApplicationModal);

    PresenceGrid* grid = t.grid();
    // 33 rows: a header row plus one row per detector 1 to 32, as the label "   32" in row 32
    // shows.
    QCOMPARE(grid->rowCount(), 33);
    QCOMPARE(grid->columnCount(), 10);
    QCOMPARE(grid->rowHeight(0), 20);
    QCOMPARE(grid->rowHeight(1), 16);
    // The designed column widths add up to 303 pixels.
    const QList<int> widths{20, 34, 75, 21, 21, 21, 21, 30, 30, 30};
    for (int c = 0; c < 10; ++c)
        QCOMPARE(grid->columnWidth(c), widths[c]);
    QCOMPARE(rowTexts(grid, 0),
             (QStringList{"", "M#", " Status", "d1", "d2", "d3", "d4", " a1", " a2", "log"}));
    QCOMPARE(grid->cell(1, 32), QStringLiteral("   32"));
    QVERIFY(grid->font().bold());
    QCOMPARE(grid->font().pixelSize(), 13);

    // Every text shows whole at the designed size.
    t.open();
    // Showing the window must not change its designed size.
    QCOMPARE(t.diag->size(), QSize(1016, 601));
    QVERIFY(grid->geometry().bottom() < t.control("Anwesenheitspanel")->height());
    for (QAbstractButton* b : t.diag->findChildren<QAbstractButton*>()) {
        // Push buttons get 8 pixels of slack below their size hint; other buttons must reach the
        // hint in full.
        QVERIFY2(b->width() >= b->sizeHint().width() - (qobject_cast<QPushButton*>(b) ? 8 : 0),
                 qPrintable(b->objectName()));
        QVERIFY2(b->height() >= b->fontMetrics().height(), qPrintable(b->objectName()));
    }
    // These labels must fit their whole text on one line inside their contents rect.
    for (const char* name : {"info", "Label1", "LEDRX"}) {
        auto* l = t.control<QLabel>(name);
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), name);
    }
    QCOMPARE(t.info(), QStringLiteral("Warte auf Befehl START..."));
    QVERIFY(t.control<QCheckBox>("CBshowerror")->isChecked());
    QVERIFY(t.control<QRadioButton>("RBall")->isChecked());
    QVERIFY(!t.control<QCheckBox>("CBanders")->isChecked());
    QVERIFY(t.control<QRadioButton>("RBabsolut")->isChecked());
    // The two radio pairs are independent.
    t.control<QRadioButton>("RBrelativ")->click();
    QVERIFY(t.control<QRadioButton>("RBall")->isChecked());
}

void TestDiagnoseWindow::runWithFramesAndReopen()
{
    DiagnoseFixture t;
    // The main window's line is open on COM7 first; opening the diagnosis closes it, and Start
    // then opens the diagnosis line on the same port name.
    t.mainLine->setPortName(QStringLiteral("COM7"));
    QVERIFY(t.mainLine->open());
    t.open();
    QVERIFY(!t.mainLine->isOpen());
    QVERIFY(t.diag->isVisible());
    QCOMPARE(t.diag->focusWidget(), t.control("ButStart"));

    t.click("ButStart");
    QVERIFY(t.diagLine->isOpen());
    QCOMPARE(t.diagLine->portName(), QStringLiteral("COM7"));
    QCOMPARE(t.info(), QStringLiteral("Daten werden eingelesen an COM7"));
    QVERIFY(!t.control("ButStart")->isEnabled());
    QVERIFY(t.control("ButStop")->isEnabled());
    QCOMPARE(t.diag->focusWidget(), t.control("ButStop"));
    // The start line carries the fake clock's time, 10:15:02, and its date in the system locale's
    // short format.
    const QString date =
        t.fake.clock.date().toString(QLocale::system().dateFormat(QLocale::ShortFormat));
    QCOMPARE(t.logLines(), QStringList{QStringLiteral("  Start: ") + t.stamp(QTime(10, 15, 2)) +
                                       QStringLiteral("    Datum: ") + date +
                                       QStringLiteral("   (RK5E.exe v1.04)")});

    // A frame spread over three receive events, junk before it, then an error frame.
    t.receive(frameBytes({0, 7, 200, 2, 0}));
    t.receive(frameBytes({5, 5}));
    t.receive(frameBytes({128, 3, 0}) + frameBytes({1, 1, 0, 0, 0, 16, 0}));
    // mid(1) skips the start line. The junk before the frame and the three-part split still give
    // exactly one info5 line, followed by the error frame's line.
    QCOMPARE(t.logTexts().mid(1),
             (QStringList{info5, QStringLiteral("(1)- FEHLER MELDER -  00000000 00000000 "
                                                "00000000 00010000")}));
    QCOMPARE(t.logLines().at(1), t.stamp(QTime(10, 15, 2)) + QStringLiteral(": ") + info5);
    // Row 5 shows d1 and d3 set, matching the Data field 00000101 of info5, and the frame's a1 and
    // a2 values.
    QCOMPARE(rowTexts(t.grid(), 5),
             (QStringList{"", "   05", " fehlt", "1", "0", "1", "0", "128", "003", "*"}));

    // 75 seconds later the clock reads 10:16:17, and the end line gives the run time 00:01:15
    // since the start at 10:15:02.
    t.fake.clock = t.fake.clock.addSecs(75);
    t.click("ButStop");
    QVERIFY(!t.diagLine->isOpen());
    QCOMPARE(t.info(), QStringLiteral("Warte auf Befehl START ..."));
    QCOMPARE(t.logLines().last(), QStringLiteral("  Ende:  ") + t.stamp(QTime(10, 16, 17)) +
                                      QStringLiteral("    Diagnose-Dauer(hh:mm:ss): ") +
                                      t.stamp(QTime(0, 1, 15)));
    QCOMPARE(t.diag->focusWidget(), t.control("ButStart"));

    // A second run continues the table of the first.
    t.click("ButStart");
    t.receive(report5);
    QCOMPARE(t.grid()->cell(2, 5), QStringLiteral("anwesend"));

    // Closing ends the run; reopening starts a fresh table and keeps the log.
    const qsizetype lines = t.log()->lines().size();
    t.click("ButExit");
    QVERIFY(!t.diag->isVisible());
    QVERIFY(!t.diagLine->isOpen());
    // Closing adds exactly one line, the end line, at index lines.
    QCOMPARE(t.log()->lines().size(), lines + 1);
    QVERIFY(t.log()->lines().line(lines).startsWith(QLatin1String("  Ende:  ")));
    t.open();
    QVERIFY(t.control("ButStart")->isEnabled());
    QVERIFY(!t.control("ButStop")->isEnabled());
    // After reopening, every detector row reads " fehlt" and has its log mark "*", while the log
    // keeps its lines.
    for (int n = 1; n <= 32; ++n) {
        QCOMPARE(t.grid()->cell(2, n), QStringLiteral(" fehlt"));
        QCOMPARE(t.grid()->cell(9, n), QStringLiteral("*"));
    }
    QCOMPARE(t.log()->lines().size(), lines + 1);
}

void TestDiagnoseWindow::startOnPortThatCannotOpen()
{
    DiagnoseFixture t;
    // Only COM2 opens, so Start on the default COM1 fails: one beep, the error in the info line,
    // no log lines, and Start stays enabled.
    t.diagLine->openable = {QStringLiteral("COM2")};
    t.open();
    t.click("ButStart");
    QCOMPARE(t.fake.takeBeeps(), 1);
    QCOMPARE(t.info(), QStringLiteral("!!! Fehler bei Öffnen von COM1 !!!"));
    // The cause stands under it, as the line words it.
    auto* detail = t.diag->findChild<QLabel*>(QStringLiteral("infodetail"));
    QVERIFY(detail && detail->isVisible());
    QCOMPARE(detail->text(), QStringLiteral("COM1 cannot be opened"));
    QVERIFY(t.control("ButStart")->isEnabled());
    QVERIFY(!t.control("ButStop")->isEnabled());
    QVERIFY(t.logLines().isEmpty());
    // Bytes on the line are not read while no run goes on.
    t.receive(report5);
    QCOMPARE(t.grid()->cell(2, 5), QStringLiteral(" fehlt"));
}

// A line whose port never opens, for the longest causes a real port gives.
class UnopenableLine : public SimulatedLine
{
public:
    // Opens only once opensNow is set and the simulated base line also opens; until then every
    // start fails with cause as its error text.
    bool open() override { return opensNow && SimulatedLine::open(); }
    QString errorString() const override { return cause; }
    // Returned as the line's error text, which the window shows in the infodetail label and its
    // tool tip.
    QString cause;
    bool opensNow = false;
};

void TestDiagnoseWindow::longCauseKeepsWindowWidth_data()
{
    // The by-id path has no spaces, so each cause holds one long unbroken run of text.
    const QString byId =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5F6G7H8-if00-port0");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing adapter")
        << QStringLiteral("COM1 ist mit %1 verbunden, das es nicht gibt: ist der Adapter "
                          "eingesteckt?")
               .arg(byId);
    QTest::newRow("not in dialout")
        << QStringLiteral("Keine Berechtigung für %1: den Benutzer in die Gruppe dialout "
                          "aufnehmen (sudo adduser $USER dialout) und neu anmelden")
               .arg(byId);
}

void TestDiagnoseWindow::longCauseKeepsWindowWidth()
{
    QFETCH(QString, cause);
    FakePlatform fake;
    auto* line = new UnopenableLine;
    line->cause = cause;
    TFRK5E window(new SimulatedLine, nullptr, line);
    window.createStartWindows();
    auto* diag = window.diagnoseWindow();
    // Triggers the MDiagnose action and lets queued events run, so the window is shown before its
    // size is read.
    const auto open = [&window] {
        window.findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger();
        QCoreApplication::processEvents();
    };
    open();
    const QSize designed = diag->size();
    diag->findChild<QPushButton*>(QStringLiteral("ButStart"))->click();
    QCoreApplication::processEvents();
    auto* detail = diag->findChild<QLabel*>(QStringLiteral("infodetail"));
    QVERIFY(detail->isVisible());
    QCOMPARE(detail->toolTip(), cause);
    // The cause wraps inside the window: every line of it stands within the width.
    QCOMPARE(diag->size(), designed);
    // The label's right edge, mapped into the window, lies within the window's width.
    QVERIFY(detail->mapTo(diag, QPoint(detail->width(), 0)).x() <= diag->width());
    // Taller than one text line, so the cause is wrapped onto several lines.
    QVERIFY(detail->height() > detail->fontMetrics().height());

    // A later successful run and a reopening keep the size too.
    line->opensNow = true;
    diag->findChild<QPushButton*>(QStringLiteral("ButStart"))->click();
    // A successful start hides the detail label.
    QVERIFY(detail->isHidden());
    diag->close();
    open();
    QCOMPARE(diag->size(), designed);
}

void TestDiagnoseWindow::commandsOff()
{
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.click("ButStart");
    t.receive(report5);
    t.click("ButStop");
    t.click("ButStart");
    t.click("ButExit");
    // With CBcommand off, start, stop and exit write no lines of their own, so the frame's info5
    // is the only log text.
    QCOMPARE(t.logTexts(), QStringList{info5});
}

void TestDiagnoseWindow::stampsStayRelativeUntilNextStart()
{
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.tick("RBrelativ", true);
    // The run starts at 23:59 with relative stamps chosen.
    t.fake.clock = QDateTime(QDate(2026, 12, 17), QTime(23, 59));
    t.click("ButStart");
    t.tick("RBabsolut", true);
    t.fake.clock = QDateTime(QDate(2026, 12, 18), QTime(0, 1));
    t.receive(report5);
    t.click("ButStop");
    t.click("ButStart");
    t.receive(report5);
    // The first line is relative: 00:01 on the next day minus 23:59 gives 0:02. RBabsolut, ticked
    // mid-run, takes effect only at the next Start, so the second line shows the clock time 00:01.
    QCOMPARE(t.logLines(), (QStringList{t.stamp(QTime(0, 2)) + QStringLiteral(": ") + info5,
                                        t.stamp(QTime(0, 1)) + QStringLiteral(": ") + info5}));
}

void TestDiagnoseWindow::frameTimerAndIndicator()
{
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    // With command, error and data lines off, only the timeout line can reach the log.
    t.tick("CBshowerror", false);
    t.tick("CBshowdata", false);
    t.click("ButStart");
    auto* led = t.control<QLabel>("LEDRX");
    const QColor face = led->palette().color(QPalette::Window);

    // One byte is an unfinished frame, so the timeoutstring timer starts; calling its slot fires
    // it without waiting.
    t.receive(frameBytes({1}));
    QVERIFY(t.timer("timeoutstring")->isActive());
    t.diag->timeoutstringTimer();
    QVERIFY(!t.timer("timeoutstring")->isActive());
    QCOMPARE(t.logLines(), QStringList{QStringLiteral("  -- String timeout --  ")});
    // An unfinished frame does not light the indicator.
    QCOMPARE(led->palette().color(QPalette::Window), face);

    // Each complete frame turns the indicator on and restarts its timer.
    t.receive(report5);
    // A lit indicator is yellow (255, 255, 0).
    QCOMPARE(led->palette().color(QPalette::Window), QColor(255, 255, 0));
    QVERIFY(t.timer("LEDtimer")->isActive());
    t.diag->LEDtimerTimer();
    QCOMPARE(led->palette().color(QPalette::Window), face);
    QVERIFY(!t.timer("LEDtimer")->isActive());

    // With LEDon unticked, frames neither light the indicator nor start its timer.
    t.tick("LEDon", false);
    t.receive(report5);
    QCOMPARE(led->palette().color(QPalette::Window), face);
    QVERIFY(!t.timer("LEDtimer")->isActive());
}

void TestDiagnoseWindow::presenceColours_data()
{
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("frames");
    // The rows vary whether detector 4 is expected and which frames arrive. An expected detector
    // turns column 0 aqua, and the "d2 set" row turns column 4 yellow.
    QTest::addColumn<QList<QColor>>("backgrounds"); // columns 0, 1, 3, 4, 5, 6
    QTest::addColumn<QColor>("numberColour");
    QTest::addColumn<QColor>("statusColour");

    const QColor white(255, 255, 255), aqua(0, 255, 255), pale(250, 252, 186), yellow(255, 255, 0),
        silver(192, 192, 192), red(255, 0, 0), green(0, 128, 0);
    QTest::newRow("expected and present")
        << true << frameBytes({2, 0, 4, 0, 0, 0, 0})
        << QList<QColor>{aqua, pale, silver, silver, silver, silver} << green << green;
    QTest::newRow("missing, not expected")
        << false << QByteArray() << QList<QColor>{white, pale, silver, silver, silver, silver}
        << red << red;
    QTest::newRow("d2 set") << false << frameBytes({2, 0, 4, 2, 0, 0, 0})
                            << QList<QColor>{white, pale, silver, yellow, silver, silver} << green
                            << green;
}

void TestDiagnoseWindow::presenceColours()
{
    QFETCH(bool, expected);
    QFETCH(QByteArray, frames);
    QFETCH(QList<QColor>, backgrounds);

    DiagnoseFixture t;
    setCells(*t.window, {{32, expected ? 0x08 : 0x00}}); // detector 4
    t.open();
    t.click("ButStart");
    t.receive(frames);
    t.grid()->setCurrentCell(10, 8); // away from row 4

    // The image is grabbed from the viewport, so pixelOf's visualRect coordinates match it.
    const QImage image = t.grid()->viewport()->grab().toImage();
    const QList<int> columns{0, 1, 3, 4, 5, 6};
    for (qsizetype i = 0; i < columns.size(); ++i)
        QCOMPARE(pixelOf(image, t.grid(), columns[i], 4), backgrounds[i]);
    // Header cells paint silver.
    QCOMPARE(pixelOf(image, t.grid(), 5, 0), QColor(192, 192, 192));
    // Only an expected detector gets ">" in column 0.
    QCOMPARE(t.grid()->cell(0, 4), expected ? QStringLiteral(">") : QString());

    // lookOf is asked with a plain white-on-black look to show what the delegate overrides. Number
    // and status text colours follow the row, the status background stays white, and header column
    // 7 text is navy (0, 0, 128). The number column uses Arial while the status column does not.
    auto* delegate = static_cast<PresenceCellDelegate*>(t.grid()->itemDelegate());
    const PresenceCellDelegate::Look normal{Qt::white, Qt::black, false};
    QTEST(delegate->lookOf(1, 4, normal).text, "numberColour");
    QTEST(delegate->lookOf(2, 4, normal).text, "statusColour");
    QCOMPARE(delegate->lookOf(2, 4, normal).background, QColor(Qt::white));
    QCOMPARE(delegate->lookOf(7, 0, normal).text, QColor(0, 0, 128));
    QVERIFY(delegate->lookOf(1, 4, normal).arial);
    QVERIFY(!delegate->lookOf(2, 4, normal).arial);
}

void TestDiagnoseWindow::logColumnToggles()
{
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    // RBlog lets clicks in column 9 toggle a row's log mark.
    t.tick("RBlog", true);
    t.click("ButStart");
    PresenceGrid* grid = t.grid();
    // Clicks the centre of the cell's visual rect, given in viewport coordinates.
    const auto clickCell = [grid](int column, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };

    // The first click turns "*" into "-", and a later report for detector 5 is no longer logged.
    clickCell(9, 5);
    QCOMPARE(grid->cell(9, 5), QStringLiteral("-"));
    t.receive(report5);
    QVERIFY(t.logLines().isEmpty());
    // A second click on the selected cell selects it again.
    clickCell(9, 5);
    QCOMPARE(grid->cell(9, 5), QStringLiteral("*"));
    // Once the mark is back, a frame logs one line again.
    t.receive(frameBytes({2, 0, 5, 5, 129, 3, 0}));
    QCOMPARE(t.logLines().size(), 1);

    // Arrow keys into the column toggle too; other columns and the header do nothing.
    clickCell(8, 6);
    // Right from column 8 moves into column 9 of row 6 and toggles it. Down then moves to row 7
    // and toggles that, while row 6 stays "-".
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->cell(9, 6), QStringLiteral("-"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->cell(9, 7), QStringLiteral("-"));
    QCOMPARE(grid->cell(9, 6), QStringLiteral("-"));
    // The header cell keeps "log", and a click in row 1's status column leaves its mark "*".
    clickCell(9, 0);
    QCOMPARE(grid->cell(9, 0), QStringLiteral("log"));
    clickCell(2, 1);
    QCOMPARE(grid->cell(9, 1), QStringLiteral("*"));

    // Typed text only shows until the row is rewritten; a typed-over number comes back.
    grid->item(3, 2)->setText(QStringLiteral("xyz"));
    grid->item(3, 1)->setText(QStringLiteral("99"));
    // Text typed over the number column is undone at once.
    QCOMPARE(grid->cell(1, 3), QStringLiteral("   03"));
    t.receive(frameBytes({2, 0, 3, 0, 0, 0, 0}));
    QCOMPARE(grid->cell(2, 3), QStringLiteral("anwesend"));
    // The record for detector 3 keeps its log mark after the row is rewritten.
    QVERIFY(t.diag->records().now(3).logMark);
}

void TestDiagnoseWindow::adoption_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QByteArray>("frames");
    // The cells column holds the EDATA cells 32 to 35 as they are after answering.
    QTest::addColumn<QList<int>>("cells"); // 32..35 afterwards

    const QByteArray heard3And17 =
        frameBytes({2, 0, 3, 0, 0, 0, 0}) + frameBytes({2, 0, 17, 0, 0, 0, 0}) +
        frameBytes({2, 0, 9, 0, 0, 0, 0}) + frameBytes({1, 1, 0, 0, 1, 0, 0}); // 9 missing again
    QTest::newRow("yes") << QMessageBox::Yes << heard3And17 << QList<int>{4, 0, 1, 0};
    QTest::newRow("yes before any frame")
        << QMessageBox::Yes << QByteArray() << QList<int>{0, 0, 0, 0};
    // Closing the question box answers Cancel.
    for (const auto answer : {QMessageBox::No, QMessageBox::Cancel})
        QTest::newRow(answer == QMessageBox::No ? "no" : "cancel")
            << answer << heard3And17 << QList<int>{0x81, 0, 0x40, 0xff};
}

void TestDiagnoseWindow::adoption()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QByteArray, frames);
    QFETCH(QList<int>, cells);

    DiagnoseFixture t;
    // Cells 32, 34 and 35 hold the expected list before the run; showdata brings the main window
    // up to date with them.
    setCells(*t.window, {{32, 0x81}, {34, 0x40}, {35, 0xff}});
    t.window->showdata();
    const ImageArray& e = t.window->image.EDATA;
    // A full copy, so the test can show that no cell outside 32 to 35 changes.
    const ImageArray before = e;
    t.open();
    t.click("ButStart");
    t.receive(frames);
    t.fake.answer = answer;
    // Drops the beeps counted so far, so only the adoption's own beeps are counted.
    t.fake.takeBeeps();
    t.click("ButUebernahme");

    QCOMPARE(t.fake.questions.last(),
             QStringLiteral("die erkannten Melder in Soll-Anwesenheitsliste übernehmen ?"));
    QCOMPARE((QList<int>{e[32], e[33], e[34], e[35]}), cells);
    const bool adopted = answer == QMessageBox::Yes;
    // A refused adoption beeps once; an accepted one stays silent.
    QCOMPARE(t.fake.takeBeeps(), adopted ? 0 : 1);
    for (int cell = 0; cell < 128; ++cell)
        if (cell < 32 || cell > 35)
            QCOMPARE(e[std::size_t(cell)], before[std::size_t(cell)]);

    // The main window's CB1 to CB32 boxes and the grid's ">" marks must list the same detectors.
    QStringList ticked, marked;
    for (int n = 1; n <= 32; ++n) {
        if (t.window->findChild<QCheckBox*>(QStringLiteral("CB%1").arg(n))->isChecked())
            ticked << QString::number(n);
        if (t.grid()->cell(0, n) == QLatin1String(">"))
            marked << QString::number(n);
    }
    // Yes with no frames empties the list; No and Cancel keep the list set up before the run.
    const QStringList expectedList =
        adopted ? (frames.isEmpty() ? QStringList() : QStringList{"3", "17"})
                : QStringList{"1", "8", "23", "25", "26", "27", "28", "29", "30", "31", "32"};
    QCOMPARE(ticked, expectedList);
    QCOMPARE(marked, expectedList);
    if (adopted)
        QCOMPARE(t.diag->focusWidget(), t.control("ButExit"));
}

void TestDiagnoseWindow::clearLog_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
    QTest::newRow("cancel or closed") << QMessageBox::Cancel;
}

void TestDiagnoseWindow::clearLog()
{
    QFETCH(QMessageBox::StandardButton, answer);
    DiagnoseFixture t;
    t.open();
    t.click("ButStart");
    t.receive(report5);
    const QStringList before = t.logTexts();
    t.fake.answer = answer;
    t.click("Butclear");
    QCOMPARE(t.fake.questions, QStringList{QStringLiteral("clear window ?")});
    // report5 gave a start line and info5, so two lines remain unless the answer was Yes; any
    // other answer beeps once.
    QCOMPARE(t.logLines().size(), answer == QMessageBox::Yes ? 0 : 2);
    QCOMPARE(t.fake.takeBeeps(), answer == QMessageBox::Yes ? 0 : 1);
    // The log goes on after clearing.
    t.receive(report5);
    QCOMPARE(t.logTexts().last(), info5);
    if (answer != QMessageBox::Yes)
        return;
    // Clearing is an edit like any other: Ctrl+Z brings the lines back, ahead of
    // those that came since, and Ctrl+Y clears them again.
    const QStringList since = t.logTexts();
    LogView* log = t.log();
    QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
    // Undo puts the cleared lines back ahead of the lines that came since.
    QCOMPARE(t.logTexts(), before + since);
    QTest::keyClick(log, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(t.logTexts(), since);
}

void TestDiagnoseWindow::saveLog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RK5E.log"));
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.tick("CBshowtime", false);
    t.click("ButStart");
    // Two frames give two lines; with time stamps and command lines off, the file holds just their
    // texts.
    t.receive(report5 + frameBytes({3, 1, 1, 2, 0, 0, 0}));

    // Queues the path the file dialog will return.
    t.fake.fileAnswers = {path};
    t.click("Button3");
    // Waits for the save, which runs in the background.
    QVERIFY(t.savesDone());
    const FileDialogSettings& asked = t.fake.dialogs.last();
    QCOMPARE(asked.title, QStringLiteral("Datei Speichern"));
    QCOMPARE(asked.fileName, QStringLiteral("RK5E.log"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("log"));
    // The filter lists pairs of description and pattern, separated by "|".
    QCOMPARE(asked.filter,
             QStringLiteral("RKE5-Empfangs-Logdatei (*.log)|*.log|alle Dateien (*.*)|*.*"));
    QVERIFY(asked.save);
    QCOMPARE(t.fake.takeBeeps(), 0);
    // The file holds Latin-1 text with CRLF line ends.
    const QByteArray written =
        info5.toLatin1() + "\r\n SYSTEM-INFO RESET  (RK5E-Firmware:1.02)\r\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    file.close();

    // Cancelled: a beep, nothing written; the dialog keeps the last file.
    t.receive(report5);
    // An empty answer means the dialog was cancelled.
    t.fake.fileAnswers = {QString()};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QCOMPARE(t.fake.takeBeeps(), 1);
    // The next dialog offers the full previous path as its file name.
    QCOMPARE(t.fake.dialogs.last().fileName, path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    file.close();

    // Saved over: the whole log replaces the file.
    t.fake.fileAnswers = {path};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole log, including the line received since, replaces the file.
    QCOMPARE(file.readAll(), written + info5.toLatin1() + "\r\n");
    file.close();

    // A folder cannot be written over.
    t.fake.fileAnswers = {dir.path()};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QCOMPARE(t.fake.takeBeeps(), 1);

#ifdef Q_OS_UNIX
    // A write that fails half-way (file size limit, as a full disk) leaves the old file.
    for (int i = 0; i < 200; ++i)
        t.receive(report5);
    {
        // The limit holds only inside this block and is lifted when it leaves scope.
        const FileSizeLimit limit(1000);
        t.fake.fileAnswers = {path};
        t.click("Button3");
        QVERIFY(t.savesDone());
    }
    QCOMPARE(t.fake.takeBeeps(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written + info5.toLatin1() + "\r\n");
    // The failed write leaves no second file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("RK5E.log")});
#endif
}

void TestDiagnoseWindow::boxesOpenOverTheModalWindow()
{
    // A box the main window asks for while the modal diagnosis is open would be
    // blocked behind it; it opens over the diagnosis instead.
    DiagnoseFixture t;
    // Without a modal window open, boxes take the main window as parent.
    QCOMPARE(dialogParent(t.window.get()), t.window.get());
    t.open();
    QCOMPARE(QApplication::activeModalWidget(), t.diag);
    // While the modal diagnosis is open, they take the diagnosis instead; the log view parents its
    // own boxes.
    QCOMPARE(dialogParent(t.window.get()), t.diag);
    QCOMPARE(dialogParent(t.log()), t.log());
    t.diag->close();
    QCOMPARE(dialogParent(t.window.get()), t.window.get());
}

// The run goes on while the log is written: the file holds the log as it was at
// the click, and the line under the info line tells when it is written.
void TestDiagnoseWindow::saveInBackground()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RK5E.log"));
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.tick("CBshowtime", false);
    t.click("ButStart");
    t.receive(report5);
    auto* notice = t.control<QLabel>("infodetail");

    t.fake.fileAnswers = {path};
    t.click("Button3");
    // A frame received after the click reaches the log (two lines) but not the file, which holds
    // only the one line present at the click.
    t.receive(report5);
    QVERIFY(t.savesDone());
    QCOMPARE(t.logLines().size(), 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), info5.toLatin1() + "\r\n");
    // The notice gives the native path and the line count.
    QCOMPARE(notice->text(), QStringLiteral("Log-Datei gespeichert: ") +
                                 QDir::toNativeSeparators(path) + QStringLiteral(" (1 Zeile)"));
    QVERIFY(notice->isVisible());
    QCOMPARE(t.info(), QStringLiteral("Daten werden eingelesen an COM1"));
    QCOMPARE(t.fake.takeBeeps(), 0);

    // A failed save beeps and says so in red.
    t.fake.fileAnswers = {dir.path()};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QCOMPARE(t.fake.takeBeeps(), 1);
    QVERIFY(notice->text().startsWith(QStringLiteral("Log-Datei nicht gespeichert: ") +
                                      QDir::toNativeSeparators(dir.path())));
    // The failure notice is painted red.
    QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// Old lines cannot move to disk: they stay in memory, and the window says so
// until the disk takes them again.
void TestDiagnoseWindow::fullDiskUnderLog()
{
#ifdef Q_OS_UNIX
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.tick("CBshowtime", false);
    // A 64 KiB memory limit makes the log move old lines to disk.
    t.log()->setMemoryLimit(64 * 1024);
    t.click("ButStart");
    auto* notice = t.control<QLabel>("diskstate");
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());
    QByteArray frames;
    // i % 32 cycles through detectors 1 to 32, and i % 256 varies the data byte.
    for (int i = 0; i < 10000; ++i)
        frames += frameBytes({2, 0, 1 + i % 32, i % 256, 0, 3, 0});
    {
        // While the 1000-byte file limit holds, disk writes fail, so all 20000 lines stay in
        // memory and the notice shows.
        const FileSizeLimit full(1000);
        t.receive(frames + frames);
    }
    QCOMPARE(t.log()->lines().size(), 20000);
    QCOMPARE(t.log()->lines().linesOnDisk(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("Datenträger voll: das Log wird im Arbeitsspeicher gehalten"));

    // With the limit lifted, the next batch moves lines to disk and the notice hides.
    t.receive(frames);
    QCOMPARE(t.log()->lines().size(), 30000);
    QVERIFY(t.log()->lines().linesOnDisk() > 0);
    QVERIFY(!notice->isVisible());
    QCOMPARE(t.logLines().at(19999), QStringLiteral("INFO  Melder:16 Data:00001111 a1:000 a2:003"));
#endif
}

// What a screen reader finds: the log by name with its text and caret, the
// presence table by name with its headers as the grid shows them, and every
// input control named.
void TestDiagnoseWindow::screenReader()
{
    DiagnoseFixture t;
    t.open();
    // The window must be exposed before its accessibility interfaces answer.
    QVERIFY(QTest::qWaitForWindowExposed(t.diag));
    LogView* log = t.log();
    log->appendLine(QStringLiteral("first"));
    log->appendLine(QStringLiteral("second"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(log);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Log"));
    QCOMPARE(a->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = a->textInterface();
    QVERIFY(text);
    // The lines are joined with "\n": 5 + 1 + 6 gives 12 characters.
    QCOMPARE(text->characterCount(), 12);
    QCOMPARE(text->text(0, 12), QStringLiteral("first\nsecond"));
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_Down);
    QTest::keyClick(log, Qt::Key_Right);
    QCOMPARE(text->cursorPosition(), 7);
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("second"));
    // The line "second" spans offsets 6 to 12, with the end exclusive.
    QCOMPARE(start, 6);
    QCOMPARE(end, 12);
    QCOMPARE(text->textBeforeOffset(7, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("first\n"));
    text->setCursorPosition(2);
    QCOMPARE(log->caretLine(), 0);
    QCOMPARE(log->caretColumn(), 2);

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(t.grid());
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Anwesenheit der Melder"));
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table);
    // These are the header texts without the leading spaces the grid cells show, such as " Status"
    // and " a1".
    const QStringList headers{"", "M#", "Status", "d1", "d2", "d3", "d4", "a1", "a2", "log"};
    for (int column = 0; column < Diag::gridColumns; ++column) {
        QCOMPARE(table->columnDescription(column), headers[column]);
        QAccessibleTableCellInterface* cell = table->cellAt(5, column)->tableCellInterface();
        const QList<QAccessibleInterface*> header = cell->columnHeaderCells();
        QCOMPARE(header.size(), 1);
        QCOMPARE(header.first()->text(QAccessible::Name), headers[column]);
    }
    QCOMPARE(table->rowDescription(5), QStringLiteral("Melder 5"));

    // Every button, check box and radio button of the form has a name of its own.
    QStringList names;
    for (QAbstractButton* button : t.diag->findChildren<QAbstractButton*>()) {
        if (button->objectName().isEmpty())
            continue; // the table's corner
        const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(button->objectName()));
        // No two controls share an accessible name.
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
}

// Builds the application and runs every test slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestDiagnoseWindow)
#include "tst_diagnosewindow.moc"
