/*
 * Launches rk5sim with its own XDG_CONFIG_HOME and a --bind argument, then reads its output until
 * the binding is announced, and keeps the pseudo-terminal path only once bound. stop() ends it
 * with SIGTERM, falls back to kill after five seconds, and reports success only for a normal zero
 * exit. writeEepromFile encodes 128 cells as a configuration file for --eeprom.
 */
#include "tests/support/simprocess.h"

#include "configvalues/configfile.h"

#include <QFile>

#include <QProcessEnvironment>

SimProcess::SimProcess(const QString& configHome, const QString& comName,
                       const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RK5SIM_PATH),
                  arguments + QStringList{QStringLiteral("--bind"), comName});
    if (!process.waitForStarted(5000))
        return;
    // The simulator announces its pseudo-terminal, then the binding.
    QString pty;
    bool bound = false;
    while (!bound && process.waitForReadyRead(5000)) {
        while (process.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            // mid(8) skips the eight characters of "rk5sim: ", leaving the path.
            if (line.startsWith(QLatin1String("rk5sim: ")))
                pty = line.mid(8);
            else if (line.startsWith(QLatin1String("bound ")))
                bound = true;
        }
    }
    // Without a "bound " line before a five-second silence, ptyPath stays empty and started()
    // reports false.
    if (bound)
        ptyPath = pty;
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeEepromFile(const QString& path, const std::array<std::uint8_t, 128>& cells)
{
    QFile file(path);
    const QByteArray bytes = ConfigFile::encode(
        ConfigFile::buildLines(cells, QStringLiteral("COM1"), QStringLiteral("1.02"), 1, 0));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
