// The delivery page's submission: the unsubmitted rows it sends, the server's
// refusals and the accepted orders stored in place of their rows (the user's
// file).

#include "DatabaseOperator.h"
#include "DeliveryQueries.h"
#include "OrderRecord.h"
#include "SqlStatement.h"
#include "StatementCache.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using DeliveryQueries::logFailure;

// The statements of a stored acceptance, prepared once per connection. Kept
// for the life of the process, as the connections they belong to.
StatementCache &acceptanceStatements()
{
    static StatementCache *cache = new StatementCache;
    return *cache;
}

QSqlQuery *cached(const QSqlDatabase &db, const QString &text)
{
    StatementCache &cache = acceptanceStatements();
    QSqlQuery *query = cache.find(db, text);
    return query ? query : cache.prepare(db, text, text);
}

bool runCached(const QSqlDatabase &db, const QString &text, const QVariantList &values)
{
    QSqlQuery *query = cached(db, text);
    if (!query)
        return false;
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    const bool ok = query->exec();
    if (!ok)
        logFailure(text, *query);
    return ok;
}

} // namespace

int DatabaseOperator::readUnsubmittedOrder(int seqId, QVariantMap &row)
{
    row.clear();
    static const QString sql =
        QStringLiteral("select * from order_waybill where seq_id = ? and order_status = 0");
    QSqlQuery query(connection(UserFile));
    query.setForwardOnly(true);
    if (!runBound(query, sql, {seqId})) {
        logFailure(sql, query);
        return -1;
    }
    if (!query.next())
        return 0;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return 1;
}

bool DatabaseOperator::setOrderOperationMessage(int seqId, const QString &message)
{
    return runStatement(
        UserFile, QStringLiteral("update order_waybill set operation_msg = ? where seq_id = ?"),
        {boundText(message), seqId}, true);
}

int DatabaseOperator::enabledPrintTemplateCount()
{
    const Rows rows = runQuery(
        UserFile, QStringLiteral("SELECT count(*) FROM order_print_template WHERE is_enable = 1"),
        {}, true);
    if (rows.isEmpty() || rows.first().isEmpty())
        return -1;
    return rows.first().first().toInt();
}

// An accepted order is stored only while its unsubmitted row is still there:
// a reply that comes again (its rows replaced already), or one about a row
// that a search has since replaced, writes nothing and leaves *newSeqId at
// -1 (true: nothing failed).
bool DatabaseOperator::storeAcceptedOrder(OrderRecord *record, int unsubmittedSeqId, int *newSeqId)
{
    if (newSeqId)
        *newSeqId = -1;
    // The row writer leaves a child waybill out: its order would be lost.
    if (!record || record->waybillType != 0)
        return false;
    const QSqlDatabase db = connection(UserFile);
    int stored = -1;
    const bool done = inTransaction(db, [&] {
        QSqlQuery *pending = cached(
            db,
            QStringLiteral("select 1 from order_waybill where seq_id = ? and order_status = 0"));
        if (!pending)
            return false;
        pending->bindValue(0, unsubmittedSeqId);
        if (!pending->exec()) {
            logFailure(pending->lastQuery(), *pending);
            return false;
        }
        const bool present = pending->next();
        pending->finish();
        if (!present)
            return true;
        if (!m_orders.saveOrderRecord(db, record, QStringLiteral("order_waybill"), true))
            return false;
        // The id of this insert on this connection, before the routing rows
        // (replace into) move it on.
        QSqlQuery *id = cached(db, QStringLiteral("select last_insert_rowid()"));
        if (!id || !id->exec() || !id->next())
            return false;
        stored = id->value(0).toInt();
        id->finish();
        for (const SqlStatement &statement : m_orders.routeLabelStatements(record)) {
            if (!runCached(db, statement.text, statement.values))
                return false;
        }
        // Answered: the note of its sending goes with the row.
        return runCached(db, QStringLiteral("delete from order_waybill where seq_id = ?"),
                         {unsubmittedSeqId})
               && runCached(db, QStringLiteral("delete from order_waybill_sent where seq_id = ?"),
                            {unsubmittedSeqId});
    });
    if (done && newSeqId)
        *newSeqId = stored;
    return done;
}

bool DatabaseOperator::markOrdersSent(const QList<int> &seqIds, const QString &sentTime)
{
    if (seqIds.isEmpty())
        return true;
    const QSqlDatabase db = connection(UserFile);
    return inTransaction(db, [&] {
        // Notes of rows gone since (deleted, merged, replaced) go with them.
        QSqlQuery stale(db);
        const QString sweep = QStringLiteral(
            "delete from order_waybill_sent where seq_id not in "
            "(select seq_id from order_waybill where order_status = 0)");
        if (!runBound(stale, sweep, {})) {
            logFailure(sweep, stale);
            return false;
        }
        const QString text = QStringLiteral(
            "insert or replace into order_waybill_sent (seq_id, sent_time) select seq_id, ? "
            "from order_waybill where seq_id = ? and order_status = 0");
        QSqlQuery *insert = cached(db, text);
        if (!insert)
            return false;
        for (const int seqId : seqIds) {
            insert->bindValue(0, sentTime);
            insert->bindValue(1, seqId);
            if (!insert->exec()) {
                logFailure(text, *insert);
                return false;
            }
        }
        return true;
    });
}

bool DatabaseOperator::clearOrdersSent(const QList<int> &seqIds)
{
    if (seqIds.isEmpty())
        return true;
    const QSqlDatabase db = connection(UserFile);
    return inTransaction(db, [&] {
        for (const int seqId : seqIds) {
            if (!runCached(db, QStringLiteral("delete from order_waybill_sent where seq_id = ?"),
                           {seqId}))
                return false;
        }
        return true;
    });
}

QList<int> DatabaseOperator::ordersSentUnanswered(const QList<int> &seqIds)
{
    QList<int> noted;
    const QSqlDatabase db = connection(UserFile);
    const QString text = QStringLiteral(
        "select 1 from order_waybill_sent s join order_waybill w on w.seq_id = s.seq_id "
        "where s.seq_id = ? and w.order_status = 0");
    QSqlQuery *query = cached(db, text);
    if (!query)
        return noted;
    for (const int seqId : seqIds) {
        query->bindValue(0, seqId);
        if (!query->exec()) {
            logFailure(text, *query);
            continue;
        }
        if (query->next())
            noted << seqId;
        query->finish();
    }
    return noted;
}

DatabaseOperator::Rows DatabaseOperator::submittedOrderContacts(const QStringList &waybillNos)
{
    if (waybillNos.isEmpty())
        return {};
    QStringList marks;
    QVariantList values;
    for (const QString &number : waybillNos) {
        marks << QStringLiteral("?");
        values << boundText(number);
    }
    return runQuery(
        UserFile,
        QStringLiteral("select de_contact, de_company, de_tel, de_address, re_contact,"
                       "re_company, re_tel, re_address,de_country,de_postcode,"
                       "de_mailbox,re_country,re_postcode,re_mailbox from order_waybill "
                       "where waybill_no in(%1)")
            .arg(marks.join(QLatin1Char(','))),
        values, true);
}
