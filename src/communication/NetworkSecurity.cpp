#include "NetworkSecurity.h"

#include "GatewayReply.h"

#include <QNetworkReply>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkRequest>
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

namespace {
// What the configured certificate files gave, kept while the list of files
// stays the same: every request asks for it.
struct TrustCache
{
    QMutex lock;
    bool filled = false;
    QStringList paths;
    QList<QSslCertificate> certificates;
    QSslConfiguration configuration;
};

TrustCache &trustCache()
{
    static TrustCache cache;
    return cache;
}

// Under the cache's lock: rebuilds the cache when the configured files changed.
void refreshTrust(TrustCache &cache, const QStringList &paths)
{
    if (cache.filled && paths == cache.paths)
        return;
    static const QList<QSslCertificate> systemCas = QSslConfiguration::systemCaCertificates();
    cache.certificates.clear();
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            cache.certificates += QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(systemCas + cache.certificates);
    cache.configuration = config;
    cache.paths = paths;
    cache.filled = true;
}
} // namespace

QList<QSslCertificate> configuredCertificates()
{
    const QStringList paths = configuredCertificatePaths();
    TrustCache &cache = trustCache();
    QMutexLocker locker(&cache.lock);
    refreshTrust(cache, paths);
    return cache.certificates;
}

QSslConfiguration sslConfiguration()
{
    const QStringList paths = configuredCertificatePaths();
    TrustCache &cache = trustCache();
    QMutexLocker locker(&cache.lock);
    refreshTrust(cache, paths);
    return cache.configuration;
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

bool mayCarryToken(const QUrl &url)
{
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QUrl gateway = gatewayUrl();
    if (gateway.scheme() != QLatin1String("https") || gateway.host().isEmpty())
        return false;
    return url.host().compare(gateway.host(), Qt::CaseInsensitive) == 0
           && url.port(443) == gateway.port(443);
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
    QString text = reply->errorString();
    const QUrl url = reply->url();
    for (const QString &form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded()),
                                QUrl::fromPercentEncoding(url.toEncoded())}) {
        if (!form.isEmpty())
            text.replace(form, QStringLiteral("<url>"));
    }
    return text;
}
