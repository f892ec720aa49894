// Pages of the print history and print check dialogs (SysConfig.db). The
// user name and print time are bound; the dialogs' models take the query.

#include "PrintRunPages.h"

#include "DatabaseOperator.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

#include <QSqlError>

namespace {

const QString kModule = QStringLiteral("窗口主体");
const QString kError = QStringLiteral("错误");

bool runPage(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
    }
    CLIENT_LOG(kError, kModule,
               QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("] ")
                   + query.lastError().text());
    return false;
}

} // namespace

namespace PrintRunPages {

bool historyPage(DatabaseOperator *db, int page, int pageSize, QSqlQuery &query)
{
    // rowNum counts the user's newer runs, so a run keeps its number on every
    // page and other users' runs never shift it.
    const QString sql = QStringLiteral(
        "select invoice_waybill_counts,(SELECT COUNT(*) FROM print_history_table AS t2 WHERE "
        "t2.print_time > print_history_table.print_time and t2.user_name = ?) + 1 AS rowNum,"
        "print_time,waybill_counts,mother_child_counts from print_history_table where "
        "user_name = ? ORDER BY print_time DESC limit ? offset ?");
    const QString user = GlobalData::instance()->userName();
    query = QSqlQuery(db->systemDatabase());
    return runPage(query, sql, {user, user, pageSize, qMax(0, page) * pageSize});
}

int historyCount(DatabaseOperator *db)
{
    const QString sql =
        QStringLiteral("select count(*) from print_history_table where user_name = ?;");
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query, sql, {GlobalData::instance()->userName()}) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool checkPage(DatabaseOperator *db, const QString &printTime, int page, int pageSize,
               QSqlQuery &query)
{
    // All labels of a run share its print time; id keeps them in stored
    // order and stable from page to page.
    const QString sql = QStringLiteral(
        "select id, user_name,print_sequence, print_lable, waybill_no, se_name, re_name, "
        "package_counts, is_signback_waybill, is_invoice_waybill ,print_time from "
        "print_check_table where user_name = ? and print_time = ? ORDER BY print_time, id "
        "limit ? offset ?");
    query = QSqlQuery(db->systemDatabase());
    return runPage(query, sql,
                   {GlobalData::instance()->userName(), printTime, pageSize,
                    qMax(0, page) * pageSize});
}

int checkCount(DatabaseOperator *db, const QString &printTime)
{
    const QString sql = QStringLiteral(
        "select count(*) from print_check_table where user_name = ? and print_time = ?;");
    QSqlQuery query(db->systemDatabase());
    if (!runPage(query, sql, {GlobalData::instance()->userName(), printTime}) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace PrintRunPages
