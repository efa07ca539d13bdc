/*
 * Turns a device command line into an exit code. The words are parsed and checked by the
 * ctloptions functions, and the checked outcome either prints help, the version or a refusal, or
 * passes the options to runDeviceOptions. That function lists ports at once; for every other
 * command it builds a serial line, optionally wrapped for tracing, hands it to a LinkSession and
 * lets Commands run the transfer.
 */
#include "rk5ctl/devicecommand.h"

#include "devicelink/qserialportline.h"
#include "devicelink/tracingline.h"
#include "rk5ctl/commands.h"
#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/linksession.h"
#include "rk5ctl/portscommand.h"
#include "rk5ctl/progressline.h"
#include "rk5ctl/reporter.h"

#include <QCoreApplication>
#include <cstdio>

int runDeviceCommand(const CommandLine& line)
{
    // The check finds the command among the positional words, so a command split off by the
    // dispatcher is put back in front; an empty command leaves the words as given.
    QStringList words = line.arguments;
    if (!line.command.isEmpty())
        words.prepend(line.command);
    const CheckedCtlOptions checked = checkCtlArguments(parseCtlArguments(words));
    switch (checked.outcome) {
    case CheckOutcome::ShowHelp:
        std::fputs(checked.text.toLocal8Bit().constData(), stdout);
        return exitCode(ExitStatus::Ok);
    case CheckOutcome::ShowVersion:
        std::printf("rk5ctl %s\n",
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        return exitCode(ExitStatus::Ok);
    case CheckOutcome::Refuse:
        // No command name is passed, so the refusal names rk5ctl's own help; the status is 2
        // (BadArguments).
        std::fprintf(stderr, "%s\n", refusalText(checked.text).toLocal8Bit().constData());
        return exitCode(ExitStatus::BadArguments);
    case CheckOutcome::Run:
        break;
    }
    return runDeviceOptions(checked.options);
}

int runDeviceOptions(const CtlOptions& options)
{
    ProgressLine progress;
    progress.setEnabled(!options.quiet);
    const Reporter reporter(progress, options.quiet);
    // ports needs no session, so it returns before any serial line is created.
    if (options.command == CtlOptions::Command::Ports)
        return exitCode(listPorts(options, reporter));

    SerialLine* line = new QSerialPortLine;
    line->setPortName(options.port);
    if (!options.traceFile.isEmpty()) {
        QString why;
        // wrap may return a different object than it was given, so `line` is reassigned and later
        // code works on the outermost line. A non-empty `why` is the only failure sign checked,
        // giving status 3 (FileError).
        line = TracingLine::wrap(line, options.traceFile, why);
        if (!why.isEmpty()) {
            delete line;
            reporter.failure(QStringLiteral("Trace-Datei %1 kann nicht angelegt werden: %2")
                                 .arg(options.traceFile, why));
            return exitCode(ExitStatus::FileError);
        }
    }
    // The session takes over `line`; a nullptr from Commands::requiredDevice lets the session take
    // the device from the device code.
    LinkSession session(line, Commands::requiredDevice(options), progress);
    // The lambda holds `reporter` by reference; this is sound because `session` is declared later
    // and is destroyed first.
    QObject::connect(&session, &LinkSession::lineMessage, &session,
                     [&reporter](const QString& message) { reporter.failure(message); });
    Commands commands(options, session, reporter);
    const ExitStatus status = commands.run();
    // The hint is added only for a port failure, and only when portNameHint finds something to
    // say.
    if (status == ExitStatus::PortError) {
        if (const QString hint = portNameHint(options.port); !hint.isEmpty())
            reporter.failure(hint);
    }
    session.line().close();
    return exitCode(status);
}
