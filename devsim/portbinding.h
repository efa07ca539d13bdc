#pragma once

#include <QString>

// Binds a COM name to the simulator's pseudo-terminal: the symbolic link
// $XDG_CONFIG_HOME/rk5tools/ports/COMn (default ~/.config/rk5tools/ports/COMn)
// that the tools resolve a port name through. Beside the link, an owner record
// .COMn.rk5sim names our process and the terminal, locked while we run: the lock
// goes with the process however it ends, so a binding whose simulator is gone is
// known as stale even when its terminal's number has been given out again. The
// link is removed when the binding ends, but only while it still points at our
// terminal, so a binding someone else made in the meantime survives.
class PortBinding
{
public:
    PortBinding() = default;
    PortBinding(const PortBinding&) = delete;
    PortBinding& operator=(const PortBinding&) = delete;
    ~PortBinding() { release(); }

    // COM1, COM2, ... : "COM" and a number without leading zero.
    static bool isValidName(const QString& name);
    static QString aliasFolder();

    // Links `name` to `device`. A link left by a simulator that no longer runs (its
    // owner record names the link's target) is stale and replaced; any other link
    // (a real adapter, plugged in or not, a running simulator) is left alone
    // unless `force`, and anything that is no link always. Returns false and sets
    // `error` when the binding was not made.
    bool bind(const QString& name, const QString& device, bool force, QString& error);
    void release();

    QString linkPath() const { return link; }

private:
    bool claimOwnerRecord(const QString& path, const QString& device, QString& error);

    QString link;
    QString target;
    QString record;
    int recordFd = -1;
};
