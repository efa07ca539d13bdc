#pragma once

#include "diagnostics/diaglog.h"
#include "diagnostics/diagrecords.h"
#include "rk5ctl/commandline.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The command lines of `rk5ctl listen` and `rk5ctl survey LOGFILE`: parsed into
// what they give, checked into the options the commands run with.

// What both commands share: the receiver's configuration and the outputs.
struct SurveyOutputs
{
    QString expectFile;
    QString jsonFile;
    QString timelineFile;
};

struct SurveyOptions
{
    QString logFile; // the log surveyed
    SurveyOutputs outputs;
};

struct ListenOptions
{
    SurveyOutputs outputs;
    bool readConfig = false; // read the receiver's configuration before the run
    QString port = QStringLiteral("COM1");
    std::optional<qint64> duration; // milliseconds; nothing: until stopped
    QString logFile;                // empty: no log
    double timeScale = 1;           // the run's time passes this many times faster
    // The diagnostic window's check boxes.
    Diag::DiagOptions display;
    std::array<bool, Diag::detectorCount + 1> logMarks{}; // "nur 'log'": the detectors listed
    bool commands = true;                                 // "Kommandos"
    bool relativeStamps = false;                          // "relativ"
};

// The command lines as given, before any check.
struct SurveyArguments
{
    QString unparsable; // the parser's refusal
    bool help = false;
    QStringList positional;
    std::optional<QString> expect;
    std::optional<QString> json;
    std::optional<QString> timeline;
};

struct ListenArguments : SurveyArguments
{
    std::optional<QString> port;
    std::optional<QString> duration;
    std::optional<QString> log;
    std::optional<QString> onlyLog;
    std::optional<QString> timeScale;
    bool readConfig = false;
    bool relative = false;
    bool noTimestamps = false;
    bool noErrors = false;
    bool noInfos = false;
    bool onlyChanges = false;
    bool noDigital = false;
    bool noAnalog = false;
    bool noCommands = false;
};

SurveyArguments parseSurveyArguments(const QStringList& arguments);
ListenArguments parseListenArguments(const QStringList& arguments);
CheckedLine<SurveyOptions> checkSurveyArguments(const SurveyArguments& arguments);
CheckedLine<ListenOptions> checkListenArguments(const ListenArguments& arguments);

QString listenUsage();

// "90s", "45m", "8h", "1h30m", "120": milliseconds, or nothing (at most 24 days).
std::optional<qint64> parseDuration(const QString& text);
// Why --duration's value is refused.
QString durationRefusal(const QString& given);
QString surveyUsage();
