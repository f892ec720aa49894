// The delivery page's order list: counts, checks and seq_ids under a typed
// condition, and the orders of a server search stored in place of the
// submitted ones (the user's file).

#include "DatabaseOperator.h"
#include "DeliveryQueries.h"
#include "HeldPrintState.h"
#include "OrderRecord.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"
#include "platform/ChinaTime.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

using DeliveryQueries::logFailure;

// The row's creation time as stored, which this machine's clock wrote in its
// zone, and the searched order's as the gateway holds it
// (OrderRecord::submitCreateTime), in China time: the submission sent the
// row's time as China time, so both name the same instant when the order
// comes from the row, whatever this machine's zone. Two times agree to the
// millisecond when both carry them, else to the second.
bool sameCreationOfSentOrder(const QString &stored, const QString &atGateway)
{
    const QString a = stored.trimmed();
    const QString b = atGateway.trimmed();
    if (a.size() < 19 || b.size() < 19)
        return false;
    const QDateTime at = ChinaTime::parseLocal(a);
    const QDateTime bt = ChinaTime::parse(b);
    if (!at.isValid() || !bt.isValid())
        return false;
    if (a.size() > 19 && b.size() > 19)
        return at == bt;
    return at.toSecsSinceEpoch() == bt.toSecsSinceEpoch();
}

} // namespace

QString DatabaseOperator::ListCondition::clause() const
{
    return isEmpty() ? QStringLiteral("1 = 1") : QLatin1Char('(') + sql + QLatin1Char(')');
}

DatabaseOperator::ListCondition
DatabaseOperator::ListCondition::operator&(const ListCondition &other) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return ListCondition{clause() + QStringLiteral(" and ") + other.clause(),
                         values + other.values};
}

DatabaseOperator::ListCondition DatabaseOperator::checkedOrders()
{
    // The subquery reads the narrow index alone (select_status is in it);
    // the rows it names are then looked up by their rowid.
    return {QStringLiteral("seq_id in (select seq_id from order_waybill where select_status = 1)"),
            {}};
}

DatabaseOperator::ListCondition DatabaseOperator::listedOrders()
{
    // The few kept rows are read once into the statement's own lookup; each
    // row of the list is tested there by its rowid.
    return {QStringLiteral("seq_id not in (select seq_id from order_waybill_kept)"), {}};
}

int DatabaseOperator::countOrders(const ListCondition &condition)
{
    const QString sql = DeliveryQueries::listedCount(condition.clause());
    QSqlQuery query(connection(UserFile));
    if (!runBound(query, sql, condition.values + condition.values) || !query.next()) {
        logFailure(sql, query);
        return -1;
    }
    return query.value(0).toInt();
}

bool DatabaseOperator::setOrdersSelected(const ListCondition &condition, bool selected)
{
    const ListCondition listed = listedOrders() & condition;
    const QString sql =
        QStringLiteral("update order_waybill set select_status = ? where ") + listed.clause();
    QSqlQuery query(connection(UserFile));
    if (!runBound(query, sql, QVariantList{selected ? 1 : 0} + listed.values)) {
        logFailure(sql, query);
        return false;
    }
    return true;
}

QList<int> DatabaseOperator::selectedOrderSeqIds(const ListCondition &condition, QList<int> *flows)
{
    QList<int> ids;
    const ListCondition checked = checkedOrders() & listedOrders() & condition;
    const QString sql =
        QStringLiteral("select seq_id, waybill_order_flow from order_waybill where ")
        + checked.clause() + QStringLiteral(" order by seq_id");
    QSqlQuery query(connection(UserFile));
    if (!runBound(query, sql, checked.values)) {
        logFailure(sql, query);
        return ids;
    }
    while (query.next()) {
        ids << query.value(0).toInt();
        if (flows)
            flows->append(query.value(1).toInt());
    }
    return ids;
}

QStringList DatabaseOperator::orderStatuses(const QList<int> &seqIds)
{
    QStringList statuses;
    QSqlQuery query(connection(UserFile));
    const QString sql = QStringLiteral("select order_status from order_waybill where seq_id = ?");
    if (!query.prepare(sql)) {
        logFailure(sql, query);
        return statuses;
    }
    for (int id : seqIds) {
        query.bindValue(0, id);
        statuses << ((query.exec() && query.next()) ? query.value(0).toString() : QString());
    }
    return statuses;
}

namespace {

// The unsubmitted rows noted as sent without an answer, and which of them a
// searched order comes from.
class SentUnansweredRows
{
public:
    void add(int seqId, const QString &createTime, const QString &orderId)
    {
        m_rows.insert(seqId, {createTime, orderId});
        if (!orderId.trimmed().isEmpty())
            m_byOrderId[orderId].append(seqId);
    }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // The row the order comes from, taken out (each row answers one order);
    // 0 when none. The gateway's "temporaryId" names the row when it kept
    // it, and the creation times must agree (another client's row can carry
    // the same number). Without it, a row of the same order id created at
    // the same time: order ids are the customer's own and come again, so
    // another order of that id never takes the row. A row or an order
    // without its id is never matched by id.
    int take(const OrderRecord &record)
    {
        if (record.waybillNo.isEmpty() || m_rows.isEmpty())
            return 0;
        int found = 0;
        if (!record.submitSerial.isEmpty()) {
            bool number = false;
            const int seqId = record.submitSerial.toInt(&number);
            const auto it = number && seqId > 0 ? m_rows.constFind(seqId) : m_rows.constEnd();
            if (it != m_rows.constEnd()
                && sameCreationOfSentOrder(it->createTime, record.submitCreateTime))
                found = seqId;
        } else if (!record.orderId.trimmed().isEmpty()) {
            for (const int seqId : m_byOrderId.value(record.orderId)) {
                if (sameCreationOfSentOrder(m_rows.value(seqId).createTime, record.submitCreateTime)) {
                    found = seqId;
                    break;
                }
            }
        }
        if (found) {
            const QString orderId = m_rows.take(found).orderId;
            if (!orderId.isEmpty())
                m_byOrderId[orderId].removeOne(found);
        }
        return found;
    }

private:
    struct Row
    {
        QString createTime;
        QString orderId;
    };
    QHash<int, Row> m_rows;
    QHash<QString, QList<int>> m_byOrderId; // in seq_id order
};

} // namespace

bool DatabaseOperator::replaceSubmittedOrders(const QVector<OrderRecord *> &records,
                                              QStringList *routeFailures, SubmittedRows replaced)
{
    const QSqlDatabase db = connection(UserFile);
    // One prepared statement for the routing-label rows of every record. A
    // failing row is undone by SQLite alone (the statement's own rollback);
    // the rows written before it stay.
    QSqlQuery route(db);
    QString preparedText;
    auto writeRouteLabels = [&](const OrderRecord &record) {
        const QList<SqlStatement> statements = m_orders.routeLabelStatements(&record);
        if (statements.isEmpty())
            return false;
        for (const SqlStatement &statement : statements) {
            if (statement.text != preparedText) {
                preparedText.clear();
                if (!route.prepare(statement.text))
                    return false;
                preparedText = statement.text;
            }
            for (int i = 0; i < statement.values.size(); ++i)
                route.bindValue(i, statement.values.at(i));
            if (!route.exec())
                return false;
        }
        return true;
    };
    // The submitted rows that the records take the place of. Of all of them,
    // a row that holds a print state (held) stays unless a record comes in
    // its place: the print state outlasts a 查询 that did not bring it. Such
    // a row is no answer to that 查询: it is kept out of the list and
    // unticked (order_waybill_kept; its new row, once a list brings the
    // order back, is listed again).
    auto keepUnlisted = [&](const QString &number) {
        QSqlQuery keep(db);
        if (!runBound(keep,
                      QStringLiteral("insert or ignore into order_waybill_kept (seq_id) select "
                                     "seq_id from order_waybill where waybill_no = ? and "
                                     "order_status > 0"),
                      {boundText(number)}))
            return false;
        return runBound(keep,
                        QStringLiteral("update order_waybill set select_status = 0 where "
                                       "waybill_no = ? and order_status > 0 and "
                                       "ifnull(select_status, 0) != 0"),
                        {boundText(number)});
    };
    auto deleteReplaced = [&](const QVector<HeldPrintState::Row> &held) {
        QSqlQuery same(db);
        if (!same.prepare(QStringLiteral(
                "delete from order_waybill where waybill_no = ? and order_status > 0")))
            return false;
        QSet<QString> numbers;
        for (const OrderRecord *record : records)
            if (!record->waybillNo.isEmpty())
                numbers.insert(record->waybillNo);
        const auto remove = [&](const QString &number) {
            same.bindValue(0, number);
            return same.exec();
        };
        if (replaced == AllSubmitted) {
            const bool allBack = std::all_of(held.cbegin(), held.cend(), [&](const auto &row) {
                return numbers.contains(row.key);
            });
            // Every row held comes back (the usual search): all go at once.
            if (allBack)
                return deleteSubmittedOrders();
            QSqlQuery others(db);
            if (!others.exec(QStringLiteral("delete from order_waybill where waybill_no is not "
                                            "null and order_status > 0 and not ")
                             + HeldPrintState::orderHeld(QStringLiteral("order_waybill"))))
                return false;
            for (const HeldPrintState::Row &row : held)
                if (numbers.remove(row.key) ? !remove(row.key) : !keepUnlisted(row.key))
                    return false;
            return true;
        }
        for (const QString &number : qAsConst(numbers))
            if (!remove(number))
                return false;
        return true;
    };
    return inTransaction(db, [&] {
        // Orders whose prints the gateway does not know yet keep the print
        // state the program holds of them (HeldPrintState).
        bool heldRead = false;
        const QVector<HeldPrintState::Row> held = HeldPrintState::ofOrders(db, &heldRead);
        if (!heldRead)
            return false;
        if (!deleteReplaced(held)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("删除已提交订单失败！"));
            return false;
        }
        // A searched order whose submission went out here without an answer
        // takes the place of its unsubmitted row, so that the next submission
        // does not send it again. Only a row noted as sent: one never sent
        // that happens to share an order id is another order.
        // Along the notes (a few rows), each row looked up by its rowid: the
        // planner left to itself may walk every unsubmitted order instead.
        QSqlQuery sent(db);
        if (!sent.prepare(QStringLiteral(
                "select w.seq_id, w.create_time, w.order_id from order_waybill_sent s cross "
                "join order_waybill w on w.seq_id = s.seq_id where w.order_status = 0 "
                "order by w.seq_id")))
            return false;
        if (!sent.exec())
            return false;
        SentUnansweredRows unanswered;
        while (sent.next())
            unanswered.add(sent.value(0).toInt(), sent.value(1).toString(),
                           sent.value(2).toString());
        sent.finish();
        QSqlQuery replaced(db);
        if (!replaced.prepare(QStringLiteral("delete from order_waybill where seq_id = ?")))
            return false;
        QSqlQuery note(db);
        if (!note.prepare(QStringLiteral("delete from order_waybill_sent where seq_id = ?")))
            return false;
        int found = 0;
        for (OrderRecord *record : records) {
            const int local = unanswered.take(*record);
            if (local > 0) {
                replaced.bindValue(0, local);
                note.bindValue(0, local);
                if (!replaced.exec() || !note.exec()) {
                    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                               QStringLiteral("删除已在服务器提交的本地订单失败！ 运单号：")
                                   + record->waybillNo);
                    return false;
                }
                ++found;
            }
            if (!saveOrder(record, false, false)) {
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                           QStringLiteral("搜索订单信息，插入本地订单表失败！ 运单号：")
                               + record->waybillNo);
                return false;
            }
            if (record->waybillType == 0 && !writeRouteLabels(*record) && routeFailures)
                routeFailures->append(record->waybillNo);
        }
        if (!HeldPrintState::restoreOrders(db, held))
            return false;
        if (found > 0)
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("提交结果未知的订单已在服务器找到：%1单").arg(found));
        return true;
    });
}
