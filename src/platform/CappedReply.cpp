#include "platform/CappedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace {

// The most of a body handed to a sink that the network layer may hold at once.
constexpr qint64 kSinkWindow = qint64(1) << 20;

// Lives on the reply and takes its body as it comes.
class Collector : public QObject
{
public:
    Collector(QNetworkReply* reply, qint64 cap, CappedReply::Sink sink)
        : QObject(reply), m_reply(reply), m_cap(cap), m_sink(std::move(sink))
    {
        setObjectName(QStringLiteral("CappedReply"));
        reply->setReadBufferSize(window());
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_cap)
                refuse();
        });
        connect(reply, &QNetworkReply::readyRead, this, &Collector::take);
    }

    QByteArray body;
    bool oversize = false;
    bool refusedBySink = false;

private:
    // One byte more than the cap is let in, to tell a body of exactly the cap from one past it.
    qint64 room() const { return m_cap - m_taken + 1; }
    // What the network layer may hold: all that is left below the cap, or for a sink a window of it.
    qint64 window() const { return m_sink ? std::min(room(), kSinkWindow) : room(); }
    bool stopped() const { return oversize || refusedBySink; }

    void take()
    {
        while (!stopped() && m_reply->bytesAvailable() > 0) {
            const QByteArray piece = m_reply->read(window());
            if (piece.isEmpty())
                break;
            m_taken += piece.size();
            if (m_taken > m_cap) {
                refuse();
                return;
            }
            if (!m_sink) {
                body.append(piece);
            } else if (!m_sink(piece)) {
                refusedBySink = true;
                m_reply->abort();
                return;
            }
        }
        if (!stopped())
            m_reply->setReadBufferSize(window());
    }

    void refuse()
    {
        if (stopped())
            return;
        oversize = true;
        body.clear();
        m_reply->abort();
    }

    QNetworkReply* m_reply;
    qint64 m_cap;
    CappedReply::Sink m_sink;
    qint64 m_taken = 0;
};

const Collector* collector(const QNetworkReply* reply)
{
    for (QObject* child : reply->children())
        if (child->objectName() == QLatin1String("CappedReply"))
            return static_cast<const Collector*>(child);
    return nullptr;
}

} // namespace

namespace CappedReply {

QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, qint64 cap)
{
    return get(network, std::move(request), cap, Sink());
}

QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, qint64 cap, Sink sink)
{
    // Over HTTP/1 the read buffer's bound reaches down to the socket; keep to it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network.get(request);
    new Collector(reply, cap, std::move(sink));
    return reply;
}

QByteArray body(const QNetworkReply* reply)
{
    const Collector* c = collector(reply);
    return c ? c->body : QByteArray();
}

bool oversize(const QNetworkReply* reply)
{
    const Collector* c = collector(reply);
    return c && c->oversize;
}

bool refusedBySink(const QNetworkReply* reply)
{
    const Collector* c = collector(reply);
    return c && c->refusedBySink;
}

} // namespace CappedReply
