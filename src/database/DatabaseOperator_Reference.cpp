// Reference data and switches: business types, monthly cards (read side),
// the login screen's system settings, the version row, the announcements
// already shown and the second-level password switch.

#include "BusinessTypes.h"
#include "DatabaseOperator.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QMutexLocker>
#include <QSqlQuery>

// Loads the business types into three maps shared between threads, and reads and writes small
// reference tables through connection, runQuery and runStatement. loadBusinessTypes fills the maps
// from the system file under businessTypesMutex, while the hmt and overseas lookups query the
// table afresh into a map of the caller's. Settings, version and announcements come from the
// system file; monthly cards and the second-level password switch come from the user's file.
// Tables that hold a single current row are rewritten by a delete and an insert in one
// transaction.
QMap<int, QString> orderBusinessTypes;
QMap<int, QString> businessUnsupportedPayTypes;
QMap<int, QString> grabBusinessTypes;
// Guards the three maps above as a set. Code that reads them while a load may run has to hold it
// too, or it can meet a map in mid-assignment or maps from two different loads.
QMutex businessTypesMutex;

// ---------------------------------------------------------------------------
// Business types

bool DatabaseOperator::insertBusinessType(const QVariantList &values)
{
    // Values are bound by position: fourteen of them, in the order of the column list, from prd_id
    // to isCatchOrderUse.
    return runStatement(
        SystemFile,
        QStringLiteral("insert into express_business_table (prd_id, business_name, "
                       "business_en_name,cargo_type ,prescription_type, express_del_type, "
                       "is_ordering_display, is_weight_display, is_abroad, print_txt, display_id, "
                       "unsupport_type, is_special_zone_use,isCatchOrderUse) values (?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?,?);"),
        values, false);
}

// The three maps are replaced as a whole, so types gone from the table disappear from them. A
// statement that fails is logged and leaves its maps empty rather than at their former content.
void DatabaseOperator::loadBusinessTypes()
{
    // Read into local maps first and swap them in under the lock, so a reader
    // on another thread never sees half-filled maps.
    QMap<int, QString> ordering;
    QMap<int, QString> unsupported;
    QMap<int, QString> grab;

    QSqlQuery query(connection(SystemFile));
    const QString orderingSql = QStringLiteral(
        "select prd_id,business_name, unsupport_type from express_business_table where "
        "is_ordering_display = '1' order by display_id;");
    if (query.exec(orderingSql)) {
        while (query.next()) {
            const int key = query.value(0).toInt();
            // Keyed by prd_id, so iterating the map runs in id order, not in the order the rows
            // arrive. If an id comes twice, the later row wins.
            ordering[key] = query.value(1).toString();
            unsupported[key] = query.value(2).toString();
        }
    } else {
        logFailedStatement(orderingSql);
    }
    // Ends the first result before the same query object runs the second statement.
    query.finish();

    const QString grabSql = QStringLiteral("select prd_id,business_name,isCatchOrderUse from "
                                           "express_business_table where 1=1 order by display_id;");
    if (query.exec(grabSql)) {
        while (query.next()) {
            // The flag is tested here and not in the SQL; toInt turns NULL or non-numeric text
            // into 0, so such a row is left out.
            if (query.value(2).toInt() != 0)
                grab[query.value(0).toInt()] = query.value(1).toString();
        }
    } else {
        logFailedStatement(grabSql);
    }

    // Taken only after both queries are done, so readers wait for three map assignments and never
    // for the database.
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes = ordering;
    businessUnsupportedPayTypes = unsupported;
    grabBusinessTypes = grab;
}

namespace {

// Adds to whatever the caller's map already holds: an id already present gets the new name, other
// entries stay. The SQL has to select the name first and the id second, the reverse of the order
// in loadBusinessTypes.
void addBusinessTypes(const QSqlDatabase &db, const QString &sql, QMap<int, QString> &types)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        logFailedStatement(sql);
        return;
    }
    while (query.next())
        types[query.value(1).toInt()] = query.value(0).toString();
}

} // namespace

// Asks for both flags, so its types are a subset of those overseasBusinessTypes adds.
void DatabaseOperator::hmtBusinessTypes(QMap<int, QString> &types)
{
    addBusinessTypes(connection(SystemFile),
                     QStringLiteral("select business_name,prd_id from express_business_table where "
                                    "is_abroad = '1' and is_special_zone_use = '1';"),
                     types);
}

void DatabaseOperator::overseasBusinessTypes(QMap<int, QString> &types)
{
    addBusinessTypes(connection(SystemFile),
                     QStringLiteral("select business_name,prd_id from express_business_table where "
                                    "is_abroad = '1';"),
                     types);
}

// ---------------------------------------------------------------------------
// Monthly cards

QStringList DatabaseOperator::activeMonthlyCards()
{
    QStringList cards;
    const Rows rows = runQuery(
        UserFile,
        QStringLiteral("select monthly_card_no from cards_settings where monthly_card_status = 1;"),
        {}, false);
    for (const QList<QVariant> &row : rows)
        cards << row.value(0).toString();
    return cards;
}

QString DatabaseOperator::defaultMonthlyCard()
{
    const Rows rows = runQuery(
        UserFile, QStringLiteral("select monthly_card_no from cards_settings where is_default = 1"),
        {}, false);
    // Without a default card the result is a null string. If several rows carry the flag, the
    // first one returned counts, and the statement sets no order.
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// ---------------------------------------------------------------------------
// System settings, version, announcements

bool DatabaseOperator::loadSysSettings(SysSettingsRecord &record)
{
    QSqlQuery query(connection(SystemFile));
    // A failed query and an empty table both return false before the record is touched, so the
    // caller's values survive.
    if (!query.exec(QStringLiteral("select * from sys_settings_table")) || !query.next())
        return false;
    // Fields are fetched by column name, so the select * does not depend on the order of the
    // table's columns.
    record.proxy_type = query.value(QStringLiteral("proxy_type")).toString();
    record.proxy_name = query.value(QStringLiteral("proxy_name")).toString();
    record.server_name = query.value(QStringLiteral("server_name")).toString();
    record.port_id = query.value(QStringLiteral("port_id")).toString();
    record.server_user_name = query.value(QStringLiteral("server_user_name")).toString();
    record.server_user_pwd = query.value(QStringLiteral("server_user_pwd")).toString();
    record.sys_language = query.value(QStringLiteral("sys_language")).toString();
    return true;
}

bool DatabaseOperator::saveSysSettings(const SysSettingsRecord &record)
{
    // An empty language is stored as "0", so the row never holds a blank one.
    const QString language =
        record.sys_language.isEmpty() ? QStringLiteral("0") : record.sys_language;
    // Delete and insert together: the old row stays when the new one fails.
    return inTransaction(connection(SystemFile), [&] {
        // The && keeps the insert from running after a failed delete. The insert names no columns,
        // so its seven values must stay in the table's own column order. proxy_type goes in as a
        // number, and text that is not one becomes 0.
        return runStatement(SystemFile, QStringLiteral("delete from sys_settings_table"), {},
                            false)
               && runStatement(SystemFile,
                               QStringLiteral("insert into sys_settings_table values(?, ?, ?, ?, ?, "
                                              "?, ?);"),
                               {record.proxy_type.toInt(), boundText(record.proxy_name),
                                boundText(record.server_name), boundText(record.port_id),
                                boundText(record.server_user_name),
                                boundText(record.server_user_pwd), language},
                               false);
    });
}

bool DatabaseOperator::loadLatestVersion(VersionRecord &record)
{
    QSqlQuery query(connection(SystemFile));
    // Only the row marked last_version = 1 counts; without one the record stays as it was and the
    // result is false.
    if (!query.exec(QStringLiteral("select * from sys_version_table where last_version = 1;"))
        || !query.next())
        return false;
    record.version_code = query.value(QStringLiteral("version_code")).toString();
    record.file_md5 = query.value(QStringLiteral("file_md5")).toString();
    record.file_name = query.value(QStringLiteral("file_name")).toString();
    record.last_version = query.value(QStringLiteral("last_version")).toInt();
    record.update_type = query.value(QStringLiteral("update_type")).toInt();
    record.download_time = query.value(QStringLiteral("download_time")).toString();
    record.update_time = query.value(QStringLiteral("update_time")).toString();
    return true;
}

bool DatabaseOperator::notificationShown(const QString &seqId)
{
    const Rows rows =
        runQuery(SystemFile, QStringLiteral("select is_show from sys_notification where seq_id = ?;"),
                 {boundText(seqId)}, false);
    // An announcement with no row yet counts as not shown.
    return !rows.isEmpty() && rows.first().value(0).toBool();
}

bool DatabaseOperator::setNotificationShown(const QString &seqId, bool shown)
{
    // "replace into" takes the place of an older row only where a unique key of the table
    // collides; otherwise it adds one.
    return runStatement(SystemFile, QStringLiteral("replace into sys_notification values(?, ?)"),
                        {boundText(seqId), shown ? 1 : 0}, false);
}

// ---------------------------------------------------------------------------
// Second-level password switch

bool DatabaseOperator::secondPasswordFlag(bool &flag)
{
    QSqlQuery query(connection(UserFile));
    if (!query.exec(QStringLiteral("select * from tb_pw_l2_flag;")))
        return false;
    // An empty table means the switch is on. The return value tells only whether the query ran,
    // and after a failure flag keeps the caller's value.
    flag = query.next() ? query.value(0).toBool() : true;
    return true;
}

bool DatabaseOperator::setSecondPasswordFlag(bool flag)
{
    // The delete clears any earlier row so that one flag remains. Without the transaction, a
    // failed insert would leave the table empty, which secondPasswordFlag reads as on.
    return inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile, QStringLiteral("delete from tb_pw_l2_flag;"), {}, false)
               && runStatement(UserFile, QStringLiteral("replace into tb_pw_l2_flag values(?);"),
                               {flag ? 1 : 0}, false);
    });
}
