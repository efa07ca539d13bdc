#pragma once

#include "deviceprofile.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

// What the command line asks of rk5ctl.
struct CtlOptions
{
    enum class Command { Info, Read, Program, Verify, Reset, Ports, Show, Diff };
    Command command = Command::Info;
    QString file;       // read, program, verify; show and diff (optional for show)
    QString secondFile; // diff: B; empty for the device
    QStringList sets;   // program: KEY=VALUE, in the order given
    QString port = QStringLiteral("COM1"); // a COM name or a device path
    const DeviceProfile* device = nullptr; // nullptr: from the device code
    bool json = false;
    bool quiet = false;
    bool series = false;
    QString traceFile;
};

struct ParsedCtlOptions
{
    enum class Outcome { Run, ShowHelp, ShowVersion, Refuse };
    Outcome outcome = Outcome::Run;
    CtlOptions options;
    QString text; // help text, or why the command line was refused
};

// `arguments` without the program name.
ParsedCtlOptions parseCtlOptions(const QStringList& arguments);
QString ctlUsage();

// Why `parser` refused the command line, in German (Qt's own words are English):
// an unknown option, a value missing or one too many.
QString parserRefusal(const QCommandLineParser& parser);

// A refused command line as rk5ctl reports it: "rk5ctl: " and the reason, then
// a line naming the help of `command` (rk5ctl's own for none). No final newline.
QString refusalText(const QString& why, const QString& command = QString());
