#include "portbinding.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The target a link names, as written; empty when `path` is no link.
QString readLink(const QByteArray& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    if (length < 0 || length == ssize_t(sizeof buffer))
        return {};
    return QString::fromLocal8Bit(buffer, length);
}

} // namespace

bool PortBinding::isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^COM[1-9][0-9]*$"));
    return pattern.match(name).hasMatch();
}

QString PortBinding::aliasFolder()
{
    // As the tools resolve it: an unset, empty or relative XDG_CONFIG_HOME counts as unset.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/rk5tools/ports");
}

bool PortBinding::bind(const QString& name, const QString& device, bool force, QString& error)
{
    if (!isValidName(name)) {
        error = QStringLiteral("invalid COM name '%1' (expected COM1, COM2, ...)").arg(name);
        return false;
    }
    const QString folder = aliasFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray encodedPath = QFile::encodeName(path);

    struct stat entry
    {
    };
    if (::lstat(encodedPath.constData(), &entry) == 0) {
        if (!S_ISLNK(entry.st_mode)) {
            error = QStringLiteral("%1 exists and is no link; left alone").arg(path);
            return false;
        }
        struct stat pointee
        {
        };
        const bool live = ::stat(encodedPath.constData(), &pointee) == 0;
        if (live && !force) {
            error = QStringLiteral("%1 is bound to %2, which exists; use --force to replace it")
                        .arg(name, readLink(encodedPath));
            return false;
        }
        if (::unlink(encodedPath.constData()) != 0) {
            error = QStringLiteral("cannot remove %1: %2").arg(path, errnoText());
            return false;
        }
    }
    if (::symlink(QFile::encodeName(device).constData(), encodedPath.constData()) != 0) {
        error = QStringLiteral("cannot create %1: %2").arg(path, errnoText());
        return false;
    }
    link = path;
    target = device;
    return true;
}

void PortBinding::release()
{
    if (link.isEmpty())
        return;
    const QByteArray encodedPath = QFile::encodeName(link);
    if (readLink(encodedPath) == target)
        ::unlink(encodedPath.constData());
    link.clear();
    target.clear();
}
