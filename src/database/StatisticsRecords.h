#pragma once

#include <QString>
#include <QVector>

// One export of orders, monitor rows or addresses, for the usage statistics.
struct OrderExportInfo
{
    QString exportTime; // "yyyy-MM-dd hh:mm:ss"
    QString exportConditions;
    int orderRecords = 0; // nothing is recorded below 1
    int exportType = 0;   // 0 order list, 1 monitor list, 2 failed orders, 3 address book
};

// One finished day of usage counters (a row of tb_statistical) with the
// exports of that day, as the upload reads them.
struct StatisticalDayInfo
{
    QVector<OrderExportInfo> orderExportInfo;
    QString ip_addr;
    QString mac_addr;
    int create_order_save = 0;
    int create_order_cancel = 0;
    int batch_import_order = 0;
    int model_download = 0;
    int create_import_model = 0;
    int hk_tip_window_save = 0;
    int hk_tip_window_cancel = 0;
    int hk_tip_window_help = 0;
    int grap_order_times = 0;
    int grap_order_total = 0;
    int grap_print_times = 0;
    QString print_bill_type;
    QString create_time; // "yyyy-MM-dd"
};
