#include "pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString failure(const char* step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    if (slaveFd >= 0)
        ::close(slaveFd);
    if (masterFd >= 0)
        ::close(masterFd);
}

bool PseudoTerminal::open(QString& error)
{
    masterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd < 0) {
        error = failure("posix_openpt");
        return false;
    }
    fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    if (grantpt(masterFd) != 0) {
        error = failure("grantpt");
        return false;
    }
    if (unlockpt(masterFd) != 0) {
        error = failure("unlockpt");
        return false;
    }
    const char* name = ptsname(masterFd);
    if (!name) {
        error = failure("ptsname");
        return false;
    }
    path = QString::fromLocal8Bit(name);
    slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveFd < 0) {
        error = failure("open slave");
        return false;
    }
    if (!makeRaw(slaveFd)) {
        error = failure("raw mode");
        return false;
    }
    const int flags = fcntl(masterFd, F_GETFL);
    if (flags < 0 || fcntl(masterFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = failure("non-blocking master");
        return false;
    }
    return true;
}
