// Print counts, child prints and import records of the user's file; print
// history and print checks of SysConfig.db.

#include "DatabaseOperator.h"
#include "HeldPrintState.h"
#include "PrintCountFile.h"

#include "OrderRecord.h"
#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "platform/Clock.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QMutexLocker>

#include <QSqlQuery>

// Keeps print counts per waybill, the child print tables and the import records in the user's
// file, and reads the current user's print history and label checks from SysConfig.db. A count
// goes up in countPrintIn(), is read by loadPrintCounts() and, once sent, is taken off by
// takeOffCounts(), which leaves prints made in between. Type "2" follows its own rule in all
// three, because its number is a whole count and not an increment. printCountsMutex is held while
// deletePrintCountsIn() changes the counts over a connection of its own.
QMutex printCountsMutex;

// Not in the anonymous namespace, as the print history code logs through it as well. It gets the
// statement text without the driver's error.
void logFailedCountsStatement(const QString &sql)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
}

namespace {

QString currentUserName()
{
    return GlobalData::instance()->userName();
}

} // namespace

// ---------------------------------------------------------------------------
// Print counts

bool DatabaseOperator::incrementPrintCount(const QString &waybillNo, const QString &printTime,
                                           const QString &waybillType, const QString &clientCode,
                                           const QString &customerNo)
{
    return countPrintIn(userDatabase(), waybillNo, printTime, waybillType, clientCode, customerNo);
}

// Finds out whether the waybill already has a row of this type, then raises it or inserts one. The
// lookup and the write share one transaction, so the answer still holds when the write runs. The
// connection is a parameter, so a caller can count in a file other than the one userDatabase()
// gives.
bool countPrintIn(const QSqlDatabase &db, const QString &waybillNo, const QString &printTime,
                  const QString &waybillType, const QString &clientCode,
                  const QString &customerNo)
{
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        // count(*) gives a row even when nothing matches, so a missing row is treated as a
        // failure.
        if (!runBound(query,
                      QStringLiteral("select count(*) from tb_job_print_counts where waybill_no = ? "
                                     "and waybillType = ?;"),
                      {boundText(waybillNo), boundText(waybillType)})
            || !query.next())
            return false;
        const bool counted = query.value(0).toInt() != 0;
        // The select is closed before the same query object is prepared again for the write.
        query.finish();
        // For type "2" waybillNo is also looked up as ser_seq_id of the order, which is why it is
        // bound twice. With 3 stored and a print_status of 5 the count becomes max(4, 5) = 5; with
        // a status of 2 it becomes 4. ifnull covers an order without a row, since max() with a
        // null argument would give null.
        if (counted && waybillType == QLatin1String("2")) {
            // The whole count: never below the order's own (a sync may have
            // raised it to the service's count of prints made elsewhere).
            return runBound(query,
                            QStringLiteral("update tb_job_print_counts set print_counts = "
                                           "max(print_counts + 1, ifnull((select max(print_status) "
                                           "from grab_order_waybill where ser_seq_id = ?), 0)), "
                                           "print_time = ? where waybill_no = ? and waybillType = ?"),
                            {boundText(waybillNo), boundText(printTime), boundText(waybillNo),
                             boundText(waybillType)});
        }
        if (counted) {
            return runBound(query,
                            QStringLiteral("update tb_job_print_counts set print_counts = "
                                           "print_counts + 1, print_time = ? where waybill_no = ? "
                                           "and waybillType = ?"),
                            {boundText(printTime), boundText(waybillNo), boundText(waybillType)});
        }
        // An order row with print_status 4 starts the count at 4, while other types and orders
        // without a row start at 1.
        int first = 1;
        if (waybillType == QLatin1String("2")) {
            // A grabbed order's row has been counted up by the print loop: the
            // first upload carries all its prints. Without a row it is 1.
            if (!runBound(query,
                          QStringLiteral("select print_status from grab_order_waybill where "
                                         "ser_seq_id = ?;"),
                          {boundText(waybillNo)}))
                return false;
            if (query.next())
                first = query.value(0).toInt();
            query.finish();
        }
        // The values go in by position, so the table must keep these six columns in this order:
        // number, count, time, type, client code, customer number.
        return runBound(query,
                        QStringLiteral("insert into tb_job_print_counts values(?, ?, ?, ?, ?, ?)"),
                        {boundText(waybillNo), first, boundText(printTime), boundText(waybillType),
                         boundText(clientCode), boundText(customerNo)});
    });
}

// An empty list stands for no rows and for a failed query alike. An empty type filter reads all
// types.
QList<PrintCountRecord> DatabaseOperator::loadPrintCounts(const PrintCountFilter &filter)
{
    QList<PrintCountRecord> records;
    // A grabbed order's count goes as its whole count: at least the order's
    // own print status.
    QString sql = QStringLiteral(
        "select *, case when waybillType = '2' then max(print_counts, ifnull((select "
        "max(g.print_status) from grab_order_waybill g where g.ser_seq_id = "
        "tb_job_print_counts.waybill_no), 0)) else print_counts end as whole_count from "
        "tb_job_print_counts");
    QVariantList values;
    if (!filter.waybillTypes.isEmpty()) {
        QStringList marks;
        // Builds one mark per type, so two types give "in (?,?)".
        for (int type : filter.waybillTypes) {
            marks << QStringLiteral("?");
            values << type;
        }
        sql += QStringLiteral(" where waybillType in (") + marks.join(QLatin1Char(','))
               + QLatin1Char(')');
    }
    QSqlQuery query(userDatabase());
    if (!runBound(query, sql, values))
        return records;
    while (query.next()) {
        PrintCountRecord record;
        record.waybillNo = query.value(QStringLiteral("waybill_no")).toString();
        // Taken from whole_count and not from print_counts: a type "2" row with 2 stored and an
        // order status of 5 reports 5. deletePrintCounts() compares with this number when the
        // record comes back as sent.
        record.printCounts = query.value(QStringLiteral("whole_count")).toInt();
        record.printTime = query.value(QStringLiteral("print_time")).toString();
        record.waybillType = query.value(QStringLiteral("waybillType")).toString();
        record.clientCode = query.value(QStringLiteral("clientCode")).toString();
        record.custormNo = query.value(QStringLiteral("custormNo")).toString();
        records << record;
    }
    return records;
}

namespace {

// What deletePrintCounts() describes, on db.
bool takeOffCounts(const QSqlDatabase &db, const QList<PrintCountRecord> &sent)
{
    // A write that fails leaves the loop with false, so the transaction covers the whole list or
    // fails as a whole.
    return DatabaseOperator::inTransaction(db, [&] {
        // Subtracts what was sent where a plain delete would lose prints counted since the read: 5
        // stored less 3 sent leaves 2.
        TableRowWriter takeOff(db, QStringLiteral("update tb_job_print_counts set print_counts = "
                                                  "print_counts - ? where waybill_no = ? and "
                                                  "waybillType = ?"));
        // Clears a row once nothing is left to send: 3 stored less 3 sent is 0, and the row goes.
        TableRowWriter remove(db, QStringLiteral("delete from tb_job_print_counts where waybill_no "
                                                 "= ? and waybillType = ? and print_counts <= 0"));
        // For type "2" nothing is subtracted. With 5 sent, a stored 5 is deleted, but a stored 6
        // stays at 6, because loadPrintCounts() reports these rows as whole counts.
        TableRowWriter removeWhole(db, QStringLiteral("delete from tb_job_print_counts where "
                                                      "waybill_no = ? and waybillType = ? and "
                                                      "print_counts <= ?"));
        for (const PrintCountRecord &record : sent) {
            // A record without a number names no row and is passed over without failing the rest.
            if (record.waybillNo.isEmpty())
                continue;
            const QVariant number = record.waybillNo;
            const QVariant type = boundText(record.waybillType);
            if (record.waybillType == QLatin1String("2")) {
                if (removeWhole.write({number, type, record.printCounts})
                    != TableRowWriter::Written)
                    return false;
                continue;
            }
            // The delete must follow the subtraction, since it looks at the count that remains.
            if (takeOff.write({record.printCounts, number, type}) != TableRowWriter::Written
                || remove.write({number, type}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

} // namespace

bool DatabaseOperator::deletePrintCounts(const QList<PrintCountRecord> &sent)
{
    if (sent.isEmpty())
        return true;
    return takeOffCounts(userDatabase(), sent);
}

// Takes counts off in a file given by its path, over a connection made for this call. failure is
// reset first and filled when the take-off itself fails; a missing file, a failed open or a
// refused key returns false with no error in it.
bool deletePrintCountsIn(const QString &filePath, const QString &key,
                         const QList<PrintCountRecord> &sent, QSqlError *failure)
{
    if (failure)
        *failure = QSqlError();
    if (sent.isEmpty())
        return true;
    // SQLite would create a missing file on open, so its absence is caught here.
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile())
        return false;
    // Qt connection names are global to the process, and adding a name again replaces the old
    // connection, so the atomic counter gives concurrent calls distinct names.
    static QAtomicInt serial;
    const QString name = QStringLiteral("PrintCounts@%1").arg(serial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The block ends the life of db before removeDatabase() below; Qt warns that a connection
        // is still in use while a handle to it exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        // The key has to be set after the open and before the first statement that reads the file.
        if (db.open() && sqlCipherSetKey(db, key)) {
            // Taken once the file is open and keyed, so other holders wait for the take-off and
            // not for the opening.
            QMutexLocker lock(&printCountsMutex);
            ok = takeOffCounts(db, sent);
            // The error is read before close(), while the connection and its driver are still in
            // use.
            const SqlCipherDriver *driver = sqlCipherDriver(db);
            if (!ok && failure && driver)
                *failure = driver->lastWriteError();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// ---------------------------------------------------------------------------
// Child prints

bool DatabaseOperator::clearChildPrint()
{
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        // Runs while the child rows still exist; if it fails, the && chain stops before either
        // delete.
        return HeldPrintState::keepChildren(db)
               && query.exec(QStringLiteral("delete from tb_child_print;"))
               && query.exec(QStringLiteral("delete from tb_child_print_piece;"));
    });
}

// Replaces the row of each record by deleting it on ser_seq_id and saving it again, in one
// transaction. Null entries are skipped, and one failure makes the whole list fail.
bool DatabaseOperator::saveChildPrintOrders(const QList<OrderRecord *> &records, bool unselected)
{
    if (records.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    const QString table = QStringLiteral("tb_child_print");
    return inTransaction(db, [&] {
        TableRowWriter remove(db, QStringLiteral("delete from tb_child_print where ser_seq_id = ?"));
        for (OrderRecord *record : records) {
            if (!record)
                continue;
            // The print state held of its row stays (HeldPrintState).
            bool held = false;
            bool read = false;
            // Must run before the delete below takes the row away. read tells whether the lookup
            // worked and held whether it found a state, so a failed lookup stops the save and is
            // not mistaken for no state.
            const HeldPrintState::Row before =
                HeldPrintState::child(db, record->serSeqId, &held, &read);
            if (!read)
                return false;
            // A record without a server id replaces no row (not one without an id).
            if ((!record->serSeqId.isEmpty()
                 && remove.write({boundText(record->serSeqId)}) != TableRowWriter::Written)
                || !m_orders.saveOrderRecord(db, record, table, !unselected))
                return false;
            if (record->serSeqId.isEmpty())
                continue;
            // The new row has to be in place before the held state goes back into it. dropChild()
            // also runs for a record with nothing held.
            if ((held && !HeldPrintState::restoreChild(db, before))
                || !HeldPrintState::dropChild(db, record->serSeqId))
                return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Print history and print checks (SysConfig.db)

bool DatabaseOperator::loadPrintHistory(const QString &printTime, PrintHistoryRecord &record,
                                        bool latest)
{
    const QString columns = QStringLiteral(
        "select waybill_counts,mother_waybill_counts,child_waybill_counts,signback_waybill_counts,"
        "invoice_waybill_counts, print_time from print_history_table where user_name = ?");
    // Two runs may share a second: the later is the latest, the earlier is
    // the one of its time (PrintRunPages reaches each run by its key).
    const QString sql =
        latest ? columns + QStringLiteral(" ORDER BY print_time DESC, run_id DESC limit 1")
               : columns + QStringLiteral(" and print_time = ? ORDER BY run_id limit 1");
    // The user is bound first and the time second; the query for the latest run has no second
    // mark.
    QVariantList values{boundText(currentUserName())};
    if (!latest)
        values << boundText(printTime);
    QSqlQuery query(systemDatabase());
    if (!runBound(query, sql, values)) {
        logFailedCountsStatement(sql);
        return false;
    }
    // At most one row comes back. Without one, record keeps its old content and the result is
    // still true, so true means that the query ran.
    while (query.next()) {
        record.waybillCounts = query.value(0).toString();
        record.motherWaybillCounts = query.value(1).toString();
        record.childWaybillCounts = query.value(2).toString();
        record.signbackWaybillCounts = query.value(3).toString();
        record.invoiceWaybillCounts = query.value(4).toString();
        record.printTime = latest ? query.value(5).toString() : printTime;
    }
    return true;
}

// A run without labels counts as a failure here: the result is false and the empty answer is
// logged.
bool DatabaseOperator::loadPrintChecks(const QString &printTime, QList<QList<QVariant>> &rows)
{
    rows.clear();
    const QString sql = QStringLiteral("select * from print_check_table where user_name = ? and "
                                       "print_time = ? order by print_sequence");
    QSqlQuery query(systemDatabase());
    if (!runBound(query, sql, {boundText(currentUserName()), boundText(printTime)})) {
        logFailedCountsStatement(sql);
        return false;
    }
    while (query.next()) {
        // Cells are fetched by name because select * follows the column order of the table.
        const auto value = [&query](const char *name) {
            return query.value(QString::fromLatin1(name));
        };
        // The nine cells stand in the same order as those of PrintRunPages::runLabels(). The
        // signback flag becomes a word, while the invoice flag goes out as stored.
        rows << QList<QVariant>{value("print_sequence"),
                                value("print_lable"),
                                value("print_time"),
                                value("waybill_no"),
                                value("se_name"),
                                value("re_name"),
                                value("package_counts"),
                                value("is_signback_waybill").toString() == QLatin1String("1")
                                    ? QStringLiteral("是")
                                    : QStringLiteral("否"),
                                value("is_invoice_waybill")};
    }
    if (rows.isEmpty()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow, QStringLiteral("查询数据为空"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Import records

bool DatabaseOperator::recordImport(const QString &fileMd5)
{
    // replace overwrites a row with the same key, where a plain insert would fail. The two values
    // go in by position.
    return runStatement(UserFile, QStringLiteral("replace into tb_import_records values(?, ?)"),
                        {boundText(fileMd5),
                         Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                        false);
}

// A null string stands for a file without a record and for a failed query alike.
QString DatabaseOperator::importTime(const QString &fileMd5)
{
    QSqlQuery query(userDatabase());
    if (!runBound(query,
                  QStringLiteral("select import_time from tb_import_records where file_id = ?"),
                  {boundText(fileMd5)})
        || !query.next())
        return QString();
    return query.value(0).toString();
}
