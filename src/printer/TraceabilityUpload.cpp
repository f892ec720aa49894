/*
 * Sends the traceability records of printed orders to the gateway from a worker thread and deletes
 * them from the user's file once accepted. The reporter reads the pending rows and hands them to
 * an upload, which starts its thread with a fresh worker that posts one request. The worker emits
 * its verdict before it quits the thread; both signals queue to the GUI thread in that order, so
 * the verdict is stored when ended() reads it. Acceptance leads to deletion and another read,
 * failure to the retry timer.
 */
#include "TraceabilityUpload.h"

#include "PrintedOrderStore.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"
#include "database/ShortLockWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

// Empty texts are sent as empty strings with their keys kept. QJsonObject sorts its keys, so an
// entry runs customerCode, expressType, itemNo, waybillNo.
QByteArray PrintUpdateWork::body(const QVector<sTraceabilityInfo> &records)
{
    QJsonArray array;
    for (const sTraceabilityInfo &r : records)
        array.append(QJsonObject{{QStringLiteral("customerCode"), r.customerCode},
                                 {QStringLiteral("waybillNo"), r.waybillNo},
                                 {QStringLiteral("expressType"), r.expressType},
                                 {QStringLiteral("itemNo"), r.itemNo}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The manager and the timer are children of the worker, so moveToThread takes them along and the
// request and its time-out are handled on the upload thread.
PrintUpdateWork::PrintUpdateWork(const TraceabilityTarget &target)
    : m_target(target), manager(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    qRegisterMetaType<QVector<sTraceabilityInfo>>("QVector<sTraceabilityInfo>");
    m_timer->setSingleShot(true);
    connect(manager, &QNetworkAccessManager::finished, this,
            &PrintUpdateWork::slot_networkFinished);
    connect(m_timer, &QTimer::timeout, this, &PrintUpdateWork::onTimeout);
}

PrintUpdateWork::~PrintUpdateWork() = default;

void PrintUpdateWork::slot_doWorkTraceability(const QVector<sTraceabilityInfo> &records)
{
    if (m_stopped)
        return;
    QNetworkRequest request{QUrl(m_target.url)};
    request.setSslConfiguration(m_target.tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!m_target.token.isEmpty())
        request.setRawHeader("token", m_target.token);
    request.setRawHeader("x-gray-flag", m_target.grayFlag ? "1" : "0");
    m_reply = SendOnce::post(manager, request, body(records));
    connect(m_reply, &QNetworkReply::errorOccurred, this, &PrintUpdateWork::slotError);
    m_timer->start(m_target.timeoutMs);
}

void PrintUpdateWork::slot_networkFinished(QNetworkReply *reply)
{
    if (reply != m_reply)
        return; // the abandoned request of a time-out
    m_timer->stop();
    m_reply = nullptr;
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    bool taken = false;
    // An error leaves taken false without a log line here, since slotError writes one. A reply
    // without error still counts as refused unless its envelope says accepted.
    if (reply->error() == QNetworkReply::NoError) {
        const GatewayReply envelope = GatewayReply::read(answer);
        taken = envelope.accepted();
        if (!taken)
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("溯源回传失败, 错误码: %1, 错误信息: %2")
                           .arg(envelope.errorCode, envelope.errorMessage));
    }
    emit reported(taken);
    thread()->quit();
}

// m_reply and the timer stay as they are: if the manager's finished signal still follows,
// slot_networkFinished stops the timer and reports false again, which leaves the outcome
// unchanged.
void PrintUpdateWork::slotError(QNetworkReply::NetworkError code)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("网络异常, 错误码: %1").arg(int(code)));
    emit reported(false);
    thread()->quit();
}

void PrintUpdateWork::onTimeout()
{
    QNetworkReply *reply = m_reply;
    // Cleared before abort(), which can finish the reply at once. The disconnect silences the
    // reply's own signals, but finished comes from the manager and is turned away in
    // slot_networkFinished because m_reply no longer matches.
    m_reply = nullptr;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("[请求] 溯源回传超时！"));
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    emit reported(false);
    thread()->quit();
}

void PrintUpdateWork::stopWork()
{
    m_stopped = true;
    m_timer->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    thread()->quit();
}

TraceabilityUpload::TraceabilityUpload(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QVector<sTraceabilityInfo>>("QVector<sTraceabilityInfo>");
    connect(&m_updateThread, &QThread::finished, this,
            &TraceabilityUpload::slotTraceabilityFinished);
}

TraceabilityUpload::~TraceabilityUpload()
{
    // The owner is going away, so the thread's end must not come back as finished().
    disconnect(&m_updateThread, nullptr, this, nullptr);
    if (!m_updateThread.isRunning())
        return;
    // The worker aborts its request and ends its thread's event loop as soon
    // as it gets to the request; nothing waits on the network after that.
    emit stopRequested();
    m_updateThread.wait();
}

bool TraceabilityUpload::start()
{
    return startWith(m_traceInfos);
}

bool TraceabilityUpload::startWith(const QVector<sTraceabilityInfo> &records)
{
    if (records.isEmpty() || m_updateThread.isRunning())
        return false;
    TraceabilityTarget target;
    target.url = GlobalData::hostUrl() + QLatin1String(PrintUpdateWork::path());
    const QUrl url(target.url);
    // The session token goes only to the configured gateway over https.
    if (target.url.startsWith(QLatin1String("https")) && NetworkSecurity::mayCarryToken(url))
        target.token = g_sessionToken.toUtf8();
    target.grayFlag = GlobalData::instance()->grayFlag;
    target.tls = NetworkSecurity::sslConfiguration();
    target.timeoutMs = m_timeoutMs;

    // Created without a parent, because Qt does not move an object that has one to another thread.
    // The thread's finished signal deletes it instead.
    auto *worker = new PrintUpdateWork(target);
    worker->moveToThread(&m_updateThread);
    connect(&m_updateThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &TraceabilityUpload::signalTraceability, worker,
            &PrintUpdateWork::slot_doWorkTraceability);
    connect(this, &TraceabilityUpload::stopRequested, worker, &PrintUpdateWork::stopWork);
    // Queued to this thread ahead of the thread's end (finished()).
    m_taken = false;
    connect(worker, &PrintUpdateWork::reported, this, [this](bool taken) { m_taken = taken; });
    m_updateThread.start(QThread::InheritPriority);
    // A worker is deleted with the end of its thread, and its connection
    // with it: each emission reaches the one worker of that upload.
    emit signalTraceability(records);
    return true;
}

void TraceabilityUpload::slotTraceabilityFinished()
{
    // Reached after a refusal, an error or a time-out as well; taken() tells the outcome.
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("溯源回传完成!"));
    emit finished();
}

TraceabilityReporter::TraceabilityReporter(QObject *parent)
    : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &TraceabilityReporter::next);
}

TraceabilityReporter::~TraceabilityReporter() = default;

void TraceabilityReporter::start(DatabaseOperator *db)
{
    const QString file = db ? db->userDatabase().databaseName() : QString();
    if (file.isEmpty())
        return;
    // The file is compared as well as the operator, so the same operator with a different user
    // file open also ends the old report first.
    if (m_db != db || m_file != file) {
        stop();
        m_db = db;
        m_file = file;
    }
    next();
}

void TraceabilityReporter::reportPending()
{
    next();
}

// m_taken is kept: its ids are filed under their database file, so a later start() on that file
// deletes those rows instead of reporting them again. Destroying the upload joins its thread and
// drops a queued finish, so ended() does not run for it.
void TraceabilityReporter::stop()
{
    m_retry->stop();
    m_upload.reset(); // its records stay in the file
    m_out.clear();
    m_db = nullptr;
    m_file.clear();
}

int TraceabilityReporter::queuedCount() const
{
    if (!m_db)
        return 0;
    // With rows 3 to 7 in the file, 3 accepted but not yet deleted and 4 and 5 in the report out,
    // the count is 2.
    QSet<qint64> leftOut = m_taken.value(m_file);
    for (const qint64 id : m_out)
        leftOut.insert(id);
    return PrintedOrderStore::pendingTrace(m_db->userDatabase(), leftOut).size();
}

void TraceabilityReporter::setRetryInterval(int ms)
{
    // Zero or less falls back to 60000 ms, so a failing report is not retried in a tight loop.
    m_retry->setInterval(ms > 0 ? ms : kRetryMs);
}

void TraceabilityReporter::dropTaken()
{
    auto taken = m_taken.find(m_file);
    if (taken == m_taken.end() || !m_db)
        return;
    // The window waits for the file's lock only briefly: refused, the
    // records stay taken (never reported again) and leave at the next try.
    const ShortLockWait brief(m_db->userDatabase());
    if (PrintedOrderStore::dropPendingTrace(m_db->userDatabase(), taken->values()))
        m_taken.erase(taken);
    else
        CLIENT_LOG(
            LogLevel::kError, LogModule::kPrint,
            QStringLiteral("溯源回传已完成，记录未能删除，稍后重试：%1条").arg(taken->size()));
}

void TraceabilityReporter::next()
{
    if (!m_out.isEmpty() || !m_db)
        return;
    dropTaken();
    bool read = false;
    const QList<PrintedOrderStore::PendingTrace> pending =
        PrintedOrderStore::pendingTrace(m_db->userDatabase(), m_taken.value(m_file), &read);
    if (pending.isEmpty()) {
        // An empty list can also mean a failed read, which the flag tells apart. The timer runs
        // for that, or for accepted rows still to be deleted; otherwise the next read waits for
        // start() or reportPending().
        if (!read || m_taken.contains(m_file))
            m_retry->start();
        return;
    }
    if (!m_upload) {
        m_upload = std::make_unique<TraceabilityUpload>();
        connect(m_upload.get(), &TraceabilityUpload::finished, this, &TraceabilityReporter::ended);
    }
    // The thread of the report before may still be ending.
    m_upload->uploadThread()->wait();
    m_upload->setTimeout(m_timeoutMs);
    QVector<sTraceabilityInfo> records;
    QList<qint64> ids;
    for (const PrintedOrderStore::PendingTrace &p : pending) {
        records << p.record;
        ids << p.id;
    }
    if (!m_upload->startWith(records))
        return;
    m_retry->stop();
    // The upload's end is queued to this thread, so ended() cannot run before the ids are stored.
    // Until it clears them, next() returns at once.
    m_out = ids;
}

void TraceabilityReporter::ended()
{
    const QList<qint64> sent = m_out;
    // Cleared before reportEnded and next(), since next() does nothing while ids are held here.
    // After a failure this also frees the same rows for the next report.
    m_out.clear();
    const bool taken = m_upload && m_upload->taken();
    if (taken) {
        // Held before the deletion is tried: if rows 4 and 5 were accepted and the file refuses to
        // drop them, both stay in the set and next() leaves them out of its read.
        QSet<qint64> &held = m_taken[m_file];
        for (const qint64 id : sent)
            held.insert(id);
        dropTaken();
    }
    emit reportEnded(sent.size(), taken);
    if (taken)
        next(); // what was written meanwhile
    else
        m_retry->start(); // again after a while, or with the next settling
}
