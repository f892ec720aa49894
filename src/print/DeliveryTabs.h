#pragma once

#include "common/AccountChoice.h"
#include "common/DepartmentRecord.h"
#include "database/DatabaseOperator.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// What the delivery page's status tiles, pager, selection line and account
// combo show, without a widget.
namespace DeliveryTabs {

// The condition of status tile 0..4 (tile 0: none, every order).
DatabaseOperator::ListCondition tileCondition(int tile);

// Rows per page: the last entry of the display settings; anything but 10, 20,
// 50 or 100 (missing, 0, garbage) counts as 20.
int pageSize(const QList<QVariant> &displayFlags);
// Pages for a number of rows: at least 1.
int pageCount(int rows, int pageSize);

// The count texts of the five tiles.
QStringList tileTexts(const DatabaseOperator::OrderCounters &c);
// The selection line under the table.
QString selectionText(const DatabaseOperator::OrderCounters &c);

// The items of the account combo: "全部" only for a main account or a
// sub-account with data permission 0; then "本账号" (data 1); then every
// department (with "全部") or only the user's own (deptCode), each followed by
// its sub-users.
QVector<AccountChoice::Item> accountItems(int accountType, bool dataPermission0,
                                          const QVector<DepartmentRecord> &departments,
                                          const QString &deptCode);

} // namespace DeliveryTabs
