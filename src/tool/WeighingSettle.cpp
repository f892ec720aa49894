#include "WeighingSettle.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include "WeighingReviewRules.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"

namespace {

const QString kSearchPath = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/%1");

} // namespace

namespace WeighingSettle {

bool isRecordOf(const QJsonObject &record, const OutWeighing &weighing)
{
    // The record the waybill had before is not this weighing's, even with
    // the same time (a failed weighing submitted again unchanged).
    const QString id = replyText(record, QStringLiteral("seqId"));
    return replyText(record, QStringLiteral("waybillNo")) == weighing.waybill
           && !weighing.weightTime.isEmpty()
           && (weighing.beforeId.isEmpty() || id != weighing.beforeId)
           && Weighing::localTimeFromMs(record.value(QStringLiteral("clientOpDate")))
                  == weighing.weightTime;
}

Outcome settle(DatabaseOperator *db, const QList<OutWeighing> &weighings, const QJsonArray &records,
               bool complete, const QDateTime &now)
{
    Outcome out;
    QList<Weighing::StoredElement> held;
    QStringList notHeld;
    QStringList pending;
    const bool ok = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        held.clear();
        notHeld.clear();
        pending.clear();
        QStringList settled;
        for (const OutWeighing &w : weighings) {
            QJsonObject found;
            for (const QJsonValue &v : records)
                if (isRecordOf(v.toObject(), w))
                    found = v.toObject();
            if (!found.isEmpty()) {
                const QStringList values = Weighing::replyValues(found, true);
                if (!db->saveWeightReview(values))
                    return false;
                held.append({w.waybill, values.at(2) != QLatin1String("0")});
                settled << w.waybill;
            } else if (complete && w.sentAt.secsTo(now) >= kMayArriveSecs) {
                notHeld << w.waybill;
                settled << w.waybill;
            } else {
                pending << w.waybill;
            }
        }
        return setReason(db, notHeld, notHeldText()) && setReason(db, pending, pendingText())
               && WeighingsOut::remove(db->userDatabase(), settled);
    });
    if (!ok) {
        // Nothing of it is in the file: every weighing stays out.
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("称重结果查询的结果保存失败"));
        out.failed = true;
        for (const OutWeighing &w : weighings)
            out.pending << w.waybill;
        return out;
    }
    out.held = held;
    out.notHeld = notHeld;
    out.pending = pending;
    return out;
}

QString submittingText()
{
    return QCoreApplication::translate("Weighing", "正在提交");
}

QString askingText()
{
    return QCoreApplication::translate("Weighing", "未收到服务器答复，正在向服务器查询");
}

QString pendingText()
{
    return QCoreApplication::translate("Weighing", "提交结果未知，请稍后查询，勿重复提交");
}

QString notHeldText()
{
    return QCoreApplication::translate("Weighing", "服务器没有收到此称重，可重新提交");
}

bool setReasonAll(DatabaseOperator *db, const QStringList &waybills, const QString &reason)
{
    for (const QString &w : waybills)
        if (!db->exec(QStringLiteral("update tb_weight_data_review set operation_msg = ? where "
                                     "waybill_no = ?;"),
                      {reason, w}))
            return false;
    return true;
}

bool setReason(DatabaseOperator *db, const QStringList &waybills, const QString &reason)
{
    for (const QString &w : waybills)
        if (!db->exec(QStringLiteral("update tb_weight_data_review set operation_msg = ? where "
                                     "waybill_no = ? and submit_status = '2';"),
                      {reason, w}))
            return false;
    return true;
}

QString outcomeText(const Outcome &o)
{
    if (o.failed && o.held.isEmpty() && o.notHeld.isEmpty())
        return QCoreApplication::translate(
                   "Weighing",
                   "称重提交没有收到服务器的答复，向服务器查询也没有结果：%1条称重的提交结果未知，"
                   "请稍后在数据审核中查询，勿重复提交。")
            .arg(o.pending.size());
    QStringList lines{QCoreApplication::translate(
                          "Weighing", "称重提交没有收到服务器的答复，已向服务器查询%1条称重：")
                          .arg(o.total())};
    if (!o.held.isEmpty())
        lines << QCoreApplication::translate("Weighing", "服务器已收到%1条，结果已显示在列表中；")
                     .arg(o.held.size());
    if (!o.notHeld.isEmpty())
        lines << QCoreApplication::translate(
                     "Weighing",
                     "服务器没有收到%1条（%2），已保存为未提交，可在数据审核中重新提交；")
                     .arg(o.notHeld.size())
                     .arg(o.notHeld.join(QStringLiteral("、")));
    if (!o.pending.isEmpty())
        lines << QCoreApplication::translate(
                     "Weighing", "%1条（%2）暂未查到结果，请稍后在数据审核中查询，勿重复提交。")
                     .arg(o.pending.size())
                     .arg(o.pending.join(QStringLiteral("、")));
    return lines.join(QLatin1Char('\n'));
}

OutWeighing outWeighing(DatabaseOperator *db, const QString &waybill, const QString &weightTime)
{
    const DatabaseOperator::Rows rows =
        db->query(QStringLiteral("select ifnull(ser_seq_id, '') from tb_weight_data_review where "
                                 "waybill_no = ?;"),
                  {waybill}, false);
    return {waybill, weightTime, rows.isEmpty() ? QString() : rows.first().value(0).toString(),
            Clock::now()};
}

bool markOut(DatabaseOperator *db, const QList<OutWeighing> &weighings,
             const QList<QStringList> &records)
{
    QStringList waybills;
    for (const OutWeighing &w : weighings)
        waybills << w.waybill;
    return DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        for (QStringList values : records) {
            values[1] = submittingText();
            if (!db->saveWeightReview(values))
                return false;
        }
        return WeighingsOut::mark(db->userDatabase(), weighings)
               && setReasonAll(db, waybills, submittingText());
    });
}

QString stillOutText(const QString &waybill)
{
    return QCoreApplication::translate(
               "Weighing", "运单%1上一次称重的提交结果未知，正在向服务器查询，请查询结束后再提交。")
        .arg(waybill);
}

} // namespace WeighingSettle

WeighingSettler::WeighingSettler(DatabaseOperator *db, QObject *parent)
    : QObject(parent), m_db(db), m_thread(new HttpThread(this))
{
    connect(m_thread, &QThread::finished, this, &WeighingSettler::finished);
}

WeighingSettler::~WeighingSettler()
{
    m_thread->stop();
    m_thread->wait();
}

bool WeighingSettler::isBusy() const
{
    return !m_weighings.isEmpty();
}

bool WeighingSettler::settle(const QStringList &waybills)
{
    if (isBusy())
        return false;
    m_weighings = WeighingsOut::load(m_db->userDatabase(), waybills);
    if (m_weighings.isEmpty())
        return false;
    QStringList numbers;
    for (const OutWeighing &w : qAsConst(m_weighings))
        numbers << w.waybill;
    const QList<QByteArray> bodies = WeighingReview::searchBodies(numbers);
    QStringList urls;
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kSearchPath.arg(WeighingSettle::kPageSize);
    m_requests = bodies.size();
    WeighingSettle::setReason(m_db, numbers, WeighingSettle::askingText());
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("向服务器查询%1条未收到答复的称重").arg(numbers.size()));
    // The run before has ended (its replies were handled): a thread still
    // finishing would not start again.
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    m_thread->start();
    return true;
}

void WeighingSettler::finished()
{
    if (m_weighings.isEmpty())
        return;
    const QVector<QByteArray> replies = m_thread->getReplies();
    QJsonArray records;
    bool complete = replies.size() == m_requests;
    int read = 0;
    for (const QByteArray &body : replies) {
        const GatewayReply reply = GatewayReply::read(body);
        const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
        if (!reply.accepted() || !lists.isArray()) {
            complete = false;
            continue;
        }
        ++read;
        // A search of 50 waybills in more than one page lists some records
        // elsewhere: what is not found is not known to be missing.
        if (replyNumber(reply.objObject(), QStringLiteral("pages"), 1) > 1)
            complete = false;
        for (const QJsonValue &v : lists.toArray())
            records.append(v);
    }
    const QList<OutWeighing> weighings = m_weighings;
    m_weighings.clear();
    WeighingSettle::Outcome outcome;
    if (read == 0) {
        outcome.failed = true;
        QStringList numbers;
        for (const OutWeighing &w : weighings)
            numbers << w.waybill;
        outcome.pending = numbers;
        WeighingSettle::setReason(m_db, numbers, WeighingSettle::pendingText());
    } else {
        outcome = WeighingSettle::settle(m_db, weighings, records, complete, Clock::now());
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("称重结果查询：服务器已收到%1条，未收到%2条，未知%3条")
                   .arg(outcome.held.size())
                   .arg(outcome.notHeld.size())
                   .arg(outcome.pending.size()));
    emit settled(outcome);
}

namespace WeighingBusinessSettle {

namespace {

bool sameTexts(const QStringList &listed, const QStringList &sent)
{
    for (int i = 0; i < 5; ++i)
        if (listed.value(i).trimmed() != sent.value(i).trimmed())
            return false;
    return true;
}

QString changeText(const OutBusinessChange &c)
{
    switch (c.kind) {
    case OutBusinessChange::Add:
        return QCoreApplication::translate("WeighingBusiness", "新增业务配置“%1”")
            .arg(c.texts.value(0).trimmed());
    case OutBusinessChange::Edit:
        return QCoreApplication::translate("WeighingBusiness", "编辑业务配置“%1”")
            .arg(c.texts.value(0).trimmed());
    default:
        return QCoreApplication::translate("WeighingBusiness", "删除%1条业务配置")
            .arg(c.ids.size());
    }
}

} // namespace

Result resultOf(const OutBusinessChange &change, const QList<QStringList> &configurations,
                const QDateTime &now)
{
    bool done = false;
    switch (change.kind) {
    case OutBusinessChange::Add:
        for (const QStringList &c : configurations)
            done = done || sameTexts(c.mid(1), change.texts);
        break;
    case OutBusinessChange::Edit: {
        bool listed = false;
        for (const QStringList &c : configurations) {
            if (c.value(0) != change.ids.value(0))
                continue;
            listed = true;
            done = sameTexts(c.mid(1), change.texts);
        }
        // Deleted meanwhile: nothing is left to edit.
        if (!listed)
            return NotDone;
        break;
    }
    default: {
        done = true;
        for (const QStringList &c : configurations)
            done = done && !change.ids.contains(c.value(0));
        break;
    }
    }
    if (done)
        return Done;
    return change.sentAt.secsTo(now) >= WeighingSettle::kMayArriveSecs ? NotDone : Unknown;
}

QString outcomeText(const QList<QPair<OutBusinessChange, Result>> &results)
{
    QStringList lines;
    for (const auto &r : results) {
        switch (r.second) {
        case Done:
            lines
                << QCoreApplication::translate(
                       "WeighingBusiness",
                       "%1没有收到服务器的答复，已读取服务器的配置列表：服务器已完成，列表已更新。")
                       .arg(changeText(r.first));
            break;
        case NotDone:
            lines
                << QCoreApplication::translate(
                       "WeighingBusiness",
                       "%1没有收到服务器的答复，已读取服务器的配置列表：服务器没有完成，可重新操作。")
                       .arg(changeText(r.first));
            break;
        case Unknown:
            lines << QCoreApplication::translate(
                         "WeighingBusiness",
                         "%1没有收到服务器的答复，已读取服务器的配置列表：暂未看到结果，"
                         "请稍后点击“查询”核对，不要重复操作。")
                         .arg(changeText(r.first));
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString failedText(const QList<OutBusinessChange> &changes)
{
    QStringList lines;
    for (const OutBusinessChange &c : changes)
        lines << QCoreApplication::translate(
                     "WeighingBusiness",
                     "%1没有收到服务器的答复，读取服务器的配置列表也没有成功：结果未知，"
                     "请稍后点击“查询”核对，不要重复操作。")
                     .arg(changeText(c));
    return lines.join(QLatin1Char('\n'));
}

} // namespace WeighingBusinessSettle
