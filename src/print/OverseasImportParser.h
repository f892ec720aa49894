#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "BatchImportTypes.h"

// Turns the data rows of a workbook into international orders. The standard
// parser reads the built-in template's fixed titles; the template parser
// reads through the template's mapping entries like the domestic one. On
// false, error holds the message for the user and orders is left as it was.
bool parseStandardOverseasRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                               const ImportLookups &lookups, ImportOrders &orders, QString &error);
bool parseOverseasRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                       const ImportLookups &lookups, ImportOrders &orders, QString &error);
