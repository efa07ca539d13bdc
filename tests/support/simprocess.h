#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdint>

// Writes `cells` as a configuration file `path` for rk5sim's --eeprom; returns
// false when it cannot be written.
bool writeEepromFile(const QString& path, const std::array<std::uint8_t, 128>& cells);

// rk5sim running as a child process, bound to a COM name in the test's own
// configuration folder (XDG_CONFIG_HOME), for tests that drive the programs over
// a real pseudo-terminal.
class SimProcess
{
public:
    // Starts rk5sim with `arguments` plus the binding; check started() afterwards.
    SimProcess(const QString& configHome, const QString& comName, const QStringList& arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return !ptyPath.isEmpty(); }
    QString pty() const { return ptyPath; }
    // Ends the simulator the way a user does (SIGTERM), so it saves and unbinds.
    bool stop();
    // Ends it abruptly, as an adapter pulled out: the line hangs up.
    void kill()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QByteArray errors() { return process.readAllStandardError(); }

private:
    QProcess process;
    QString ptyPath;
};
