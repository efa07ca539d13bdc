#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One command's part of rk5ctl's command line, handed to its entry.
struct CommandLine
{
    // The command's name as the line began with it; empty when the line began
    // with none (an option, an unknown word, nothing), and then `arguments` is
    // the whole line after the program's name.
    QString command;
    // The words after the command's name, as text.
    QStringList arguments;
    // The same words as the system passed them: a path that is not valid text
    // in the locale's encoding still names its file by these.
    QList<QByteArray> nativeArguments;
};

// What checking a command line decided. The parser's own refusal comes first,
// then the help (and the version), then the command's refusals in their order.
enum class CheckOutcome { Run, ShowHelp, ShowVersion, Refuse };

// A checked command line: the options to run with, or what to print instead.
template <typename Options> struct CheckedLine
{
    using Outcome = CheckOutcome;
    Outcome outcome = Outcome::Run;
    Options options; // Run: what the command runs with
    QString text;    // ShowHelp: the help; Refuse: why, in German

    static CheckedLine run(Options options) { return {Outcome::Run, std::move(options), {}}; }
    static CheckedLine help(const QString& text) { return {Outcome::ShowHelp, {}, text}; }
    static CheckedLine version() { return {Outcome::ShowVersion, {}, {}}; }
    static CheckedLine refuse(const QString& why) { return {Outcome::Refuse, {}, why}; }
};
