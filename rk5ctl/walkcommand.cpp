#include "rk5ctl/walkcommand.h"

#include "configvalues/safesavefile.h"
#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"
#include "rk5ctl/listenloop.h"
#include "rk5ctl/reporter.h"
#include "walktest/walkjson.h"
#include "walktest/walktext.h"

#include <QJsonDocument>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// What the walker sees while walking. On a terminal: the list of expected
// inputs, drawn again in place when an input is first triggered or a detector
// not expected is first heard. Otherwise: the list once, then one line for
// each trigger.
class WalkView
{
public:
    explicit WalkView(const Walk::WalkRecord& record) : record(record)
    {
#ifdef Q_OS_UNIX
        terminal = isatty(fileno(stdout)) != 0;
#endif
    }

    void start()
    {
        draw();
    }

    void tell(const Walk::Trigger& trigger)
    {
        if (!terminal)
            print(stdout, Walk::triggerLine(record, trigger) + QLatin1Char('\n'));
        else if (trigger.first)
            draw();
    }

private:
    void draw()
    {
        const QString text = Walk::listText(record);
        QString out;
        // Up to the list's first line and everything below it cleared.
        if (terminal && shownLines > 0)
            out = QStringLiteral("\x1b[%1A\r\x1b[J").arg(shownLines);
        print(stdout, out + text);
        shownLines = int(text.count(QLatin1Char('\n')));
    }

    const Walk::WalkRecord& record;
    bool terminal = false;
    int shownLines = 0;
};

} // namespace

int runWalkCommand(const CommandLine& line)
{
    const CheckedLine<WalkOptions> checked = checkWalkArguments(parseWalkArguments(line.arguments));
    if (checked.outcome == CheckOutcome::ShowHelp) {
        print(stdout, checked.text);
        return exitCode(ExitStatus::Ok);
    }
    if (checked.outcome == CheckOutcome::Refuse) {
        print(stderr, refusalText(checked.text, QStringLiteral("walktest")) + QLatin1Char('\n'));
        return exitCode(ExitStatus::BadArguments);
    }
    return walkOnPort(checked.options);
}

int walkOnPort(const WalkOptions& options)
{
    QString why;
    std::optional<Walk::Plan> plan = Walk::planOfFolder(options.siteFolder, why);
    if (!plan) {
        print(stderr, QStringLiteral("Anlage nicht lesbar: %1\n").arg(why));
        return exitCode(ExitStatus::FileError);
    }
    if (!checkOutput(options.logFile, "Log") || !checkOutput(options.jsonFile, "JSON"))
        return exitCode(ExitStatus::FileError);

    Walk::WalkRecord record(std::move(*plan));
    WalkView view(record);
    ListenLoop listening(options.port);
    listening.run().setListener(&record);
    record.setObserver([&](const Walk::Trigger& trigger) {
        view.tell(trigger);
        // Every expected input heard: the walk is done.
        if (record.complete())
            listening.quit();
    });

    ExitStatus refused = ExitStatus::Ok;
    if (!listening.begin(options.logFile, options.duration, refused))
        return exitCode(refused);
    view.start();
    // A site that expects no input is walked at once.
    if (!record.complete())
        listening.exec();
    const ExitStatus ending = listening.end();

    print(stdout, Walk::resultText(record));
    if (!options.jsonFile.isEmpty()) {
        const QJsonObject json = Walk::walkJson(record, options.port);
        if (!saveWholeFile(options.jsonFile, QJsonDocument(json).toJson(QJsonDocument::Indented),
                           why)) {
            print(stderr, QStringLiteral("JSON %1: %2\n").arg(options.jsonFile, why));
            if (ending == ExitStatus::Ok)
                return exitCode(ExitStatus::FileError);
        }
    }
    if (ending != ExitStatus::Ok)
        return exitCode(ending);
    return exitCode(record.complete() ? ExitStatus::Ok : ExitStatus::FaultsFound);
}
