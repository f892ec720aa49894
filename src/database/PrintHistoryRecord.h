#pragma once

#include <QString>

// One print run as print_history_table (SysConfig.db) keeps it.
struct PrintHistoryRecord
{
    QString printTime;
    QString waybillCounts;
    QString motherChildCounts;
    QString motherWaybillCounts;
    QString childWaybillCounts;
    QString signbackWaybillCounts;
    QString invoiceWaybillCounts;
};

// One printed label of a run, a row of print_check_table.
struct PrintCheckRecord
{
    QString printTime;
    QString printSequence;
    QString printLabel; // print sequence, "-" and the print count
    QString waybillNo;
    QString senderName;
    QString receiverName;
    QString packageCounts;
    bool isSignbackWaybill = false;
    bool isInvoiceWaybill = false;
};
