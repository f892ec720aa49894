#include "PrintCountUpload.h"

#include "common/ClientLog.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "database/DatabaseOperator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

namespace {

const QString kModule = QStringLiteral("打印发货");

QSet<QString> distinctNumbers(const QList<PrintCountRecord> &batch)
{
    QSet<QString> numbers;
    for (const PrintCountRecord &r : batch)
        numbers.insert(r.waybillNo);
    return numbers;
}

QString listText(const QStringList &numbers)
{
    QString text;
    for (const QString &n : numbers)
        text += n + QLatin1Char(',');
    return text;
}

} // namespace

PrintCountUpload::PrintCountUpload(DatabaseOperator *db, QWidget *messageParent)
    : m_db(db), m_parent(messageParent)
{
}

QList<QList<PrintCountRecord>> PrintCountUpload::batches(const QList<PrintCountRecord> &records)
{
    QList<QList<PrintCountRecord>> out;
    for (int i = 0; i < records.size(); i += kBatchSize)
        out << records.mid(i, kBatchSize);
    return out;
}

QByteArray PrintCountUpload::body(const QList<PrintCountRecord> &batch)
{
    QJsonArray array;
    for (const PrintCountRecord &r : batch)
        array.append(QJsonObject{{QStringLiteral("seqId"), r.waybillNo},
                                 {QStringLiteral("printStatus"), r.printCounts},
                                 {QStringLiteral("printTime"), r.printTime},
                                 {QStringLiteral("printType"), r.waybillType}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void PrintCountUpload::message(const QString &text)
{
    message_box::information(m_parent, QStringLiteral("网络异常"), text, QStringLiteral("确定"));
}

bool PrintCountUpload::deleteAcknowledged(const QList<PrintCountRecord> &batch,
                                          const QStringList &refused)
{
    QList<PrintCountRecord> taken;
    for (const PrintCountRecord &r : batch) {
        if (!refused.contains(r.waybillNo))
            taken << r;
    }
    if (taken.isEmpty())
        return true;
    QMutexLocker lock(&printCountsMutex);
    return m_db->deletePrintCounts(taken);
}

bool PrintCountUpload::begin()
{
    m_successes = 0;
    m_failures = 0;
    m_current = 0;
    m_batches = m_db ? batches(m_db->loadPrintCounts(PrintCountFilter::ofTypes({0})))
                     : QList<QList<PrintCountRecord>>();
    if (m_batches.isEmpty()) {
        m_finished = true;
        m_result = m_db != nullptr;
        return false;
    }
    m_finished = false;
    m_result = false;
    return true;
}

QByteArray PrintCountUpload::currentBody() const
{
    return m_current < m_batches.size() ? body(m_batches.at(m_current)) : QByteArray();
}

void PrintCountUpload::sessionLost()
{
    // The session's end speaks for itself: no message, no summary.
    m_finished = true;
    m_result = false;
}

bool PrintCountUpload::finish(bool result)
{
    m_finished = true;
    m_result = result;
    const QString summary =
        QStringLiteral("[响应] 同步本地打印次数完成, 总共: %1, 错误数: %2, 成功数: %3")
            .arg(m_successes + m_failures)
            .arg(m_failures)
            .arg(m_successes);
    CLIENT_LOG(QStringLiteral("运行"), kModule, summary);
    m_db->appendDbLog(summary);
    return false;
}

bool PrintCountUpload::handleReply(const QByteArray *replyBody)
{
    if (m_finished || m_current >= m_batches.size())
        return false;
    const QList<PrintCountRecord> batch = m_batches.at(m_current);
    const int distinct = distinctNumbers(batch).size();
    auto next = [this] {
        ++m_current;
        return m_current < m_batches.size() ? true : finish(true);
    };
    if (!replyBody) {
        message(QStringLiteral("网络异常，请稍后再试！"));
        m_failures += distinct;
        return finish(false);
    }
    const GatewayReply reply = GatewayReply::read(*replyBody);
    if (reply.accepted()) {
        if (!deleteAcknowledged(batch, {})) {
            CLIENT_LOG(QStringLiteral("错误"), kModule, QStringLiteral("删除本地打印次数失败！"));
            m_failures += distinct;
            return finish(false);
        }
        m_successes += distinct;
        return next();
    }
    const QJsonObject obj = reply.objObject();
    const QJsonValue success = reply.envelope.value(QStringLiteral("success"));
    if (!success.isBool() || obj.isEmpty()) {
        // A refusal without counts, or a reply that says nothing readable.
        m_failures += distinct;
        message(QStringLiteral("数据异常, 请稍后再试！"));
        QStringList numbers;
        for (const PrintCountRecord &r : batch)
            numbers << r.waybillNo;
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 提交本地打印次数失败, 错误号：") + reply.errorCode
                       + QStringLiteral(", 错误信息: ") + reply.errorMessage
                       + QStringLiteral(", 失败列表 : [") + listText(numbers) + QLatin1Char(']'));
        return finish(false);
    }
    m_successes += obj.value(QStringLiteral("successcCount")).toInt();
    const int failureCount = obj.value(QStringLiteral("failureCount")).toInt();
    m_failures += failureCount;
    QStringList refused;
    const QJsonValue params = reply.envelope.value(QStringLiteral("params"));
    for (const QJsonValue &v : params.toArray())
        refused << v.toString();
    if (failureCount > 0 && refused.isEmpty()) {
        // Refused numbers that the reply does not name: nothing may go.
        message(QStringLiteral("数据同步失败, 请重试！"));
        CLIENT_LOG(
            QStringLiteral("错误"), kModule,
            QStringLiteral(
                "[响应] 提交本地打印次数失败, 错误信息：更新服务器打印次数失败！失败列表 : []"));
        return finish(false);
    }
    if (!deleteAcknowledged(batch, refused)) {
        CLIENT_LOG(QStringLiteral("错误"), kModule, QStringLiteral("删除本地打印次数失败！"));
        return finish(false);
    }
    if (refused.isEmpty())
        return next();
    message(QStringLiteral("数据同步失败, 请重试！"));
    CLIENT_LOG(QStringLiteral("错误"), kModule,
               QStringLiteral(
                   "[响应] 提交本地打印次数失败, 错误信息：更新服务器打印次数失败！失败列表 : [")
                   + listText(refused) + QLatin1Char(']'));
    return finish(false);
}
