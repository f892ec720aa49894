/*
 * Fetches one file over HTTP into a temporary file and gives it its final name once its MD5
 * matches. OnStartDownload() first looks for a copy on disk and otherwise starts the request,
 * whose signals drive the other slots. OnReadyRead() appends the data, OnFinished() checks and
 * moves the file, and OnError() drops the transfer. m_busy is true while a transfer runs, and the
 * data and progress slots do nothing without it.
 */
#include "CHttpDownload.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "NetworkSecurity.h"
#include "common/ClientLog.h"
#include "common/HelperFunctions.h"

CHttpDownload::CHttpDownload(const DownloadTask &task, QObject *parent)
    : QObject(parent), m_task(task)
{
}

CHttpDownload::~CHttpDownload()
{
    // The reply is a child of the manager, so it is disconnected and aborted before the manager is
    // deleted. The manager has no parent and must be deleted here.
    stopTransfer();
    delete m_manager;
}

QString CHttpDownload::temporaryPath() const
{
    return m_task.folder + QLatin1Char('/') + m_task.md5 + QStringLiteral(".tmp.data");
}

QString CHttpDownload::finalPath() const
{
    return m_task.folder + QLatin1Char('/') + m_task.md5 + QStringLiteral(".download.data");
}

// A name taken from the link names a file inside the folder, nothing else.
static bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// An MD5 digest written out: exactly 32 hex digits.
static bool isMd5Text(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

void CHttpDownload::OnStartDownload()
{
    if (m_busy)
        return;
    // The manager is made here and not in the constructor, so that it belongs to the thread this
    // slot runs in, even when the object was moved after construction. The previous one goes by
    // deleteLater(), once control is back in the event loop.
    if (m_manager)
        m_manager->deleteLater();
    m_manager = new QNetworkAccessManager;
    if (m_task.md5.isEmpty() || m_task.url.isEmpty())
        return;
    if (!isMd5Text(m_task.md5)) {
        // The expected MD5 names the files in the folder; any other text could lead out of it.
        const QString text = QStringLiteral("下载文件的MD5无效，已忽略");
        CLIENT_LOG("错误", "窗口主体", text);
        emit signalDownloadError(text);
        return;
    }

    const QUrl url(m_task.url);
    if (!url.isValid()) {
        const QString text = QStringLiteral("下载链接无效，URL: ") + ClientLog::loggableUrl(url);
        CLIENT_LOG("错误", "窗口主体", text);
        emit signalDownloadError(text);
        return;
    }
    m_busy = true;
    QNetworkRequest request(url);
    if (m_task.url.startsWith(QLatin1String("https")))
        request.setSslConfiguration(NetworkSecurity::sslConfiguration());

    // The path is decoded before the last segment is cut off, so an encoded slash also counts as a
    // separator: /files/a%2Fb.zip gives b.zip. A path that ends in "/" gives an empty name, and
    // this check is skipped.
    const QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    if (isPlainFileName(name)) {
        const QString candidate = m_task.folder + QLatin1Char('/') + name;
        if (QString::fromLatin1(fileMd5Hex(candidate)) == m_task.md5) {
            m_finalPath = candidate;
            m_busy = false;
            emit signalReplyFinished(200, candidate);
            return;
        }
    }
    const QString done = finalPath();
    // Only a file counts as an earlier download; anything else in its place
    // makes the move below fail and is reported then.
    if (QFileInfo(done).isFile()) {
        // OnFinished() moves a file to this name after its MD5 has matched, so the name alone
        // counts here and the file is not hashed again.
        m_finalPath = done;
        m_busy = false;
        emit signalReplyFinished(200, done);
        return;
    }
    m_finalPath = done;
    m_tempPath = temporaryPath();
    // A leftover of an interrupted transfer would spoil the new one.
    QFile::remove(m_tempPath);

    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &CHttpDownload::OnFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &CHttpDownload::OnDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &CHttpDownload::OnReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &CHttpDownload::OnError);
}

void CHttpDownload::OnReadyRead()
{
    if (!m_busy || !m_reply)
        return;
    // The file is opened anew for each piece and extended at its end. When it cannot be opened,
    // the piece is read and dropped to empty the reply's buffer; the MD5 check in OnFinished()
    // then decides about the result.
    QFile file(m_tempPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(m_reply->readAll());
    else
        m_reply->readAll();
}

void CHttpDownload::OnDownloadProgress(qint64 received, qint64 total)
{
    if (!m_busy)
        return;
    m_received = received;
    m_total = total;
    emit signalDownloadProcess(received, total);
}

void CHttpDownload::OnFinished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    // This call must come before m_busy is cleared, because OnReadyRead() returns at once when not
    // busy and the last bytes would be missing from the file.
    OnReadyRead(); // whatever is still buffered
    m_busy = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString result;
    if (reply->error() == QNetworkReply::NoError) {
        if (QString::fromLatin1(fileMd5Hex(m_tempPath)) != m_task.md5) {
            QFile::remove(m_tempPath);
            emit signalDownloadError(QStringLiteral("静默下载文件损坏, 文件名") + m_tempPath);
            reply->deleteLater();
            m_reply = nullptr;
            return;
        }
        // QFile::rename() does not overwrite, so an existing file of that name has to go first.
        if (QFile::exists(m_finalPath))
            QFile::remove(m_finalPath);
        if (!QFile::rename(m_tempPath, m_finalPath)) {
            // Never report a file that is not there.
            emit signalDownloadError(QStringLiteral("静默下载文件保存失败, 文件名") + m_finalPath);
            reply->deleteLater();
            m_reply = nullptr;
            return;
        }
        result = m_finalPath;
    }
    emit signalReplyFinished(status, result);
    reply->deleteLater();
    m_reply = nullptr;
}

void CHttpDownload::stopTransfer()
{
    m_busy = false;
    if (QNetworkReply *reply = m_reply.data()) {
        // abort() emits errorOccurred and finished before it returns. Without the disconnect they
        // would enter OnError() and OnFinished() again in the middle of this clean-up.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_reply = nullptr;
}

void CHttpDownload::OnError(QNetworkReply::NetworkError)
{
    // The text is taken first, since stopTransfer() clears m_reply. It also disconnects the reply,
    // so OnFinished() does not follow and the failure is reported once.
    const QString text = NetworkSecurity::replyErrorText(m_reply);
    stopTransfer();
    m_received = 0;
    m_total = 0;
    emit signalDownloadError(text);
}
