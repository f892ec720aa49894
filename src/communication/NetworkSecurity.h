#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// TLS and header rules shared by every request of the client.
namespace NetworkSecurity {

// The session-invalid code of the gateway's reply envelope.
constexpr const char *kSessionInvalidCode = "09020102";

// TLS 1.2 or later with peer verification; trusted are the system CAs plus
// the PEM files listed in config.json "public"/"caCertificates" (paths
// relative to the application folder unless absolute).
QSslConfiguration sslConfiguration();

// Loads the TLS library, hands the configured certificates to Qt and sets up
// Qt's network state on a worker thread, so that the first request does not
// wait for them. Call once
// the configuration is loaded; returns at once.
void prepare();

// Starts the connection and the TLS handshake (peer verified as for every
// request) of the manager with the host of an https URL, so that its first
// request to that host finds them done. Does nothing for another scheme.
// Returns at once; the request that follows reports any failure.
void openConnection(QNetworkAccessManager *manager, const QUrl &url);

// The certificates of "public"/"caCertificates" that could be read.
QList<QSslCertificate> configuredCertificates();

// Whether a request to url may carry the session token: only https to the
// configured gateway (same host and port as GlobalData::hostUrl()) or to the
// monitoring service's configured address (config.json "monitor"/"host_url").
bool mayCarryToken(const QUrl &url);

// Sets the "token" header (when allowed by mayCarryToken) and "x-gray-flag".
void applySessionHeaders(QNetworkRequest &request, const QByteArray &token, bool withGrayFlag = true);

// Whether a successful reply body is a JSON document (object or array); an
// empty or malformed body never counts as a successful reply.
bool isJsonBody(const QByteArray &body);

// The body's "errorCode" is the session-invalid code.
bool isSessionInvalidBody(const QByteArray &body);

// The reply's error text without its URL: Qt names the whole address in it,
// and some paths carry a code or a password digest that must not reach the log.
QString replyErrorText(const QNetworkReply *reply);

} // namespace NetworkSecurity
