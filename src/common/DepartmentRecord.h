#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// One department of the account with its sub-accounts.
struct DepartmentRecord
{
    QString deptRelateCode;
    QString deptName;
    // (childUserId, childUserName) of each sub-account, in reply order.
    QVector<QPair<QString, QString>> children;
};
