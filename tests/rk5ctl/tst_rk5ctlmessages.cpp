/*
 * Runs rk5ctl with command lines that must fail, and checks that each one exits with 2, writes
 * nothing to standard output, and writes exactly two lines to standard error: a German reason and
 * a pointer to the right help. A second test starts the help and painting commands without
 * XDG_RUNTIME_DIR and QT_QPA_PLATFORM, and checks that standard error mentions neither. The
 * temporary folder is used only as the children's config home.
 */
#include "tests/support/ctlrunner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// What rk5ctl says about its own command line, without a port: a refused
// command line in German with the way to the help, and no noise from Qt where
// the session has no runtime folder.
class TestRk5ctlMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusalsInGerman_data();
    void refusalsInGerman();
    void noRuntimeFolderWarning_data();
    void noRuntimeFolderWarning();

private:
    QTemporaryDir configHome;
};

void TestRk5ctlMessages::initTestCase()
{
    QVERIFY(configHome.isValid());
}

// The reason is only a prefix of the first line, but the help is the whole second line. Refusals
// at the top level point to the main help even when a command such as info or read was named. Only
// check, report, listen, survey and journal point to their own help.
void TestRk5ctlMessages::refusalsInGerman_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // the first line starts with it
    QTest::addColumn<QString>("help");   // the second line

    const QString main = QStringLiteral("rk5ctl --help nennt die Befehle und Optionen.");
    const QString check = QStringLiteral("rk5ctl check --help nennt die Regeln und Optionen.");
    const QString report = QStringLiteral("rk5ctl report --help nennt die Optionen.");
    const QString listen = QStringLiteral("rk5ctl listen --help nennt die Optionen.");
    const QString survey = QStringLiteral("rk5ctl survey --help nennt die Optionen.");
    const QString journal = QStringLiteral("rk5ctl journal --help nennt die Optionen.");
    QTest::newRow("no command") << QStringList{} << "rk5ctl: kein Befehl angegeben" << main;
    QTest::newRow("unknown command")
        << QStringList{"flash"} << "rk5ctl: unbekannter Befehl: flash" << main;
    QTest::newRow("unknown option")
        << QStringList{"info", "--bogus"} << "rk5ctl: unbekannte Option --bogus" << main;
    QTest::newRow("option without its value")
        << QStringList{"info", "--port"} << "rk5ctl: --port braucht einen Wert" << main;
    QTest::newRow("flag with a value")
        << QStringList{"info", "--json=1"} << "rk5ctl: --json nimmt keinen Wert" << main;
    QTest::newRow("read without a file")
        << QStringList{"read"} << "rk5ctl: read braucht genau eine Datei" << main;
    QTest::newRow("option of another command") << QStringList{"read", "x.e01", "--series"}
                                               << "rk5ctl: --series gilt nur für program" << main;
    QTest::newRow("ports opens no port")
        << QStringList{"ports", "--port", "COM1"} << "rk5ctl: ports nimmt kein --port" << main;
    QTest::newRow("check without a path")
        << QStringList{"check"} << "rk5ctl: check braucht mindestens einen PATH" << check;
    QTest::newRow("check's unknown option")
        << QStringList{"check", "--bogus", "."} << "rk5ctl: unbekannte Option --bogus" << check;
    QTest::newRow("report without -o")
        << QStringList{"report", "."} << "rk5ctl: report braucht -o FILE.pdf oder -o FILE.html"
        << report;
    QTest::newRow("report of another kind")
        << QStringList{"report", ".", "-o", "doku.txt"}
        << "rk5ctl: doku.txt: der Name des Dokuments endet auf .pdf oder .html" << report;
    QTest::newRow("listen for no time")
        << QStringList{"listen", "--duration", "5x"}
        << "rk5ctl: --duration: '5x' ist keine Zeit wie 90s, 45m, 8h oder 1h30m" << listen;
    QTest::newRow("listen's detectors")
        << QStringList{"listen", "--only-log", "40"}
        << "rk5ctl: --only-log: '40' ist keine Liste von Meldern 1..32" << listen;
    QTest::newRow("survey without a value") << QStringList{"survey", "x.log", "--timeline"}
                                            << "rk5ctl: --timeline braucht einen Wert" << survey;
    QTest::newRow("journal's date not as YYYY-MM-DD")
        << QStringList{"journal", "--since", "18.12.2026"}
        << "rk5ctl: --since braucht ein Datum JJJJ-MM-TT: 18.12.2026" << journal;
    QTest::newRow("journal's device kind")
        << QStringList{"journal", "--kind", "sensor"}
        << "rk5ctl: unbekanntes Gerät: sensor (eines von receiver, outputunit, detector)"
        << journal;
}

// Every refusal names its reason in German and where the help is: the command's
// own where it has one.
void TestRk5ctlMessages::refusalsInGerman()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QFETCH(QString, help);
    const CtlRun run = runCtl(QStringLiteral(RK5CTL_PATH), configHome.path(), arguments);
    // QVERIFY2 prints the whole of standard error when the status is wrong.
    QVERIFY2(run.status == 2, qPrintable(run.err));
    QCOMPARE(run.out, QString());
    // "reason\nhelp\n" splits into three parts, the last one empty, so any extra line changes the
    // count.
    const QStringList lines = run.err.split(QLatin1Char('\n'));
    QVERIFY2(lines.value(0).startsWith(reason), qPrintable(run.err));
    QCOMPARE(lines.value(1), help);
    QCOMPARE(lines.size(), 3); // and the final newline
}

void TestRk5ctlMessages::noRuntimeFolderWarning_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("report's help") << QStringList{"report", "--help"};
    QTest::newRow("listen's help") << QStringList{"listen", "--help"};
    QTest::newRow("survey's help") << QStringList{"survey", "--help"};
    QTest::newRow("check's help") << QStringList{"check", "--help"};
    // "OUT" is replaced by a temporary folder. This row writes a real PDF, so painting runs, not
    // only help text.
    QTest::newRow("a document written") << QStringList{"report", "OUT", "-o", "OUT/doku.pdf"};
}

// Without XDG_RUNTIME_DIR (a login over ssh, a container) the commands that
// paint say nothing about it.
void TestRk5ctlMessages::noRuntimeFolderWarning()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // replaceInStrings replaces substrings, so "OUT/doku.pdf" becomes the folder's path followed
    // by "/doku.pdf".
    arguments.replaceInStrings(QStringLiteral("OUT"), out.path());

    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // QT_QPA_PLATFORM is removed as well, so no platform setting of the test runner reaches the
    // child.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral(RK5CTL_PATH), arguments);
    // Closing standard input means a child that reads it gets end of file instead of waiting.
    ctl.closeWriteChannel();
    QVERIFY(ctl.waitForFinished(30000));
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    // The document must exist, which shows the command really ran instead of being refused.
    if (arguments.contains(QLatin1String("-o")))
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("doku.pdf"))));
    QVERIFY2(!err.contains(QLatin1String("XDG_RUNTIME_DIR")), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("QStandardPaths")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestRk5ctlMessages)
#include "tst_rk5ctlmessages.moc"
