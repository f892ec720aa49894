#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "print/BatchImportTypes.h"

class DatabaseOperator;
class OrderRecord;

namespace BatchImportFixture {

// The titles of the domestic fields 0..55 (layout A) as the test templates
// map them; the second packing fee has a title of its own.
const QStringList &domesticTitles();

// A domestic template that maps every field of its layout to its title,
// with one header row.
ImportTemplateCopy domesticTemplate(int sysTemplate = 0);
// The entry of a layout-A field in a template.
sColumnMapping *entry(ImportTemplateCopy &tpl, int layoutAField);

// Reference rows of the user's file: business types 1 标准快递, 30 冷冻到家,
// 151 高铁次晨; warm zones 冷冻 (1) and 冷藏 (2) of type 30; the default
// sender 周默认; the cards 7550000001 (default, active) and 7550000002
// (inactive).
bool seedReference(DatabaseOperator *db);

// A complete valid row of a domestic workbook, by title.
QMap<QString, QVariant> validRow();
// A sheet: the header (titles), then one row per map, cells in title order.
ImportRows sheet(const QStringList &titles, const QList<QMap<QString, QVariant>> &rows);

// One field of an order by its order_waybill column name (or a few names of
// this test: "goods_summary", "waybill_list", "de_country_text").
QString field(const OrderRecord &order, const QString &column);

} // namespace BatchImportFixture

namespace BatchImportFixture {
// Sets fields by column name (as field() names them) from a list
// "column=value;column=value". False for an unknown column.
bool setFields(OrderRecord &order, const QString &changes);
// A domestic order that passes every rule with lookups(): two cards, the
// warm zones of type 30, switches 0, 1 and 8 on.
std::unique_ptr<OrderRecord> validDomesticOrder();
ImportLookups validationLookups();
} // namespace BatchImportFixture

namespace BatchImportFixture {
// Writes rows (numbers stay numbers) into an .xlsx with openpyxl.
bool writeWorkbookWithOpenpyxl(const QString &path, const QList<QVariantList> &rows);
// The first sheet as Debian's readers see it (xlrd for .xls, openpyxl for
// .xlsx): rows of cells, numbers as doubles. Empty on failure.
QList<QVariantList> readWorkbookWithPython(const QString &path);
// The message boxes shown so far, each as "title|text".
QStringList boxes();
} // namespace BatchImportFixture
