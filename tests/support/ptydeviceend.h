#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// The device end of a pseudo-terminal; the line under test opens the other end.
class PtyDeviceEnd
{
public:
    // How long receive() and waitForHangUp() wait for the line.
    static constexpr int waitMs = 5000;

    PtyDeviceEnd()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        devicePath = QString::fromLocal8Bit(ptsname(master));
    }
    ~PtyDeviceEnd() { hangUp(); }
    PtyDeviceEnd(const PtyDeviceEnd&) = delete;
    PtyDeviceEnd& operator=(const PtyDeviceEnd&) = delete;

    bool isValid() const { return master >= 0 && !devicePath.isEmpty(); }
    QString path() const { return devicePath; }

    bool send(const QByteArray& bytes)
    {
        return ::write(master, bytes.data(), bytes.size()) == bytes.size();
    }

    // What the line sent, once count bytes are in or nothing more comes.
    QByteArray receive(int count)
    {
        QByteArray bytes;
        while (bytes.size() < count && waitFor(POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

    // True once no one has the line's end open any more.
    bool waitForHangUp() { return waitFor(POLLHUP); }

    // The line settings as the line's end has them.
    termios settings() const
    {
        termios current{};
        tcgetattr(master, &current);
        return current;
    }

    // As if the cable or the adapter were pulled: the line's end hangs up.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

private:
    bool waitFor(short events)
    {
        pollfd watched{master, events, 0};
        return ::poll(&watched, 1, waitMs) == 1 && (watched.revents & events);
    }

    int master = -1;
    QString devicePath;
};
