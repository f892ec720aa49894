// Pages of the print history and print check dialogs (SysConfig.db). The
// user name and print time are bound; the dialogs' models take the query.

#include "PrintRunPages.h"

#include "DatabaseOperator.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

#include <QSqlError>

namespace {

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

} // namespace

namespace PrintRunPages {

bool historyPage(DatabaseOperator *db, int page, int pageSize, QSqlQuery &query)
{
    // rowNum is the run's place among the user's runs, newest first, so a
    // run keeps its number on every page and other users' runs never shift
    // it. print_time is unique, so that place is the page's offset plus the
    // page's runs not older than it: counted within the page (q), never over
    // the whole table.
    const QString sql = QStringLiteral(
        "select p.invoice_waybill_counts AS invoice_waybill_counts, ? + count(q.print_time) AS "
        "rowNum, p.print_time AS print_time, p.waybill_counts AS waybill_counts, "
        "p.mother_child_counts AS mother_child_counts from (select invoice_waybill_counts, "
        "print_time, waybill_counts, mother_child_counts from print_history_table where "
        "user_name = ? ORDER BY print_time DESC limit ? offset ?) AS p left join (select "
        "print_time from print_history_table where user_name = ? ORDER BY print_time DESC "
        "limit ? offset ?) AS q on q.print_time >= p.print_time group by p.print_time ORDER BY "
        "p.print_time DESC");
    const QString user = GlobalData::instance()->userName();
    const int offset = qMax(0, page) * pageSize;
    query = QSqlQuery(db->systemDatabase());
    return runPage(query, sql, {offset, user, pageSize, offset, user, pageSize, offset});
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
