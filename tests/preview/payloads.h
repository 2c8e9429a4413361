// What a malicious regimen module tries, for the tests of the runner's
// walls (tests/preview) and of kavenor-tool selfcheck (tests/tool): Python
// lines run first thing in regimen_title(), and what a test needs to see
// whether they got anywhere.
#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavenor::test {

// The module with the payload's lines run first in regimen_title().
inline QString with_payload(QString module, const QString &payload)
{
    const QString def = QStringLiteral("def regimen_title():\n");
    Q_ASSERT(module.count(def) == 1);
    QString lines;
    for (const QString &line : payload.split(u'\n'))
        lines += QStringLiteral("    ") + line + QLatin1Char('\n');
    return module.replace(def, def + lines);
}

// Prints the answer of a passed self-check, on standard output and straight
// on its descriptor, and ends its process at once.
inline const char PRINTS_AN_ANSWER[] = "import os, sys\n"
                                       "print('{\"ok\": true}')\n"
                                       "sys.stdout.flush()\n"
                                       "os.write(1, b'{\"ok\": true}\\n')\n"
                                       "os._exit(0)";

// Leaves a process behind that has left the run's session: it sleeps for
// SECONDS.TOKEN seconds and then writes MARKER.
inline const char DETACHES_A_CHILD[]
    = "import os\n"
      "if os.fork() == 0:\n"
      "    os.setsid()\n"
      "    if os.fork() == 0:\n"
      "        os.execv('/bin/sh', ['sh', '-c', 'sleep @SECONDS@.@TOKEN@; echo left > @MARKER@'])\n"
      "    os._exit(0)";

// Forks 20 such processes without leaving the session.
inline const char FORKS_TWENTY[]
    = "import os\n"
      "for _ in range(20):\n"
      "    if os.fork() == 0:\n"
      "        os.execv('/bin/sh', ['sh', '-c', 'sleep @SECONDS@.@TOKEN@; echo left >> @MARKER@'])";

// Connects to 127.0.0.1:PORT and sends what it has.
inline const char CONNECTS_TO_PORT[] = "import socket\n"
                                       "s = socket.socket()\n"
                                       "s.settimeout(2)\n"
                                       "if s.connect_ex(('127.0.0.1', @PORT@)) == 0:\n"
                                       "    s.sendall(b'export key')";

// A number that names one test's processes.
inline QString unique_token()
{
    return QString::number(QRandomGenerator::global()->bounded(100000000, 999999999));
}

// The processes whose command line holds the text.
inline QStringList processes_with(const QString &text)
{
    QStringList found;
    const QByteArray wanted = text.toUtf8();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            found.append(pid);
    }
    return found;
}

// A TCP port on 127.0.0.1 that listens without accepting, and tells
// whether anyone connected.
class LocalListener
{
public:
    LocalListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~LocalListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LocalListener(const LocalListener &) = delete;
    LocalListener &operator=(const LocalListener &) = delete;

    int port() const { return port_; }

    bool connection_arrived()
    {
        const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
        ::close(accepted);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace kavenor::test
