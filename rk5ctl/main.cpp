// rk5ctl: the three devices from the command line, on the windows' transfer
// engine. `rk5ctl --help` lists the commands and exit statuses.
#include "checkcommand.h"
#include "commands.h"
#include "ctloptions.h"
#include "exitstatus.h"
#include "linksession.h"
#include "portscommand.h"
#include "progressline.h"
#include "projectversion.h"
#include "qserialportline.h"
#include "reportcommand.h"
#include "reporter.h"
#include "surveycommand.h"
#include "tracingline.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The reception survey paints its timeline and runs in an application of its own.
    if (argc > 1 && (std::strcmp(argv[1], "listen") == 0 || std::strcmp(argv[1], "survey") == 0))
        return runSurveyProgram(argc, argv);
    // The site documentation needs fonts, so a QGuiApplication of its own.
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return runReportMain(argc, argv, PROJECT_VERSION);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rk5ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    // The site check works on files alone and has options of its own.
    if (app.arguments().value(1) == QLatin1String("check")) {
        QList<QByteArray> nativeArguments;
        for (int i = 2; i < argc; ++i)
            nativeArguments << QByteArray(argv[i]);
        return runCheckCommand(app.arguments().mid(2), nativeArguments);
    }

    const ParsedCtlOptions parsed = parseCtlOptions(app.arguments().mid(1));
    switch (parsed.outcome) {
    case ParsedCtlOptions::Outcome::ShowHelp:
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return exitCode(ExitStatus::Ok);
    case ParsedCtlOptions::Outcome::ShowVersion:
        std::printf("rk5ctl %s\n", PROJECT_VERSION);
        return exitCode(ExitStatus::Ok);
    case ParsedCtlOptions::Outcome::Refuse:
        std::fprintf(stderr, "%s\n", refusalText(parsed.text).toLocal8Bit().constData());
        return exitCode(ExitStatus::BadArguments);
    case ParsedCtlOptions::Outcome::Run:
        break;
    }
    const CtlOptions& options = parsed.options;

    ProgressLine progress;
    progress.setEnabled(!options.quiet);
    const Reporter reporter(progress, options.quiet);
    if (options.command == CtlOptions::Command::Ports)
        return exitCode(listPorts(options, reporter));

    SerialLine* line = new QSerialPortLine;
    line->setPortName(options.port);
    if (!options.traceFile.isEmpty()) {
        QString why;
        line = TracingLine::wrap(line, options.traceFile, why);
        if (!why.isEmpty()) {
            delete line;
            reporter.failure(QStringLiteral("Trace-Datei %1 kann nicht angelegt werden: %2")
                                 .arg(options.traceFile, why));
            return exitCode(ExitStatus::FileError);
        }
    }
    LinkSession session(line, Commands::requiredDevice(options), progress);
    QObject::connect(&session, &LinkSession::lineMessage, &session,
                     [&reporter](const QString& message) { reporter.failure(message); });
    Commands commands(options, session, reporter);
    const ExitStatus status = commands.run();
    if (status == ExitStatus::PortError) {
        if (const QString hint = portNameHint(options.port); !hint.isEmpty())
            reporter.failure(hint);
    }
    session.line().close();
    return exitCode(status);
}
