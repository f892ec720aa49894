// High-speed-rail rights and flows, and the warm zones of the business types
// (the user's file).

#include "DatabaseOperator.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QSqlQuery>

// Refilled as a whole by applyHsrAuthorizations, so references into it do not survive the next
// call.
QVector<HsrAuthorizationRecord> hsrAuthorizations;
// Keyed by source city, the same shape that loadHsrDeadlines fills.
QMap<QString, QVector<HsrDeadlineRecord>> hsrDeadlinesByCity;

// Rebuilds the list in memory first, then hands that same list to the database. The result speaks
// only for the database part: after a failed write the new list is still in memory while the table
// keeps its old rows.
bool applyHsrAuthorizations(DatabaseOperator *db, const QJsonArray &list)
{
    // A missing key or a value that is not a JSON string gives an empty text; a number is not
    // converted.
    auto text = [](const QJsonObject &object, const char *key) {
        return object.value(QLatin1String(key)).toString(QString());
    };
    hsrAuthorizations.clear();
    for (const QJsonValue &value : list) {
        // An element that is not an object becomes an empty object here, so it still adds a
        // record, with empty text fields.
        const QJsonObject a = value.toObject();
        HsrAuthorizationRecord record;
        record.customerCode = text(a, "customerCode");
        record.userName = text(a, "userName");
        record.userAddress = text(a, "userAddress");
        record.deliverNetName = text(a, "deliverNetName");
        record.deliverNetCode = text(a, "deliverNetCode");
        record.activeTime = jsonNumberOrText(a.value(QStringLiteral("activeTime")));
        hsrAuthorizations.append(record);
    }
    // With a null db only the memory is updated, and that counts as success.
    return !db || db->replaceHsrAuthorizations(hsrAuthorizations);
}

// Empties the table and writes the rows in one transaction; on any failure
// the previous rows stay.
bool DatabaseOperator::replaceHsrAuthorizations(const QVector<HsrAuthorizationRecord> &records)
{
    // An empty list means nothing to store, not "delete all": the existing rows stay and the call
    // succeeds.
    if (records.isEmpty())
        return true;
    const QString clear = QStringLiteral("delete from ti_hsr_authorization;");
    // No column names are given, so the bound values must follow the column order of the table.
    // With "replace", a record that collides with an earlier one on a unique key takes its place
    // instead of failing.
    const QString insert =
        QStringLiteral("replace into ti_hsr_authorization values(?, ?, ?, ?, ?, ?);");
    return inTransaction(connection(UserFile), [&] {
        if (!runStatement(UserFile, clear, {}, false)) {
            logFailedStatement(clear);
            return false;
        }
        for (const HsrAuthorizationRecord &r : records) {
            if (!runStatement(UserFile, insert,
                              {boundText(r.customerCode), boundText(r.userName),
                               boundText(r.userAddress), boundText(r.deliverNetName),
                               boundText(r.deliverNetCode), boundText(r.activeTime)},
                              false)) {
                logFailedStatement(insert);
                return false;
            }
        }
        return true;
    });
}

// Works like replaceHsrAuthorizations: an empty list leaves the table alone, and a single refused
// row fails the whole replacement.
bool DatabaseOperator::replaceHsrDeadlines(const QVector<HsrDeadlineRecord> &records)
{
    if (records.isEmpty())
        return true;
    const QString clear = QStringLiteral("delete from ti_hsr_deadline;");
    const QString insert =
        QStringLiteral("replace into ti_hsr_deadline values(?, ?, ?, ?, ?, ?, ?, ?, ?);");
    // The body works on the same UserFile connection that the transaction is opened on; on another
    // one the delete and the inserts would fall outside it.
    return inTransaction(connection(UserFile), [&] {
        if (!runStatement(UserFile, clear, {}, false)) {
            logFailedStatement(clear);
            return false;
        }
        for (const HsrDeadlineRecord &r : records) {
            if (!runStatement(UserFile, insert,
                              {boundText(r.seqId), boundText(r.sourceCity),
                               boundText(r.deliverNetName), boundText(r.deliverNetCode),
                               boundText(r.expressName), boundText(r.deadline),
                               boundText(r.receiveProvince), boundText(r.receiveCity),
                               boundText(r.receiveDistrict)},
                              false)) {
                logFailedStatement(insert);
                return false;
            }
        }
        return true;
    });
}

// Adds to the map without clearing it, so a caller that reloads must pass an empty map or the rows
// appear twice. If the query fails the map is left as it was.
void DatabaseOperator::loadHsrDeadlines(QMap<QString, QVector<HsrDeadlineRecord>> &byCity)
{
    QSqlQuery query(connection(UserFile));
    if (!query.exec(QStringLiteral("select * from ti_hsr_deadline;")))
        return;
    while (query.next()) {
        HsrDeadlineRecord r;
        // Columns are read by name, so unlike the insert this does not depend on their order in
        // the table.
        r.seqId = query.value(QStringLiteral("seq_id")).toString();
        r.sourceCity = query.value(QStringLiteral("source_city")).toString();
        r.deliverNetName = query.value(QStringLiteral("deliver_net_name")).toString();
        r.deliverNetCode = query.value(QStringLiteral("deliver_net_code")).toString();
        r.expressName = query.value(QStringLiteral("express_name")).toString();
        r.deadline = query.value(QStringLiteral("deadline")).toString();
        r.receiveProvince = query.value(QStringLiteral("receive_province")).toString();
        r.receiveCity = query.value(QStringLiteral("receive_city")).toString();
        r.receiveDistrict = query.value(QStringLiteral("receive_district")).toString();
        // The first row of a city creates its list; later rows are appended in the order the query
        // returns them, which no ORDER BY fixes.
        byCity[r.sourceCity].append(r);
    }
}

// Entries "zone name-zone id-business type". Entries of another number of
// pieces (a name containing "-" among them) are skipped; an entry whose id or
// type is not a whole number cannot be stored and fails the replacement.
bool DatabaseOperator::replaceWarmZones(const QStringList &entries)
{
    if (entries.isEmpty())
        return true;
    return inTransaction(connection(UserFile), [&] {
        if (!runStatement(UserFile, QStringLiteral("delete from tb_warm_zone"), {}, false))
            return false;
        for (const QString &entry : entries) {
            const QStringList pieces = entry.split(QLatin1Char('-'));
            // Skipped entries do not stop the run; if all are skipped, the table ends up empty and
            // the call still succeeds.
            if (pieces.size() != 3)
                continue;
            bool typeOk = false;
            bool idOk = false;
            // The stored order is the reverse of the entry's: "North-12-3" is written as type 3,
            // id 12, name "North". Spaces around the two numbers are dropped, those in the name
            // are kept.
            const qlonglong type = pieces[2].trimmed().toLongLong(&typeOk);
            const qlonglong id = pieces[1].trimmed().toLongLong(&idOk);
            if (!typeOk || !idOk)
                return false;
            if (!runStatement(UserFile, QStringLiteral("insert into tb_warm_zone values(?, ?, ?)"),
                              {type, id, boundText(pieces[0])}, false))
                return false;
        }
        return true;
    });
}

// Merges into the map: an id already present gets the name just read, other entries stay. If the
// query cannot be prepared or run, nothing changes.
void DatabaseOperator::loadWarmZones(const QString &businessType, QMap<int, QString> &zones)
{
    QSqlQuery query(connection(UserFile));
    if (!query.prepare(QStringLiteral(
            "select warm_id, warm_name from tb_warm_zone where express_type = ?;")))
        return;
    bool isNumber = false;
    const qlonglong type = businessType.trimmed().toLongLong(&isNumber);
    // replaceWarmZones stores the type as a whole number, so " 3 " is bound as the number 3 to
    // match it. Other text is bound as it came.
    query.addBindValue(isNumber ? QVariant(type) : boundText(businessType));
    if (!query.exec())
        return;
    while (query.next())
        zones[query.value(0).toInt()] = query.value(1).toString();
}
