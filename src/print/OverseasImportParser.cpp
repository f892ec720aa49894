#include "OverseasImportParser.h"

#include <QCoreApplication>

#include "database/OrderRecord.h"

bool parseStandardOverseasRows(ImportRows &, const ImportTemplateCopy *, const ImportLookups &,
                               ImportOrders &, QString &error)
{
    error = QCoreApplication::translate("OrderBatchImportDialog",
                                        "找不到用户所选模板信息，请尝试更换模板！");
    return false;
}

bool parseOverseasRows(ImportRows &, const ImportTemplateCopy *, const ImportLookups &,
                       ImportOrders &, QString &error)
{
    error = QCoreApplication::translate("OrderBatchImportDialog",
                                        "找不到用户所选模板信息，请尝试更换模板！");
    return false;
}
