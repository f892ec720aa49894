#pragma once

#include "database/DatabaseOperator.h"

#include <QByteArray>
#include <QString>

// The parts of the scan-print page that need no widget: the lookup request,
// the status filter, paging and the count line.
namespace ScanPrintRules {

constexpr const char *kTable = "scan_order_waybill";

enum PrintMode { PrintEach = 1, PrintCollected = 2 };
enum CodeType { WaybillNumber = 0, OrderId = 1 };

// "/kx_nqp_toolbox/toolBoxService/f12" in print mode 1, ".../f13" in mode 2.
QString lookupPath(int printMode);
// Compact {"waybillNo", "orderId"}: the text goes into the member of the code
// type, the other one is empty.
QByteArray lookupBody(int codeType, const QString &text);

// The status box: 0 every row, 1 never printed, 2 printed.
DatabaseOperator::ListCondition statusCondition(int statusIndex);

// Pages for rows at perPage rows a page: 1 for fewer rows than a page, else
// rounded up.
int pageCount(int rows, int perPage);

// "订单数:%1  （子母件共：%2）已选择:%3  （子母件共：%4）"
QString countLine(int orders, int pieces, int selectedOrders, int selectedPieces);

} // namespace ScanPrintRules
