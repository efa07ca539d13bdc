#include "diagnosewindow.h"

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
    void logPastMemoryLimitSavedWhole();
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

QTEST_MAIN(TestDiagnoseLog)
#include "tst_diagnoselog.moc"
