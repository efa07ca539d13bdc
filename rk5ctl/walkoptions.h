#pragma once

#include "rk5ctl/commandline.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of `rk5ctl walktest`: parsed into what it gives, checked
// into the options the walk test runs with.

struct WalkOptions
{
    QString siteFolder;
    QString port = QStringLiteral("COM1");
    std::optional<qint64> duration; // milliseconds; nothing: until every input or stopped
    QString jsonFile;               // empty: none
    QString logFile;                // empty: none
};

struct WalkArguments
{
    QString unparsable; // the parser's refusal
    bool help = false;
    QStringList positional;
    std::optional<QString> site;
    std::optional<QString> port;
    std::optional<QString> duration;
    std::optional<QString> json;
    std::optional<QString> log;
};

WalkArguments parseWalkArguments(const QStringList& arguments);
CheckedLine<WalkOptions> checkWalkArguments(const WalkArguments& arguments);
QString walkUsage();
