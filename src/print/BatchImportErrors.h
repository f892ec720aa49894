#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "BatchImportTypes.h"

class OrderRecord;

// The rows of the error workbook of a batch import: one per refused order,
// the reason first, then the order much as it was read, codes turned back
// into the texts a clerk types. 57 columns for domestic orders, 50 for
// international ones.
QList<QVariantList> errorRowsDomestic(const QVector<OrderRecord *> &orders,
                                      const ImportLookups &lookups);
QList<QVariantList> errorRowsOverseas(const QVector<OrderRecord *> &orders,
                                      const ImportLookups &lookups);

// Writes the rows into a copy of the application's error template
// ("excel/import_error.xls" or "excel/import_seas_error.xls") from row index
// 2, or into a new workbook from the first row when there is no template or
// the copy cannot be written. A file at path is replaced only by the whole
// new workbook; *diskFull tells a write refused for want of room. Logs the
// outcome; true on success.
bool writeErrorWorkbook(const QString &path, const QList<QVariantList> &rows, bool overseas,
                        bool *diskFull = nullptr);
