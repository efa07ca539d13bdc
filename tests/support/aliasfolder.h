#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A temporary configuration folder made the process's XDG_CONFIG_HOME, with the
// folder of COM name aliases in it, so tests bind COM names without touching
// the user's own.
class AliasFolder
{
public:
    AliasFolder()
    {
        if (!config.isValid())
            return;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        portsPath = config.path() + QStringLiteral("/rk5tools/ports");
        if (!QDir().mkpath(portsPath))
            portsPath.clear();
    }

    bool isValid() const { return !portsPath.isEmpty(); }
    QString path() const { return config.path(); }
    QString ports() const { return portsPath; }

    // Binds `comName` to `target`, replacing an earlier binding.
    bool bind(const QString& comName, const QString& target) const
    {
        QFile::remove(portsPath + u'/' + comName);
        return QFile::link(target, portsPath + u'/' + comName);
    }

private:
    QTemporaryDir config;
    QString portsPath;
};
