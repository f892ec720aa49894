#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// The logged-in user's column display settings of the order lists, as
// DatabaseOperator::initDisplaySettings last read them from
// order_display_settings (GUI thread only).
//
// displayColumnFlags, 64 entries once loaded:
//    0-18  shown flags of the "订单" group (order_info)
//   19-20  shown flags of the "打印" group (print_info)
//   21-60  shown flags of the "物流" group (deliver_info)
//   61     option 200 "每次打印显示打印历史"
//   62     option 201 "每次打印显示打印结果"
//   63     rows per page of the order lists (int)
extern QList<QVariant> displayColumnFlags;
// order_waybill column number -> shown, for the columns of the first three
// groups.
extern QMap<int, bool> displayColumnMap;

// (svr_key, template_name) of the user's import templates, default first.
extern QVector<QPair<QString, QString>> importTemplateList;

namespace DisplaySettings {

// order_waybill column numbers of the groups, in their stored order.
const QVector<int> &orderInfoColumns();   // 19
const QVector<int> &printInfoColumns();   // 2
const QVector<int> &deliverInfoColumns(); // 40
const QVector<int> &otherInfoOptions();   // 200, 201

} // namespace DisplaySettings
