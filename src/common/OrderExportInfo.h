#pragma once

#include <QString>

// One export of orders, monitor rows or addresses, for the usage statistics.
// The exporting page fills it and hands it to statistical_recorder.
struct OrderExportInfo
{
    QString exportTime; // "yyyy-MM-dd hh:mm:ss"
    QString exportConditions;
    int orderRecords = 0; // nothing is recorded below 1
    int exportType = 0;   // 0 order list, 1 monitor list, 2 order workbook, 3 address book
};
