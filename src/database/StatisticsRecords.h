#pragma once

#include "common/OrderExportInfo.h"

#include <QString>
#include <QVector>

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
