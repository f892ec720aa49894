#include "PrintCountPost.h"

#include "common/ClientLog.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountFile.h"

#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The work of keepUntilDone(), on the GUI thread.
QList<QPointer<QObject>> &workKept()
{
    static QList<QPointer<QObject>> work;
    return work;
}

} // namespace

PrintCountPost::PrintCountPost(const QList<PrintCountRecord> &batch, bool grabbed,
                               const QString &filePath, const QString &key, int timeoutMs,
                               QObject *parent)
    : QObject(parent)
    , m_batch(batch)
    , m_grabbed(grabbed)
    , m_filePath(filePath)
    , m_key(key)
    , m_thread(new HttpThread(this))
{
    m_thread->setTimeout(timeoutMs);
    connect(m_thread, &QThread::finished, this, &PrintCountPost::replied);
}

PrintCountPost::~PrintCountPost()
{
    // Only a settled post, or one whose owner gives it up with the process,
    // is deleted: its request is not waited for.
    if (m_thread->isRunning()) {
        m_thread->stop();
        m_thread->requestInterruption();
        m_thread->wait();
    }
}

void PrintCountPost::send(const QString &url)
{
    m_thread->addRequests({url}, {PrintCountBatch::body(m_batch, m_grabbed)});
    m_thread->start();
}

void PrintCountPost::replied()
{
    // Every reply of the run has been handed over before finished().
    const QVector<QByteArray> replies = m_thread->getReplies();
    m_thread->wait();
    if (replies.isEmpty()) {
        takenOff(true); // nothing to take off: the rows stay
        return;
    }
    m_outcome.answered = true;
    m_outcome.reply = GatewayReply::read(replies.first());
    m_outcome.answer = PrintCountBatch::read(m_outcome.reply, m_batch);
    const QList<PrintCountRecord> taken = m_outcome.answer.taken;
    if (taken.isEmpty()) {
        takenOff(true);
        return;
    }
    // Off the GUI thread, on a connection of its own to the batch's file.
    const QString path = m_filePath;
    const QString key = m_key;
    QThreadPool::globalInstance()->start([this, path, key, taken] {
        const bool ok = deletePrintCountsIn(path, key, taken);
        QMetaObject::invokeMethod(
            this, [this, ok] { takenOff(ok); }, Qt::QueuedConnection);
    });
}

void PrintCountPost::takenOff(bool ok)
{
    m_outcome.takenOff = ok;
    m_settled = true;
    if (!m_detached) {
        emit settled(); // the owner tells what it means
        return;
    }
    if (!ok)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("删除本地打印次数失败！"));
    // Alone: the rows go back to the table's next upload, as they now stand.
    PrintCountBatch::release(m_batch, this);
    deleteLater();
}

void PrintCountPost::detach(const void *claimOwner)
{
    if (m_detached)
        return;
    m_detached = true;
    setParent(nullptr);
    disconnect(this, &PrintCountPost::settled, nullptr, nullptr);
    PrintCountBatch::handOver(m_batch, claimOwner, this);
    if (m_settled) {
        PrintCountBatch::release(m_batch, this);
        deleteLater();
        return;
    }
    keepUntilDone(this);
}

void PrintCountPost::keepUntilDone(QObject *work)
{
    QList<QPointer<QObject>> &kept = workKept();
    kept.removeAll(QPointer<QObject>());
    kept << work;
}

int PrintCountPost::workLeft()
{
    QList<QPointer<QObject>> &kept = workKept();
    kept.removeAll(QPointer<QObject>());
    return kept.size();
}

bool PrintCountPost::waitForWorkLeft(int ms)
{
    if (workLeft() == 0)
        return true;
    QEventLoop loop;
    QTimer check;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&check, &QTimer::timeout, &loop, [&loop] {
        if (workLeft() == 0)
            loop.quit();
    });
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(20);
    limit.start(ms);
    loop.exec();
    return workLeft() == 0;
}
