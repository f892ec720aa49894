#pragma once

#include <QMap>
#include <QString>

// Payment methods by code: 1 "寄付月结", 2 "寄付现结", 3 "到付现结",
// 4 "第三方月结". payMethodNames holds all four; offeredPayMethods the ones the
// order forms offer (2 and 3, plus 1 with an active monthly card and 4 once
// the server names other payers' cards). Filled by the main window; used on
// the GUI thread only.
extern QMap<int, QString> payMethodNames;
extern QMap<int, QString> offeredPayMethods;

// A payment method's name as the clerk reads it, in the interface's language;
// the name itself (and its code) is what is stored and sent.
QString payMethodText(const QString &name);
