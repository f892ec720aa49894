#include "NetworkSecurity.h"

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

QList<QSslCertificate> configuredCertificates()
{
    static QMutex lock;
    static QStringList cachedPaths;
    static QList<QSslCertificate> cached;
    const QStringList paths = configuredCertificatePaths();
    QMutexLocker locker(&lock);
    if (paths != cachedPaths || paths.isEmpty()) {
        cached = readCertificates(paths);
        cachedPaths = paths;
    }
    return cached;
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
    const bool listed = mustListCertificates(configuredCertificatePaths());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (listed)
        config.setCaCertificates(systemCertificates() + configuredCertificates());
    return config;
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
