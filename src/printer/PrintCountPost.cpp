#include "PrintCountPost.h"

#include "common/ClientLog.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountFile.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The work of keepUntilDone(), on the GUI thread.
struct KeptWork
{
    QPointer<QObject> work;
    std::function<int()> waitLeftMs;
    std::function<void()> giveUp;
    std::function<bool()> addsOut;
};

QAtomicInt unansweredAdding;

// The work still there; what has gone is forgotten.
QList<KeptWork> &workKept()
{
    static QList<KeptWork> work;
    for (int i = work.size() - 1; i >= 0; --i) {
        if (!work.at(i).work)
            work.removeAt(i);
    }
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
    , m_timeoutMs(timeoutMs)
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
    m_replyDeadline.setRemainingTime(m_timeoutMs);
    m_thread->start();
}

int PrintCountPost::replyWaitLeftMs() const
{
    if (m_settled || !m_thread->isRunning())
        return 0;
    return int(qMax<qint64>(0, m_replyDeadline.remainingTime()));
}

void PrintCountPost::giveUp()
{
    // The run ends at its next look at the flag; a reply read before it is
    // handed over and settled as usual (replied()).
    if (m_thread->isRunning())
        m_thread->stop();
}

void PrintCountPost::replied()
{
    // Every reply of the run has been handed over before finished().
    const QVector<QByteArray> replies = m_thread->getReplies();
    m_thread->wait();
    if (replies.isEmpty()) {
        noteUnanswered(addsCounts());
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
        QSqlError failure;
        const bool ok = deletePrintCountsIn(path, key, taken, &failure);
        QMetaObject::invokeMethod(
            this, [this, ok, failure] { takenOff(ok, failure); }, Qt::QueuedConnection);
    });
}

void PrintCountPost::takenOff(bool ok, const QSqlError &failure)
{
    m_outcome.takenOff = ok;
    m_outcome.failure = failure;
    m_settled = true;
    if (!m_detached) {
        emit settled(); // the owner tells what it means
        return;
    }
    if (!ok) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("删除本地打印次数失败！"));
        // The gateway has them: held until their take-off is written.
        PrintCountBatch::holdTakeOff(m_filePath, m_key, m_outcome.answer.taken, this);
    }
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
    keepUntilDone(
        this, [this] { return replyWaitLeftMs(); }, [this] { giveUp(); },
        [this] { return addsCounts() && replyWaitLeftMs() > 0; });
}

void PrintCountPost::keepUntilDone(QObject *work, std::function<int()> waitLeftMs,
                                   std::function<void()> giveUp, std::function<bool()> addsOut)
{
    workKept() << KeptWork{work, std::move(waitLeftMs), std::move(giveUp), std::move(addsOut)};
}

int PrintCountPost::workAddingCountsOut()
{
    int out = 0;
    for (const KeptWork &kept : workKept()) {
        if (kept.work && kept.addsOut && kept.addsOut())
            ++out;
    }
    return out;
}

int PrintCountPost::unansweredAddingBatches()
{
    return unansweredAdding.loadAcquire();
}

void PrintCountPost::noteUnanswered(bool addsCounts)
{
    if (addsCounts)
        unansweredAdding.fetchAndAddOrdered(1);
}

int PrintCountPost::workLeft()
{
    return workKept().size();
}

int PrintCountPost::workWaitLeftMs()
{
    int longest = 0;
    for (const KeptWork &kept : workKept()) {
        if (kept.waitLeftMs)
            longest = qMax(longest, kept.waitLeftMs());
    }
    return longest;
}

void PrintCountPost::giveUpWorkLeft()
{
    // A copy: giving up may end a work, and with it its entry.
    const QList<KeptWork> kept = workKept();
    for (const KeptWork &work : kept) {
        if (work.work && work.giveUp)
            work.giveUp();
    }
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
