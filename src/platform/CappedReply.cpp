#include "platform/CappedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Lives on the reply and takes its body as it comes.
class Collector : public QObject
{
public:
    Collector(QNetworkReply* reply, qint64 cap) : QObject(reply), m_reply(reply), m_cap(cap)
    {
        setObjectName(QStringLiteral("CappedReply"));
        // One byte more than the cap is let in, to tell a body of exactly the cap from one past it.
        reply->setReadBufferSize(room());
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_cap)
                refuse();
        });
        connect(reply, &QNetworkReply::readyRead, this, &Collector::take);
    }

    QByteArray body;
    bool oversize = false;

private:
    qint64 room() const { return m_cap - body.size() + 1; }

    void take()
    {
        if (oversize)
            return;
        body.append(m_reply->read(room()));
        if (body.size() > m_cap) {
            refuse();
            return;
        }
        m_reply->setReadBufferSize(room());
    }

    void refuse()
    {
        if (oversize)
            return;
        oversize = true;
        body.clear();
        m_reply->abort();
    }

    QNetworkReply* m_reply;
    qint64 m_cap;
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
    // Over HTTP/1 the read buffer's bound reaches down to the socket; keep to it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network.get(request);
    new Collector(reply, cap);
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

} // namespace CappedReply
