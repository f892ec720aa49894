#include "CPrintCountsProcesser.h"
#include "PrintCountPost.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountFile.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

CPrintCountsProcesser::CPrintCountsProcesser(DatabaseOperator *db, QObject *parent)
    : QThread(parent), m_tls(NetworkSecurity::sslConfiguration()), m_db(db)
{
}

CPrintCountsProcesser::~CPrintCountsProcesser()
{
    // Nothing more goes out. A batch out is given at most kSessionEndWaitMs
    // more for its reply (see postBatch).
    shortenWaitSoon(PrintCountBatch::kSessionEndWaitMs);
    // No quit(): it would end the wait for the reply out at once.
    wait();
    delete m_manager;
}

void CPrintCountsProcesser::shortenWaitLocked(int ms)
{
    if (m_timer && m_timer->isActive() && m_timer->remainingTime() > ms) {
        m_timer->start(ms);
        m_replyDeadline.setRemainingTime(ms);
    }
}

void CPrintCountsProcesser::shortenWaitSoon(int ms)
{
    QMutexLocker lock(&m_lock);
    m_stopping = true;
    m_waitCapMs = m_waitCapMs < 0 ? ms : qMin(m_waitCapMs, ms);
    if (m_timer)
        QMetaObject::invokeMethod(
            m_timer,
            [this, ms] {
                QMutexLocker inner(&m_lock);
                shortenWaitLocked(ms);
            },
            Qt::QueuedConnection);
}

int CPrintCountsProcesser::replyWaitLeftMs() const
{
    QMutexLocker lock(&m_lock);
    return m_timer ? int(qMax<qint64>(0, m_replyDeadline.remainingTime())) : 0;
}

bool CPrintCountsProcesser::addingBatchOut() const
{
    QMutexLocker lock(&m_lock);
    return m_timer && !m_grabbedOut && m_replyDeadline.remainingTime() != 0;
}

void CPrintCountsProcesser::giveUp()
{
    shortenWaitSoon(0);
}

void CPrintCountsProcesser::startUpload(const QString &token)
{
    if (isRunning())
        return;
    {
        QMutexLocker lock(&m_lock);
        m_token = token;
        m_stopping = false;
        m_waitCapMs = -1;
    }
    start();
}

void CPrintCountsProcesser::endSession()
{
    QMutexLocker lock(&m_lock);
    m_stopping = true;
}

void CPrintCountsProcesser::run()
{
    // The manager belongs to this thread: made here, gone before it ends.
    delete m_manager;
    m_manager = new QNetworkAccessManager;
    if (m_db) {
        m_filePath = DatabaseOperator::userDatabasePath(m_db->userName());
        m_key = m_db->databaseKey();
        m_successCount = 0;
        m_errorCount = 0;
        // What the gateway accepted and the file refused to take off goes
        // first: until it is written, nothing of this file goes out.
        const bool settled = PrintCountBatch::settleTakeOffs(m_filePath);
        if (!settled)
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("删除本地打印次数失败，本次不上传打印次数"));
        const QList<PrintCountRecord> listed =
            settled ? m_db->loadPrintCounts(PrintCountFilter::ofTypes({0, 1}))
                    : QList<PrintCountRecord>();
        if (!listed.isEmpty() && !m_stopping)
            uploadCounts(listed, false);
        if (settled && !m_stopping && !PrintCountBatch::takeOffHeld(m_filePath)) {
            m_successCount = 0;
            m_errorCount = 0;
            const QList<PrintCountRecord> grabbed =
                m_db->loadPrintCounts(PrintCountFilter::ofTypes({2}));
            if (!grabbed.isEmpty())
                uploadCounts(grabbed, true);
        }
    }
    delete m_manager;
    m_manager = nullptr;
}

void CPrintCountsProcesser::uploadCounts(const QList<PrintCountRecord> &rows, bool grabbed)
{
    // A take-off the file refused stops the run: no next batch goes.
    for (int i = 0;
         i < rows.size() && !m_stopping && !PrintCountBatch::takeOffHeld(m_filePath);
         i += kBatchSize) {
        // Each batch is claimed as it goes out, with the counts the rows hold
        // now; rows a page's upload has out, or has sent meanwhile, are left
        // out (PrintCountBatch::claimOf).
        const QList<PrintCountRecord> batch =
            PrintCountBatch::claimOf(m_db, rows.mid(i, kBatchSize), this);
        if (batch.isEmpty())
            continue;
        postBatch(PrintCountBatch::body(batch, grabbed), batch, grabbed);
        // Settled (or abandoned): another upload may send what is left.
        PrintCountBatch::release(batch, this);
    }
    if (m_stopping)
        return;
    const QString text =
        QStringLiteral("同步本地打印次数完成, 总共: %1， 错误数: %2， 成功数: %3,抓单:%4")
            .arg(rows.size())
            .arg(int(m_errorCount))
            .arg(int(m_successCount))
            .arg(grabbed ? 1 : 0);
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, text);
    // The operation record only repeats what the clerk was told; a line the file refuses is
    // missing from it, and nothing else depends on it.
    refusalChangesNothing(m_db->appendDbLog(text));
}

void CPrintCountsProcesser::postBatch(const QByteArray &body, const QList<PrintCountRecord> &batch,
                                      bool grabbed)
{
    if (m_stopping)
        return; // the end came while the batch was read: nothing more goes out
    QNetworkRequest request(QUrl(GlobalData::hostUrl() + path(grabbed)));
    request.setSslConfiguration(m_tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QString token;
    {
        QMutexLocker lock(&m_lock);
        token = m_token;
    }
    // The token goes only to the configured gateway over https.
    NetworkSecurity::applySessionHeaders(request, token.toLatin1());
    // The gateway adds what it takes: a batch that Qt sent again on a dropped
    // connection would be counted twice. A lost reply leaves the rows here.
    QNetworkReply *reply = SendOnce::post(m_manager, request, body);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    {
        // The end of the session sends nothing more, but the gateway may
        // take this batch: its reply is still waited for (briefly when the
        // uploader is destroyed), and what it took leaves the table (else
        // the next session would send it again).
        QMutexLocker lock(&m_lock);
        m_timer = &timer;
        m_grabbedOut = grabbed;
        timer.start(m_timeoutMs);
        m_replyDeadline.setRemainingTime(m_timeoutMs);
        if (m_waitCapMs >= 0)
            shortenWaitLocked(m_waitCapMs);
    }
    if (!reply->isFinished())
        loop.exec();
    {
        QMutexLocker lock(&m_lock);
        m_timer = nullptr;
    }
    if (!reply->isFinished()) {
        // Timed out or given up: the request is abandoned, nothing changes.
        disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
        reply->deleteLater();
        PrintCountPost::noteUnanswered(!grabbed);
        if (!m_stopping)
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("[请求] 同步本地打印次数超时！"));
        return;
    }
    timer.stop();
    if (reply->error() != QNetworkReply::NoError)
        PrintCountPost::noteUnanswered(!grabbed); // the gateway may have taken it
    handleBatchReply(reply, batch);
}

void CPrintCountsProcesser::deleteRows(const QList<PrintCountRecord> &rows)
{
    if (rows.isEmpty())
        return;
    if (deletePrintCountsIn(m_filePath, m_key, rows))
        return;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("删除本地打印次数失败！"));
    // The gateway has them: they stay claimed until their take-off is
    // written, and never go again.
    PrintCountBatch::holdTakeOff(m_filePath, m_key, rows, this);
}

void CPrintCountsProcesser::handleBatchReply(QNetworkReply *reply,
                                             const QList<PrintCountRecord> &batch)
{
    if (reply->error() != QNetworkReply::NoError) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("网络异常， %1").arg(NetworkSecurity::replyErrorText(reply)));
        delete reply;
        m_errorCount += PrintCountBatch::numbers(batch).size();
        return;
    }
    const QByteArray body = reply->readAll();
    delete reply;
    const GatewayReply envelope = GatewayReply::read(body);
    const PrintCountBatch::Answer answer = PrintCountBatch::read(envelope, batch);
    m_successCount += answer.accepted;
    m_errorCount += answer.failed;
    switch (answer.kind) {
    case PrintCountBatch::Answer::Accepted:
        deleteRows(answer.taken);
        break;
    case PrintCountBatch::Answer::Unreadable:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   PrintCountBatch::unreadableLogText(envelope, PrintCountBatch::numbers(batch)));
        break;
    case PrintCountBatch::Answer::Unnamed:
        if (!answer.refused.isEmpty())
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       PrintCountBatch::refusedLogText(answer.refused));
        break;
    case PrintCountBatch::Answer::Counted:
        deleteRows(answer.taken);
        if (!answer.refused.isEmpty())
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       PrintCountBatch::refusedLogText(answer.refused));
        break;
    }
}
