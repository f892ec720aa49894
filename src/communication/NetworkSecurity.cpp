#include "NetworkSecurity.h"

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

QList<QSslCertificate> configuredCertificates()
{
    static QMutex lock;
    static QStringList cachedPaths;
    static QList<QSslCertificate> cached;
    const QStringList paths = configuredCertificatePaths();
    QMutexLocker locker(&lock);
    if (paths != cachedPaths || paths.isEmpty()) {
        cached.clear();
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                cached += QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        }
        cachedPaths = paths;
    }
    return cached;
}

QSslConfiguration sslConfiguration()
{
    static const QList<QSslCertificate> systemCas = QSslConfiguration::systemCaCertificates();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(systemCas + configuredCertificates());
    return config;
}

bool mayCarryToken(const QUrl &url)
{
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QUrl gateway = QUrl::fromUserInput(GlobalData::hostUrl());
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
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return !doc.isNull()
           && doc.object().value(QStringLiteral("errorCode")).toString()
                  == QLatin1String(kSessionInvalidCode);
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
