#pragma once

#include "devicelink/deviceprofile.h"
#include "rk5ctl/commandline.h"

#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineOption;
class QCommandLineParser;

// What the command line asks of rk5ctl's device commands, checked.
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

// The device commands' command line as given, before any check.
struct CtlArguments
{
    QString unparsable; // the parser's refusal: an unknown option, a value missing or one too many
    bool help = false;
    bool version = false;
    QStringList positional; // the command and its files
    std::optional<QString> port;
    std::optional<QString> device;
    std::optional<QString> trace;
    QStringList sets;
    bool json = false;
    bool quiet = false;
    bool series = false;
};

using CheckedCtlOptions = CheckedLine<CtlOptions>;

// `arguments`: the whole line without the program name (the command among them).
CtlArguments parseCtlArguments(const QStringList& arguments);
// The refusals, in their order: the command and its files, then each option
// against what the command takes.
CheckedCtlOptions checkCtlArguments(const CtlArguments& arguments);
QString ctlUsage();

// The option's value where the line gives it (the last one given).
std::optional<QString> givenValue(const QCommandLineParser& parser, const QString& name);
std::optional<QString> givenValue(const QCommandLineParser& parser,
                                  const QCommandLineOption& option);

// Why `parser` refused the command line, in German (Qt's own words are English):
// an unknown option, a value missing or one too many.
QString parserRefusal(const QCommandLineParser& parser);

// A refused command line as rk5ctl reports it: "rk5ctl: " and the reason, then
// a line naming the help of `command` (rk5ctl's own for none). No final newline.
QString refusalText(const QString& why, const QString& command = QString());
