#pragma once

// Runs rk5ctl for the tests that drive it as a separate program: with
// XDG_CONFIG_HOME pointing at the test's configuration folder, so its port
// bindings and settings are the test's own, and XDG_DATA_HOME at a folder in
// it, so its journal is the test's own too (ctlDataHome).

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// What a finished rk5ctl run left: its exit status (-1 when it did not end
// normally within the time) and its output streams as UTF-8 text.
struct CtlRun
{
    int status = -1;
    QString out;
    QString err;
};

// Where rk5ctl run by startCtl or runCtl keeps its data (the journal).
// Writes `text` into a new file `name` in `folder`; its path, or nothing when
// it could not be written.
inline QString writeFileIn(const QString& folder, const QString& name, const QByteArray& text)
{
    QFile out(folder + QLatin1Char('/') + name);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return {};
    return out.fileName();
}

inline QString ctlDataHome(const QString& configHome)
{
    return configHome + QStringLiteral("/data");
}

// Starts rk5ctl (program) with the given arguments; parent owns the process.
inline QProcess* startCtl(const QString& program, const QString& configHome,
                          const QStringList& arguments, QObject* parent = nullptr)
{
    auto* process = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_DATA_HOME"), ctlDataHome(configHome));
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    return process;
}

// Runs rk5ctl with nothing on its input and waits for it to end.
inline CtlRun runCtl(const QString& program, const QString& configHome,
                     const QStringList& arguments)
{
    std::unique_ptr<QProcess> process(startCtl(program, configHome, arguments));
    process->closeWriteChannel();
    CtlRun run;
    if (!process->waitForFinished(30000) || process->exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process->exitCode();
    run.out = QString::fromUtf8(process->readAllStandardOutput());
    run.err = QString::fromUtf8(process->readAllStandardError());
    return run;
}
