/*
 * Fetches a link with one GET and writes the body to a file once the reply has passed its checks.
 * The reply owns its time-out timer, and the finished handler is where every started request ends:
 * it judges error, status and length, then writes, and calls done once with the outcome.
 */
#include "LinkDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "NetworkSecurity.h"
#include "common/WholeFileWrite.h"

namespace LinkDownload {

void fetch(QNetworkAccessManager *manager, const QString &url, const QString &path,
           QObject *context, Done done, int timeoutMs)
{
    const QUrl link(url, QUrl::TolerantMode);
    const QString scheme = link.scheme().toLower();
    // This outcome is reported from inside fetch(), before it returns, so a caller must be ready
    // for done at that point.
    if (!link.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        if (done)
            done(Result::NotHttp, QStringLiteral("not an http(s) link"));
        return;
    }
    QNetworkRequest request(link);
    if (scheme == QLatin1String("https"))
        request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    // No token or other session header: the link is the server's, not the gateway's.
    QNetworkReply *reply = manager->get(request);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    // Aborting makes the reply emit finished() with OperationCanceledError, so a time-out takes
    // the same path as other failures. The limit covers the whole transfer, not just silence.
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    timer->start(timeoutMs);
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, path, done, guard] {
        // The reply is still emitting its signal here, so it may only be deleted later; its child
        // timer goes with it.
        reply->deleteLater();
        if (!guard)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without a status code reads as 0 and fails here as well.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            if (done)
                done(Result::Failed, reply->error() == QNetworkReply::OperationCanceledError
                                         ? QStringLiteral("time-out")
                                         : NetworkSecurity::replyErrorText(reply));
            return;
        }
        const QByteArray content = reply->readAll();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // With 1000 bytes announced and 900 received, the file stays untouched. A reply that
        // announces no length skips this check.
        if (announced.isValid() && announced.toLongLong() != content.size()) {
            if (done)
                done(Result::Failed, QStringLiteral("incomplete body"));
            return;
        }
        WholeFileWrite file(path);
        if (file.replace(content)) {
            if (done)
                done(Result::Saved, QString());
            return;
        }
        if (done)
            done(file.diskFull() ? Result::DiskFull : Result::NotWritten, file.errorString());
    });
}

} // namespace LinkDownload
