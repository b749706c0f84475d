#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// A web request whose answer may hold no more than a fixed number of bytes. The body is taken as it arrives, and
// the network layer is never allowed to hold more of it than what is left below the cap, so however fast the server
// sends and however busy this program is, no more than the cap (and what the computer's own buffers hold) is ever
// read. A reply that announces or brings more is aborted and counts as oversize.
namespace CappedReply {

// Where a body too large to keep in memory goes: each piece in order, as it arrives. A sink that answers false
// stops the reply, which then counts as refused by its sink.
using Sink = std::function<bool(const QByteArray& piece)>;

// Starts `request` on `network`. The body is then read through body(), never from the reply itself.
QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, qint64 cap);
// Starts `request` on `network`, handing the body to `sink` as it arrives and keeping none of it: whatever the cap,
// no more than a small window of the body is held in memory at once. The piece that would pass the cap is not
// handed on.
QNetworkReply* get(QNetworkAccessManager& network, QNetworkRequest request, qint64 cap, Sink sink);

// What arrived so far; empty for an oversize reply and for one whose body went to a sink.
QByteArray body(const QNetworkReply* reply);
bool oversize(const QNetworkReply* reply);
// Whether the sink answered false to a piece.
bool refusedBySink(const QNetworkReply* reply);

} // namespace CappedReply
