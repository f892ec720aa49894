/*
 * Judges a version-check reply and fetches a silent update package on a background thread.
 * decideUpdate turns the reply into a kind of update. startDownload checks MD5 and link, moves a
 * CHttpDownload to a new QThread and triggers it through the start signal. The outcome comes back
 * to the slots of SilentDownload, which end the thread's event loop, and a success is stored in
 * the single SilentUpgradeResult.
 */
#include "UpdateCheck.h"

#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include "common/ClientLog.h"
#include "common/VersionCompare.h"
#include "communication/CHttpDownload.h"
#include "platform/AppPaths.h"

UpdateDecision decideUpdate(const QJsonObject &obj, const QString &currentVersion)
{
    UpdateDecision d;
    // A key holding null still counts as present and later reads as an empty text or as type 0.
    // Leaving here keeps the default kind, Invalid.
    for (const char *key : {"updateType", "versionNo", "md5Code", "url"})
        if (!obj.contains(QLatin1String(key)))
            return d;
    const QJsonValue type = obj.value(QStringLiteral("updateType"));
    // Only a JSON number counts: the text "2" gives 0, so even a newer version ends as None.
    d.updateType = type.isDouble() ? type.toInt() : 0;
    d.versionNo = obj.value(QStringLiteral("versionNo")).toString();
    d.md5 = obj.value(QStringLiteral("md5Code")).toString();
    d.url = obj.value(QStringLiteral("url")).toString();
    d.kind = UpdateDecision::None;
    if (isNewerVersion(d.versionNo, currentVersion)) {
        if (d.updateType == 1)
            d.kind = UpdateDecision::Silent;
        else if (d.updateType == 2)
            d.kind = UpdateDecision::Forced;
    }
    return d;
}

bool isMd5Text(const QString &md5)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(md5).hasMatch();
}

bool isPackageUrl(const QString &url)
{
    // Strict parsing rejects a malformed link instead of repairing it. QUrl lower-cases the
    // scheme, so a link written with HTTPS passes the comparison too.
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

// The seconds give a later attempt with the same package a new file name, unless both fall within
// one second.
QString forcedInstallerPath(const QString &md5, qint64 secondsSinceEpoch)
{
    return AppPaths::appDir() + QStringLiteral("/tmp_") + md5 + QLatin1Char('_')
           + QString::number(secondsSinceEpoch) + QStringLiteral(".exe");
}

SilentUpgradeResult *SilentUpgradeResult::instance()
{
    static SilentUpgradeResult result;
    return &result;
}

// On false both arguments keep their old values.
bool SilentUpgradeResult::get(QString &fileName, QString &md5) const
{
    if (!m_ready || m_fileName.isEmpty() || m_md5.isEmpty())
        return false;
    fileName = m_fileName;
    md5 = m_md5;
    return true;
}

void SilentUpgradeResult::set(const QString &fileName, const QString &md5)
{
    m_md5 = md5;
    m_ready = true;
    m_fileName = fileName;
}

void SilentUpgradeResult::reset()
{
    m_ready = false;
    m_fileName.clear();
    m_md5.clear();
}

SilentDownload::SilentDownload(QObject *parent) : QObject(parent) {}

SilentDownload::~SilentDownload()
{
    stopThread();
}

// Does nothing without a thread, so it can be called repeatedly. A QThread must not be deleted
// while it runs, hence the wait; the caller can be blocked for 3 seconds before terminate is used.
void SilentDownload::stopThread()
{
    if (!m_thread)
        return;
    m_thread->quit();
    if (!m_thread->wait(3000)) {
        m_thread->terminate();
        m_thread->wait();
    }
    delete m_thread;
    m_thread = nullptr;
    m_downloader = nullptr; // deleted by the thread's finished signal
}

bool SilentDownload::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool SilentDownload::startDownload(const QString &md5, const QString &url)
{
    if (!isMd5Text(md5) || !isPackageUrl(url)) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("[系统升级] 静默升级参数不合法, url: ")
                       + ClientLog::loggableUrl(QUrl(url)));
        return false;
    }
    // Must come before the members are overwritten: stopThread works on the old m_thread, and
    // deleting it later would be impossible once the pointer is lost.
    stopThread();
    m_md5 = md5;
    m_url = url;
    m_thread = new QThread;
    // No parent is passed, because moveToThread refuses an object that has one.
    m_downloader = new CHttpDownload(DownloadTask{url, AppPaths::appDir(), md5});
    m_downloader->moveToThread(m_thread);
    connect(m_downloader, &CHttpDownload::signalReplyFinished, this, &SilentDownload::OnDownloadFinished);
    connect(m_downloader, &CHttpDownload::signalDownloadError, this, &SilentDownload::OnDownloadError);
    connect(m_thread, &QThread::finished, m_downloader, &QObject::deleteLater);
    connect(this, &SilentDownload::start, m_downloader, &CHttpDownload::OnStartDownload);
    m_thread->start(QThread::InheritPriority);
    // The downloader lives in the other thread, so this call is queued and OnStartDownload runs
    // there once its event loop is up.
    emit start();
    return true;
}

void SilentDownload::OnDownloadFinished(int status, const QString &fileName)
{
    const bool ok = status == 200 && !fileName.isEmpty();
    if (ok) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("静默下载成功, 文件名: ") + fileName);
        // The MD5 recorded is the one given to startDownload, not one computed here.
        SilentUpgradeResult::instance()->set(fileName, m_md5);
    } else {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("静默下载失败，状态码：%1").arg(status));
    }
    // Ends only the event loop; the QThread object stays until the next startDownload or the
    // destructor calls stopThread.
    if (m_thread)
        m_thread->quit();
    emit done(ok);
}

void SilentDownload::OnDownloadError(const QString &text)
{
    CLIENT_LOG("错误", "窗口主体",
               QStringLiteral("[响应] 下载文件失败：") + text + QStringLiteral(", url: ")
                   + ClientLog::loggableUrl(QUrl(m_url)));
    if (m_thread)
        m_thread->quit();
    emit done(false);
}
