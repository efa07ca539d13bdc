#pragma once

#include <QString>

// The simulator's end of its serial line: a pseudo-terminal whose slave side
// the tool opens as its port. We keep the slave open ourselves for the whole
// run, so the master never sees a hang-up when the tool closes its port
// between transfers, and hold it raw, so the line discipline neither echoes
// our replies back nor alters any byte.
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
    // Our own descriptor of the slave side: how many bytes wait there unread
    // tells whether the tool is listening.
    int slave() const { return slaveFd; }
    // The path the tool opens, e.g. /dev/pts/3.
    QString slavePath() const { return path; }

private:
    int masterFd = -1;
    int slaveFd = -1;
    QString path;
};
