/*
 * Uploads new address book entries from a worker thread and records the outcome in the local
 * database on the owner's thread. BooksCommitObject turns waiting rows into pages and emits them;
 * AddressBookAsyncThread takes requests through addRequest, and run sends them in order. Reply
 * bodies return through the queued replyArrived signal to updateLocalIds. The mutex covers the
 * queue and the loop pointer, while the flags and the time-out are atomics.
 */
#include "AddressBookAsyncThread.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "AddressBookJson.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"

Q_DECLARE_METATYPE(QList<QJsonArray>)

// ---------------------------------------------------------------- AddressBookAsyncThread

AddressBookAsyncThread::AddressBookAsyncThread(DatabaseOperator *database, QObject *parent)
    : QThread(parent), m_database(database)
{
    // Queued, because run emits the signal on the worker thread while the write-back must happen
    // on the thread that owns this object.
    connect(this, &AddressBookAsyncThread::replyArrived, this,
            &AddressBookAsyncThread::updateLocalIds, Qt::QueuedConnection);
}

AddressBookAsyncThread::~AddressBookAsyncThread()
{
    // Stopping first keeps wait from sitting out a whole time-out. The wait itself is required: a
    // QThread must not be destroyed while run is still going.
    stop();
    quit();
    wait();
}

void AddressBookAsyncThread::addRequest(const QStringList &urls, const QList<QByteArray> &bodies)
{
    QMutexLocker lock(&m_mutex);
    m_urls += urls;
    // Keeps both lists the same length. With three urls and two bodies, the third gets an empty
    // body and is therefore sent as a GET.
    for (int i = 0; i < urls.size(); ++i)
        m_bodies.append(bodies.value(i));
}

int AddressBookAsyncThread::queuedCount() const
{
    QMutexLocker lock(&m_mutex);
    // Requests already sent still count during a run, since the queue is emptied at its end and
    // not entry by entry.
    return m_urls.size();
}

void AddressBookAsyncThread::stop()
{
    // The flag is set before m_loop is looked at, and run publishes m_loop before testing the
    // flag. Whichever side comes first, the stop is noticed: run skips the wait, or the quit
    // posted below ends it.
    m_stopRequested.store(true);
    QMutexLocker lock(&m_mutex);
    // Queued because the loop belongs to the worker thread. Holding the mutex keeps the pointer
    // valid, as run clears it under the same lock before the loop is destroyed.
    if (m_loop)
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
}

void AddressBookAsyncThread::run()
{
    // Created inside run so that these objects belong to the worker thread; members of this class
    // would belong to the owner's.
    QNetworkAccessManager manager;
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QNetworkReply *inFlight = nullptr;
    bool answered = false;
    int outstanding = 0;   // replies not ended yet, late ones included
    bool draining = false; // the queue is sent; waiting for late replies
    // Context of the reply connections: gone before the manager, so that
    // replies cut off by the end of the run report nothing.
    QObject guard;

    for (int i = 0; !m_stopRequested.load(); ++i) {
        QString url;
        QByteArray body;
        {
            // Locked only while copying, so addRequest is not held up during the network wait. The
            // size is read again on each turn, which also picks up requests added while earlier
            // ones are being sent.
            QMutexLocker lock(&m_mutex);
            if (i >= m_urls.size())
                break;
            url = m_urls.at(i);
            body = m_bodies.at(i);
        }
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(NetworkSecurity::sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());

        m_busy.store(true);
        answered = false;
        QNetworkReply *reply =
            body.isEmpty() ? manager.get(request) : SendOnce::post(&manager, request, body);
        inFlight = reply;
        // Every reply is read when it ends, also one that ends after its
        // time-out; only the reply in flight ends the wait.
        ++outstanding;
        // The handler captures locals by reference. That works because guard is declared after
        // them and so is destroyed first, which cuts the connection.
        connect(reply, &QNetworkReply::finished, &guard,
                [this, reply, &inFlight, &answered, &loop, &outstanding, &draining] {
                    if (reply->error() == QNetworkReply::NoError) {
                        emit replyArrived(reply->readAll());
                    } else {
                        const QString text = NetworkSecurity::replyErrorText(reply);
                        CLIENT_LOG("错误", LogModule::kAddressBook, text);
                        emit netWorkError(text);
                    }
                    reply->deleteLater();
                    --outstanding;
                    // If request 1 times out and its reply comes while request 2 is waiting,
                    // outstanding falls from 2 to 1 and the loop keeps waiting for request 2.
                    if (reply == inFlight || (draining && outstanding == 0)) {
                        answered = true;
                        loop.quit();
                    }
                });
        {
            QMutexLocker lock(&m_mutex);
            m_loop = &loop;
        }
        timer.start(m_timeoutMs.load());
        if (!m_stopRequested.load())
            loop.exec();
        {
            QMutexLocker lock(&m_mutex);
            m_loop = nullptr;
        }
        // The wait ends by reply, timer or stop. A single-shot timer is inactive once it has
        // fired, so this singles out the time-out; the late request is not aborted and stays in
        // outstanding.
        const bool timedOut = !answered && !timer.isActive() && !m_stopRequested.load();
        timer.stop();
        inFlight = nullptr;
        m_busy.store(false);
        if (timedOut)
            CLIENT_LOG("运行", LogModule::kAddressBook, QStringLiteral("数据提交超时！"));
        if (m_stopRequested.load())
            return; // the queue stays; a later run empties it
    }
    // A reply that outlived its time-out still carries ids to write back:
    // it gets one more time-out before the run ends.
    if (outstanding > 0 && !m_stopRequested.load()) {
        draining = true;
        {
            QMutexLocker lock(&m_mutex);
            m_loop = &loop;
        }
        // One time-out is shared by all late replies, not granted to each.
        timer.start(m_timeoutMs.load());
        if (!m_stopRequested.load())
            loop.exec();
        timer.stop();
        QMutexLocker lock(&m_mutex);
        m_loop = nullptr;
    }
    QMutexLocker lock(&m_mutex);
    // A run started after stop skips sending and both waits and comes straight here.
    m_urls.clear();
    m_bodies.clear();
}

void AddressBookAsyncThread::updateLocalIds(const QByteArray &body)
{
    QMap<QString, QString> stored;
    QMap<QString, QString> refused;
    AddressBookJsonParse::instance()->parseCommitReply(body, stored, refused);
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        CLIENT_LOG(
            "运行", LogModule::kAddressBook,
            QStringLiteral("上传地址被拒绝，本地序号: %1，原因: %2").arg(it.key(), it.value()));
    QStringList duplicates;
    // On failure the duplicates are not reported either, since the method returns before the
    // signals.
    if (!m_database || !m_database->writeBackServerIds(stored, refused, duplicates)) {
        CLIENT_LOG("错误", LogModule::kAddressBook, QStringLiteral("更新本地数据失败!"));
        return;
    }
    for (const QString &serverId : qAsConst(duplicates))
        emit duplicationAddress(serverId);
}

// ---------------------------------------------------------------- BooksCommitObject

BooksCommitObject::BooksCommitObject(DatabaseOperator *database) : m_database(database)
{
    // Queued delivery of postData to another thread needs the type registered by name.
    qRegisterMetaType<QList<QJsonArray>>("QList<QJsonArray>");
}

void BooksCommitObject::startTask(int addressType)
{
    startImportCommit(addressType);
}

void BooksCommitObject::startImportCommit(int addressType)
{
    QJsonArray all;
    if (m_database) {
        const QList<sAddressInfo> rows = m_database->pendingUploadAddresses(addressType);
        for (const sAddressInfo &info : rows)
            all.append(AddressBookMessages::addressObject(info, addressType,
                                                          AddressBookMessages::Form::Add));
    }
    // Without rows, or without a database, no postData follows, so the object ends its own thread
    // here. The thread check leaves that thread alone when the method is called directly from
    // another one.
    if (all.isEmpty()) {
        pages.clear();
        if (thread() != QThread::currentThread() || thread() == nullptr)
            return;
        thread()->quit();
        return;
    }
    splitPages(all);
}

void BooksCommitObject::splitPages(const QJsonArray &all)
{
    pages = AddressBookMessages::splitPages(all, kPageSize);
    // The pages are both kept in the member and sent with the signal; an empty result emits
    // nothing.
    if (!pages.isEmpty())
        emit postData(pages);
}
