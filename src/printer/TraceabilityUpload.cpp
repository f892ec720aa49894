#include "TraceabilityUpload.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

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
    if (reply->error() == QNetworkReply::NoError) {
        const GatewayReply envelope = GatewayReply::read(answer);
        if (!envelope.accepted())
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("溯源回传失败, 错误码: %1, 错误信息: %2")
                           .arg(envelope.errorCode, envelope.errorMessage));
    }
    thread()->quit();
}

void PrintUpdateWork::slotError(QNetworkReply::NetworkError code)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("网络异常, 错误码: %1").arg(int(code)));
    thread()->quit();
}

void PrintUpdateWork::onTimeout()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("[请求] 溯源回传超时！"));
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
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

    auto *worker = new PrintUpdateWork(target);
    worker->moveToThread(&m_updateThread);
    connect(&m_updateThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &TraceabilityUpload::signalTraceability, worker,
            &PrintUpdateWork::slot_doWorkTraceability);
    connect(this, &TraceabilityUpload::stopRequested, worker, &PrintUpdateWork::stopWork);
    m_updateThread.start(QThread::InheritPriority);
    // A worker is deleted with the end of its thread, and its connection
    // with it: each emission reaches the one worker of that upload.
    emit signalTraceability(records);
    return true;
}

void TraceabilityUpload::slotTraceabilityFinished()
{
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("溯源回传完成!"));
    emit finished();
}

TraceabilityReporter::TraceabilityReporter(QObject *parent) : QObject(parent) {}

TraceabilityReporter::~TraceabilityReporter() = default;

void TraceabilityReporter::report(const QVector<sTraceabilityInfo> &records)
{
    m_queue += records;
    next();
}

void TraceabilityReporter::stop()
{
    m_queue.clear();
    m_out = 0;
    m_upload.reset();
}

bool TraceabilityReporter::isBusy() const
{
    return !m_queue.isEmpty() || m_out > 0;
}

void TraceabilityReporter::next()
{
    if (m_queue.isEmpty() || m_out > 0)
        return;
    if (!m_upload) {
        m_upload = std::make_unique<TraceabilityUpload>();
        connect(m_upload.get(), &TraceabilityUpload::finished, this, &TraceabilityReporter::ended);
    }
    m_upload->setTimeout(m_timeoutMs);
    if (!m_upload->startWith(m_queue))
        return;
    m_out = m_queue.size();
    m_queue.clear();
}

void TraceabilityReporter::ended()
{
    const int sent = m_out;
    m_out = 0;
    emit reportEnded(sent);
    next();
}
