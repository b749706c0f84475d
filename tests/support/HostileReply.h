#pragma once

// Replies a hostile or broken web server sends, for the tests that serve feeds on 127.0.0.1.

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace HostileReply {

// Writes `head`, then `filler` over and over until the client hangs up. Paced (a few megabytes a second, never more
// than one waiting in the socket) so that the test stays small however long a client keeps reading.
inline void endless(QTcpSocket* socket, const QByteArray& head, const QByteArray& filler)
{
    socket->write(head);
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, filler] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20))
            socket->write(filler);
    });
    timer->start(4);
}

// Writes `head` at once, then `body` one byte every `msecs`, then hangs up.
inline void trickle(QTcpSocket* socket, const QByteArray& head, const QByteArray& body, int msecs)
{
    socket->write(head);
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(msecs);
}

} // namespace HostileReply
