/*
 * Sends the claimed print counts to the gateway batch by batch and takes what it accepted off the
 * user's file. begin() settles older take-offs, claims the rows and cuts them into batches. Each
 * batch then goes through sendCurrent(), or through the owner's own request and handleReply();
 * both routes end in apply(), which either moves m_current on or ends the run in finish(). After a
 * failed batch the later ones are not sent, and their claims are released. Once m_finished is set,
 * a late reply changes neither the counters nor the result.
 */
#include "PrintCountUpload.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "communication/RequestQueueThread.h"
#include "database/DatabaseOperator.h"

#include <QMutexLocker>

#include <utility>

QString PrintCountUpload::kindPath(int kind)
{
    return PrintCountBatch::path(kind == Grabbed);
}

int PrintCountUpload::kindBatchSize(int kind)
{
    return kind == Grabbed ? kGrabbedBatchSize : kBatchSize;
}

QList<QList<PrintCountRecord>> PrintCountUpload::batches(const QList<PrintCountRecord> &records,
                                                         int size)
{
    QList<QList<PrintCountRecord>> out;
    // A step of 0 would keep the loop below from ever ending. With size 20, 45 records give
    // batches of 20, 20 and 5.
    size = qMax(1, size);
    for (int i = 0; i < records.size(); i += size)
        out << records.mid(i, size);
    return out;
}

PrintCountUpload::PrintCountUpload(DatabaseOperator *db, QWidget *messageParent, int kind)
    : m_db(db)
    , m_parent(messageParent)
    , m_kind(kind)
    , m_timeoutMs(RequestQueueThread::kDefaultTimeoutMs)
{
}

PrintCountUpload::~PrintCountUpload()
{
    // A batch out goes on alone and settles its own user's file.
    if (m_post)
        std::exchange(m_post, nullptr)->detach(this);
    // Comes after detach(): m_claimed still lists the rows of a batch that is out, and those must
    // stay claimed until its reply is settled.
    releaseClaim();
}

void PrintCountUpload::releaseClaim()
{
    // The list may still name rows that apply() already released with their batch; the claim is
    // given back under the same owner, this, that begin() claimed it with.
    PrintCountBatch::release(m_claimed, this);
    m_claimed.clear();
}

void PrintCountUpload::message(const QString &text)
{
    if (m_sessionEnding)
        return; // the session's end speaks for itself
    message_box::information(m_parent, tr("网络异常"), text, tr("确定"));
}

bool PrintCountUpload::deleteTaken(const QList<PrintCountRecord> &taken)
{
    // Nothing taken counts as taken off, so apply() does not mistake it for a refused write and
    // hold an empty list.
    if (taken.isEmpty())
        return true;
    return PrintCountBatch::takeOff(m_db, taken);
}

bool PrintCountUpload::begin()
{
    m_successes = 0;
    m_failures = 0;
    m_current = 0;
    // Rows another upload has out are its own: they are not sent twice.
    releaseClaim();
    if (m_db) {
        // Path and key are fixed here because a batch may be settled after another user has logged
        // in; it must still reach the file its rows came from.
        m_filePath = DatabaseOperator::userDatabasePath(m_db->userName());
        m_key = m_db->databaseKey();
        // What the gateway accepted and the file refused to take off goes
        // first: until it is written, nothing goes out.
        QSqlError failure;
        if (!PrintCountBatch::settleTakeOffs(m_filePath, &failure)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("删除本地打印次数失败，本次不上传打印次数"));
            // No row is claimed yet, so there is nothing to release. The empty list also leaves
            // currentBody() and sendCurrent() with nothing to work on.
            m_batches.clear();
            m_finished = true;
            m_result = false;
            diskMessage(failure);
            return false;
        }
    }
    m_claimed = PrintCountBatch::claim(m_db, {m_kind}, this);
    m_batches = batches(m_claimed, batchSize());
    if (m_batches.isEmpty()) {
        m_finished = true;
        // An empty claim is a success only with a database; without one the result is false.
        // finish() is bypassed, so no summary is logged.
        m_result = m_db != nullptr;
        return false;
    }
    m_finished = false;
    m_result = false;
    return true;
}

QByteArray PrintCountUpload::currentBody() const
{
    return m_current < m_batches.size() ? body(m_batches.at(m_current), m_kind) : QByteArray();
}

void PrintCountUpload::sessionEnding()
{
    m_sessionEnding = true;
}

void PrintCountUpload::endSession()
{
    // Has to be set before finish() runs, which then releases the claim but writes no summary.
    sessionEnding();
    if (m_post)
        std::exchange(m_post, nullptr)->detach(this);
    if (!m_finished)
        finish(false);
}

void PrintCountUpload::sendCurrent(QObject *context, std::function<void(bool)> replied)
{
    // One batch at a time: a call while a post is out, or after the end, returns without ever
    // calling replied.
    if (m_finished || m_post || m_current >= m_batches.size())
        return;
    m_post = new PrintCountPost(m_batches.at(m_current), m_kind == Grabbed, m_filePath, m_key,
                                m_timeoutMs);
    QObject::connect(m_post, &PrintCountPost::settled, context, [this, replied] {
        // m_post is emptied before replied runs, because the owner may call sendCurrent() from
        // inside it and the guard above would otherwise turn the next batch away.
        PrintCountPost *post = std::exchange(m_post, nullptr);
        const PrintCountPost::Outcome outcome = post->outcome();
        post->deleteLater();
        const bool more = !m_finished && apply(outcome);
        if (replied)
            replied(more);
    });
    m_post->send(GlobalData::hostUrl() + path());
}

void PrintCountUpload::holdTakeOff(const QList<PrintCountRecord> &taken,
                                   const QSqlError &failure)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("删除本地打印次数失败！"));
    // The gateway has them: held until their take-off is written, never sent
    // again (PrintCountBatch::holdTakeOff).
    PrintCountBatch::holdTakeOff(m_filePath, m_key, taken, this);
    diskMessage(failure);
}

void PrintCountUpload::diskMessage(const QSqlError &failure)
{
    if (m_sessionEnding)
        return;
    const QString reason = DatabaseOperator::refusalReason(failure);
    message_box::information(m_parent, tr("提示"),
                             !reason.isEmpty() ? reason : tr("保存打印次数失败。"),
                             tr("确定"));
}

bool PrintCountUpload::finish(bool result)
{
    m_finished = true;
    // Once the session is ending, even a run whose last batch was accepted reports false.
    m_result = result && !m_sessionEnding;
    releaseClaim();
    if (m_sessionEnding)
        return false; // no summary either
    // The total covers only batches that were dealt with: if the second of three batches gets no
    // answer, the third appears in neither count.
    const QString summary =
        QStringLiteral("[响应] 同步本地打印次数完成, 总共: %1, 错误数: %2, 成功数: %3")
            .arg(m_successes + m_failures)
            .arg(m_failures)
            .arg(m_successes);
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, summary);
    // The operation record only repeats what the clerk was told; a line the file refuses is
    // missing from it, and nothing else depends on it.
    refusalChangesNothing(m_db->appendDbLog(summary));
    // False means "no next batch" to the callers, which return this value directly; whether the
    // upload succeeded is in m_result.
    return false;
}

bool PrintCountUpload::handleReply(const QByteArray *replyBody)
{
    if (m_finished || m_current >= m_batches.size())
        return false;
    PrintCountPost::Outcome outcome;
    if (replyBody) {
        outcome.answered = true;
        outcome.reply = GatewayReply::read(*replyBody);
        outcome.answer = PrintCountBatch::read(outcome.reply, m_batches.at(m_current));
        // Drops any earlier write error, so that the one read below belongs to this take-off.
        if (m_db)
            m_db->clearUserFileWriteError();
        outcome.takenOff = deleteTaken(outcome.answer.taken);
        if (!outcome.takenOff && m_db)
            outcome.failure = m_db->userFileWriteError();
    }
    return apply(outcome);
}

bool PrintCountUpload::apply(const PrintCountPost::Outcome &outcome)
{
    if (m_finished || m_current >= m_batches.size())
        return false;
    const QList<PrintCountRecord> batch = m_batches.at(m_current);
    if (!outcome.answered) {
        message(tr("网络异常，请稍后再试！"));
        // Counted as failed although the rows stay in the file, where a later begin() can claim
        // them again.
        m_failures += PrintCountBatch::numbers(batch).size();
        return finish(false);
    }
    const GatewayReply &reply = outcome.reply;
    const PrintCountBatch::Answer &answer = outcome.answer;
    switch (answer.kind) {
    case PrintCountBatch::Answer::Accepted:
        if (!outcome.takenOff) {
            holdTakeOff(answer.taken, outcome.failure);
            // The gateway has these counts, yet they are reported as failed because the file still
            // lists them.
            m_failures += answer.accepted;
            return finish(false);
        }
        m_successes += answer.accepted;
        break;
    case PrintCountBatch::Answer::Unreadable:
        m_failures += answer.failed;
        message(tr("数据异常, 请稍后再试！"));
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   PrintCountBatch::unreadableLogText(reply, PrintCountBatch::numbers(batch)));
        return finish(false);
    case PrintCountBatch::Answer::Unnamed:
        m_successes += answer.accepted;
        m_failures += answer.failed;
        message(tr("数据同步失败, 请重试！"));
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   PrintCountBatch::refusedLogText(answer.refused));
        return finish(false);
    case PrintCountBatch::Answer::Counted:
        m_successes += answer.accepted;
        m_failures += answer.failed;
        // Checked before the refusals: a file that refuses the write ends the run here, so the
        // clerk gets the disk message and not a second one about refused counts.
        if (!outcome.takenOff) {
            holdTakeOff(answer.taken, outcome.failure);
            return finish(false);
        }
        if (!answer.refused.isEmpty()) {
            message(tr("数据同步失败, 请重试！"));
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       PrintCountBatch::refusedLogText(answer.refused));
            return finish(false);
        }
        break;
    }
    // The batch's rows are settled: another upload may send what is left.
    PrintCountBatch::release(batch, this);
    ++m_current;
    // The reply came while the session was ending: its rows are settled above, but the remaining
    // batches stay unsent.
    if (m_sessionEnding)
        return finish(false); // nothing more goes out
    return m_current < m_batches.size() ? true : finish(true);
}
