#pragma once

#include "SqlStatement.h"
#include "StatementCache.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DatabaseOperator;
class OrderRecord;

// The order tables: holds the CREATE TABLE text of order_waybill, from which
// scan_order_waybill, tb_child_print and grab_order_waybill are made, and
// writes order records as rows of any of them. Plain object; each owner
// (the database operator, the order-grabbing worker) embeds its own and passes
// the connection of its thread.
class OrderWaybillOperator
{
public:
    OrderWaybillOperator();

    // CREATE TABLE of order_waybill.
    const QString &createStatement() const { return m_createStatement; }
    // The same statement for another order table.
    QString createStatement(const QString &table) const;

    // The 143 columns that the row writer fills, in statement order.
    static const QStringList &insertColumns();

    // The values of one row, in the order of insertColumns(). Applies the
    // remark rule to record->operationMsg. The record must have its parts.
    static QVariantList rowValues(OrderRecord *record, bool selected);

    // The write statement for a table: "replace" for grab_order_waybill and
    // scan_order_waybill (whose rows replace rows of the same waybill number
    // or key), "INSERT" elsewhere.
    static QString insertStatement(const QString &table);

    // Writes the record as one row of table. False for a null record, a main
    // waybill record without its sender, receiver or service part, or a
    // failing statement; a record that is not a main waybill (waybillType
    // other than 0) is skipped with true. Opens no transaction: callers that
    // write many records wrap them in one. The statement of a table is
    // prepared once per connection and kept for the next records.
    [[nodiscard]] bool saveOrderRecord(const QSqlDatabase &db, OrderRecord *record, const QString &table,
                         bool selected) const;

    // One statement per waybill number of allWaybillNo (split at ","), each
    // writing the record's routing-label block into order_waybill_route.
    // Empty for a null record or an empty allWaybillNo.
    QList<SqlStatement> routeLabelStatements(const OrderRecord *record) const;

    // ---- Export of orders into the error workbooks (OrderWaybillOperator_Export.cpp) ----

    using ExportRows = QList<QList<QVariant>>;

    // The tables an export reads: "order_waybill", "grab_order_waybill" and
    // "scan_order_waybill". Any other name is refused (it becomes part of the
    // statement text).
    static bool isExportableTable(const QString &table);

    // Asks for a file (proposing lastDirectory + "/" + prefix + the time as
    // "yyyyMMddhhmmss"), remembers its folder, writes one row per existing
    // order of ids into a copy of the layout's error template from row 2 (a
    // new workbook from row 0 when there is no template or the copy did not
    // take the rows), records the statistic and tells the user the result.
    // A cancelled dialog or ids none of which exists end silently; an empty
    // id list ends with "导出失败！". A file already at the chosen path is
    // replaced. Returns the number of rows of a written workbook, else 0.
    // GUI thread only.
    int exportFailedOrders(const QString &fileNamePrefix, const QString &table,
                            const QList<int> &orderIds, QSqlDatabase *db, bool crossBorder,
                            const QString &conditions);

    // One row of 68 cells (mainland layout) or 61 cells (cross-border
    // layout) per order of ids found in table, in the order of ids, appended
    // to rows. Ids that are not found are skipped.
    void domesticExportRows(const QString &table, const QList<int> &orderIds, QSqlDatabase *db,
                            ExportRows &rows) const;
    void overseasExportRows(const QString &table, const QList<int> &orderIds, QSqlDatabase *db,
                            ExportRows &rows) const;

    // The fee texts of a submitted order, cut from its freight_fee
    // ("freightFee-…,insureFee-…,cod-…" or "…,xcod-…"). The outputs stay as
    // passed when the order is not found or not submitted.
    static void feeTexts(QSqlDatabase *db, const QString &table, int orderId, QString &total,
                         QString &freight, QString &insuredFee, QString &collection);
    // The pieces of one freight_fee text; insured fee empty unless insured.
    static void splitFeeText(const QString &feeText, bool insured, QString &freight,
                             QString &insuredFee, QString &collection);

    // The word of an order_status value: "未提交", "已提交" … "已撤销", else "未知";
    // these and the source words are Chinese in every interface language.
    static QString orderStatusText(int status);
    // The word of an order_source value: "手工新建", "批量导入", "小程序", "补打子单", else "未知".
    static QString orderSourceText(const QString &source);

    // One export of rows orders as workbook (type 2) in the usage statistics.
    static void recordExportStatistic(int rowCount, const QString &conditions);

    // The operator whose lookups the row builders use (warm zones, the
    // cross-border business types); the database operator sets itself.
    void setLookups(DatabaseOperator *owner) { m_lookups = owner; }

private:
    // The name of the warm zone among the zones of the business type; empty
    // when there is none or no lookups are set.
    QString warmZoneName(const QString &businessType, const QString &warmZone) const;

    QString m_createStatement;
    DatabaseOperator *m_lookups = nullptr;
    mutable StatementCache m_statements; // insert statements by table
};
