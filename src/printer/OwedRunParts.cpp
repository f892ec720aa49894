/*
 * Stores parts of print-run records as rows of run_owed in the user's database and later moves
 * them to the system database. keep writes a part's counts and check lines as JSON texts, load
 * turns them back into parts, and apply hands each to PrintRunPages::addOwedToRun and then deletes
 * its row. dropOrder finds a part again by comparing the check_keys text, so keep and dropOrder
 * must build that text the same way. Connections come from the caller and no state is held here.
 */
#include "OwedRunParts.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"
#include "database/SqlStatement.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// The compact form is more than a matter of size: dropOrder compares check_keys as plain text, so
// a change of spacing would stop it from finding rows already stored.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array gives an empty array, not an error; the readers then fall back to
// zeros or an empty list.
QJsonArray arrayOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The order's check rows as its booking names them: print sequence and number.
QString keysText(const QVector<QPair<int, QString>> &checks)
{
    // Two checks give [[1,"A1"],[2,"A2"]]. The order counts, as the same checks listed the other
    // way round make a different text.
    QJsonArray array;
    for (const auto &check : checks)
        array.append(QJsonArray{check.first, check.second});
    return compact(array);
}

// A sequence that is not a number becomes 0. The pairs given to dropOrder must hold the same
// numbers in the same order for the stored row to match.
QVector<QPair<int, QString>> keysOf(const QList<PrintCheckRecord> &checks)
{
    QVector<QPair<int, QString>> keys;
    for (const PrintCheckRecord &check : checks)
        keys.append({check.printSequence.toInt(), check.waybillNo});
    return keys;
}

// The key names are the stored format and are shared with checksOf; change one on both sides, and
// mind the rows already waiting under the old name.
QString checksText(const QList<PrintCheckRecord> &checks)
{
    QJsonArray array;
    for (const PrintCheckRecord &c : checks)
        array.append(QJsonObject{{"time", c.printTime},
                                 {"sequence", c.printSequence},
                                 {"label", c.printLabel},
                                 {"waybill", c.waybillNo},
                                 {"sender", c.senderName},
                                 {"receiver", c.receiverName},
                                 {"packages", c.packageCounts},
                                 {"signBack", c.isSignbackWaybill},
                                 {"invoice", c.isInvoiceWaybill}});
    return compact(array);
}

// A missing key reads as an empty text or false, so an incomplete entry still gives a record.
QList<PrintCheckRecord> checksOf(const QString &text)
{
    QList<PrintCheckRecord> checks;
    for (const QJsonValue &value : arrayOf(text)) {
        const QJsonObject o = value.toObject();
        PrintCheckRecord c;
        c.printTime = o.value("time").toString();
        c.printSequence = o.value("sequence").toString();
        c.printLabel = o.value("label").toString();
        c.waybillNo = o.value("waybill").toString();
        c.senderName = o.value("sender").toString();
        c.receiverName = o.value("receiver").toString();
        c.packageCounts = o.value("packages").toString();
        c.isSignbackWaybill = o.value("signBack").toBool();
        c.isInvoiceWaybill = o.value("invoice").toBool();
        checks << c;
    }
    return checks;
}

// On failure only the statement goes to the log call, not the bound values, which include names
// and waybill numbers.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (runBound(query, sql, values))
        return true;
    logFailedStatement(sql);
    return false;
}

} // namespace

namespace OwedRunParts {

// Serves for part tokens as well as run groups; both just need a key that does not repeat.
QString newGroup()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Every call draws a new token, so make a part once and pass that same one on: a second make of
// the same part would count as a different part. The values follow the field order of OwedRunPart.
OwedRunPart make(const QString &runGroup, qint64 runId, const QString &userName,
                 const PrintHistoryRecord &counts, const QList<PrintCheckRecord> &checks)
{
    return OwedRunPart{newGroup(), runGroup, runId, userName, counts, checks};
}

// A table that does not exist has a record without fields, which is what is tested here.
bool hasTable(const QSqlDatabase &user)
{
    return !user.record(QStringLiteral("run_owed")).isEmpty();
}

bool upgrade(const QSqlDatabase &user)
{
    // Looking first spares a write to the file when the table is already there.
    if (hasTable(user))
        return true;
    const QString sql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS run_owed (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT, "
        "run_group TEXT, run_id INTEGER, user_name TEXT, run_time TEXT, counts TEXT, "
        "checks TEXT, check_keys TEXT)");
    QSqlQuery query(user);
    // If the statement fails, the table may still have been created through another connection
    // meanwhile, and that counts as success.
    if (query.exec(sql) || hasTable(user))
        return true;
    logFailedStatement(sql);
    return false;
}

// Creating the table and adding the row use the same connection, so inside a caller's transaction
// both are undone together. The print time gets its own column because dropOrder matches on it.
bool keep(const QSqlDatabase &user, const OwedRunPart &part)
{
    if (!upgrade(user))
        return false;
    const PrintHistoryRecord &c = part.counts;
    // The counts are stored by position: mother, child, sign-back, invoice. One mother and two
    // child waybills give [1,2,0,0]; load reads them back in that order.
    return run(user,
               QStringLiteral("INSERT INTO run_owed (token, run_group, run_id, user_name, "
                              "run_time, counts, checks, check_keys) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {boundText(part.token), boundText(part.runGroup), part.runId,
                boundText(part.userName), boundText(c.printTime),
                compact(QJsonArray{c.motherWaybillCounts.toInt(), c.childWaybillCounts.toInt(),
                                   c.signbackWaybillCounts.toInt(),
                                   c.invoiceWaybillCounts.toInt()}),
                checksText(part.checks), keysText(keysOf(part.checks))});
}

QList<QPair<qint64, OwedRunPart>> load(const QSqlDatabase &user, bool *ok)
{
    QList<QPair<qint64, OwedRunPart>> parts;
    if (ok)
        *ok = true;
    // No table means nothing was ever owed: an empty list with *ok still true, unlike a failed
    // read.
    if (!hasTable(user))
        return parts;
    QSqlQuery query(user);
    const QString sql = QStringLiteral("SELECT id, token, run_group, run_id, user_name, run_time, "
                                       "counts, checks FROM run_owed ORDER BY id");
    if (!runBound(query, sql, {})) {
        logFailedStatement(sql);
        if (ok)
            *ok = false;
        return parts;
    }
    while (query.next()) {
        OwedRunPart part;
        part.token = query.value(1).toString();
        part.runGroup = query.value(2).toString();
        part.runId = query.value(3).toLongLong();
        part.userName = query.value(4).toString();
        part.counts.printTime = query.value(5).toString();
        // A position missing from the array reads as 0, so the counts always come back as numbers.
        const QJsonArray counts = arrayOf(query.value(6).toString());
        part.counts.motherWaybillCounts = QString::number(counts.at(0).toInt());
        part.counts.childWaybillCounts = QString::number(counts.at(1).toInt());
        part.counts.signbackWaybillCounts = QString::number(counts.at(2).toInt());
        part.counts.invoiceWaybillCounts = QString::number(counts.at(3).toInt());
        part.checks = checksOf(query.value(7).toString());
        parts << qMakePair(query.value(0).toLongLong(), part);
    }
    return parts;
}

// A failed read cannot be told from an empty table here and is not logged; apply therefore goes by
// load and its ok flag.
int count(const QSqlDatabase &user)
{
    if (!hasTable(user))
        return 0;
    QSqlQuery query(user);
    if (!runBound(query, QStringLiteral("SELECT count(*) FROM run_owed"), {}) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// With no checks nothing is deleted: parts without check lines all store "[]", and an empty list
// would match those of the same user and time. True also when no row matches, since the aim is
// only that none is left.
bool dropOrder(const QSqlDatabase &user, const QString &userName, const QString &runTime,
               const QVector<QPair<int, QString>> &checks)
{
    return checks.isEmpty() || !hasTable(user)
           || run(user,
                  QStringLiteral("DELETE FROM run_owed WHERE user_name = ? AND run_time = ? "
                                 "AND check_keys = ?"),
                  {boundText(userName), boundText(runTime), keysText(checks)});
}

// The whole list is read before the first delete, so rows are not removed under an open query.
// Stopping early leaves the refused part and those after it in place, in order, for the next call.
bool apply(const QSqlDatabase &user, const QSqlDatabase &system)
{
    bool read = false;
    const QList<QPair<qint64, OwedRunPart>> parts = load(user, &read);
    for (const auto &row : parts) {
        const OwedRunPart &part = row.second;
        // A result below 1 means the part was not written. Writing comes before deleting, because
        // the other way round a refused write would lose the part.
        if (PrintRunPages::addOwedToRun(system, part.token, part.runGroup, part.runId, part.counts,
                                        part.checks, part.userName)
            < 1)
            return false;
        // Refused, it stays and is tried again: SysConfig.db knows it now.
        if (!run(user, QStringLiteral("DELETE FROM run_owed WHERE id = ?"), {row.first}))
            return false;
        CLIENT_LOG(LogLevel::kRun, LogModule::kPrint,
                   QStringLiteral("[打印操作] 已补记打印记录：") + part.counts.printTime);
    }
    // After a failed read the list is empty and the loop does nothing; returning the flag keeps
    // that from passing as nothing left to write.
    return read;
}

} // namespace OwedRunParts
