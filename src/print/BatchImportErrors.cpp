/*
 * Turns refused orders back into spreadsheet rows and writes them to a workbook.
 * errorRowsDomestic() and errorRowsOverseas() fill one row per order by position, using the
 * lookups to replace stored codes with texts; a text that is not found leaves an empty cell, so
 * the columns after it keep their places. writeErrorWorkbook() takes such rows as they are, and
 * its overseas flag must match the function that built them, since the flag alone picks the
 * template whose titles stand above the rows.
 */
#include "BatchImportErrors.h"

#include <QFile>

#include "common/ClientLog.h"
#include "common/libxl_controller.h"
#include "database/OrderRecord.h"
#include "platform/AppPaths.h"

namespace {

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Y") : QStringLiteral("N");
}

QString payMethodText(const QString &code, const ImportLookups &lookups)
{
    // toInt() gives 0 for an empty or non-numeric code, so such a code, like 7, falls back to 1.
    int value = code.toInt();
    if (value < 1 || value > 4)
        value = 1;
    // Names supplied by the lookups replace the built-in ones as a whole; a code absent from a
    // supplied map gives an empty text.
    const QMap<int, QString> names =
        lookups.payMethodNames.isEmpty() ? importPayMethodNames() : lookups.payMethodNames;
    return names.value(value);
}

// The card number as the order stores it: customer_code for monthly
// payment, third_pay_cust_code for a third party's card.
QString storedCard(const OrderRecord &o)
{
    return o.payMethod == QLatin1String("1") || o.payMethod == QLatin1String("4") ? o.payCard
                                                                                  : QString();
}

QString warmZoneText(const QString &zone, int businessType, const ImportLookups &lookups)
{
    // The zone names depend on the business type, so callers pass the type the row is shown with.
    const QMap<int, QString> zones = lookups.zonesOf(QString::number(businessType));
    return zones.value(zone.toInt());
}

QString countryName(const QString &code, const ImportLookups &lookups)
{
    if (code.isEmpty())
        return QString();
    // The map runs from name to code, so finding a name takes a search through its values; the
    // first match wins, and an unknown code gives an empty text.
    for (auto it = lookups.countries.constBegin(); it != lookups.countries.constEnd(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    return QString();
}

} // namespace

QList<QVariantList> errorRowsDomestic(const QVector<OrderRecord *> &orders,
                                      const ImportLookups &lookups)
{
    QList<QVariantList> rows;
    for (const OrderRecord *order : orders) {
        const OrderRecord &o = *order;
        // Sender, receiver and service must all be set here; errorRowsOverseas() is the one that
        // accepts an order without a service.
        const OrderAddressRecord &de = *o.sender;
        const OrderAddressRecord &re = *o.receiver;
        const OrderServiceRecord &service = *o.service;
        int type = o.expressType.toInt();
        QString typeName;
        if (!lookups.businessTypes.isEmpty()) {
            // A type the lookups don't know becomes the first known one: with types 1 and 5, an
            // order of type 9 is shown as 1, and its warm zone is looked up under 1 too.
            // firstKey() needs a non-empty map, which the outer test ensures.
            if (!lookups.businessTypes.contains(type))
                type = lookups.businessTypes.firstKey();
            typeName = lookups.businessTypes.value(type);
        }
        QVariantList row;
        // The order of these values is the order of the columns. The empty fourth value holds its
        // column's place; leaving it out would shift every later cell one to the left.
        row << o.importErrorText << o.orderId << o.allWaybillNo << QString() << o.returnTrackingNo
            << o.senderRemark << de.company << de.contact << de.tel << de.address << re.company
            << re.contact << re.tel << re.address << o.itemName << o.itemId << o.itemCount
            << o.itemPrice << o.itemNo << o.itemAttr << o.parcelQuantity << typeName
            << payMethodText(o.payMethod, lookups) << storedCard(o) << o.actualWeight << o.codFee
            << o.codCardNo << o.insureFee << o.isReturnReceipt << o.deliveryDate << o.deliveryTime
            << o.isSelfPickup << o.isPolicy << o.isBill << o.isFragile << o.fragileFee
            << o.isPwdSign << o.standardPack << o.individualityPack << o.otherFee << o.overweightFee
            << yesNo(o.specialDeliveryTypeCode == QLatin1String("2")) << o.cargoLength
            << o.cargoWidth << o.cargoHeight << o.custField1 << o.custField2 << o.custField3
            << o.custField4 << o.custField5 << warmZoneText(service.warmZone, type, lookups)
            << (lookups.signbackFiles ? lookups.signbackFiles(service.podModelAddress) : QString())
            << yesNo(service.freshService) << yesNo(service.kejBasic == QLatin1String("true"))
            << yesNo(service.kejPlus == QLatin1String("true")) << yesNo(service.topayPreferential)
            << service.topayPreferentialCustcode;
        rows << row;
    }
    return rows;
}

QList<QVariantList> errorRowsOverseas(const QVector<OrderRecord *> &orders,
                                      const ImportLookups &lookups)
{
    static const QMap<QString, QString> certificates = {
        {QStringLiteral("ID"), QStringLiteral("身份证")},
        {QStringLiteral("PASSPORT"), QStringLiteral("护照")}};
    static const QMap<QString, QString> taxPayers = {
        {QStringLiteral("1"), QStringLiteral("寄方付")},
        {QStringLiteral("2"), QStringLiteral("到方付")},
        {QStringLiteral("3"), QStringLiteral("第三方付")}};
    static const QMap<QString, QString> customs = {
        {QStringLiteral("1"), QStringLiteral("出口简易报关")},
        {QStringLiteral("2"), QStringLiteral("出口正式报关")}};
    QList<QVariantList> rows;
    for (const OrderRecord *order : orders) {
        const OrderRecord &o = *order;
        const OrderAddressRecord &de = *o.sender;
        const OrderAddressRecord &re = *o.receiver;
        const OrderServiceRecord *service = o.service.get();
        const QString currency = service ? service->currency : QString();
        // The cell joins the name and the code, so a name X for USD gives XUSD. Without the
        // contains() test an unknown code would be written bare instead of leaving the cell empty.
        const QString currencyText = lookups.currencies.contains(currency)
                                         ? lookups.currencies.value(currency) + currency
                                         : QString();
        QVariantList row;
        // The third cell falls back to allWaybillNo when waybillNo is empty, so both waybill cells
        // can hold the same value. A missing service gives empty texts in the cells it would fill,
        // which keeps the row's width.
        row << o.importErrorText << o.orderId
            << (o.waybillNo.isEmpty() ? o.allWaybillNo : o.waybillNo) << o.allWaybillNo
            << o.senderRemark << de.company << de.contact << de.tel
            << countryName(de.country, lookups) << de.address << de.postCode << de.mail << de.taxNo
            << re.company << re.contact << re.tel << countryName(re.country, lookups) << re.address
            << re.postCode << re.mail << re.taxNo << certificates.value(re.certType) << re.certNo
            << o.itemName << o.itemCount << o.itemUnit << o.itemPrice
            << countryName(service ? service->itemOrigin : QString(), lookups) << currencyText
            << o.itemId << o.itemAttr << o.parcelQuantity
            << lookups.overseasBusinessTypes.value(o.expressType.toInt())
            << payMethodText(o.payMethod, lookups) << storedCard(o)
            << taxPayers.value(service ? service->taxPayType : QString())
            << (service ? service->taxAccount : QString()) << o.actualWeight << o.codFee
            << o.codCardNo << o.insureFee << o.cargoLength << o.cargoWidth << o.cargoHeight
            << (service ? service->declarationBatch : QString())
            << (service ? service->signConfirm : QString())
            << (service ? warmZoneText(service->warmZone, o.expressType.toInt(), lookups)
                        : QString())
            << o.isReturnReceipt << (service ? customs.value(service->customsService) : QString())
            << o.returnTrackingNo;
        rows << row;
    }
    return rows;
}

bool writeErrorWorkbook(const QString &path, const QList<QVariantList> &rows, bool overseas,
                        bool *diskFull)
{
    const QString templatePath =
        AppPaths::file(overseas ? QStringLiteral("excel/import_seas_error.xls")
                                : QStringLiteral("excel/import_error.xls"));
    // The workbook is made whole beside the chosen path before it replaces a
    // file there; a refused write leaves that file as it was.
    bool written = false;
    bool full = false;
    const bool binary = path.endsWith(QLatin1String(".xls")) || path.endsWith(QLatin1String(".et"));
    if (QFile::exists(templatePath) && !binary) {
        // An .xlsx cannot be a copy of the binary template: its two title rows
        // go first into a new workbook, as wide as the rows below them.
        QList<QVariantList> table;
        if (libxl_controller::importRows(templatePath, table) && !table.isEmpty()) {
            // Rows after the first two of the template are dropped. The padding can only lengthen
            // a title row: with 40 titles and 57 cells below, 17 empty cells are added.
            table = table.mid(0, 2);
            int width = 0;
            for (const QVariantList &row : rows)
                width = qMax(width, row.size());
            for (QVariantList &title : table)
                while (title.size() < width)
                    title << QString();
            written = libxl_controller::exportRows(path, 0, 0, table + rows, true, &full);
        }
    } else if (QFile::exists(templatePath)) {
        written = libxl_controller::exportIntoCopy(templatePath, path, 2, 0, rows, &full);
    }
    // Reached without a usable template or after a failed copy; the workbook then holds the rows
    // alone, without titles. After a full disk no second write is tried, as it would want room
    // again.
    if (!written && !full)
        written = libxl_controller::exportRows(path, 0, 0, rows, true, &full);
    // Written on every call, so a flag left from an earlier write is cleared on success.
    if (diskFull)
        *diskFull = !written && full;
    if (written)
        CLIENT_LOG("运行", LogModule::kPrint,
                   QStringLiteral("导出错误订单信息成功， 总共导出%1，导出文件名：%2")
                       .arg(rows.size())
                       .arg(path));
    else
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("导出错误订单信息失败. "));
    return written;
}
