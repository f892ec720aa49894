/*
 * Downloads a list of pictures page by page on a background thread, writes them to the images
 * folder and publishes a map from file path to URL. The controller owns the thread and drives the
 * worker through queued signals, so the worker's state is touched on that thread and needs no
 * lock. Each finished reply adds its page to m_pictures and asks for the next one, until the last
 * page, an error or a stop leads to endRun(). Files and the shared map are written only there,
 * once per run.
 */
#include "PullSignback_controller.h"

#include "SignbackRules.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Atomic because setRequestTimeout() is static and may run on another thread than the worker that
// reads the value for each page.
std::atomic_int g_timeoutMs{PullSignbackWorker::kDefaultTimeoutMs};

} // namespace

// ---- worker ----

PullSignbackWorker::PullSignbackWorker(DatabaseOperator *database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

PullSignbackWorker::~PullSignbackWorker()
{
    m_stopped = true;
    if (m_manager) {
        // No reply of an aborted request reaches a half-destroyed worker.
        m_manager->disconnect(this);
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
        delete m_manager;
    }
}

void PullSignbackWorker::setRequestTimeout(int ms)
{
    // Zero or a negative value restores the 30000 ms default.
    g_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs;
}

bool PullSignbackWorker::isSafePictureName(const QString &name)
{
    // The name is appended to the images folder as it stands, so anything that could lead out of
    // it is refused. The ".." test covers the whole name: "a..jpg" is refused too.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QStringLiteral(".."))
           && !name.contains(QChar(0));
}

void PullSignbackWorker::do_work()
{
    if (m_running || m_stopped)
        return;
    m_running = true;
    if (m_manager)
        m_manager->deleteLater();
    // Created here rather than in the constructor, which runs before the move to the worker's
    // thread: the manager has no parent and would not move along.
    m_manager = new QNetworkAccessManager;
    connect(m_manager, &QNetworkAccessManager::finished, this,
            &PullSignbackWorker::slot_replyFinished);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &PullSignbackWorker::onTimeout);
    }
    requestNextPage();
}

void PullSignbackWorker::stop()
{
    if (m_stopped)
        return;
    // Set before the abort, which delivers the finished signal at once: endRun() then sees the
    // flag and emits finished() without writing pictures.
    m_stopped = true;
    if (m_timer)
        m_timer->stop();
    if (m_reply)
        m_reply->abort();
}

void PullSignbackWorker::requestNextPage()
{
    if (m_lastPage || m_stopped) {
        endRun();
        return;
    }
    const QString url = GlobalData::hostUrl() + SignbackRules::listPath(m_page);
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8(), true);
    m_reply = m_manager->post(request, QByteArray());
    m_timer->start(g_timeoutMs);
}

void PullSignbackWorker::onTimeout()
{
    // The reply then finishes as cancelled and ends the run.
    if (m_reply)
        m_reply->abort();
}

void PullSignbackWorker::slot_replyFinished(QNetworkReply *reply)
{
    m_timer->stop();
    reply->deleteLater();
    // Only the reply of the current request may advance the page count.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const QByteArray body =
        reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    if (reply->error() != QNetworkReply::NoError) {
        CLIENT_LOG("错误", LogModule::kToolbox,
                   QStringLiteral("网络异常, ") + NetworkSecurity::replyErrorText(reply));
        ++m_failures;
        // Pages already collected are still saved: when page 3 fails, the pictures of pages 1 and
        // 2 are written and replace the shared map.
        endRun();
        return;
    }
    if (m_failures > 0)
        --m_failures;
    const GatewayReply page = GatewayReply::read(body);
    QList<SignbackRules::ListedPicture> listed;
    int pages = 0;
    if (!SignbackRules::readListPage(page, &listed, &pages)) {
        CLIENT_LOG("错误", LogModule::kToolbox,
                   QStringLiteral("[响应] 拉取签单返还范本图片数据失败，错误： ")
                       + page.errorMessage);
        endRun();
        return;
    }
    for (const SignbackRules::ListedPicture &picture : qAsConst(listed)) {
        if (!isSafePictureName(picture.name)) {
            CLIENT_LOG("错误", LogModule::kToolbox,
                       QStringLiteral("签单返还范本图片名称不可用，已跳过: ") + picture.name);
            continue;
        }
        // A name that comes again, on this page or a later one, replaces the earlier entry.
        m_pictures.insert(picture.name, qMakePair(picture.fileBase, picture.url));
    }
    // With 3 pages, the reply to page 3 sets the flag, and the next requestNextPage() ends the run
    // instead of posting page 4.
    if (m_page >= pages || pages == 0)
        m_lastPage = true;
    ++m_page;
    requestNextPage();
}

void PullSignbackWorker::endRun()
{
    // Lets each run emit finished() once.
    if (!m_running)
        return;
    m_running = false;
    if (!m_stopped)
        savePictures();
    emit finished();
}

void PullSignbackWorker::savePictures()
{
    // With nothing collected the shared map keeps its former content.
    if (m_pictures.isEmpty())
        return;
    const QString folder = AppPaths::appDir() + QStringLiteral("/images/");
    if (!QDir().mkpath(folder))
        return;
    QMap<QString, QString> images;
    for (auto it = m_pictures.constBegin(); it != m_pictures.constEnd(); ++it) {
        const QString path = QDir::toNativeSeparators(folder + it.key());
        // The comparison is case-sensitive: "a.jpg" is written as JPG, "a.JPG" and "a.png" as PNG.
        const char *format = it.key().endsWith(QStringLiteral(".jpg")) ? "JPG" : "PNG";
        // The name decides the format written; the picture is read by its
        // content when it is not in that format (a JPEG named ".JPG").
        const QByteArray data = it.value().first.toLocal8Bit();
        QImage image = base64ToImage(data, format);
        if (image.isNull())
            image = base64ToImage(data);
        if (image.isNull() || !image.save(path, format))
            CLIENT_LOG("错误", LogModule::kToolbox,
                       QStringLiteral("签单返还范本图片保存失败: ") + it.key());
        images.insert(path, it.value().second);
    }
    GlobalData::instance()->setSignBackImages(images);
}

// ---- controller ----

PullSignback_controller::PullSignback_controller(DatabaseOperator *database, QObject *parent)
    : QObject(parent)
{
    // Without a parent, so that the thread can outlive this controller when the wait in the
    // destructor runs out.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("PullSignback"));
    m_worker = new PullSignbackWorker(database);
    m_worker->moveToThread(m_thread);
    // The worker is deleted as its thread finishes, so its manager and timer are destroyed on the
    // thread they belong to.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &PullSignback_controller::start, m_worker, &PullSignbackWorker::do_work,
            Qt::QueuedConnection);
    connect(this, &PullSignback_controller::stop, m_worker, &PullSignbackWorker::stop,
            Qt::QueuedConnection);
    m_thread->start(QThread::InheritPriority);
    m_started = true;
    emit start();
}

PullSignback_controller::~PullSignback_controller()
{
    // Queued, so the loop may quit before it is delivered; the worker's destructor then aborts the
    // pending request itself.
    emit stop();
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs)) {
        delete m_thread;
        return;
    }
    // Nothing in the worker blocks: this is not expected. The thread is
    // left to end on its own rather than being killed in the middle of a write.
    CLIENT_LOG("错误", "工具箱", QStringLiteral("签单返还图片线程未能按时结束"));
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
}
