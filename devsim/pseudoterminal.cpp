/*
 * Opens a pseudo-terminal pair, sets its slave raw at 9600 baud once, and leaves the master
 * non-blocking for the session to read and write. Whether a tool holds the port is read from
 * POLLHUP on the master. On Linux an inotify watch on the slave path also reports openings and
 * closings, so a close and quick reopen between two polls is still seen. dropUnread opens the
 * slave itself and then drains the watch, so that its own closing is not taken for a tool's.
 */
#include "devsim/pseudoterminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace {

QString failure(const char* step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// cfmakeraw turns off echo, line editing and byte translation; VMIN 1 with VTIME 0 makes a read
// return as soon as one byte is there.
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
    if (watch >= 0)
        ::close(watch);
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
    // On any failure from here on masterFd stays set, and the destructor closes it.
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
    // Opened once to set it raw; a slave that was never opened shows no hang-up
    // on the master, one that was opened and closed again does.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = failure("open slave");
        return false;
    }
    const bool raw = makeRaw(slave);
    ::close(slave);
    if (!raw) {
        error = failure("raw mode");
        return false;
    }
    const int flags = fcntl(masterFd, F_GETFL);
    if (flags < 0 || fcntl(masterFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = failure("non-blocking master");
        return false;
    }
#ifdef __linux__
    // When inotify cannot be set up, watch stays -1 and watchFd() tells the caller to poll held()
    // instead.
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && inotify_add_watch(watch, name, IN_OPEN | IN_CLOSE) < 0) {
        ::close(watch);
        watch = -1;
    }
#endif
    return true;
}

bool PseudoTerminal::held() const
{
    pollfd line{masterFd, 0, 0};
    // A failed poll counts as not held; POLLHUP stays set while nobody has the slave open.
    return ::poll(&line, 1, 0) >= 0 && !(line.revents & POLLHUP);
}

bool PseudoTerminal::takeClosings()
{
    bool closed = false;
#ifdef __linux__
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // Events vary in length: each header is followed by `len` bytes of name, so the next event
        // starts after both.
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            closed = closed || (event->mask & IN_CLOSE);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
#endif
    return closed;
}

void PseudoTerminal::dropUnread()
{
    // A tool that holds the port exclusively refuses us; it clears its own input.
    const int slave =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return;
    ::tcflush(slave, TCIFLUSH);
    ::close(slave);
    // Our own opening and closing is no tool's.
    takeClosings();
}
