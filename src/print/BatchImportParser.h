#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "BatchImportTypes.h"

// How the mapping entries of an import template meet the header of one
// workbook: the field number -> column, title and default maps of the
// template (later entries with the same field number replace earlier ones)
// and the header's title -> columns. Built once per parse; value() then reads
// one mapped field of one row.
class ImportColumnFrame
{
public:
    ImportColumnFrame(const QVector<const QVector<sColumnMapping> *> &lists,
                      const QMap<int, QString> &header);

    // The value of field fieldIndex in row: invalid when the template has no
    // such field or its title is not in the header; the entry's default when
    // it has no title or the cell is empty; else the cell. A title containing
    // "月结卡号" that the header lacks falls back to the columns
    // "第三方付月结卡号", then "月结卡号". With last, a title that the header
    // holds more than once reads its last column.
    // fromDefault, when given, tells whether the entry's default was taken.
    QVariant value(int fieldIndex, const QVariantList &row, bool last = false,
                   bool *fromDefault = nullptr) const;
    // The cell under the first column titled title; invalid when there is
    // none or the row is shorter.
    static QVariant cellByTitle(const QString &title, const QVariantList &row,
                                const QMap<int, QString> &header);

    const QMap<int, int> &columnMap() const { return m_columns; }
    const QMap<int, QString> &titleMap() const { return m_titles; }
    QString defaultOf(int fieldIndex) const { return m_defaults.value(fieldIndex); }
    bool hasColumn(int fieldIndex) const { return m_columns.value(fieldIndex, -1) != -1; }
    // Non-empty titles, once each, in entry order.
    const QStringList &titleList() const { return m_titleList; }
    bool headerHas(const QString &title) const { return m_headerColumns.contains(title); }

private:
    QMap<int, int> m_columns;
    QMap<int, QString> m_titles;
    QMap<int, QString> m_defaults;
    QStringList m_titleList;
    QHash<QString, QVector<int>> m_headerColumns; // ascending columns per title
    QHash<int, int> m_first;                      // field -> column, -1 none
    QHash<int, int> m_last;
};

// The text of a workbook cell: numbers in plain decimal digits (a phone
// number stored as a number reads as typed), anything else as its text.
QString importCellText(const QVariant &value);
// The parcel count of a row: the number the (trimmed) text reads as, cut to
// a whole number; 0 when it reads as none or lies outside int.
int importParcelCount(const QString &text);

// The domestic field numbers (layout A). Templates of sysTemplate 0, 2 and 9
// use them; others lack fields 12-14 and 40 and number the rest down
// (fieldOfLayout()).
namespace DomesticField {
enum : int {
    SenderName = 0,
    SenderTel,
    SenderAddress,
    ReceiverName,
    ReceiverTel,
    ReceiverAddress,
    ItemName,
    ParcelCount,
    BusinessType,
    PayMethod,
    MonthlyCard,
    OrderId,
    WaybillNo,
    ChildWaybillNo,
    ReturnTrackingNo,
    SenderRemark,
    ItemCount,
    Weight,
    CodFee,
    CodCard,
    InsureFee,
    SenderCompany,
    ReceiverCompany,
    ItemAttr,
    ItemCode,
    ItemPrice,
    ItemNo,
    ReturnReceipt,
    DeliveryDate,
    DeliveryTime,
    SelfPickup,
    Policy,
    Bill,
    Fragile,
    FragileFee,
    PwdSign,
    StandardPack,
    IndividualPack,
    OtherFee,
    Overweight,
    DoubleDelivery,
    Length,
    Width,
    Height,
    Custom1,
    Custom2,
    Custom3,
    Custom4,
    Custom5,
    WarmZone,
    SignbackSample,
    Fresh,
    KejBasic,
    KejPlus,
    TopayPreferential,
    TopayCard,
    Count
};
}
// The template's number of a layout-A field; -1 when layout B lacks it.
int fieldOfLayout(int layoutAField, int sysTemplate);

// The goods summary of an order: name[code][attribute][article no][price]
// (then [unit] when withUnit) * count (1 when empty).
QString importGoodsSummary(const OrderRecord &order, bool withUnit);

// Titles a domestic workbook may lack although the template maps them.
const QStringList &optionalImportTitles();

// Turns the data rows of a workbook into orders through a domestic template.
// rows may gain empty header rows (buildExcelHeaderMap). On false, error
// holds the message for the user and orders is left as it was.
bool parseDomesticRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                       const ImportLookups &lookups, ImportOrders &orders, QString &error);
