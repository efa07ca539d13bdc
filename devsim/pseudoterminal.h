#pragma once

#include <QString>

// The simulator's end of its serial line: a pseudo-terminal whose slave side
// the tool opens as its port. The slave is set raw once, so the line
// discipline neither echoes our replies back nor alters any byte, and is then
// left to the tools: while nobody holds it open, the master reports a hang-up,
// which tells when a tool opens and closes its port.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    // Creates the pair; on failure returns false and sets `error`.
    bool open(QString& error);

    // Non-blocking master descriptor: the device side.
    int master() const { return masterFd; }
    // The path the tool opens, e.g. /dev/pts/3.
    QString slavePath() const { return path; }

    // A tool holds the slave open.
    bool held() const;
    // Readable when the slave was opened or closed since the last takeClosings()
    // (-1 where the system cannot tell; then held() is to be looked at now and then).
    int watchFd() const { return watch; }
    // Whether the slave was closed since the last call: a tool that closed its port
    // and opened it again in between shows only this way.
    bool takeClosings();
    // Drops the bytes written to the slave that no tool has read, as a real port
    // loses what arrived while it was closed.
    void dropUnread();

private:
    int masterFd = -1;
    int watch = -1;
    QString path;
};
