#pragma once

#include "database/PrintHistoryRecord.h"

#include <QList>
#include <QString>

// What one print run collects while its labels are built: the history row
// (counts raised per label), one check row per label (two for a main label
// followed by an invoice page) and the run's start time.
struct PrintRunRecord
{
    PrintRunRecord()
    {
        for (QString *count : {&history.waybillCounts, &history.motherChildCounts,
                               &history.motherWaybillCounts, &history.childWaybillCounts,
                               &history.signbackWaybillCounts, &history.invoiceWaybillCounts})
            *count = QStringLiteral("0");
    }

    PrintHistoryRecord history;
    QList<PrintCheckRecord> checks;
    QString printTime; // "yyyy-MM-dd hh:mm:ss"
};
