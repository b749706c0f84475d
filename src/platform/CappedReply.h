#pragma once

#include <QByteArray>
#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

// A web request whose answer may hold no more than a fixed number of bytes. The body is taken as it arrives, and
// the network layer is never allowed to hold more of it than what is left below the cap, so however fast the server
// sends and however busy this program is, no more than the cap (and what the computer's own buffers hold) is ever
// read. A reply that announces or brings more is aborted and counts as oversize.
namespace CappedReply {

// Starts `request` on `network`. The body is then read through body(), never from the reply itself.
QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, qint64 cap);

// What arrived so far; empty for an oversize reply.
QByteArray body(const QNetworkReply* reply);
bool oversize(const QNetworkReply* reply);

} // namespace CappedReply
