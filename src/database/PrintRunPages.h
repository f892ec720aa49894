#pragma once

// Pages of the print history and print check dialogs, read from SysConfig.db
// for the session's user. The user name and print time are bound; a page is
// left as an active query for the dialogs' query models.

#include <QSqlQuery>
#include <QString>

class DatabaseOperator;

namespace PrintRunPages {

// One page of the user's print runs, newest first: columns
// invoice_waybill_counts, rowNum (1 for the user's newest run), print_time,
// waybill_counts, mother_child_counts.
bool historyPage(DatabaseOperator *db, int page, int pageSize, QSqlQuery &query);
// The number of the user's runs; -1 when the query failed.
int historyCount(DatabaseOperator *db);
// One page of the user's labels of the run at printTime, in stored order:
// id, user_name, print_sequence, print_lable, waybill_no, se_name, re_name,
// package_counts, is_signback_waybill, is_invoice_waybill, print_time.
bool checkPage(DatabaseOperator *db, const QString &printTime, int page, int pageSize,
               QSqlQuery &query);
// The number of those labels; -1 when the query failed.
int checkCount(DatabaseOperator *db, const QString &printTime);

} // namespace PrintRunPages
