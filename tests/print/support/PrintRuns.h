#pragma once

// Print runs for the print check and print history tests: print_history_table
// and print_check_table rows of a given user on the system file.

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <QList>
#include <QString>

inline PrintHistoryRecord printRunRecord(const QString &printTime, int labels)
{
    return {printTime,           QString::number(labels), QStringLiteral("0"), QStringLiteral("2"),
            QStringLiteral("3"), QStringLiteral("4"),     QStringLiteral("5")};
}

// Stores a run of user as a print stores it (PrintRunPages::storeRun): its
// history row and labels rows keyed to it; label i is waybill "<prefix>-<i>",
// sign-back on odd i, invoice on every third i. Stored in reverse sequence so
// that stored order and print order differ. The session user is "tester"
// afterwards. withHistory is no longer needed: every run keeps its history
// row, and runs of several users may share a print time.
inline bool addPrintRun(DatabaseOperator *db, const QString &user, const QString &printTime,
                        int labels, const QString &prefix, bool withHistory = true)
{
    Q_UNUSED(withHistory)
    QList<PrintCheckRecord> rows;
    for (int i = labels; i >= 1; --i) {
        PrintCheckRecord row;
        row.printTime = printTime;
        row.printSequence = QString::number(i);
        row.printLabel = QStringLiteral("%1-1").arg(i);
        row.waybillNo = QStringLiteral("%1-%2").arg(prefix).arg(i);
        row.senderName = QStringLiteral("寄%1").arg(i);
        row.receiverName = QStringLiteral("收%1").arg(i);
        row.packageCounts = QStringLiteral("1");
        row.isSignbackWaybill = i % 2 == 1;
        row.isInvoiceWaybill = i % 3 == 0;
        rows << row;
    }
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    return PrintRunPages::storeRun(db, printRunRecord(printTime, labels), rows, user) > 0;
}
