// The delivery page's status tiles and check marks: the counters of the whole
// order table in one pass over an index, the change one check mark makes to
// them, and check-all under the list's condition (the user's file).

#include "DatabaseOperator.h"
#include "DeliveryCounters.h"
#include "DeliveryQueries.h"
#include "OrderTiles.h"
#include "SlicedWrite.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The row tests of the tiles and the selection line: the tiles' own tests,
// so every number is the count their single queries would give.
using namespace OrderTiles;
const char kSelected[] = "select_status = '1'";

// The tests of a group of rows, in the order of the statement's columns
// after the group's count and pieces.
enum Test { Unsubmitted, Unprinted, Printed, Cancelled, Selected, NeverPrinted, TestCount };

// The listed rows of the table in groups of equal order_status, print_status
// and select_status (the columns every test reads), each with its count, its
// pieces and the result of each test: one pass over order_waybill_counters,
// in the index's order, and the few rows kept out of the list
// (listedOrders), each by its rowid as a group of one taken off. With a
// row's seq_id instead: that row alone, as a group of one (none when it is
// kept). The first column is the sign of the group.
QString countersStatement(bool oneRow)
{
    const QStringList tests{
        QLatin1String(kUnsubmitted), OrderTiles::unprinted(),
        QLatin1String(kPrinted),     QLatin1String(kCancelled),
        QLatin1String(kSelected),    QLatin1String(kNeverPrinted),
    };
    const QString testColumns =
        QStringLiteral("(") + tests.join(QStringLiteral("), (")) + QStringLiteral(")");
    if (oneRow)
        return QStringLiteral("select 1, 1, ifnull(parcel_quantity, 0), ") + testColumns
               + QStringLiteral(" from order_waybill where seq_id = ? and ")
               + DatabaseOperator::listedOrders().clause();
    // One statement, so both parts read the same state of the file.
    return QStringLiteral("select 1, count(*), ifnull(sum(parcel_quantity), 0), ") + testColumns
           + QStringLiteral(" from order_waybill group by order_status, print_status, "
                            "select_status union all select -1, 1, ifnull(parcel_quantity, 0), ")
           + testColumns
           + QStringLiteral(" from order_waybill where seq_id in (select seq_id from "
                            "order_waybill_kept)");
}

// The fourteen numbers of the groups the query yields, added to out.
void addGroups(QSqlQuery &query, DatabaseOperator::OrderCounters &out)
{
    while (query.next()) {
        const int sign = query.value(0).toInt() < 0 ? -1 : 1;
        const int rows = sign * query.value(1).toInt();
        const int pieces = sign * query.value(2).toInt();
        bool is[TestCount];
        for (int t = 0; t < TestCount; ++t)
            is[t] = query.value(3 + t).toInt() != 0; // a NULL test is false
        out.total += rows;
        if (is[Unsubmitted])
            out.unsubmitted += rows;
        if (is[Unprinted])
            out.unprinted += rows;
        if (is[Printed]) {
            out.printed += rows;
            out.printedPieces += pieces;
        }
        if (is[Cancelled]) {
            out.cancelled += rows;
            out.cancelledPieces += pieces;
        }
        if (!is[Selected])
            continue;
        out.selected += rows;
        if (is[Unsubmitted])
            out.selectedUnsubmitted += rows;
        // Unsubmitted rows count as unprinted in the selection line.
        if (is[NeverPrinted])
            out.selectedUnprinted += rows;
        if (is[Printed]) {
            out.selectedPrinted += rows;
            out.selectedPrintedPieces += pieces;
        }
        if (is[Cancelled]) {
            out.selectedCancelled += rows;
            out.selectedCancelledPieces += pieces;
        }
    }
}

// The numbers of the whole table, or of the row of seqId alone when it is
// given (a missing row counts nothing).
bool counters(const QSqlDatabase &db, const QVariant &seqId, DatabaseOperator::OrderCounters &out)
{
    const QString sql = countersStatement(seqId.isValid());
    const QVariantList values = seqId.isValid() ? QVariantList{seqId} : QVariantList{};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runBound(query, sql, values)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("数据库操作失败，SQL[订单计数]，") + query.lastError().text());
        return false;
    }
    DatabaseOperator::OrderCounters counted;
    addGroups(query, counted);
    out = counted;
    return true;
}

// The fourteen numbers, in declaration order.
using Counters = DatabaseOperator::OrderCounters;
int Counters::*const kNumbers[] = {&Counters::total,
                                   &Counters::unsubmitted,
                                   &Counters::unprinted,
                                   &Counters::printed,
                                   &Counters::printedPieces,
                                   &Counters::cancelled,
                                   &Counters::cancelledPieces,
                                   &Counters::selected,
                                   &Counters::selectedUnsubmitted,
                                   &Counters::selectedUnprinted,
                                   &Counters::selectedPrinted,
                                   &Counters::selectedPrintedPieces,
                                   &Counters::selectedCancelled,
                                   &Counters::selectedCancelledPieces};

} // namespace

Counters &operator+=(Counters &to, const Counters &change)
{
    for (int Counters::*number : kNumbers)
        to.*number += change.*number;
    return to;
}

Counters operator-(const Counters &a, const Counters &b)
{
    Counters result = a;
    for (int Counters::*number : kNumbers)
        result.*number -= b.*number;
    return result;
}

bool operator==(const Counters &a, const Counters &b)
{
    for (int Counters::*number : kNumbers)
        if (a.*number != b.*number)
            return false;
    return true;
}

bool DatabaseOperator::orderCounters(OrderCounters &out)
{
    return counters(connection(UserFile), QVariant(), out);
}

bool DeliveryCounters::checkOrder(DatabaseOperator &db, int seqId, bool checked,
                                  DatabaseOperator::OrderCounters &change)
{
    const QSqlDatabase connection = db.userDatabase();
    const QString update =
        QStringLiteral("update order_waybill set select_status = ? where seq_id = ?");
    QSqlQuery query(connection);
    Counters before;
    Counters after;
    // No transaction: whatever else changed the row between the two reads
    // is in the change as well, as a recount would see it.
    if (!counters(connection, seqId, before))
        return false;
    if (!runBound(query, update, {checked ? 1 : 0, seqId})) {
        DeliveryQueries::logFailure(update, query);
        return false;
    }
    if (!counters(connection, seqId, after))
        return false;
    change = after - before;
    return true;
}

bool DatabaseOperator::checkOrdersUnder(const ListCondition &condition, bool checked,
                                        const std::atomic<bool> *stop)
{
    const int value = checked ? 1 : 0;
    // The condition stays in its parentheses: an "or" inside it never reaches
    // rows outside it.
    const ListCondition changing =
        ListCondition{QStringLiteral("ifnull(select_status, -1) != ?"), {value}}
        & DatabaseOperator::listedOrders() & condition;
    const QSqlDatabase db = connection(UserFile);
    SlicedWrite::RowSlices rows(db, {QStringLiteral("order_waybill"),
                                     QStringLiteral("select_status = ?"),
                                     {value},
                                     changing.sql,
                                     changing.values});
    if (SlicedWrite::run(db, rows, stop))
        return true;
    if (!rows.isPrepared() || rows.query().lastError().isValid())
        DeliveryQueries::logFailure(rows.statement().text(), rows.query());
    return false;
}
