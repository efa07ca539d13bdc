/*
 * Turns file and system failures into short user-facing causes, each passed through
 * QCoreApplication::translate under the "FileCauses" context. ofError maps an errno value to a
 * fixed text and falls back to the system's strerror text. ofNonRegular and ofNonRegularNative use
 * the path's file type to name what it is instead of a file. ofQFile recovers an errno from a
 * QFile's error text, so that it reuses ofError's wording, and otherwise maps the QFileDevice
 * error kind.
 */
#include "configvalues/filecauses.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace FileCauses {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileCauses", text);
}

// QFile keeps no error number, only the system's text for it, which Qt makes
// with qt_error_string(): the number is found again by that text. 0 when the
// text is that of no error number.
int errorNumberOf(const QFileDevice& file)
{
    const QString text = file.errorString();
    if (text.isEmpty())
        return 0;
    // Only numbers 1..255 are tried, and the first whose text matches wins; a text matching none
    // gives 0, so the caller uses the error kind instead.
    for (int number = 1; number < 256; ++number) {
        if (qt_error_string(number) == text)
            return number;
    }
    return 0;
}

} // namespace

QString ofError(int errorNumber)
{
    // Several numbers share one text: EACCES and EPERM give the permission text, EMFILE and ENFILE
    // the open-files text, ENXIO and ENODEV the missing-device text.
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return tr("Zugriff verweigert (keine Berechtigung)");
    case ENOSPC:
        return tr("Kein Platz mehr auf dem Datenträger");
#ifdef EDQUOT
    case EDQUOT:
        return tr("Der Speicherplatz des Benutzers ist erschöpft (Quota)");
#endif
    case EFBIG:
        return tr("Die Datei würde größer als erlaubt");
    case EROFS:
        return tr("Der Datenträger ist schreibgeschützt");
    case ENOENT:
        return tr("Die Datei oder ein Ordner des Pfads existiert nicht");
    case ENOTDIR:
        return tr("Ein Teil des Pfads ist kein Ordner");
    case EISDIR:
        return tr("Ein Ordner, keine Datei");
#ifdef ELOOP
    case ELOOP:
        return tr("Symbolische Verweise bilden eine Schleife");
#endif
    case ENAMETOOLONG:
        return tr("Der Dateiname ist zu lang");
    case EIO:
        return tr("Ein-/Ausgabefehler des Datenträgers");
    case EMFILE:
    case ENFILE:
        return tr("Zu viele offene Dateien");
    case EBUSY:
        return tr("Von einem anderen Programm belegt");
    case ENXIO:
    case ENODEV:
        return tr("Das Gerät ist nicht vorhanden");
    case EEXIST:
        return tr("Die Datei existiert bereits");
#ifdef ETXTBSY
    case ETXTBSY:
        return tr("Die Datei wird gerade ausgeführt");
#endif
    case ENOMEM:
        return tr("Zu wenig Arbeitsspeicher");
    case EINTR:
        return tr("Unterbrochen");
    case EAGAIN:
        return tr("Vorübergehend nicht verfügbar");
    case ENOTTY:
        return tr("Das Gerät ist kein serieller Port");
    case EXDEV:
        return tr("Datei und Ordner liegen auf verschiedenen Datenträgern");
    case EINVAL:
        return tr("Vom Datenträger oder Gerät nicht unterstützt");
    default:
        break;
    }
    // A number without its own text shows the system's words, decoded from the local 8-bit
    // encoding.
    return tr("Fehler des Systems: %1").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

QString ofNonRegular(const QString& path)
{
#ifdef Q_OS_UNIX
    // The path is encoded to file-system bytes, so both variants judge the same stat result.
    return ofNonRegularNative(QFile::encodeName(path));
#else
    const QFileInfo info(path);
    // Empty means there is nothing to name: the path is missing or is a regular file.
    if (!info.exists() || info.isFile())
        return {};
    return info.isDir() ? tr("Ein Ordner, keine Datei") : notRegular();
#endif
}

#ifdef Q_OS_UNIX
QString ofNonRegularNative(const QByteArray& nativePath)
{
    struct stat status
    {
    };
    // stat follows symbolic links, so a link to a folder is named a folder; a stat failure gives
    // empty, the same as a regular file.
    if (::stat(nativePath.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return tr("Ein Ordner, keine Datei");
    if (S_ISFIFO(status.st_mode))
        return tr("Eine FIFO (benannte Pipe), keine Datei");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return tr("Ein Gerät, keine Datei");
    if (S_ISSOCK(status.st_mode))
        return tr("Ein Socket, keine Datei");
    return notRegular();
}
#endif

QString notRegular()
{
    return tr("Keine gewöhnliche Datei");
}

QString ofQFile(const QFileDevice& file)
{
    // Checked first so that an error text left from earlier never becomes a cause while there is
    // no error.
    if (file.error() == QFileDevice::NoError)
        return {};
    // The same cause gets the same words whoever met it: by the error number
    // where the system gave one.
    if (const int number = errorNumberOf(file))
        return ofError(number);
    switch (file.error()) {
    case QFileDevice::NoError:
        return {};
    case QFileDevice::ReadError:
        return tr("Die Datei kann nicht gelesen werden");
    case QFileDevice::WriteError:
        return tr("Die Datei kann nicht geschrieben werden");
    case QFileDevice::ResourceError:
        return tr("Kein Platz mehr auf dem Datenträger oder zu wenig Systemressourcen");
    case QFileDevice::PermissionsError:
        // The permission kind reuses the EACCES wording, so it reads the same as when the error
        // number was found.
        return ofError(EACCES);
    case QFileDevice::OpenError:
        return tr("Die Datei kann nicht geöffnet werden");
    default:
        break;
    }
    // Any other kind shows the QFile's own error text.
    return tr("Fehler des Systems: %1").arg(file.errorString());
}

QString shortWrite()
{
    return tr("Die Datei wurde nicht vollständig geschrieben (Datenträger voll?)");
}

} // namespace FileCauses
