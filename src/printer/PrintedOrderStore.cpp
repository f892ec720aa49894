#include "PrintedOrderStore.h"

#include "PrintRunPlan.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountFile.h"
#include "database/SqlStatement.h"
#include "platform/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>

void PrintedOrder::takeOutOf(PrintHistoryRecord &history, QList<PrintCheckRecord> &checks) const
{
    const auto lower = [](QString &count, int by) {
        count = QString::number(qMax(0, count.toInt() - by));
    };
    lower(history.motherWaybillCounts, motherCount);
    lower(history.childWaybillCounts, childCount);
    lower(history.signbackWaybillCounts, signBackCount);
    lower(history.invoiceWaybillCounts, invoiceCount);
    printrun::completeHistory(history);
    for (const auto &check : this->checks) {
        for (int i = 0; i < checks.size(); ++i) {
            if (checks.at(i).printSequence.toInt() == check.first
                && checks.at(i).waybillNo == check.second) {
                checks.removeAt(i);
                break;
            }
        }
    }
}

namespace PrintedOrderStore {

namespace {

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonArray arrayOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QString jobsText(const QVector<PrintedOrder::Job> &jobs)
{
    QJsonArray array;
    for (const PrintedOrder::Job &job : jobs) {
        QJsonObject o{{QStringLiteral("printer"), job.printerName},
                      {QStringLiteral("id"), job.jobId},
                      {QStringLiteral("title"), job.title},
                      {QStringLiteral("labels"), QJsonArray::fromStringList(job.labels)},
                      {QStringLiteral("state"), int(job.state)},
                      {QStringLiteral("failure"), job.failure}};
        // Rows of older versions have none: their jobs are asked by id alone.
        if (job.subscription > 0)
            o.insert(QStringLiteral("subscription"), job.subscription);
        if (job.made > 0)
            o.insert(QStringLiteral("made"), job.made);
        if (job.lost != PrintedOrder::Lost::Unknown)
            o.insert(QStringLiteral("lost"), int(job.lost));
        if (job.printerId > 0)
            o.insert(QStringLiteral("printerId"), job.printerId);
        if (job.going)
            o.insert(QStringLiteral("going"), true);
        array.append(o);
    }
    return compact(array);
}

QVector<PrintedOrder::Job> jobsOf(const QString &text)
{
    QVector<PrintedOrder::Job> jobs;
    for (const QJsonValue &value : arrayOf(text)) {
        const QJsonObject o = value.toObject();
        PrintedOrder::Job job;
        job.printerName = o.value(QStringLiteral("printer")).toString();
        job.jobId = o.value(QStringLiteral("id")).toInt();
        job.title = o.value(QStringLiteral("title")).toString();
        for (const QJsonValue &label : o.value(QStringLiteral("labels")).toArray())
            job.labels << label.toString();
        const int state = o.value(QStringLiteral("state")).toInt();
        using JobState = PrintedOrder::JobState;
        job.state = state == int(JobState::Printed)       ? JobState::Printed
                    : state == int(JobState::NotPrinted)  ? JobState::NotPrinted
                    : state == int(JobState::Unconfirmed) ? JobState::Unconfirmed
                                                          : JobState::Followed;
        job.failure = o.value(QStringLiteral("failure")).toString();
        job.subscription = o.value(QStringLiteral("subscription")).toInt();
        job.made = qint64(o.value(QStringLiteral("made")).toDouble());
        job.printerId = qMax(0, o.value(QStringLiteral("printerId")).toInt());
        job.going = o.value(QStringLiteral("going")).toBool();
        switch (o.value(QStringLiteral("lost")).toInt()) {
        case int(PrintedOrder::Lost::ServerReset):
            job.lost = PrintedOrder::Lost::ServerReset;
            break;
        case int(PrintedOrder::Lost::PrinterDeleted):
            job.lost = PrintedOrder::Lost::PrinterDeleted;
            break;
        case int(PrintedOrder::Lost::PrinterReplaced):
            job.lost = PrintedOrder::Lost::PrinterReplaced;
            break;
        default:
            job.lost = PrintedOrder::Lost::Unknown;
            break;
        }
        jobs << job;
    }
    return jobs;
}

QString checksText(const QVector<QPair<int, QString>> &checks)
{
    QJsonArray array;
    for (const auto &check : checks)
        array.append(QJsonArray{check.first, check.second});
    return compact(array);
}

QVector<QPair<int, QString>> checksOf(const QString &text)
{
    QVector<QPair<int, QString>> checks;
    for (const QJsonValue &value : arrayOf(text)) {
        const QJsonArray pair = value.toArray();
        checks.append({pair.at(0).toInt(), pair.at(1).toString()});
    }
    return checks;
}

QVariant traceText(const std::optional<sTraceabilityInfo> &trace)
{
    if (!trace)
        return boundNull();
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("customerCode"), trace->customerCode},
                                  {QStringLiteral("waybillNo"), trace->waybillNo},
                                  {QStringLiteral("expressType"), trace->expressType},
                                  {QStringLiteral("itemNo"), trace->itemNo}})
            .toJson(QJsonDocument::Compact));
}

std::optional<sTraceabilityInfo> traceOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    return sTraceabilityInfo{o.value(QStringLiteral("customerCode")).toString(),
                             o.value(QStringLiteral("waybillNo")).toString(),
                             o.value(QStringLiteral("expressType")).toString(),
                             o.value(QStringLiteral("itemNo")).toString()};
}

bool hasTraceColumn(const QSqlDatabase &user)
{
    return user.record(QStringLiteral("print_job_watch")).indexOf(QStringLiteral("trace")) >= 0;
}

bool hasPendingTable(const QSqlDatabase &user)
{
    return !user.record(QStringLiteral("trace_pending")).isEmpty();
}

bool hasNoticeTable(const QSqlDatabase &user)
{
    return !user.record(QStringLiteral("print_notice")).isEmpty();
}

bool hasTakeOutTable(const QSqlDatabase &user)
{
    return !user.record(QStringLiteral("run_take_out")).isEmpty();
}

bool hasMadeTable(const QSqlDatabase &user)
{
    return !user.record(QStringLiteral("print_made")).isEmpty();
}

bool hasNoticeSeq(const QSqlDatabase &user)
{
    return user.record(QStringLiteral("print_notice")).indexOf(QStringLiteral("print_seq")) >= 0;
}

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (runBound(query, sql, values))
        return true;
    logFailedStatement(sql);
    return false;
}

// The print's place among the prints the program made: its own, or that
// of its row in print_job_watch (kept with the print after the row went).
// 0: not known (a row of an older version).
qint64 seqOf(const QSqlDatabase &user, const PrintedOrder &order)
{
    if (order.printSeq > 0 || order.id <= 0 || !hasMadeTable(user))
        return order.printSeq;
    QSqlQuery query(user);
    if (!runBound(query, QStringLiteral("SELECT seq FROM print_made WHERE watch_id = ?"),
                  {order.id})
        || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// In the caller's transaction: the print noted in print_made, a new one
// with its place after every print made before it (booking.printSeq), one
// noted before with whether it stands booked now.
bool notePrint(const QSqlDatabase &user, PrintedOrder &booking)
{
    const QVariant row = booking.id > 0 ? QVariant(booking.id) : boundNull();
    const qint64 seq = seqOf(user, booking);
    if (seq > 0) {
        booking.printSeq = seq;
        return run(user,
                   QStringLiteral("UPDATE print_made SET booked = ?, watch_id = ? WHERE seq = ?"),
                   {booking.booked ? 1 : 0, row, seq});
    }
    QSqlQuery query(user);
    const QString sql = QStringLiteral(
        "INSERT INTO print_made (waybill_no, seq_id, watch_id, booked) VALUES (?, ?, ?, ?)");
    if (!runBound(query, sql,
                  {boundText(booking.number), booking.seqId, row, booking.booked ? 1 : 0})) {
        logFailedStatement(sql);
        return false;
    }
    booking.printSeq = query.lastInsertId().toLongLong();
    return booking.printSeq > 0;
}

// In the caller's transaction: whether the print stands booked (settled
// printed, or taken back). A file that never noted it has nothing to mark.
bool markPrint(const QSqlDatabase &user, const PrintedOrder &order, bool booked)
{
    if (!hasMadeTable(user))
        return true;
    if (order.id > 0)
        return run(user, QStringLiteral("UPDATE print_made SET booked = ? WHERE watch_id = ?"),
                   {booked ? 1 : 0, order.id});
    return order.printSeq <= 0
           || run(user, QStringLiteral("UPDATE print_made SET booked = ? WHERE seq = ?"),
                  {booked ? 1 : 0, order.printSeq});
}

// The prints no notice and no followed row of their order may ask about
// any more leave print_made. The last print of an order that stands booked
// stays while a row of the order is in the file: a later print of it, cut
// off, is told against it (earlierStands).
bool prunePrints(const QSqlDatabase &user)
{
    if (!hasMadeTable(user) || !hasNoticeTable(user))
        return true;
    // The order tables of the file (the two large ones by their index on
    // the number).
    QStringList held;
    for (const char *table : {"order_waybill", "scan_order_waybill"})
        if (!user.record(QLatin1String(table)).isEmpty())
            held << QStringLiteral("EXISTS (SELECT 1 FROM %1 o WHERE o.waybill_no = "
                                   "print_made.waybill_no)")
                        .arg(QLatin1String(table));
    for (const char *table : {"grab_order_waybill", "tb_child_print"})
        if (!user.record(QLatin1String(table)).isEmpty())
            held << QStringLiteral("waybill_no IN (SELECT waybill_no FROM %1)")
                        .arg(QLatin1String(table));
    const QString kept =
        held.isEmpty()
            ? QString()
            : QStringLiteral(" AND NOT (booked = 1 AND seq = (SELECT max(m.seq) FROM print_made "
                             "m WHERE m.waybill_no = print_made.waybill_no AND m.seq_id = "
                             "print_made.seq_id AND m.booked = 1) AND (%1))")
                  .arg(held.join(QStringLiteral(" OR ")));
    return run(user,
               QStringLiteral("DELETE FROM print_made WHERE NOT EXISTS (SELECT 1 FROM "
                              "print_job_watch w WHERE w.waybill_no = print_made.waybill_no) "
                              "AND NOT EXISTS (SELECT 1 FROM print_notice n WHERE n.waybill_no "
                              "= print_made.waybill_no)")
                   + kept,
               {});
}

bool hasMadeIndex(const QSqlDatabase &user)
{
    QSqlQuery query(user);
    return runBound(query,
                    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
                                   "'print_made_order'"),
                    {})
           && query.next();
}

// The record waits in trace_pending until the gateway took it.
bool pend(const QSqlDatabase &user, const PrintedOrder &order)
{
    if (!order.trace)
        return true;
    return hasPendingTable(user)
           && run(user, QStringLiteral("INSERT INTO trace_pending (record) VALUES (?)"),
                  {traceText(order.trace)});
}

// What the clerk is to be told of the order's settling waits in
// print_notice until it was told (also over a logout or an exit).
bool note(const QSqlDatabase &user, const PrintedOrder &order, NoticeKind kind, qint64 *id)
{
    if (id)
        *id = 0;
    if (kind == NoticeKind::None)
        return true;
    if (!hasNoticeTable(user))
        return false;
    QSqlQuery query(user);
    // The print it tells of goes with it: a later print of the order is
    // told as such (printedAgain).
    const bool seq = hasNoticeSeq(user);
    const QString sql =
        seq ? QStringLiteral("INSERT INTO print_notice (kind, waybill_no, failure, print_seq) "
                             "VALUES (?, ?, ?, ?)")
            : QStringLiteral("INSERT INTO print_notice (kind, waybill_no, failure) VALUES (?, ?, ?)");
    // The clerk's "not printed" keeps what of the order is on paper.
    const QString failure =
        kind == NoticeKind::ClerkNotPrinted ? order.onPaper() : order.failure();
    QVariantList values{int(kind), boundText(order.number), boundText(failure)};
    if (seq)
        values << seqOf(user, order);
    if (!runBound(query, sql, values)) {
        logFailedStatement(sql);
        return false;
    }
    if (id)
        *id = query.lastInsertId().toLongLong();
    return true;
}

// The order's rows: by its number in the tables the dialog's table books,
// or its own row by seq_id.
QStringList tablesOf(const PrintedOrder &order)
{
    if (!DatabaseOperator::isPrintOrderTable(order.tableName))
        return {};
    return order.seqId >= 0 ? QStringList{order.tableName} : printrun::statusTables(order.tableName);
}

QString whereOf(const PrintedOrder &order)
{
    return order.seqId >= 0 ? QStringLiteral("seq_id = ?") : QStringLiteral("waybill_no = ?");
}

QVariant keyOf(const PrintedOrder &order)
{
    return order.seqId >= 0 ? QVariant(order.seqId) : QVariant(order.number);
}

bool raiseStatus(const QSqlDatabase &user, const PrintedOrder &order)
{
    const QStringList tables = tablesOf(order);
    if (tables.isEmpty())
        return false;
    for (const QString &table : tables) {
        if (!run(user,
                 QStringLiteral("UPDATE %1 SET print_status = print_status + 1, print_time = ? "
                                "WHERE %2")
                     .arg(table, whereOf(order)),
                 {boundText(order.printTime), keyOf(order)}))
            return false;
    }
    return true;
}

bool queueCount(const QSqlDatabase &user, const PrintedOrder &order)
{
    if (order.serSeqId.trimmed().isEmpty())
        return true; // no server order: nothing to count there
    return countPrintIn(user, order.serSeqId.trimmed(), order.countTime,
                        printrun::printCountKind(order.tableName), order.clientCode,
                        order.customerCode);
}

// Takes the order's row out; *gone false when it was gone already (settled
// by another connection: nothing more of it is to be written).
bool dropRow(const QSqlDatabase &user, const PrintedOrder &order, bool *gone)
{
    *gone = true;
    if (order.id <= 0)
        return true;
    QSqlQuery query(user);
    const QString sql = QStringLiteral("DELETE FROM print_job_watch WHERE id = ?");
    if (!runBound(query, sql, {order.id})) {
        logFailedStatement(sql);
        return false;
    }
    *gone = query.numRowsAffected() > 0;
    return true;
}

// The order's booking taken back in its rows: one print fewer, and the print
// time it had before where the booking's still stands. In the caller's
// transaction.
bool unbook(const QSqlDatabase &user, const PrintedOrder &order)
{
    for (const QString &table : tablesOf(order)) {
        if (!run(user,
                 QStringLiteral("UPDATE %1 SET print_status = max(print_status - 1, 0), "
                                "print_time = CASE WHEN print_time = ? THEN ? ELSE "
                                "print_time END WHERE %2")
                     .arg(table, whereOf(order)),
                 {boundText(order.printTime),
                  order.beforeTime.isNull() ? boundNull() : QVariant(order.beforeTime),
                  keyOf(order)}))
            return false;
    }
    return true;
}

} // namespace

bool upgrade(const QSqlDatabase &user)
{
    QSqlQuery query(user);
    if (!hasNoticeTable(user)) {
        const QString sql = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS print_notice (id INTEGER PRIMARY KEY AUTOINCREMENT, kind "
            "INTEGER NOT NULL, waybill_no TEXT, failure TEXT, print_seq INTEGER)");
        if (!query.exec(sql) && !hasNoticeTable(user)) {
            logFailedStatement(sql);
            return false;
        }
    }
    if (!hasNoticeSeq(user)) {
        // Notices kept before it tell of a print made before every print
        // noted in print_made.
        const QString sql = QStringLiteral("ALTER TABLE print_notice ADD COLUMN print_seq INTEGER");
        if (!query.exec(sql) && !hasNoticeSeq(user)) {
            logFailedStatement(sql);
            return false;
        }
    }
    if (!hasMadeTable(user)) {
        const QString sql = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS print_made (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
            "waybill_no TEXT NOT NULL DEFAULT '', seq_id INTEGER NOT NULL DEFAULT -1, watch_id "
            "INTEGER UNIQUE, booked INTEGER NOT NULL DEFAULT 0)");
        if (!query.exec(sql) && !hasMadeTable(user)) {
            logFailedStatement(sql);
            return false;
        }
    }
    if (!hasMadeIndex(user)) {
        // An order's prints by its number: the last that stands is kept
        // while the order is in the file, and looked for by each notice.
        const QString sql = QStringLiteral(
            "CREATE INDEX IF NOT EXISTS print_made_order ON print_made (waybill_no, seq_id, "
            "booked)");
        // Without it the file is read more slowly, no less right: made at a
        // later upgrade.
        if (!query.exec(sql) && !hasMadeIndex(user))
            logFailedStatement(sql);
    }
    if (!hasPendingTable(user)) {
        const QString sql =
            QStringLiteral("CREATE TABLE IF NOT EXISTS trace_pending (id INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, record TEXT NOT NULL)");
        if (!query.exec(sql) && !hasPendingTable(user)) {
            logFailedStatement(sql);
            return false;
        }
    }
    if (!hasTakeOutTable(user)) {
        const QString sql = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS run_take_out (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "user_name TEXT, run_time TEXT, run_key INTEGER, checks TEXT, counts TEXT)");
        if (!query.exec(sql) && !hasTakeOutTable(user)) {
            logFailedStatement(sql);
            return false;
        }
    }
    if (hasTraceColumn(user))
        return true;
    const QString sql = QStringLiteral("ALTER TABLE print_job_watch ADD COLUMN trace TEXT");
    if (query.exec(sql))
        return true;
    // Another connection to the file may have added it meanwhile.
    if (hasTraceColumn(user))
        return true;
    logFailedStatement(sql);
    return false;
}

QList<PrintedOrder> load(const QSqlDatabase &user, bool *ok)
{
    QList<PrintedOrder> orders;
    QSqlQuery query(user);
    // A file not upgraded yet holds no records.
    const QString sql =
        QStringLiteral("SELECT id, table_name, seq_id, waybill_no, booked, print_time, count_time, "
                       "before_time, ser_seq_id, client_code, customer_code, user_name, run_time, "
                       "checks, counts, labels, jobs, %1 FROM print_job_watch ORDER BY id")
            .arg(hasTraceColumn(user) ? QStringLiteral("trace") : QStringLiteral("NULL"));
    const bool read = runBound(query, sql, {});
    if (ok)
        *ok = read;
    if (!read) {
        logFailedStatement(sql);
        return orders;
    }
    while (query.next()) {
        PrintedOrder o;
        o.id = query.value(0).toLongLong();
        o.tableName = query.value(1).toString();
        o.seqId = query.value(2).toInt();
        o.number = query.value(3).toString();
        o.booked = query.value(4).toInt() != 0;
        o.printTime = query.value(5).toString();
        o.countTime = query.value(6).toString();
        o.beforeTime = query.value(7).toString();
        o.serSeqId = query.value(8).toString();
        o.clientCode = query.value(9).toString();
        o.customerCode = query.value(10).toString();
        o.userName = query.value(11).toString();
        o.runTime = query.value(12).toString();
        o.checks = checksOf(query.value(13).toString());
        const QJsonArray counts = arrayOf(query.value(14).toString());
        o.motherCount = counts.at(0).toInt();
        o.childCount = counts.at(1).toInt();
        o.signBackCount = counts.at(2).toInt();
        o.invoiceCount = counts.at(3).toInt();
        for (const QJsonValue &label : arrayOf(query.value(15).toString()))
            o.labels << label.toString();
        o.jobs = jobsOf(query.value(16).toString());
        o.trace = traceOf(query.value(17));
        orders << o;
    }
    return orders;
}

bool book(const QSqlDatabase &user, PrintedOrder &order, bool pendTrace)
{
    const QStringList tables = tablesOf(order);
    if (tables.isEmpty())
        return false;
    // Its row keeps its traceability record: an older file's table gains the
    // column first (and trace_pending, which takes the record of an order
    // without jobs).
    // Every print is noted in print_made (by the order prints were made).
    const bool pends = order.jobs.isEmpty() && pendTrace && order.trace;
    if ((!order.jobs.isEmpty() || pends || !hasMadeTable(user)) && !upgrade(user)) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 记录打印状态失败，") + order.number);
        return false;
    }
    // The order's status and its print count (or its row that holds the
    // count back) go together, under the lock the print-count upload takes
    // to read and clear the counts.
    QMutexLocker lock(&printCountsMutex);
    PrintedOrder booking = order;
    const qint64 now = Clock::currentSecsSinceEpoch();
    for (PrintedOrder::Job &job : booking.jobs)
        if (job.made <= 0)
            job.made = now;
    const bool written = DatabaseOperator::inTransaction(user, [&] {
        // What its run's record still owes waits here with it.
        for (const OwedRunPart &part : qAsConst(booking.owed))
            if (!OwedRunParts::keep(user, part))
                return false;
        QSqlQuery query(user);
        if (!runBound(query,
                      QStringLiteral("SELECT ser_seq_id, reserved_field1, customer_code, "
                                     "print_time FROM %1 WHERE %2")
                          .arg(booking.tableName, whereOf(booking)),
                      {keyOf(booking)}))
            return false;
        if (query.next()) {
            booking.serSeqId = query.value(0).toString().trimmed();
            booking.clientCode = query.value(1).toString();
            booking.customerCode = query.value(2).toString();
            booking.beforeTime = query.value(3).toString();
        }
        query.finish();
        if (booking.booked && !raiseStatus(user, booking))
            return false;
        if (booking.jobs.isEmpty())
            return queueCount(user, booking) && (!pends || pend(user, booking))
                   && notePrint(user, booking);
        if (!runBound(
                query,
                // Its row written while its labels went (order.id) is
                // replaced by the whole one.
                QStringLiteral(
                    "INSERT OR REPLACE INTO print_job_watch (id, table_name, seq_id, waybill_no, "
                    "booked, print_time, count_time, before_time, ser_seq_id, client_code, "
                    "customer_code, user_name, run_time, checks, counts, labels, jobs, trace) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {booking.id > 0 ? QVariant(booking.id) : boundNull(), boundText(booking.tableName), booking.seqId, boundText(booking.number),
                 booking.booked ? 1 : 0, boundText(booking.printTime),
                 boundText(booking.countTime),
                 booking.beforeTime.isNull() ? boundNull() : QVariant(booking.beforeTime),
                 boundText(booking.serSeqId), boundText(booking.clientCode),
                 boundText(booking.customerCode), boundText(booking.userName),
                 boundText(booking.runTime), checksText(booking.checks),
                 compact(QJsonArray{booking.motherCount, booking.childCount,
                                    booking.signBackCount, booking.invoiceCount}),
                 compact(QJsonArray::fromStringList(booking.labels)), jobsText(booking.jobs),
                 traceText(booking.trace)}))
            return false;
        if (booking.id <= 0)
            booking.id = query.lastInsertId().toLongLong();
        return booking.id > 0 && notePrint(user, booking);
    });
    if (!written) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 记录打印状态失败，") + order.number);
        return false;
    }
    order = booking;
    return true;
}

bool settlePrinted(const QSqlDatabase &user, const PrintedOrder &order, NoticeKind notice,
                   qint64 *noticeId)
{
    QMutexLocker lock(&printCountsMutex);
    return DatabaseOperator::inTransaction(user, [&] {
        // Its row first: an order is settled once, whoever settles it.
        bool mine = false;
        if (!dropRow(user, order, &mine))
            return false;
        return !mine
               || ((order.booked || raiseStatus(user, order)) && queueCount(user, order)
                   && pend(user, order) && markPrint(user, order, true)
                   && note(user, order, notice, noticeId));
    });
}

bool settleNotPrinted(const QSqlDatabase &user, const PrintedOrder &order, NoticeKind notice,
                      qint64 *noticeId, qint64 *takeOutId)
{
    if (takeOutId)
        *takeOutId = 0;
    // A file of an older version gains the table of the take-outs first.
    if (!order.checks.isEmpty() && !hasTakeOutTable(user) && !upgrade(user))
        return false;
    return DatabaseOperator::inTransaction(user, [&] {
        bool mine = false;
        if (!dropRow(user, order, &mine))
            return false;
        if (mine && !note(user, order, notice, noticeId))
            return false;
        if (mine && order.booked) {
            if (!unbook(user, order))
                return false;
        }
        if (mine && !markPrint(user, order, false))
            return false;
        if (!mine || order.checks.isEmpty())
            return true;
        // Its part of the run's record leaves SysConfig.db after this
        // commit; until then the take-out waits here (a kill between the two
        // files, SysConfig.db refusing it).
        QSqlQuery query(user);
        const QString sql = QStringLiteral(
            "INSERT INTO run_take_out (user_name, run_time, run_key, checks, counts) "
            "VALUES (?, ?, ?, ?, ?)");
        if (!runBound(query, sql,
                      {boundText(order.userName), boundText(order.runTime), order.runKey,
                       checksText(order.checks),
                       compact(QJsonArray{order.motherCount, order.childCount,
                                          order.signBackCount, order.invoiceCount})})) {
            logFailedStatement(sql);
            return false;
        }
        if (takeOutId)
            *takeOutId = query.lastInsertId().toLongLong();
        // Its part still owed to SysConfig.db is never written now.
        return OwedRunParts::dropOrder(user, order.userName, order.runTime, order.checks);
    });
}

QList<TakeOut> takeOuts(const QSqlDatabase &user, bool *ok)
{
    QList<TakeOut> out;
    if (ok)
        *ok = true;
    if (!hasTakeOutTable(user))
        return out;
    QSqlQuery query(user);
    const QString sql = QStringLiteral(
        "SELECT id, user_name, run_time, run_key, checks, counts FROM run_take_out ORDER BY id");
    if (!runBound(query, sql, {})) {
        logFailedStatement(sql);
        if (ok)
            *ok = false;
        return out;
    }
    while (query.next()) {
        TakeOut takeOut;
        takeOut.id = query.value(0).toLongLong();
        PrintedOrder &o = takeOut.order;
        o.userName = query.value(1).toString();
        o.runTime = query.value(2).toString();
        o.runKey = query.value(3).toInt();
        o.checks = checksOf(query.value(4).toString());
        const QJsonArray counts = arrayOf(query.value(5).toString());
        o.motherCount = counts.at(0).toInt();
        o.childCount = counts.at(1).toInt();
        o.signBackCount = counts.at(2).toInt();
        o.invoiceCount = counts.at(3).toInt();
        out << takeOut;
    }
    return out;
}

bool dropTakeOut(const QSqlDatabase &user, qint64 id)
{
    return id <= 0 || run(user, QStringLiteral("DELETE FROM run_take_out WHERE id = ?"), {id});
}

bool awaitClerk(const QSqlDatabase &user, const PrintedOrder &order)
{
    return DatabaseOperator::inTransaction(user, [&] {
        QSqlQuery query(user);
        if (!runBound(query,
                      QStringLiteral("UPDATE print_job_watch SET booked = 0, jobs = ? WHERE id = ?"),
                      {jobsText(order.jobs), order.id}))
            return false;
        // Settled meanwhile by another connection: nothing more to write.
        if (query.numRowsAffected() <= 0 || !order.booked)
            return true;
        return unbook(user, order) && markPrint(user, order, false);
    });
}

QList<Notice> notices(const QSqlDatabase &user, bool *ok)
{
    QList<Notice> out;
    if (ok)
        *ok = true;
    if (!hasNoticeTable(user))
        return out;
    QSqlQuery query(user);
    const QString sql =
        QStringLiteral("SELECT id, kind, waybill_no, failure, %1 FROM print_notice ORDER BY id")
            .arg(hasNoticeSeq(user) ? QStringLiteral("print_seq") : QStringLiteral("0"));
    if (!runBound(query, sql, {})) {
        logFailedStatement(sql);
        if (ok)
            *ok = false;
        return out;
    }
    while (query.next()) {
        const int kind = query.value(1).toInt();
        if (kind < int(NoticeKind::NotPrinted) || kind > int(NoticeKind::PartlyPrinted))
            continue;
        out << Notice{query.value(0).toLongLong(), NoticeKind(kind), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toLongLong()};
    }
    return out;
}

bool dropNotices(const QSqlDatabase &user, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(user, [&] {
        for (const qint64 id : ids)
            if (!run(user, QStringLiteral("DELETE FROM print_notice WHERE id = ?"), {id}))
                return false;
        // What those notices could ask about later prints of is not needed.
        return prunePrints(user);
    });
}

bool forget(const QSqlDatabase &user, qint64 id)
{
    if (id <= 0)
        return true;
    return DatabaseOperator::inTransaction(user, [&] {
        return run(user, QStringLiteral("DELETE FROM print_job_watch WHERE id = ?"), {id})
               && (!hasMadeTable(user)
                   || run(user, QStringLiteral("DELETE FROM print_made WHERE watch_id = ?"), {id}));
    });
}

bool tidyPrints(const QSqlDatabase &user)
{
    return prunePrints(user);
}

QSet<qint64> stillFollowed(const QSqlDatabase &user, const QList<qint64> &ids, bool *ok)
{
    QSet<qint64> followed;
    bool read = false;
    const QList<PrintedOrder> orders = load(user, &read);
    if (ok)
        *ok = read;
    for (const PrintedOrder &order : orders)
        if (ids.contains(order.id) && !order.ended())
            followed.insert(order.id);
    return followed;
}

namespace {

// The orders of which a print the program made after (or before) the given
// one, of the same order or piece, stands booked.
QSet<QString> bookedBeside(const QSqlDatabase &user, const QList<PrintedOrder> &orders, bool later)
{
    QSet<QString> found;
    if (!hasMadeTable(user))
        return found;
    const QString sql = QStringLiteral("SELECT 1 FROM print_made WHERE waybill_no = ? AND seq %1 ? "
                                       "AND booked = 1 AND seq_id = coalesce((SELECT seq_id FROM "
                                       "print_made WHERE seq = ?), ?) LIMIT 1")
                            .arg(later ? QLatin1Char('>') : QLatin1Char('<'));
    for (const PrintedOrder &order : orders) {
        if (order.number.isEmpty() || found.contains(order.number))
            continue;
        const qint64 since = seqOf(user, order);
        if (!later && since <= 0)
            continue;
        QSqlQuery query(user);
        if (!runBound(query, sql, {boundText(order.number), since, since, order.seqId}))
            continue; // not read: told as it was settled
        if (query.next())
            found.insert(order.number);
    }
    return found;
}

} // namespace

QSet<QString> printedAgain(const QSqlDatabase &user, const QList<PrintedOrder> &orders)
{
    // A print the program made after it (a higher place; after one of
    // unknown place, any it noted), of the same order or piece, that stands
    // booked.
    return bookedBeside(user, orders, true);
}

QSet<QString> earlierStands(const QSqlDatabase &user, const QList<PrintedOrder> &orders)
{
    // A print the program made before it (a lower place), of the same order
    // or piece, that stands booked. Of a print of unknown place nothing is
    // known to be before it.
    return bookedBeside(user, orders, false);
}

QSet<QString> standing(const QSqlDatabase &user, const QStringList &numbers)
{
    QSet<QString> stands;
    if (!hasMadeTable(user))
        return stands;
    for (const QString &number : numbers) {
        if (number.isEmpty() || stands.contains(number))
            continue;
        QSqlQuery query(user);
        if (!runBound(query,
                      QStringLiteral("SELECT 1 FROM print_made WHERE waybill_no = ? AND booked = 1 "
                                     "LIMIT 1"),
                      {boundText(number)}))
            continue; // not read: told as the run saw it
        if (query.next())
            stands.insert(number);
    }
    return stands;
}

bool saveJobs(const QSqlDatabase &user, const PrintedOrder &order)
{
    return order.id <= 0
           || run(user, QStringLiteral("UPDATE print_job_watch SET jobs = ? WHERE id = ?"),
                  {jobsText(order.jobs), order.id});
}

bool takeOutOfRun(const QSqlDatabase &system, const PrintedOrder &order)
{
    if (order.checks.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(system, [&] {
        QSqlQuery query(system);
        qint64 runId = 0;
        int taken = 0;
        for (const auto &check : order.checks) {
            // The run's label: of the newest run of that time that has it.
            if (!runBound(query,
                          QStringLiteral("SELECT id, run_id FROM print_check_table WHERE "
                                         "user_name = ? AND print_time = ? AND print_sequence = ? "
                                         "AND waybill_no = ? ORDER BY run_id DESC, id DESC LIMIT 1"),
                          {boundText(order.userName), boundText(order.runTime), check.first,
                           boundText(check.second)}))
                return false;
            if (!query.next())
                continue;
            const qint64 id = query.value(0).toLongLong();
            if (runId == 0)
                runId = query.value(1).toLongLong();
            query.finish();
            if (!run(system, QStringLiteral("DELETE FROM print_check_table WHERE id = ?"), {id}))
                return false;
            ++taken;
        }
        if (taken == 0 || runId <= 0)
            return true; // taken out before, or never stored
        return run(system,
                   QStringLiteral(
                       "UPDATE print_history_table SET mother_waybill_counts = "
                       "max(mother_waybill_counts - ?, 0), child_waybill_counts = "
                       "max(child_waybill_counts - ?, 0), signback_waybill_counts = "
                       "max(signback_waybill_counts - ?, 0), invoice_waybill_counts = "
                       "max(invoice_waybill_counts - ?, 0) WHERE run_id = ?"),
                   {order.motherCount, order.childCount, order.signBackCount,
                    order.invoiceCount, runId})
               && run(system,
                      QStringLiteral("UPDATE print_history_table SET waybill_counts = "
                                     "mother_waybill_counts + child_waybill_counts + "
                                     "signback_waybill_counts + invoice_waybill_counts, "
                                     "mother_child_counts = mother_waybill_counts + "
                                     "child_waybill_counts WHERE run_id = ?"),
                      {runId});
    });
}

QList<PendingTrace> pendingTrace(const QSqlDatabase &user, const QSet<qint64> &leftOut, bool *ok)
{
    QList<PendingTrace> records;
    if (ok)
        *ok = true;
    // A file not upgraded yet holds none.
    if (!hasPendingTable(user))
        return records;
    QSqlQuery query(user);
    const QString sql = QStringLiteral("SELECT id, record FROM trace_pending ORDER BY id");
    if (!runBound(query, sql, {})) {
        logFailedStatement(sql);
        if (ok)
            *ok = false;
        return records;
    }
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        if (leftOut.contains(id))
            continue;
        // A record that reads as none still goes (an empty record).
        records << PendingTrace{id, traceOf(query.value(1)).value_or(sTraceabilityInfo{})};
    }
    return records;
}

bool dropPendingTrace(const QSqlDatabase &user, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(user, [&] {
        for (const qint64 id : ids)
            if (!run(user, QStringLiteral("DELETE FROM trace_pending WHERE id = ?"), {id}))
                return false;
        return true;
    });
}

} // namespace PrintedOrderStore
