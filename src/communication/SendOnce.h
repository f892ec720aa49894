#pragma once

#include <QByteArray>
#include <QtGlobal>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A POST that reaches the server at most once.
//
// When a connection closes after a request was written and before the first
// byte of its reply, Qt's HTTP layer rewinds the request's body and sends the
// request again by itself (up to a few times), without telling the caller. For
// a request that creates something at the gateway (a waybill, an order, an
// address) the second copy creates it twice. Qt can only send a body again
// after rewinding it, so the body goes out through a device that refuses to be
// rewound: the network layer then ends the request with
// QNetworkReply::ContentReSendError instead of sending it again, and the
// caller sees a lost reply. The body device belongs to the reply.
namespace SendOnce {

QNetworkReply *post(QNetworkAccessManager *manager, const QNetworkRequest &request,
                    const QByteArray &body);

} // namespace SendOnce

// Replies are bounded: a body longer than the cap (64 MiB unless a test set
// another) is no reply of the gateway. watch() aborts a reply as soon as its
// announced or received length passes the cap, so that no such body is held
// whole; exceeded() then tells that abort apart from another. Thread-safe.
namespace ReplyLimit {

constexpr qint64 kDefaultMaxBytes = 64 * 1024 * 1024;
qint64 maxBytes();
// A value of 0 or less restores the default.
void setMaxBytes(qint64 bytes);
void watch(QNetworkReply *reply);
bool exceeded(const QNetworkReply *reply);

} // namespace ReplyLimit
