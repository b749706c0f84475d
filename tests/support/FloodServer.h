#pragma once

// A web server on 127.0.0.1 that answers every request with a chunked body without end, sent as fast as the client
// takes it, and counts what it sent. It runs on a thread of its own with plain sockets, so it keeps sending while the
// test holds the main thread busy, as a loaded computer holds the application's; and it stops at `limit` bytes so
// that a client that never stops reading cannot fill the machine. It holds each body back until let go, so that a
// test can have the body arrive while its thread is busy.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

class FloodServer
{
public:
    explicit FloodServer(qint64 limit) : m_limit(limit)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t size = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
        // The server keeps a processor of its own, apart from the one the client thread is held to.
        cpu_set_t cpus;
        if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
            int first = -1;
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &cpus) && first < 0)
                    first = c;
            if (CPU_COUNT(&cpus) > 1)
                CPU_CLR(first, &cpus);
            ::pthread_setaffinity_np(m_thread.native_handle(), sizeof cpus, &cpus);
        }
    }
    ~FloodServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }
    // Body bytes sent, over every request so far.
    qint64 sent() const { return m_sent; }
    // Requests read so far; the bodies wait for letGo().
    int requests() const { return m_requests; }
    void letGo() { m_go = true; }

private:
    bool wait(int fd, short events)
    {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, 50);
            if (n > 0)
                return !(p.revents & (POLLERR | POLLNVAL)) && (p.revents & events);
        }
        return false;
    }

    void serve(int fd)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            if (!wait(fd, POLLIN))
                return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, n);
        }
        ++m_requests;
        while (!m_go)
            if (m_stop)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
        QByteArray out =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{\r\n";
        qsizetype at = 0;
        while (m_sent < m_limit) {
            if (at == out.size()) {
                out = chunk;
                at = 0;
            }
            if (!wait(fd, POLLOUT))
                return;
            const ssize_t n = ::send(fd, out.constData() + at, size_t(out.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return; // the client hung up
            at += n;
            m_sent += n;
        }
    }

    void run()
    {
        while (!m_stop) {
            if (!wait(m_listen, POLLIN))
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    qint64 m_limit;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_go{false};
    std::atomic<int> m_requests{0};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

// While it lives, the calling thread (and every thread it starts) runs on one processor only, shared with a thread
// that keeps that processor busy: the application on a loaded computer. The server above runs elsewhere.
class BusyProcessor
{
public:
    BusyProcessor()
    {
        ::sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &m_before)) {
                CPU_SET(c, &one);
                break;
            }
        ::sched_setaffinity(0, sizeof one, &one);
        m_hog = std::thread([this] {
            volatile quint64 spin = 0;
            while (!m_stop)
                spin = spin + 1;
        });
    }
    ~BusyProcessor()
    {
        m_stop = true;
        m_hog.join();
        ::sched_setaffinity(0, sizeof m_before, &m_before);
    }

private:
    cpu_set_t m_before;
    std::atomic<bool> m_stop{false};
    std::thread m_hog;
};
