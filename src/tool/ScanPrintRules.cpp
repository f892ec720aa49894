/*
 * Turns the scan page's combo indexes and counts into request paths, JSON bodies, SQL conditions
 * and text. It keeps no state, so each result depends on the arguments alone, plus the loaded
 * translation for the count line.
 */
#include "ScanPrintRules.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace ScanPrintRules {

QString lookupPath(int printMode)
{
    return printMode == PrintEach ? QStringLiteral("/kx_nqp_toolbox/toolBoxService/f12")
                                  : QStringLiteral("/kx_nqp_toolbox/toolBoxService/f13");
}

QByteArray lookupBody(int codeType, const QString &text)
{
    // Any code type other than OrderId sends the text as a waybill number.
    const bool byOrder = codeType == OrderId;
    return QJsonDocument(QJsonObject{{QStringLiteral("waybillNo"), byOrder ? QString() : text},
                                     {QStringLiteral("orderId"), byOrder ? text : QString()}})
        .toJson(QJsonDocument::Compact);
}

DatabaseOperator::ListCondition statusCondition(int statusIndex)
{
    switch (statusIndex) {
    case 1:
        return {QStringLiteral("print_status = 0"), {}};
    case 2:
        return {QStringLiteral("print_status > 0"), {}};
    default:
        return {};
    }
}

int pageCount(int rows, int perPage)
{
    // The first test also keeps a zero perPage from reaching the division. With 41 rows at 20 a
    // page: (41 + 19) / 20 = 3.
    if (perPage <= 0 || rows < perPage)
        return 1;
    return (rows + perPage - 1) / perPage;
}

QString countLine(int orders, int pieces, int selectedOrders, int selectedPieces)
{
    return QCoreApplication::translate("ScanPrintWidget",
                                       "订单数:%1  （子母件共：%2）已选择:%3  （子母件共：%4）")
        .arg(orders)
        .arg(pieces)
        .arg(selectedOrders)
        .arg(selectedPieces);
}

} // namespace ScanPrintRules
