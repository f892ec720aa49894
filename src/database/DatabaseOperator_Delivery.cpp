// The delivery page's order list: counts, checks and seq_ids under a typed
// condition, and the orders of a server search stored in place of the
// submitted ones (the user's file).

#include "DatabaseOperator.h"
#include "DeliveryQueries.h"
#include "OrderRecord.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

using DeliveryQueries::logFailure;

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

int DatabaseOperator::countOrders(const ListCondition &condition)
{
    const QString sql =
        QStringLiteral("select count(seq_id) from order_waybill where ") + condition.clause();
    QSqlQuery query(connection(UserFile));
    if (!runBound(query, sql, condition.values) || !query.next()) {
        logFailure(sql, query);
        return -1;
    }
    return query.value(0).toInt();
}

bool DatabaseOperator::setOrdersSelected(const ListCondition &condition, bool selected)
{
    const QString sql =
        QStringLiteral("update order_waybill set select_status = ? where ") + condition.clause();
    QSqlQuery query(connection(UserFile));
    if (!runBound(query, sql, QVariantList{selected ? 1 : 0} + condition.values)) {
        logFailure(sql, query);
        return false;
    }
    return true;
}

QList<int> DatabaseOperator::selectedOrderSeqIds(const ListCondition &condition, QList<int> *flows)
{
    QList<int> ids;
    const ListCondition checked =
        ListCondition{QStringLiteral("select_status = 1"), {}} & condition;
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

// An unsubmitted row with the order id of a record goes too (see below).
bool DatabaseOperator::replaceSubmittedOrders(const QVector<OrderRecord *> &records,
                                              QStringList *routeFailures)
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
    return inTransaction(db, [&] {
        if (!deleteSubmittedOrders()) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("删除已提交订单失败！"));
            return false;
        }
        // A searched order that is still unsubmitted here (its reply was lost
        // after the gateway had made its waybill) takes the place of that
        // row, so that the next submission does not send it again.
        QSqlQuery unsubmitted(db);
        if (!unsubmitted.prepare(QStringLiteral(
                "delete from order_waybill where order_status = 0 and order_id = ?")))
            return false;
        for (OrderRecord *record : records) {
            if (!record->orderId.isEmpty() && !record->waybillNo.isEmpty()) {
                unsubmitted.bindValue(0, boundText(record->orderId));
                if (!unsubmitted.exec()) {
                    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                               QStringLiteral("删除已在服务器提交的本地订单失败！ 订单号：")
                                   + record->orderId);
                    return false;
                }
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
        return true;
    });
}
