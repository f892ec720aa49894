#include "NetworkSecurity.h"

#include "GatewayReply.h"
#include "SendOnce.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QThreadPool>
#include <QUrl>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "platform/AppPaths.h"

namespace NetworkSecurity {

static QStringList configuredCertificatePaths()
{
    QStringList paths;
    const QJsonValue list = JsonConfig::instance()->value(QStringLiteral("public"),
                                                          QStringLiteral("caCertificates"),
                                                          QJsonArray());
    const QJsonArray array = list.toArray();
    for (const QJsonValue &v : array) {
        const QString path = v.toString();
        if (path.isEmpty())
            continue;
        paths.append(QDir::isAbsolutePath(path) ? path : AppPaths::file(path));
    }
    return paths;
}

static QList<QSslCertificate> readCertificates(const QStringList &paths)
{
    QList<QSslCertificate> certificates;
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            certificates += QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    }
    return certificates;
}

namespace {
// What the configured certificate files gave, kept while the list of files
// stays the same: every request asks for it.
struct CertificateCache
{
    QMutex lock;
    bool filled = false;
    QStringList paths;
    QList<QSslCertificate> certificates;
};

CertificateCache &certificateCache()
{
    static CertificateCache cache;
    return cache;
}
} // namespace

QList<QSslCertificate> configuredCertificates()
{
    const QStringList paths = configuredCertificatePaths();
    CertificateCache &cache = certificateCache();
    QMutexLocker locker(&cache.lock);
    if (!cache.filled || paths != cache.paths) {
        cache.certificates = readCertificates(paths);
        cache.paths = paths;
        cache.filled = true;
    }
    return cache.certificates;
}

// Where the trusted certificates come from.
//
// Qt looks a system CA up in the system's hashed certificate folders when a
// handshake needs it; reading and parsing the whole system store instead
// costs a tenth of a second before the first request of a process. So the
// certificates of "caCertificates" go into Qt's default configuration, beside
// that lookup, and every request starts from the default configuration. Qt
// cannot take a default CA back: once the configured list differs from the
// one handed over, each configuration names its whole set itself, the system
// store read once plus the files now configured.
namespace {

struct Trust
{
    QMutex mutex;
    bool handedOver = false;
    bool listed = false;
    QStringList handedOverPaths;
};

Trust &trust()
{
    static Trust instance;
    return instance;
}

// Whether configurations must list their CAs; hands the configured
// certificates to Qt's defaults the first time.
bool mustListCertificates(const QStringList &paths)
{
    Trust &t = trust();
    QMutexLocker lock(&t.mutex);
    if (t.listed)
        return true;
    if (!t.handedOver) {
        const QList<QSslCertificate> certificates = readCertificates(paths);
        // The only call that adds to Qt's defaults without turning the lookup
        // of system CAs off.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        if (!certificates.isEmpty())
            QSslSocket::addDefaultCaCertificates(certificates);
        QT_WARNING_POP
        t.handedOver = true;
        t.handedOverPaths = paths;
        return false;
    }
    if (paths != t.handedOverPaths)
        t.listed = true;
    return t.listed;
}

const QList<QSslCertificate> &systemCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

} // namespace

QSslConfiguration sslConfiguration()
{
    const QStringList paths = configuredCertificatePaths();
    const bool listed = mustListCertificates(paths);
    // Built again only when the configured files or the way of trusting change:
    // every request asks for it.
    static QMutex lock;
    static bool filled = false;
    static bool cachedListed = false;
    static QStringList cachedPaths;
    static QSslConfiguration cached;
    QMutexLocker locker(&lock);
    if (!filled || listed != cachedListed || paths != cachedPaths) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (listed)
            config.setCaCertificates(systemCertificates() + configuredCertificates());
        cached = config;
        cachedListed = listed;
        cachedPaths = paths;
        filled = true;
    }
    return cached;
}

// The configured gateway as a URL; parsed again only when its text changes.
static QUrl gatewayUrl()
{
    static QMutex lock;
    static QString text;
    static QUrl parsed;
    const QString host = GlobalData::hostUrl();
    QMutexLocker locker(&lock);
    if (host != text || parsed.isEmpty()) {
        parsed = QUrl::fromUserInput(host);
        text = host;
    }
    return parsed;
}

void prepare()
{
    const QStringList paths = configuredCertificatePaths();
    QThreadPool::globalInstance()->start([paths] {
        QSslSocket::supportsSsl(); // loads the TLS library
        mustListCertificates(paths);
        // The first network access manager of a process sets up Qt's
        // network state, which later ones share.
        QNetworkAccessManager warmUp;
    });
}

void openConnection(QNetworkAccessManager *manager, const QUrl &url)
{
    if (!manager || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return;
    manager->connectToHostEncrypted(url.host(), quint16(url.port(443)), sslConfiguration());
}

bool mayCarryToken(const QUrl &url)
{
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QUrl gateway = gatewayUrl();
    if (gateway.scheme() != QLatin1String("https") || gateway.host().isEmpty())
        return false;
    if (url.host().compare(gateway.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == gateway.port(443))
        return true;
    // The monitoring service's configured address counts as the gateway's.
    const QUrl monitor = QUrl::fromUserInput(JsonConfig::instance()->monitorHostUrl());
    return monitor.scheme() == QLatin1String("https") && !monitor.host().isEmpty()
           && url.host().compare(monitor.host(), Qt::CaseInsensitive) == 0
           && url.port(443) == monitor.port(443);
}

void applySessionHeaders(QNetworkRequest &request, const QByteArray &token, bool withGrayFlag)
{
    if (!token.isEmpty() && mayCarryToken(request.url()))
        request.setRawHeader("token", token);
    if (withGrayFlag)
        request.setRawHeader("x-gray-flag", GlobalData::instance()->grayFlag ? "1" : "0");
}

bool isJsonBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && !doc.isNull();
}

bool isSessionInvalidBody(const QByteArray &body)
{
    return GatewayReply::read(body).errorCode == QLatin1String(kSessionInvalidCode);
}

} // namespace NetworkSecurity

QString NetworkSecurity::replyErrorText(const QNetworkReply *reply)
{
    if (!reply)
        return QString();
    if (ReplyLimit::exceeded(reply))
        return QStringLiteral("服务器返回的数据过大");
    // The body could not be sent again after the connection closed (a request
    // is never sent twice): the reply is lost.
    if (reply->error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("连接在收到回复前已关闭");
    QString text = reply->errorString();
    const QUrl url = reply->url();
    for (const QString &form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded()),
                                QUrl::fromPercentEncoding(url.toEncoded())}) {
        if (!form.isEmpty())
            text.replace(form, QStringLiteral("<url>"));
    }
    return text;
}
