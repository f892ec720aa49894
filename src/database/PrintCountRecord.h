#pragma once

#include <QList>
#include <QMutex>
#include <QString>

// One unsent print count: a row of tb_job_print_counts.
struct PrintCountRecord
{
    QString waybillNo;
    int printCounts = 0;
    QString printTime;
    // "0" a print from the order list or scan-print, "1" a child-waybill
    // reprint, "2" a grabbed order (waybillNo is then the order's server id).
    QString waybillType;
    QString clientCode;
    QString custormNo; // monthly card
};

// Which rows of tb_job_print_counts to read: the rows of the listed kinds
// (waybillType values); no kinds means every row.
struct PrintCountFilter
{
    QList<int> waybillTypes;

    static PrintCountFilter ofTypes(const QList<int> &types) { return PrintCountFilter{types}; }
};

// Orders the writers of tb_job_print_counts: the print loop around each
// counted print, the uploaders around reading and claiming the rows they send
// (PrintCountBatch::claim) and around deleting what the server acknowledged.
// Never held across a request. The table operations do not take it.
extern QMutex printCountsMutex;
