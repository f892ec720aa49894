#pragma once

#include <QList>
#include <QString>

class DatabaseOperator;

// What "订单打印结果" tells after a submit-and-print batch, each line what
// happened to the selected orders: those that got no waybill (获取失败), those
// handed to the print dialog with their mother and child labels (提交打印),
// those whose jobs the print queue completed, those still waiting in the
// queue, those whose end could not be learned, and those handed over that did
// not print (a run stopped by the printer, the queue or a full disk, or jobs
// the queue cancelled or aborted).
struct PrintResultCounts
{
    int failed = 0;      // selected orders that got no waybill
    int submitted = 0;   // orders handed to the print dialog
    int pieces = 0;      // their mother and child labels
    int printed = 0;     // orders printed
    int waiting = 0;     // orders whose jobs still wait in the print queue
    int unconfirmed = 0; // orders whose jobs' end could not be learned
    int unprinted = 0;   // orders handed over and not printed

    // From the selection, the orders handed over, the printed ones, the
    // labels of those handed over, and those waiting or unconfirmed; no
    // count below 0.
    static PrintResultCounts of(int selected, int handed, int printed, int pieces, int waiting = 0,
                                int unconfirmed = 0);

    // The mother and child labels of the orders (seq_id) of the order table:
    // one per order and one per child number (waybill_sub_no split at ",",
    // as the print run reads it). Orders the table does not hold add none.
    static int orderPieces(DatabaseOperator *db, const QString &table, const QList<int> &seqIds);
};
