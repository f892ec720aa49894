#include "HeldPrintState.h"

#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The print counts of the order list (and scan print) are of kind 0, those of
// child waybills of kind 1 (printrun::printCountKind). A count's row names its
// order by the order's server key: the same number (its column takes a number)
// and the same text, so that the count's key finds the row by its index (and
// the row its count by the key's).
//
// A row of order_waybill (named %1) with a number, whose jobs are followed by
// that number or whose count waits.
constexpr char kOrderHeld[] =
    "(ifnull(%1.waybill_no, '') != '' and ("
    "%1.waybill_no in (select j.waybill_no from print_job_watch j where j.seq_id < 0 and "
    "j.table_name in ('order_waybill', 'scan_order_waybill')) "
    "or (ifnull(%1.ser_seq_id, '') != '' and exists (select 1 from tb_job_print_counts c "
    "where c.waybill_no = %1.ser_seq_id and cast(c.waybill_no as text) = %1.ser_seq_id and "
    "c.waybillType = 0))))";

// The same rows read from the few held: along the watch's rows and the
// waiting counts into the table by its indexes, never over all its rows.
constexpr char kOrdersHeld[] =
    "select w.waybill_no, w.seq_id, w.print_status, w.print_time from print_job_watch j "
    "cross join order_waybill w on w.waybill_no = j.waybill_no where j.seq_id < 0 and "
    "j.table_name in ('order_waybill', 'scan_order_waybill') and w.order_status > 0 and "
    "ifnull(w.waybill_no, '') != '' "
    "union "
    "select w.waybill_no, w.seq_id, w.print_status, w.print_time from tb_job_print_counts c "
    "cross join order_waybill w on w.ser_seq_id = cast(c.waybill_no as text) where "
    "c.waybillType = 0 and c.waybill_no = w.ser_seq_id and w.order_status > 0 and "
    "ifnull(w.waybill_no, '') != '' and ifnull(w.ser_seq_id, '') != ''";

// A child waybill (a row of the table %1: its seq_id, waybill_no and
// ser_seq_id) whose jobs are followed, by its row (a piece) or by its number,
// or whose count waits. Each test on its own so that each finds its rows by
// an index.
constexpr char kChildOwed[] =
    "(exists (select 1 from print_job_watch j where j.table_name = 'tb_child_print' and "
    "j.seq_id >= 0 and j.seq_id = %1.seq_id) or exists (select 1 from print_job_watch j where "
    "j.table_name = 'tb_child_print' and j.seq_id < 0 and j.waybill_no = %1.waybill_no) or "
    "exists (select 1 from tb_job_print_counts c where c.waybill_no = %1.ser_seq_id and "
    "c.waybillType = 1))";

QString childOwed(const char *table)
{
    return QString::fromLatin1(kChildOwed).arg(QLatin1String(table));
}

void logFailed(const QString &sql)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
}

QVector<HeldPrintState::Row> read(const QSqlDatabase &db, const QString &sql, bool *ok)
{
    QVector<HeldPrintState::Row> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    *ok = query.exec(sql);
    if (!*ok) {
        logFailed(sql);
        return rows;
    }
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toLongLong(), query.value(2),
                     query.value(3)});
    return rows;
}

} // namespace

namespace HeldPrintState {

QString orderHeld(const QString &row)
{
    return QString::fromLatin1(kOrderHeld).arg(row);
}

QString childHeld()
{
    return childOwed("tb_child_print");
}

QVector<Row> ofOrders(const QSqlDatabase &db, bool *ok)
{
    return read(db, QString::fromLatin1(kOrdersHeld), ok);
}

bool restoreOrders(const QSqlDatabase &db, const QVector<Row> &held)
{
    if (held.isEmpty())
        return true;
    QSqlQuery query(db);
    const QString sql = QStringLiteral("update order_waybill set print_status = ?, print_time = ? "
                                       "where waybill_no = ? and order_status > 0");
    if (!query.prepare(sql)) {
        logFailed(sql);
        return false;
    }
    for (const Row &row : held) {
        query.bindValue(0, row.printStatus);
        query.bindValue(1, row.printTime);
        query.bindValue(2, row.key);
        if (!query.exec()) {
            logFailed(sql);
            return false;
        }
    }
    return true;
}

bool keepChildren(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    const QStringList statements{
        // Kept before and no longer held: the gateway's record will do.
        QStringLiteral("delete from tb_child_print_held where not ")
            + childOwed("tb_child_print_held"),
        QStringLiteral("insert or replace into tb_child_print_held (ser_seq_id, seq_id, "
                       "waybill_no, print_status, print_time) select ser_seq_id, seq_id, "
                       "waybill_no, print_status, print_time from tb_child_print where "
                       "ifnull(ser_seq_id, '') != '' and ")
            + childOwed("tb_child_print")};
    for (const QString &sql : statements) {
        if (!query.exec(sql)) {
            logFailed(sql);
            return false;
        }
    }
    return true;
}

Row child(const QSqlDatabase &db, const QString &serSeqId, bool *found, bool *ok)
{
    *found = false;
    *ok = true;
    Row held;
    held.key = serSeqId;
    if (serSeqId.isEmpty())
        return held;
    QSqlQuery query(db);
    // The row being replaced; without one, what was kept when the table was
    // emptied.
    for (const char *table : {"tb_child_print", "tb_child_print_held"}) {
        const QString sql =
            QStringLiteral("select seq_id, print_status, print_time, %2 from %1 where "
                           "ser_seq_id = ? limit 1")
                .arg(QLatin1String(table), childOwed(table));
        if (!runBound(query, sql, {boundText(serSeqId)})) {
            logFailed(sql);
            *ok = false;
            return held;
        }
        if (!query.next())
            continue;
        *found = query.value(3).toInt() != 0;
        held.seqId = query.value(0).toLongLong();
        held.printStatus = query.value(1);
        held.printTime = query.value(2);
        return held;
    }
    return held;
}

bool restoreChild(const QSqlDatabase &db, const Row &held)
{
    QSqlQuery query(db);
    const QString state = QStringLiteral(
        "update tb_child_print set print_status = ?, print_time = ? where ser_seq_id = ?");
    if (!runBound(query, state, {held.printStatus, held.printTime, boundText(held.key)})) {
        logFailed(state);
        return false;
    }
    if (held.seqId <= 0)
        return true;
    // A piece's jobs book and take back its row by its seq_id.
    const QString seq = QStringLiteral(
        "update tb_child_print set seq_id = ? where ser_seq_id = ? and not exists (select 1 from "
        "tb_child_print where seq_id = ?)");
    if (!runBound(query, seq, {held.seqId, boundText(held.key), held.seqId})) {
        logFailed(seq);
        return false;
    }
    return true;
}

bool dropChild(const QSqlDatabase &db, const QString &serSeqId)
{
    QSqlQuery query(db);
    const QString sql = QStringLiteral("delete from tb_child_print_held where ser_seq_id = ?");
    if (!runBound(query, sql, {boundText(serSeqId)})) {
        logFailed(sql);
        return false;
    }
    return true;
}

bool keepScanned(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    const QStringList statements{
        // Kept before and no longer held: the gateway's record will do.
        QStringLiteral("delete from scan_order_waybill_held where not ")
            + orderHeld(QStringLiteral("scan_order_waybill_held")),
        QStringLiteral("insert or replace into scan_order_waybill_held (waybill_no, ser_seq_id, "
                       "print_status, print_time) select waybill_no, ser_seq_id, print_status, "
                       "print_time from scan_order_waybill where ")
            + orderHeld(QStringLiteral("scan_order_waybill"))};
    for (const QString &sql : statements) {
        if (!query.exec(sql)) {
            logFailed(sql);
            return false;
        }
    }
    return true;
}

Row scanned(const QSqlDatabase &db, const QString &waybillNo, bool *found, bool *ok)
{
    *found = false;
    *ok = true;
    Row held;
    held.key = waybillNo;
    if (waybillNo.isEmpty())
        return held;
    QSqlQuery query(db);
    // What the page kept when it emptied its table; without it, the order
    // list's row of the same order (a print from either page books both).
    const QStringList statements{
        QStringLiteral("select print_status, print_time from scan_order_waybill_held h where "
                       "h.waybill_no = ? and ")
            + orderHeld(QStringLiteral("h")),
        QStringLiteral("select print_status, print_time from order_waybill w where "
                       "w.waybill_no = ? and w.order_status > 0 and ")
            + orderHeld(QStringLiteral("w")) + QStringLiteral(" limit 1")};
    for (const QString &sql : statements) {
        if (!runBound(query, sql, {boundText(waybillNo)})) {
            logFailed(sql);
            *ok = false;
            return held;
        }
        if (!query.next())
            continue;
        *found = true;
        held.printStatus = query.value(0);
        held.printTime = query.value(1);
        return held;
    }
    return held;
}

bool dropScanned(const QSqlDatabase &db, const QString &waybillNo)
{
    QSqlQuery query(db);
    const QString sql = QStringLiteral("delete from scan_order_waybill_held where waybill_no = ?");
    if (!runBound(query, sql, {boundText(waybillNo)})) {
        logFailed(sql);
        return false;
    }
    return true;
}

} // namespace HeldPrintState
