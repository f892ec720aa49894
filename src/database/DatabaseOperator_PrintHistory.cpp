// Pages of the print history and print check dialogs (SysConfig.db). The
// user name and print time are bound; the dialogs' models take the query.

#include "PrintRunPages.h"

#include "DatabaseOperator.h"
#include "SchemaStatements.h"
#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

// Stores print runs and their labels in SysConfig.db and pages through them for the dialogs. A run
// is a row of print_history_table, its labels are rows of print_check_table, and run_id ties them
// together, so upgradeTables() has to come before the calls that use that column. storeRun()
// writes a run whole, while addToRun() and addOwedToRun() add parts through addPart(); all three
// keep counts and labels in one transaction. The reads go through runPage(), which binds by
// position and logs failures. A key below 1 stands for no run.
bool runPage(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
    }
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("] ")
                   + query.lastError().text());
    return false;
}

bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    // A table that does not exist has an empty record, so it gives false as well.
    return db.record(table).indexOf(column) >= 0;
}

// The run's own labels; a label kept before runs had keys is found by its time.
const char kRunLabels[] = " and (run_id = ? or (run_id is null and print_time = ?))";

} // namespace

namespace PrintRunPages {

// Brings tables from before run keys up to date. Once both have run_id the call returns at once,
// so it can be repeated.
bool upgradeTables(const QSqlDatabase &db)
{
    const bool history = hasColumn(db, QStringLiteral("print_history_table"), QStringLiteral("run_id"));
    const bool checks = hasColumn(db, QStringLiteral("print_check_table"), QStringLiteral("run_id"));
    if (history && checks)
        return true;
    // Used for both the insert and the select, so the two lists cannot drift apart. run_id is left
    // out, which lets the copied rows get fresh keys.
    const QString columns = QStringLiteral(
        "print_time, user_name, waybill_counts, mother_child_counts, mother_waybill_counts, "
        "child_waybill_counts, signback_waybill_counts, invoice_waybill_counts");
    QStringList statements;
    // storeRun() takes the last insert id as run_id, so the column has to be the row's integer
    // key, and SQLite cannot add such a key with ADD COLUMN. The table is therefore renamed,
    // created anew, filled from the old one and the old one dropped. Copying in print_time order
    // gives earlier runs lower keys, which fits the newest-first sorting on run_id.
    if (!history)
        statements << QStringLiteral("ALTER TABLE print_history_table RENAME TO print_history_kept")
                   << SchemaStatements::print_history_table()
                   << QStringLiteral("INSERT INTO print_history_table (%1) SELECT %1 FROM "
                                     "print_history_kept ORDER BY print_time")
                          .arg(columns)
                   << QStringLiteral("DROP TABLE print_history_kept");
    // Old labels get a null run_id here, the case that the second half of kRunLabels finds by
    // time.
    if (!checks)
        statements << QStringLiteral("ALTER TABLE print_check_table ADD COLUMN run_id INTEGER");
    // SQLite can undo schema changes inside a transaction. Without one, a failure after the rename
    // would leave no print_history_table.
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        for (const QString &statement : qAsConst(statements)) {
            if (!query.exec(statement)) {
                CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                           QStringLiteral("数据库操作失败， SQL[") + statement
                               + QStringLiteral("] ") + query.lastError().text());
                return false;
            }
        }
        return true;
    });
}

bool historyPage(DatabaseOperator *db, int page, int pageSize, QSqlQuery &query)
{
    // rowNum is the run's place among the user's runs, newest first (the
    // later of two runs of one second first), so a run keeps its number on
    // every page and other users' runs never shift it. That place is the
    // page's offset plus the page's runs not after it in that order: counted
    // within the page (q), never over the whole table.
    const QString sql = QStringLiteral(
        "select p.invoice_waybill_counts AS invoice_waybill_counts, ? + count(q.run_id) AS "
        "rowNum, p.print_time AS print_time, p.waybill_counts AS waybill_counts, "
        "p.mother_child_counts AS mother_child_counts from (select "
        "invoice_waybill_counts, print_time, waybill_counts, mother_child_counts, run_id from "
        "print_history_table where user_name = ? ORDER BY print_time DESC, run_id DESC limit ? "
        "offset ?) AS p left join (select print_time, run_id from print_history_table where "
        "user_name = ? ORDER BY print_time DESC, run_id DESC limit ? offset ?) AS q on "
        "q.print_time > p.print_time or (q.print_time = p.print_time and q.run_id >= p.run_id) "
        "group by p.run_id ORDER BY p.print_time DESC, p.run_id DESC");
    const QString user = GlobalData::instance()->userName();
    // With page 1 and pageSize 10 the offset is 10. The first run of that page meets one row of q,
    // itself, and gets number 11; the third meets three and gets 13. A negative page is read as 0.
    const int offset = qMax(0, page) * pageSize;
    // A new query object takes the place of the caller's, so an earlier result in it is dropped.
    query = QSqlQuery(db->systemDatabase());
    // Seven values for seven marks: the offset that rowNum starts from, then user, limit and
    // offset for p and again for q. Both inner selects must get the same three, or runs would be
    // counted against another page.
    return runPage(query, sql, {offset, user, pageSize, offset, user, pageSize, offset});
}

// -1 marks a failed query, while 0 is a user without runs.
int historyCount(DatabaseOperator *db)
{
    const QString sql =
        QStringLiteral("select count(*) from print_history_table where user_name = ?;");
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query, sql, {GlobalData::instance()->userName()}) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Turns a rowNum of historyPage() back into a run key. It must sort exactly as that page does, or
// the number would name another run. rowNum 1 is offset 0; a number below 1, one past the end and
// a failed query all give 0.
qint64 historyRunId(DatabaseOperator *db, int rowNum)
{
    if (rowNum < 1)
        return 0;
    const QString sql = QStringLiteral(
        "select run_id from print_history_table where user_name = ? ORDER BY print_time DESC, "
        "run_id DESC limit 1 offset ?");
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query, sql, {GlobalData::instance()->userName(), rowNum - 1}) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// max() gives a row with null when nothing matches, and toLongLong() makes that 0, the same answer
// as for a failure. When two runs share a second, the highest key is taken as the later one.
qint64 newestRunAt(DatabaseOperator *db, const QString &printTime)
{
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query,
                 QStringLiteral("select max(run_id) from print_history_table where user_name = ? "
                                "and print_time = ?"),
                 {GlobalData::instance()->userName(), printTime})
        || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

namespace {

// The run's label rows, keyed to runId, in the caller's transaction.
bool insertLabels(const QSqlDatabase &db, const QList<PrintCheckRecord> &checks,
                  const QString &userName, qint64 runId)
{
    TableRowWriter insert(
        db, QStringLiteral("insert into print_check_table(user_name, print_time, "
                           "print_sequence, print_lable,waybill_no, se_name, re_name, "
                           "package_counts, is_signback_waybill,is_invoice_waybill, run_id) "
                           "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    for (const PrintCheckRecord &record : checks) {
        // The time comes from the label's own record and not from the run row. The two flags are
        // stored as the text "1" or "0", and runLabels() compares the signback flag with "1".
        if (insert.write({boundText(userName), boundText(record.printTime),
                          boundText(record.printSequence), boundText(record.printLabel),
                          boundText(record.waybillNo), boundText(record.senderName),
                          boundText(record.receiverName), boundText(record.packageCounts),
                          record.isSignbackWaybill ? QStringLiteral("1") : QStringLiteral("0"),
                          record.isInvoiceWaybill ? QStringLiteral("1") : QStringLiteral("0"),
                          runId})
            != TableRowWriter::Written)
            return false;
    }
    return true;
}

} // namespace

namespace {

// The part added to run runId (or a new row), in the caller's transaction:
// the row's key, 0 when refused.
qint64 addPart(const QSqlDatabase &db, qint64 runId, const PrintHistoryRecord &part,
               const QList<PrintCheckRecord> &checks, const QString &userName)
{
    // Starts as the run to add to, drops to 0 when a new row is needed, and is the new key after
    // the insert.
    qint64 id = runId;
    // The lambda is called on the spot, so a failed step can leave with false, which the last line
    // of the function turns into 0.
    const bool stored = [&] {
        QSqlQuery query(db);
        // Turned into numbers, in the column order that the update and the insert both use. Text
        // that is not a number counts as 0.
        const QVariantList counts{part.motherWaybillCounts.toInt(), part.childWaybillCounts.toInt(),
                                  part.signbackWaybillCounts.toInt(),
                                  part.invoiceWaybillCounts.toInt()};
        if (id > 0) {
            // Adds to what is stored: 3 mother labels and a part with 2 make 5. A run of another
            // user does not match and is handled like a missing row.
            if (!runBound(query,
                          QStringLiteral("update print_history_table set mother_waybill_counts = "
                                         "mother_waybill_counts + ?, child_waybill_counts = "
                                         "child_waybill_counts + ?, signback_waybill_counts = "
                                         "signback_waybill_counts + ?, invoice_waybill_counts = "
                                         "invoice_waybill_counts + ? where run_id = ? and "
                                         "user_name = ?"),
                          counts + QVariantList{id, boundText(userName)}))
                return false;
            // The row is gone (the history cleared meanwhile): the run starts again.
            if (query.numRowsAffected() < 1)
                id = 0;
        }
        // Taken for a new run and also when the update above found no row. The two total columns
        // are left out here, since the update below fills them.
        if (id < 1) {
            if (!runBound(query,
                          QStringLiteral("insert into print_history_table(print_time, user_name, "
                                         "mother_waybill_counts, child_waybill_counts, "
                                         "signback_waybill_counts, invoice_waybill_counts) "
                                         "values(?, ?, ?, ?, ?, ?);"),
                          QVariantList{boundText(part.printTime), boundText(userName)} + counts))
                return false;
            // The insert id is the row's run_id, which the labels need.
            id = query.lastInsertId().toLongLong();
            if (id < 1)
                return false;
        }
        // The totals need a statement of their own, because the right-hand sides of an SQL update
        // see the values from before it. Mother 5, child 1, signback 1 and invoice 0 give
        // mother_child_counts 6 and waybill_counts 7.
        return runBound(query,
                        QStringLiteral("update print_history_table set waybill_counts = "
                                       "mother_waybill_counts + child_waybill_counts + "
                                       "signback_waybill_counts + invoice_waybill_counts, "
                                       "mother_child_counts = mother_waybill_counts + "
                                       "child_waybill_counts where run_id = ?"),
                        {id})
               && insertLabels(db, checks, userName, id);
    }();
    return stored ? id : 0;
}

} // namespace

// The returned key differs from runId when the run is new or its row has gone, so the next part
// must be added with the returned one. 0 means that nothing was stored.
qint64 addToRun(DatabaseOperator *database, qint64 runId, const PrintHistoryRecord &part,
                const QList<PrintCheckRecord> &checks, const QString &userName)
{
    if (!database)
        return 0;
    const QSqlDatabase db = database->systemDatabase();
    qint64 id = 0;
    // The key is assigned inside the lambda, and a key of 0 makes the transaction fail.
    const bool stored = DatabaseOperator::inTransaction(
        db, [&] { return (id = addPart(db, runId, part, checks, userName)) > 0; });
    if (!stored)
        logFailedCountsStatement(QStringLiteral("update print_history_table"));
    // id can be set although the transaction did not succeed, so stored decides whether it is
    // handed out.
    return stored ? id : 0;
}

// Adds a part that may be handed in more than once. token names the part and is noted in
// print_run_owed_done with the row it went to, so a repeat adds nothing and gets the same key.
// runGroup ties together the parts of one run when the caller has no key for it.
qint64 addOwedToRun(const QSqlDatabase &db, const QString &token, const QString &runGroup,
                    qint64 runId, const PrintHistoryRecord &part,
                    const QList<PrintCheckRecord> &checks, const QString &userName)
{
    qint64 id = 0;
    const bool stored = DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        // The table is made on first need, inside the transaction that writes the first note.
        if (!query.exec(QStringLiteral(
                "create table if not exists print_run_owed_done (token text primary key, "
                "run_group text, run_id integer)")))
            return false;
        // Written before: its row's key, nothing added again.
        if (!runBound(query, QStringLiteral("select run_id from print_run_owed_done where token = ?"),
                      {boundText(token)}))
            return false;
        // A known token leaves here before addPart(), so its counts and labels are not doubled.
        if (query.next()) {
            id = query.value(0).toLongLong();
            return id > 0;
        }
        query.finish();
        // A part before it of the same run went the same way: its row.
        qint64 base = runId;
        // A key from the caller wins. Otherwise the group's latest note by rowid is used, because
        // it names the newer row if an earlier one had to be replaced. Without a note base stays
        // below 1 and addPart() starts a new row.
        if (base < 1) {
            if (!runBound(query,
                          QStringLiteral("select run_id from print_run_owed_done where "
                                         "run_group = ? order by rowid desc limit 1"),
                          {boundText(runGroup)}))
                return false;
            if (query.next())
                base = query.value(0).toLongLong();
            query.finish();
        }
        id = addPart(db, base, part, checks, userName);
        // The note shares the transaction with the counts. Written apart, a stop between the two
        // could lose the part or count it twice.
        return id > 0
               && runBound(query,
                           QStringLiteral("insert into print_run_owed_done (token, run_group, "
                                          "run_id) values (?, ?, ?)"),
                           {boundText(token), boundText(runGroup), id});
    });
    if (!stored)
        logFailedCountsStatement(QStringLiteral("insert into print_run_owed_done"));
    return stored ? id : 0;
}

// Stores a finished run with the totals as the caller gives them; nothing is summed here, unlike
// in addPart(). The result is the new key, or 0 when the row or a label fails.
qint64 storeRun(DatabaseOperator *database, const PrintHistoryRecord &history,
                const QList<PrintCheckRecord> &checks, const QString &userName)
{
    if (!database)
        return 0;
    const QSqlDatabase db = database->systemDatabase();
    qint64 runId = 0;
    const bool stored = DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!runBound(query,
                      QStringLiteral("insert into print_history_table(print_time, user_name, "
                                     "waybill_counts,mother_child_counts, mother_waybill_counts, "
                                     "child_waybill_counts,signback_waybill_counts, "
                                     "invoice_waybill_counts) values(?, ?, ?, ?, ?, ?, ?, ?);"),
                      {boundText(history.printTime), boundText(userName),
                       boundText(history.waybillCounts), boundText(history.motherChildCounts),
                       boundText(history.motherWaybillCounts),
                       boundText(history.childWaybillCounts),
                       boundText(history.signbackWaybillCounts),
                       boundText(history.invoiceWaybillCounts)}))
            return false;
        // The history row goes first because its key is written into the labels.
        runId = query.lastInsertId().toLongLong();
        return runId > 0 && insertLabels(db, checks, userName, runId);
    });
    if (!stored)
        logFailedCountsStatement(QStringLiteral("insert into print_history_table"));
    return stored ? runId : 0;
}

// Gives the unkeyed labels of this user and time to runId. Labels that have a key are left alone,
// so a second call finds nothing more to change. True means that the update ran, even if it
// matched no label.
bool claimRunLabels(DatabaseOperator *db, const QString &printTime, qint64 runId)
{
    if (runId < 1)
        return false;
    QSqlQuery query(db->systemDatabase());
    return runPage(query,
                   QStringLiteral("update print_check_table set run_id = ? where run_id is null "
                                  "and user_name = ? and print_time = ?"),
                   {runId, GlobalData::instance()->userName(), printTime});
}

// False covers a failed query, an unknown key and a run of another user, and record is untouched
// then.
bool loadRun(DatabaseOperator *db, qint64 runId, PrintHistoryRecord &record)
{
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query,
                 QStringLiteral("select waybill_counts, mother_waybill_counts, "
                                "child_waybill_counts, signback_waybill_counts, "
                                "invoice_waybill_counts, print_time from print_history_table "
                                "where user_name = ? and run_id = ?"),
                 {GlobalData::instance()->userName(), runId})
        || !query.next())
        return false;
    record.waybillCounts = query.value(0).toString();
    record.motherWaybillCounts = query.value(1).toString();
    record.childWaybillCounts = query.value(2).toString();
    record.signbackWaybillCounts = query.value(3).toString();
    record.invoiceWaybillCounts = query.value(4).toString();
    record.printTime = query.value(5).toString();
    return true;
}

// Finding no labels gives false just as a failed query does, and rows is empty in both cases.
// After the user, the marks of kRunLabels take runId first and printTime second.
bool runLabels(DatabaseOperator *db, const QString &printTime, qint64 runId,
               QList<QList<QVariant>> &rows)
{
    rows.clear();
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query,
                 QStringLiteral("select print_sequence, print_lable, print_time, waybill_no, "
                                "se_name, re_name, package_counts, is_signback_waybill, "
                                "is_invoice_waybill from print_check_table where user_name = ?")
                     + QLatin1String(kRunLabels) + QStringLiteral(" order by print_sequence"),
                 {GlobalData::instance()->userName(), runId, printTime}))
        return false;
    while (query.next()) {
        QList<QVariant> row;
        for (int i = 0; i < 9; ++i)
            row << query.value(i);
        // Index 7 is is_signback_waybill in the select above, so a change to that column list has
        // to be followed here and in the count of 9.
        row[7] = row.at(7).toString() == QLatin1String("1") ? QStringLiteral("是")
                                                            : QStringLiteral("否");
        rows << row;
    }
    if (rows.isEmpty()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow, QStringLiteral("查询数据为空"));
        return false;
    }
    return true;
}

bool checkPage(DatabaseOperator *db, const QString &printTime, int page, int pageSize,
               QSqlQuery &query, qint64 runId)
{
    // All labels of a run share its print time; id keeps them in stored
    // order and stable from page to page.
    QVariantList values{GlobalData::instance()->userName()};
    QString where = QStringLiteral(" and print_time = ?");
    // Without a run key the labels are found by time alone, which takes in all of the user's runs
    // of that second. With one, its value is added before the time because kRunLabels names run_id
    // first.
    if (runId > 0) {
        where = QLatin1String(kRunLabels);
        values << runId;
    }
    // The order follows the marks: time, limit, offset. Page 2 with a pageSize of 20 starts at
    // offset 40.
    values << printTime << pageSize << qMax(0, page) * pageSize;
    const QString sql = QStringLiteral(
        "select id, user_name,print_sequence, print_lable, waybill_no, se_name, re_name, "
        "package_counts, is_signback_waybill, is_invoice_waybill ,print_time from "
        "print_check_table where user_name = ?") + where
        + QStringLiteral(" ORDER BY print_time, id limit ? offset ?");
    query = QSqlQuery(db->systemDatabase());
    return runPage(query, sql, values);
}

// Uses the same condition as checkPage(), with or without a key, so the total fits its pages. -1
// is a failed query.
int checkCount(DatabaseOperator *db, const QString &printTime, qint64 runId)
{
    QVariantList values{GlobalData::instance()->userName()};
    QString where = QStringLiteral(" and print_time = ?");
    if (runId > 0) {
        where = QLatin1String(kRunLabels);
        values << runId;
    }
    values << printTime;
    const QString sql =
        QStringLiteral("select count(*) from print_check_table where user_name = ?") + where;
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query, sql, values) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Tells which parts of a run group are already stored, from the notes of addOwedToRun(). A table
// that does not exist yet means nothing taken and gives true; a failed query gives false with both
// sets empty. runIds can hold several keys, because a part starts a new row when the old one is
// gone.
bool owedTaken(const QSqlDatabase &db, const QString &runGroup, QSet<QString> &tokens,
               QSet<qint64> &runIds)
{
    tokens.clear();
    runIds.clear();
    // Made with the first part the file took.
    if (db.record(QStringLiteral("print_run_owed_done")).isEmpty())
        return true;
    QSqlQuery query(db);
    if (!runPage(query,
                 QStringLiteral("select token, run_id from print_run_owed_done where run_group = ?"),
                 {boundText(runGroup)}))
        return false;
    while (query.next()) {
        tokens.insert(query.value(0).toString());
        runIds.insert(query.value(1).toLongLong());
    }
    return true;
}

// Adds the stored runs to the numbers already in counts and appends their labels to rows. The
// count texts are rewritten at the end, so a failure leaves them alone, but rows may by then hold
// the labels of earlier runs. A key listed twice is counted twice.
bool runsRecord(DatabaseOperator *db, const QList<qint64> &runIds, PrintHistoryRecord &counts,
                QList<QVariantList> &rows)
{
    const QString user = GlobalData::instance()->userName();
    // Starts from the incoming numbers: 2 mother labels in counts and stored runs with 3 and 4 end
    // at 9.
    int added[4] = {counts.motherWaybillCounts.toInt(), counts.childWaybillCounts.toInt(),
                    counts.signbackWaybillCounts.toInt(), counts.invoiceWaybillCounts.toInt()};
    for (const qint64 runId : runIds) {
        QSqlQuery query(db->systemDatabase());
        if (!runPage(query,
                     QStringLiteral("select mother_waybill_counts, child_waybill_counts, "
                                    "signback_waybill_counts, invoice_waybill_counts, print_time "
                                    "from print_history_table where user_name = ? and run_id = ?"),
                     {user, runId}))
            return false;
        // A run whose history row is gone adds no counts, but its labels are still read below.
        if (query.next()) {
            for (int i = 0; i < 4; ++i)
                added[i] += query.value(i).toInt();
            // A time set by the caller is kept; otherwise the first one found stays.
            if (counts.printTime.isEmpty())
                counts.printTime = query.value(4).toString();
        }
        // Closes the first select so that the query object can take the second.
        query.finish();
        if (!runPage(query,
                     QStringLiteral("select id, user_name, print_sequence, print_lable, "
                                    "waybill_no, se_name, re_name, package_counts, "
                                    "is_signback_waybill, is_invoice_waybill, print_time from "
                                    "print_check_table where user_name = ? and run_id = ? "
                                    "ORDER BY id"),
                     {user, runId}))
            return false;
        while (query.next()) {
            QVariantList row;
            // Eleven cells in the column order of checkPage(), the row width that rowsPage()
            // binds.
            for (int i = 0; i < 11; ++i)
                row << query.value(i);
            rows << row;
        }
    }
    counts.motherWaybillCounts = QString::number(added[0]);
    counts.childWaybillCounts = QString::number(added[1]);
    counts.signbackWaybillCounts = QString::number(added[2]);
    counts.invoiceWaybillCounts = QString::number(added[3]);
    // Both totals are worked out from the four sums, so totals that came in with counts are
    // overwritten.
    counts.motherChildCounts = QString::number(added[0] + added[1]);
    counts.waybillCounts = QString::number(added[0] + added[1] + added[2] + added[3]);
    return true;
}

// Turns rows held in memory into an open query, so code that takes a query can show them like a
// stored page. A row costs eleven bound values and SQLite limits their number per statement, so
// pass a page of rows and not a long list.
bool rowsPage(const QSqlDatabase &db, const QList<QVariantList> &rows, QSqlQuery &query)
{
    constexpr int kColumns = 11;
    const auto repeated = [](int times, const QString &text) {
        QStringList list;
        for (int i = 0; i < times; ++i)
            list << text;
        return list.join(QLatin1Char(','));
    };
    // One group of eleven marks; two rows give two such groups after "values" and 22 bound values.
    const QString one = QStringLiteral("(%1)").arg(repeated(kColumns, QStringLiteral("?")));
    QString sql;
    QVariantList values;
    // SQL has no values clause without rows, so a select of eleven nulls that matches nothing
    // takes its place and keeps the column count.
    if (rows.isEmpty()) {
        sql = QStringLiteral("select %1 where 0").arg(repeated(kColumns, QStringLiteral("null")));
    } else {
        sql = QStringLiteral("values ") + repeated(rows.size(), one);
        for (const QVariantList &row : rows)
            for (int i = 0; i < kColumns; ++i) {
                // value(i) past the end of a short row gives an invalid variant, which is bound as
                // null, so the number of values still fits the marks.
                const QVariant value = row.value(i);
                values << (value.isValid() ? value : boundNull());
            }
    }
    query = QSqlQuery(db);
    return runPage(query, sql, values);
}

} // namespace PrintRunPages
