/*
 * Checks how the programs start, both from outside and in process. The built RK5E, RK5E_DE16,
 * TLWX22 and rk5ctl programs, plus rk5sim when its path is defined, are run as child processes
 * with --help, -h and --version and no display. The three window programs are run with no display
 * or one that cannot be reached. parseProgramArguments is given command lines directly, and
 * loadStartFile loads a named file into a receiver window. The program paths come from the *_PATH
 * macros, so those programs must be built before this test runs.
 */
#include "configvalues/configfile.h"
#include "frame/appstart.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The command line of the window programs, and help and version of all five
// programs.
class TestProgramStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void noDisplayEndsWithOneLine_data();
    void noDisplayEndsWithOneLine();
    void programArguments_data();
    void programArguments();
    void startFile_data();
    void startFile();

private:
    // Answers the save dialog, records what it proposed and counts beeps.
    FakePlatform fake;
};

void TestProgramStart::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    const QList<std::pair<const char*, QString>> programs{
        {"RK5E", QStringLiteral(RK5E_PATH)},     {"RK5E_DE16", QStringLiteral(RK5E_DE16_PATH)},
        {"TLWX22", QStringLiteral(TLWX22_PATH)}, {"rk5ctl", QStringLiteral(RK5CTL_PATH)},
#ifdef RK5SIM_PATH
        {"rk5sim", QStringLiteral(RK5SIM_PATH)},
#endif
    };
    for (const auto& [name, path] : programs) {
        const QString man = QStringLiteral("man ") + QLatin1String(name);
        QTest::addRow("%s --help", name) << path << "--help" << man;
        QTest::addRow("%s -h", name) << path << "-h" << man;
        // --version must print the program's name followed by a space, and help must name its man
        // page.
        QTest::addRow("%s --version", name) << path << "--version" << QString(name) + ' ';
    }
}

// With no display to connect to, a program that created its application object
// before looking at the option would abort.
void TestProgramStart::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables removed and xcb forced, no display can be reached; the option
    // must be answered before the program needs one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {option});
    // Allows each child process 30 s to finish.
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    // Anything on stderr, such as a warning about the display, fails the row.
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    // The output must not refer to a README.
    QVERIFY2(!out.contains(QLatin1String("README")), qPrintable(out));
}

void TestProgramStart::noDisplayEndsWithOneLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("display"); // empty: not set
    QTest::addColumn<QString>("expected");
    const QList<std::pair<const char*, QString>> programs{
        {"RK5E", QStringLiteral(RK5E_PATH)},
        {"RK5E_DE16", QStringLiteral(RK5E_DE16_PATH)},
        {"TLWX22", QStringLiteral(TLWX22_PATH)},
    };
    for (const auto& [name, path] : programs) {
        QTest::addRow("%s, no DISPLAY", name)
            << path << QString()
            << name + QStringLiteral(": keine grafische Anzeige erreichbar (DISPLAY nicht "
                                     "gesetzt, WAYLAND_DISPLAY nicht gesetzt)");
        // No X server answers there: a session over SSH without forwarding.
        QTest::addRow("%s, DISPLAY out of reach", name)
            << path << ":4093"
            << name + QStringLiteral(": keine grafische Anzeige erreichbar (DISPLAY=:4093, "
                                     "WAYLAND_DISPLAY nicht gesetzt)");
    }
}

// Without a display a window program ends at once with exit status 1 and one line
// saying so, instead of Qt's abort.
void TestProgramStart::noDisplayEndsWithOneLine()
{
    QFETCH(QString, program);
    QFETCH(QString, display);
    QFETCH(QString, expected);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM is removed as well, so the program's own platform choice is tested.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program);
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // Exactly one line on stderr, ending in a newline.
    QCOMPARE(err, expected + QLatin1Char('\n'));
}

void TestProgramStart::programArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{} << false << false << QString();
    QTest::newRow("a file") << QStringList{"a.e01"} << false << false << "a.e01";
    // --trace takes the next argument as its value, so t.log is not taken as the file.
    QTest::newRow("the trace's file is no file to load")
        << QStringList{"--trace", "t.log", "a.e01"} << false << false << "a.e01";
    QTest::newRow("trace with =") << QStringList{"--trace=t.log"} << false << false << QString();
    QTest::newRow("unknown options pass, the first file counts")
        << QStringList{"--what", "-x", "b.e01", "c.e01"} << false << false << "b.e01";
    // After "--", "--help" is a file name and sets no flag.
    QTest::newRow("-- ends the options")
        << QStringList{"--", "--help", "x"} << false << false << "--help";
    // -h after a file still sets help and keeps the file.
    QTest::newRow("-h") << QStringList{"a.e01", "-h"} << true << false << "a.e01";
    QTest::newRow("--help") << QStringList{"--help"} << true << false << QString();
    QTest::newRow("--version") << QStringList{"--version"} << false << true << QString();
}

void TestProgramStart::programArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(QString, file);
    const ProgramArguments parsed =
        parseProgramArguments(QStringList{QStringLiteral("RK5E")} + arguments);
    QCOMPARE(parsed.help, help);
    QCOMPARE(parsed.version, version);
    QCOMPARE(parsed.file, file);
}

void TestProgramStart::startFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("good");
    // "{dir}" is replaced by the temporary folder; the relative row relies on the working folder
    // being set to that folder.
    QTest::newRow("absolute path") << "{dir}/start.e01" << true;
    QTest::newRow("relative to the working folder") << "start.e01" << true;
    QTest::newRow("missing file") << "{dir}/missing.e01" << false;
    QTest::newRow("no configuration file") << "{dir}/junk.e01" << false;
}

// The file named on the command line goes the way of Datei -> Laden: the same
// image, messages, beep, status bar and save dialog name.
void TestProgramStart::startFile()
{
    QFETCH(QString, name);
    QFETCH(bool, good);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ImageArray cells = randomImage();
    QStringList lines;
    // Writes each cell as one decimal line, encoded with ConfigFile::encode.
    for (std::uint8_t cell : cells)
        lines << QString::number(cell);
    QFile file(dir.filePath(QStringLiteral("start.e01")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ConfigFile::encode(lines));
    file.close();
    QFile junk(dir.filePath(QStringLiteral("junk.e01")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // A file that is not a configuration, used by the row where the load must fail.
    junk.write("not a configuration\n");
    junk.close();
    name.replace(QStringLiteral("{dir}"), dir.path());
    // The working folder is restored right after loading, so later tests see the one they started
    // with.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    ToolWindow t(Tool::Receiver);
    // The image before loading, which a failed load must leave as it is.
    const ImageArray untouched = t.window->image.EDATA;
    // Drops the beeps from building the window, so only the load's beeps are counted.
    fake.takeBeeps();
    loadStartFile(*t.window, {QStringLiteral("RK5E"), name});
    QDir::setCurrent(before);

    const QString info = t.text("info");
    const QString shownFile = t.text("SB1Panel1");
    // Queues an empty answer for the save dialog; only the name the dialog proposed is read from
    // fake.dialogs.
    fake.fileAnswers << QString();
    t.control<QAction>("Speichern1")->trigger();
    const QString proposed = fake.dialogs.last().fileName;
    if (good) {
        // afterRefresh gives the cells as the receiver's refresh changes them.
        QCOMPARE(t.window->image.EDATA, afterRefresh(Tool::Receiver, cells));
        QCOMPARE(info, QStringLiteral(" Datei geladen "));
        QCOMPARE(fake.takeBeeps(), 0);
        // Even for the relative row, the status bar and the save dialog show the absolute path, so
        // the name was resolved against the working folder when the file was loaded.
        QCOMPARE(shownFile, file.fileName());
        QCOMPARE(proposed, file.fileName());
    } else {
        QCOMPARE(t.window->image.EDATA, untouched);
        QCOMPARE(info, QStringLiteral(" Fehler bei \"Datei laden!\""));
        QCOMPARE(fake.takeBeeps(), 1);
        QCOMPARE(shownFile, QStringLiteral("neue datei.e01"));
        // A failed load keeps the new-file name in the status bar, while the save dialog proposes
        // default.e01.
        QCOMPARE(proposed, QStringLiteral("default.e01"));
    }
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
