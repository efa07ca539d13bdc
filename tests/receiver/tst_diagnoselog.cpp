#include "tests/receiver/diagnosewindow.h"

#include <QBuffer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

// The diagnostic log as a text field: notes typed into it, following new lines,
// and lines that moved to disk edited and saved whole.
namespace {

const QString info5 = QStringLiteral("INFO  Melder:05 Data:00000101 a1:128 a2:003");
const QByteArray report5 = frameBytes({2, 0, 5, 5, 128, 3, 0});

} // namespace

class TestDiagnoseLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typingInLog_data();
    void typingInLog();
    void longLineScrollsSideways();
    void notesDuringRun();
    void followingResumes();
    void arrivingLinesRepaintOnlyTheLines();
    void logPastMemoryLimitSavedWhole();
    void undoAndRedo_data();
    void undoAndRedo();
    void undoKeepsArrivingLines();
    void undoHistoryBounded();
};

namespace {

// A log view on its own, filled with `lines` and with the keyboard focus.
struct LogFixture
{
    explicit LogFixture(const QStringList& lines = {})
    {
        view.resize(300, 120);
        for (const QString& line : lines)
            view.appendLine(line);
        view.show();
        view.setFocus();
    }
    QStringList lines() const
    {
        QStringList texts;
        for (qsizetype i = 0; i < view.lines().size(); ++i)
            texts << view.lines().line(i);
        return texts;
    }
    LogView view;
};

// Counts the paint events a widget gets while it lives.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

QTestEventList keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list)
{
    QTestEventList events;
    for (const auto& [key, modifiers] : list)
        events.addKeyClick(key, modifiers);
    return events;
}

} // namespace

void TestDiagnoseLog::typingInLog_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QStringList>("after");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

    QTestEventList typeNote;
    typeNote.addKeyClicks(QStringLiteral("Tor 3 offen"));
    QTest::newRow("type into an empty log")
        << QStringList{} << typeNote << QStringList{QStringLiteral("Tor 3 offen")};
    QTestEventList noteBelow = keys({{Qt::Key_End, ctrl}, {Qt::Key_Return, none}});
    noteBelow.addKeyClicks(QStringLiteral("x"));
    QTest::newRow("Enter at the end adds a line")
        << QStringList{"a", "b"} << noteBelow << QStringList{"a", "b", "x"};
    QTest::newRow("Enter splits a line") << QStringList{"abcd"}
                                         << keys({{Qt::Key_Home, ctrl},
                                                  {Qt::Key_Right, none},
                                                  {Qt::Key_Right, none},
                                                  {Qt::Key_Return, none}})
                                         << QStringList{"ab", "cd"};
    QTest::newRow("Backspace deletes a character")
        << QStringList{"abc"} << keys({{Qt::Key_End, ctrl}, {Qt::Key_Backspace, none}})
        << QStringList{"ab"};
    QTest::newRow("Backspace at a line's start joins it to the one above")
        << QStringList{"ab", "cd", "ef"}
        << keys({{Qt::Key_Home, ctrl}, {Qt::Key_Down, none}, {Qt::Key_Backspace, none}})
        << QStringList{"abcd", "ef"};
    QTest::newRow("Delete at a line's end joins the next")
        << QStringList{"ab", "cd"}
        << keys({{Qt::Key_Home, ctrl}, {Qt::Key_End, none}, {Qt::Key_Delete, none}})
        << QStringList{"abcd"};
    QTest::newRow("Delete removes an empty line")
        << QStringList{"ab", "", "cd"}
        << keys({{Qt::Key_Home, ctrl}, {Qt::Key_Down, none}, {Qt::Key_Delete, none}})
        << QStringList{"ab", "cd"};
    QTest::newRow("a selection over lines is deleted") << QStringList{"one", "two", "three"}
                                                       << keys({{Qt::Key_Home, ctrl},
                                                                {Qt::Key_Right, none},
                                                                {Qt::Key_Down, shift},
                                                                {Qt::Key_Down, shift},
                                                                {Qt::Key_Delete, none}})
                                                       << QStringList{"ohree"};
    QTestEventList replaceAll = keys({{Qt::Key_A, ctrl}});
    replaceAll.addKeyClicks(QStringLiteral("n"));
    QTest::newRow("typing replaces the selection")
        << QStringList{"a", "b"} << replaceAll << QStringList{"n"};
    QTest::newRow("everything selected and deleted")
        << QStringList{"a", "b"} << keys({{Qt::Key_A, ctrl}, {Qt::Key_Backspace, none}})
        << QStringList{};
}

void TestDiagnoseLog::typingInLog()
{
    QFETCH(QStringList, before);
    QFETCH(QTestEventList, events);
    QFETCH(QStringList, after);
    LogFixture f(before);
    events.simulate(&f.view);
    QCOMPARE(f.lines(), after);
}

void TestDiagnoseLog::longLineScrollsSideways()
{
    LogFixture f({QString(300, QLatin1Char('x')) + QStringLiteral("END"), QStringLiteral("b")});
    QScrollBar* across = f.view.horizontalScrollBar();
    QVERIFY(across->maximum() > 0);
    QCOMPARE(across->value(), 0);
    QTest::keyClick(&f.view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&f.view, Qt::Key_End);
    // The end of the line is in view, and the caret after it.
    QCOMPARE(f.view.caretColumn(), 303);
    const int endX = f.view.fontMetrics().horizontalAdvance(f.lines().first());
    QVERIFY(endX - across->value() <= f.view.viewport()->width());
    QVERIFY(endX - across->value() > 0);
}

void TestDiagnoseLog::notesDuringRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edited.log"));
    DiagnoseFixture t;
    t.open();
    QVERIFY(QTest::qWaitForWindowActive(t.diag));
    t.tick("CBcommand", false);
    t.tick("CBshowtime", false);
    t.click("ButStart");
    t.receive(report5 + report5);

    // A note added after the first line, and one typed onto the end of the second.
    LogView* log = t.log();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(2, 3));
    QTest::keyClick(log, Qt::Key_End);
    QTest::keyClick(log, Qt::Key_Return);
    // Typed as a keyboard layout with umlauts sends it: the key's text.
    for (const QChar c : QStringLiteral("Tür offen")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(log, &press);
    }
    QTest::keyClick(log, Qt::Key_Down);
    QTest::keyClick(log, Qt::Key_End);
    QTest::keyClicks(log, QStringLiteral(" !"));
    // Lines keep coming after the last line, the note stays where it was typed.
    t.receive(report5);
    QCOMPARE(t.logLines(), (QStringList{info5, QStringLiteral("Tür offen"),
                                        info5 + QStringLiteral(" !"), info5}));
    QCOMPARE(log->caretLine(), 2);
    t.fake.fileAnswers = {path};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), info5.toLatin1() + "\r\nT\xfcr offen\r\n" + info5.toLatin1() +
                                 " !\r\n" + info5.toLatin1() + "\r\n");
}

void TestDiagnoseLog::followingResumes()
{
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    LogView* log = t.log();
    QScrollBar* bar = log->verticalScrollBar();
    const auto atEnd = [bar] { return bar->value() == bar->maximum(); };
    t.click("ButStart");
    for (int i = 0; i < 200; ++i)
        log->appendLine(QString::number(i));
    QVERIFY(bar->maximum() > 0);
    QVERIFY(atEnd());

    // An edit holds the view where the user types, across STOP.
    QTest::keyClick(log, Qt::Key_PageUp);
    QTest::keyClicks(log, QStringLiteral("Notiz"));
    QVERIFY(!log->isFollowing());
    t.click("ButStop");
    log->appendLine(QStringLiteral("more"));
    QVERIFY(!atEnd());
    // START follows again.
    t.click("ButStart");
    log->appendLine(QStringLiteral("more"));
    QVERIFY(atEnd());

    // So does Ctrl+End after an edit, and scrolling to the bottom after scrolling back.
    QTest::keyClick(log, Qt::Key_Up);
    QTest::keyClicks(log, QStringLiteral("x"));
    log->appendLine(QStringLiteral("more"));
    QVERIFY(!atEnd());
    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    log->appendLine(QStringLiteral("more"));
    QVERIFY(atEnd());
    bar->setValue(10);
    log->appendLine(QStringLiteral("more"));
    QCOMPARE(bar->value(), 10);
    bar->setValue(bar->maximum());
    log->appendLine(QStringLiteral("last"));
    QVERIFY(atEnd());
    QCOMPARE(log->lines().line(log->lines().size() - 1), QStringLiteral("last"));
}

// Lines arriving while the log follows them repaint the lines, not the log's
// frame, its bars' containers or the window behind it: at the line's full frame
// rate those repaints cost several times the lines themselves.
void TestDiagnoseLog::arrivingLinesRepaintOnlyTheLines()
{
    QWidget window;
    window.resize(320, 140);
    auto* view = new LogView(&window);
    view->setGeometry(10, 10, 300, 120);
    // A long line shows the horizontal bar, as in the diagnostic window.
    view->appendLine(QString(300, QLatin1Char('x')));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    PaintCounter behind(&window);
    PaintCounter frame(view);
    PaintCounter lines(view->viewport());
    const int arriving = 200;
    for (int i = 0; i < arriving; ++i) {
        view->appendLine(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
    }
    QTest::qWait(100);
    QVERIFY(lines.count > 0);
    // The vertical bar shows the growth a few times a second, and its frame
    // with it; never once a line.
    QVERIFY2(behind.count < arriving / 5, qPrintable(QString::number(behind.count)));
    QVERIFY2(frame.count < arriving / 5, qPrintable(QString::number(frame.count)));
}

void TestDiagnoseLog::logPastMemoryLimitSavedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.log"));
    DiagnoseFixture t;
    t.open();
    t.tick("CBcommand", false);
    t.tick("CBshowtime", false);
    LogView* log = t.log();
    log->setMemoryLimit(64 * 1024);
    t.click("ButStart");
    // Frames of detectors 1..32 in turn, each line its own.
    QByteArray frames;
    constexpr int count = 40000;
    for (int i = 0; i < count; ++i)
        frames += frameBytes({2, 0, 1 + i % 32, i % 256, i / 256 % 256, 3, 0});
    t.receive(frames);
    QCOMPARE(log->lines().size(), count);
    QVERIFY(log->lines().linesOnDisk() > count / 2);
    QVERIFY(log->lines().heldBytes() < 4 * 1024 * 1024);
    const QStringList shown = t.logLines();
    QCOMPARE(shown.first(), QStringLiteral("INFO  Melder:01 Data:00000000 a1:000 a2:003"));
    QCOMPARE(shown.at(count - 1), QStringLiteral("INFO  Melder:32 Data:00111111 a1:156 a2:003"));

    // A note in the oldest lines, which are on disk, and the whole log saved.
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(log, QStringLiteral("Anfang "));
    QTest::keyClick(log, Qt::Key_Return);
    t.fake.fileAnswers = {path};
    t.click("Button3");
    QVERIFY(t.savesDone());
    QCOMPARE(t.fake.takeBeeps(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> written = file.readAll().split('\n');
    QCOMPARE(written.size(), count + 2);
    QCOMPARE(written.at(0), QByteArray("Anfang \r"));
    for (int i = 0; i < count; ++i)
        QCOMPARE(written.at(i + 1), shown.at(i).toLatin1() + '\r');
    QVERIFY(written.last().isEmpty());
}

void TestDiagnoseLog::undoAndRedo_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QTestEventList>("edit"); // one undo step
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const QStringList lines{"one", "two", "three"};

    QTestEventList wipe = keys({{Qt::Key_A, ctrl}});
    wipe.addKeyClicks(QStringLiteral("n"));
    QTest::newRow("Ctrl+A then a key") << lines << wipe;
    QTest::newRow("Ctrl+A then Delete")
        << lines << keys({{Qt::Key_A, ctrl}, {Qt::Key_Delete, none}});
    QTestEventList word = keys({{Qt::Key_Home, ctrl}, {Qt::Key_End, none}});
    word.addKeyClicks(QStringLiteral(" Tor offen"));
    QTest::newRow("a typed word") << lines << word;
    QTest::newRow("Enter splits a line")
        << lines << keys({{Qt::Key_Home, ctrl}, {Qt::Key_Right, none}, {Qt::Key_Return, none}});
    QTest::newRow("Backspace joins lines")
        << lines << keys({{Qt::Key_Home, ctrl}, {Qt::Key_Down, none}, {Qt::Key_Backspace, none}});
    QTest::newRow("a selection over lines cut") << lines
                                                << keys({{Qt::Key_Home, ctrl},
                                                         {Qt::Key_Right, none},
                                                         {Qt::Key_Down, shift},
                                                         {Qt::Key_X, ctrl}});
    QTestEventList first = keys({{Qt::Key_End, ctrl}});
    first.addKeyClicks(QStringLiteral("x"));
    QTest::newRow("typing into an empty log") << QStringList{} << first;
}

// One Ctrl+Z takes an edit back whole, with the caret where it was; Ctrl+Y and
// Ctrl+Shift+Z make it again.
void TestDiagnoseLog::undoAndRedo()
{
    QFETCH(QStringList, before);
    QFETCH(QTestEventList, edit);
    LogFixture f(before);
    edit.simulate(&f.view);
    const QStringList after = f.lines();
    QVERIFY(after != before);
    const qsizetype caretLine = f.view.caretLine();
    const qsizetype caretColumn = f.view.caretColumn();

    for (const Qt::KeyboardModifiers redo :
         {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.lines(), before);
        QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier); // nothing more to undo
        QCOMPARE(f.lines(), before);
        QTest::keyClick(&f.view, redo == Qt::ControlModifier ? Qt::Key_Y : Qt::Key_Z, redo);
        QCOMPARE(f.lines(), after);
        QCOMPARE(f.view.caretLine(), caretLine);
        QCOMPARE(f.view.caretColumn(), caretColumn);
    }
}

// A night's log on disk, wiped by Ctrl+A and a key while lines keep arriving:
// Ctrl+Z brings every line back, and the lines that arrived stay after them.
void TestDiagnoseLog::undoKeepsArrivingLines()
{
    LogFixture f;
    f.view.setMemoryLimit(64 * 1024);
    QStringList night;
    for (int i = 0; i < 30000; ++i) {
        night << QStringLiteral("line %1").arg(i);
        f.view.appendLine(night.last());
    }
    QVERIFY(f.view.lines().linesOnDisk() > 8192);
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&f.view, QStringLiteral("z"));
    QCOMPARE(f.lines(), QStringList{"z"});
    for (int i = 0; i < 3; ++i)
        f.view.appendLine(QStringLiteral("new %1").arg(i));
    const QStringList arrived{"new 0", "new 1", "new 2"};

    QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.lines(), night + arrived);
    // Arriving lines are no steps: one more Ctrl+Z changes nothing.
    QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.lines().size(), night.size() + 3);
    QTest::keyClick(&f.view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.lines(), QStringList{"z"} + arrived);
    QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.lines(), night + arrived);

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(f.view.lines().writeTo(file));
    QCOMPARE(file.data().count('\n'), night.size() + 3);
}

// The history keeps its newest steps within its bounds; the log keeps every line.
void TestDiagnoseLog::undoHistoryBounded()
{
    LogFixture f({QStringLiteral("a")});
    f.view.setUndoLimits(3, 1024);
    for (const char* note : {"1", "2", "3", "4", "5"}) {
        QTest::keyClick(&f.view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&f.view, Qt::Key_Return);
        QTest::keyClicks(&f.view, QLatin1String(note));
    }
    // Each note is two steps (Enter, the text): the last three remain.
    QCOMPARE(f.view.undoSteps(), 3);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.lines(), (QStringList{"a", "1", "2", "3", ""}));

    // A step holding more than the bound in memory goes when the next one comes.
    QStringList big;
    for (int i = 0; i < 100; ++i)
        big << QString(50, QLatin1Char('x'));
    LogFixture g(big);
    g.view.setUndoLimits(100, 1024);
    QTest::keyClick(&g.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&g.view, Qt::Key_Delete);
    QCOMPARE(g.view.undoSteps(), 1);
    QTest::keyClicks(&g.view, QStringLiteral("y"));
    QCOMPARE(g.view.undoSteps(), 1);
    QTest::keyClick(&g.view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(g.lines().isEmpty());
    QVERIFY(g.view.lines().pieceBytesInMemory() <= 1024);
}

QTEST_MAIN(TestDiagnoseLog)
#include "tst_diagnoselog.moc"
