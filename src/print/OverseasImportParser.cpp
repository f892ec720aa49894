/*
 * Reads international orders out of workbook rows for two kinds of template through one shared
 * routine. The routine first checks the template, the header and the number of rows, and only then
 * builds one order record per row. The standard kind finds cells by fixed titles, the other
 * through the template's mapping, which may also supply a default value. Shown names are turned
 * into stored keys with the lookup tables, while defaults are taken as keys already. Names without
 * a match mostly end as empty fields, which checkOverseasOrder can refuse later.
 */
#include "OverseasImportParser.h"

#include <QCoreApplication>

#include "BatchImportParser.h"
#include "common/ClientLog.h"
#include "common/ExcelHeaderMap.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "platform/ClockStamp.h"

namespace {

// International field numbers.
enum Field : int {
    // The numbers index standardTitles() and are the field keys of the template's frame, so a new
    // field needs its title at the same position: SenderName is 0 and the first title,
    // CustomsService is 47 and the last.
    SenderName = 0,
    SenderTel,
    SenderCountry,
    SenderAddress,
    ReceiverName,
    ReceiverTel,
    ReceiverCountry,
    ReceiverAddress,
    ItemName,
    ItemCount,
    ParcelCount,
    BusinessType,
    PayMethod,
    MonthlyCard,
    ItemUnit,
    ItemPrice,
    ItemOrigin,
    Currency,
    TaxPayer,
    TaxAccount,
    SenderCompany,
    SenderPostCode,
    SenderMail,
    SenderTaxNo,
    ReceiverCompany,
    ReceiverPostCode,
    ReceiverMail,
    ReceiverTaxNo,
    CertType,
    CertNo,
    SenderRemark,
    ItemCode,
    ItemAttr,
    OrderId,
    WaybillNo,
    ChildWaybillNo,
    Weight,
    CodFee,
    CodCard,
    InsureFee,
    Length,
    Width,
    Height,
    DeclarationBatch,
    SignConfirm,
    WarmZone,
    SignBack,
    CustomsService
};

// The fixed titles of the built-in standard template, by field number.
const QStringList &standardTitles()
{
    // The order must follow the Field enum, since at(field) picks the title by number; a swapped
    // pair would silently fill the wrong order fields.
    static const QStringList titles = {
        "寄方姓名",     "寄方联系方式",  "寄方国家/地区", "寄方地址",     "收方姓名",
        "收方联系方式", "收方国家/地区", "收方地址",      "商品名称",     "商品数量",
        "包裹件数",     "业务类型",      "付款方式",      "月结卡号",     "商品单位",
        "商品单价",     "商品原产地",    "商品币别",      "税金付款方式", "税金账号",
        "寄方公司",     "寄方邮政编码",  "寄方邮箱",      "寄方统编号",   "收方公司",
        "收方邮政编码", "收方邮箱",      "收方统编号",    "证件类型",     "证件号码",
        "寄方备注",     "商品编码",      "商品属性",      "订单号",       "运单号",
        "子单号",       "包裹重量/KG",   "代收金额",      "代收卡号",     "保价金额",
        "长(cm)",       "宽(cm)",        "高(cm)",        "报关批次",     "签收确认",
        "温区",         "签单返还",      "报关服务"};
    return titles;
}

// Compares codes exactly, so an empty code from a failed country lookup counts as outside the home
// regions.
bool isHomeRegion(const QString &code)
{
    return code == QLatin1String("CN") || code == QLatin1String("TW") || code == QLatin1String("MO")
           || code == QLatin1String("HK");
}

// Searches a name-to-code map backwards. When two names share a code, the first in key order wins;
// an unknown code gives a null string. It works for the currency map as well, which has the same
// shape.
QString countryNameOf(const QMap<QString, QString> &countries, const QString &code)
{
    for (auto it = countries.constBegin(); it != countries.constEnd(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    return QString();
}

// Every refusal happens before the first row is converted, so orders stays untouched on false. The
// tests run from the template to its columns to the data, and the first one that fails sets the
// error text.
bool parseOverseas(ImportRows &rows, const ImportTemplateCopy *tpl, const ImportLookups &lookups,
                   ImportOrders &orders, QString &error, bool standard)
{
    if (!tpl) {
        error = QCoreApplication::translate("OrderBatchImportDialog",
                                            "找不到用户所选模板信息，请尝试更换模板！");
        return false;
    }
    QMap<int, QString> header = buildExcelHeaderMap(rows, tpl->startRow);
    // The standard parser leaves the overseasMatch entries out of the frame; it uses the frame to
    // check columns, and reads the cells by its own titles.
    const ImportColumnFrame frame =
        standard
            ? ImportColumnFrame({&tpl->mustMatch, &tpl->mustNotMatch, &tpl->customDefine}, header)
            : ImportColumnFrame(
                {&tpl->mustMatch, &tpl->mustNotMatch, &tpl->customDefine, &tpl->overseasMatch},
                header);
    // These columns may be absent. The test is by containment, so "第三方付月结卡号" is also let through
    // because it contains "月结卡号".
    static const QStringList allowedMissing = {QStringLiteral("月结卡号"), QStringLiteral("温区"),
                                               QStringLiteral("签单返还"),
                                               QStringLiteral("报关服务")};
    for (const QString &title : frame.titleList()) {
        if (frame.headerHas(title))
            continue;
        bool allowed = false;
        for (const QString &part : allowedMissing)
            allowed = allowed || title.contains(part);
        if (allowed)
            continue;
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("[批量导入] 找不到模板列:") + title);
        error = QCoreApplication::translate(
                    "OrderBatchImportDialog",
                    "从导入文件中没有找到 %1 这一列, 请尝试更换模板或导入文件！")
                    .arg(title);
        return false;
    }
    // Applies to the standard template only: nine mapped columns are refused, ten are enough.
    if (standard && frame.columnMap().size() < 10) {
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("[批量导入] 找不到合适的模板！"));
        error = QCoreApplication::translate(
            "OrderBatchImportDialog", "所选模板不符合系统要求的必须匹配列数，请尝试更新模板！");
        return false;
    }
    // The first startRow rows are not data. With startRow 2, a workbook of two rows is refused and
    // one of three goes on.
    if (rows.size() <= tpl->startRow) {
        CLIENT_LOG(
            "错误", LogModule::kPrint,
            QStringLiteral("[批量导入] 数据总行数小于开始读取行，总行数：%1").arg(rows.size()));
        error = QCoreApplication::translate("OrderBatchImportDialog", "导入的文件没有数据可读！");
        return false;
    }

    const QMap<QString, QString> &countries = lookups.countries;
    // A cell shows code and name together: for the name "人民币" with the code "CNY" the key is
    // "CNY人民币" and the value "人民币".
    QMap<QString, QString> currencyByText; // code + name -> name
    for (auto it = lookups.currencies.constBegin(); it != lookups.currencies.constEnd(); ++it)
        currencyByText.insert(it.value() + it.key(), it.key());
    // A text outside this table yields an empty key, and checkOverseasOrder refuses an order
    // without a tax payer. The certificate table below gives an empty type in the same way.
    const QMap<QString, QString> taxPayers = {{QStringLiteral("寄方付"), QStringLiteral("1")},
                                              {QStringLiteral("到方付"), QStringLiteral("2")},
                                              {QStringLiteral("第三方付"), QStringLiteral("3")}};
    const QMap<QString, QString> certificates = {
        {QStringLiteral("身份证"), QStringLiteral("ID")},
        {QStringLiteral("护照"), QStringLiteral("PASSPORT")}};
    const bool english = lookups.language == GlobalData::Language_English;

    convertImportRows(rows, tpl->startRow, orders, [&](const QVariantList &row) {
        // Shared by all text() calls of the row and overwritten by each of them. It must be tested
        // before the next text() call, or the answer belongs to another field.
        bool fromDefault = false;
        // The value of a field and whether the template's default gave it
        // (the default is then the stored key, not a name).
        auto text = [&](int field) {
            fromDefault = false;
            // Standard rows return here with fromDefault still false, so the branches that take a
            // stored key run only for the template parser.
            if (standard)
                return importCellText(
                    ImportColumnFrame::cellByTitle(standardTitles().at(field), row, header));
            return importCellText(frame.value(field, row, false, &fromDefault));
        };
        std::unique_ptr<OrderRecord> order = OrderRecord::createComplete();
        OrderRecord &o = *order;
        OrderAddressRecord &de = *o.sender;
        OrderAddressRecord &re = *o.receiver;
        OrderServiceRecord &service = *o.service;
        auto cleanField = [&](int field, const QString &raw) {
            return cleanImportField(o, standard ? standardTitles().at(field)
                                                : frame.titleMap().value(field),
                                    raw);
        };

        de.company = text(SenderCompany);
        de.contact = text(SenderName);
        de.tel = cleanField(SenderTel, text(SenderTel));
        const QString senderCountry = text(SenderCountry);
        // A default is a country code, so the shown name is searched from it; a cell holds the
        // name, and the code is searched instead.
        if (fromDefault && !senderCountry.isEmpty()) {
            de.country = senderCountry;
            de.countryText = countryNameOf(countries, senderCountry);
        } else {
            // Only the sender falls back to mainland China on an empty cell. An empty receiver
            // country stays empty, so that the blank row test below can see it.
            de.countryText = senderCountry.isEmpty() ? QStringLiteral("中国内地") : senderCountry;
            const int paren = de.countryText.indexOf(QLatin1Char('('));
            // In the English interface a bracketed addition is cut off for the lookup only:
            // "Japan(JP)" is searched as "Japan", while countryText keeps the whole text.
            const QString lookup =
                english && paren >= 0 ? de.countryText.left(paren) : de.countryText;
            de.country = countries.value(lookup);
        }
        de.address = text(SenderAddress);
        de.postCode = text(SenderPostCode);
        de.mail = text(SenderMail);
        de.taxNo = text(SenderTaxNo);
        de.address = cleanField(SenderAddress, de.address);
        // Copied after the cleaning, so both address fields hold the same cleaned text. The
        // receiver's address is treated alike.
        de.fullAddress = de.address;
        re.company = text(ReceiverCompany);
        re.contact = text(ReceiverName);
        re.tel = cleanField(ReceiverTel, text(ReceiverTel));
        re.address = text(ReceiverAddress);
        const QString receiverCountry = text(ReceiverCountry);
        if (fromDefault && !receiverCountry.isEmpty()) {
            re.country = receiverCountry;
            re.countryText = countryNameOf(countries, receiverCountry);
        } else {
            re.countryText = receiverCountry;
            re.country = countries.value(receiverCountry);
        }
        re.postCode = text(ReceiverPostCode);
        re.mail = text(ReceiverMail);
        re.taxNo = text(ReceiverTaxNo);
        const QString cert = text(CertType);
        re.certType = fromDefault ? cert : certificates.value(cert);
        re.certNo = text(CertNo);
        re.address = cleanField(ReceiverAddress, re.address);
        re.fullAddress = re.address;
        o.itemName = cleanField(ItemName, text(ItemName));
        const QString origin = text(ItemOrigin);
        service.itemOrigin = fromDefault ? origin : countries.value(origin);
        const QString currency = text(Currency);
        // The order stores the currency's name, not its code. A default holds the code and is
        // searched backwards; a cell holds code and name and goes through currencyByText.
        service.currency = fromDefault ? countryNameOf(lookups.currencies, currency)
                                       : currencyByText.value(currency);
        o.itemId = text(ItemCode);
        // Full-width commas become plain ones, so "2，3" is stored as "2,3"; the price gets the
        // same treatment.
        o.itemCount = text(ItemCount).replace(QStringLiteral("，"), QStringLiteral(","));
        o.itemUnit = text(ItemUnit);
        o.itemPrice = text(ItemPrice).replace(QStringLiteral("，"), QStringLiteral(","));
        o.itemAttr = text(ItemAttr);
        o.parcelQuantity = importParcelCount(text(ParcelCount));
        // When the default sender was taken, the country code is derived again from its country
        // name, as the code found above belonged to the row's own text.
        if (lookups.takeDefaultSender(*tpl, de))
            de.country = countries.value(de.countryText);
        // Names and companies are cleaned only after the default sender had its turn, so the
        // cleaning sees the final sender values.
        de.contact = cleanField(SenderName, de.contact);
        re.contact = cleanField(ReceiverName, re.contact);
        de.company = cleanField(SenderCompany, de.company);
        re.company = cleanField(ReceiverCompany, re.company);

        const QString businessText = text(BusinessType);
        // A default is the type's number as text. A cell's name is compared exactly with the known
        // types, and without a match this step leaves expressType as it was.
        if (fromDefault) {
            o.expressType = businessText.trimmed();
        } else {
            for (auto it = lookups.overseasBusinessTypes.constBegin();
                 it != lookups.overseasBusinessTypes.constEnd(); ++it) {
                if (it.value() == businessText) {
                    o.expressType = QString::number(it.key());
                    break;
                }
            }
        }
        const QString pay = text(PayMethod);
        if (fromDefault) {
            o.payMethod = pay.trimmed();
        } else if (!pay.isEmpty()) {
            // An unknown name becomes "0", while an empty cell leaves the field as created. The
            // two cases part again below, where "0" is kept for standard rows only.
            o.payMethod = QStringLiteral("0");
            for (auto it = lookups.payMethodNames.constBegin();
                 it != lookups.payMethodNames.constEnd(); ++it) {
                if (it.value() == pay) {
                    o.payMethod = QString::number(it.key());
                    break;
                }
            }
        }
        // For the template parser "0" means no payment method, whether it came from an unknown
        // name or a default. Cleared, it counts as empty in the blank row test and in
        // checkOverseasOrder.
        if (!standard && o.payMethod == QLatin1String("0"))
            o.payMethod.clear();
        // A filled third-party card column wins over the ordinary monthly card column.
        if (standard) {
            const QString third = importCellText(
                ImportColumnFrame::cellByTitle(QStringLiteral("第三方付月结卡号"), row, header));
            o.payCard = third.isEmpty() ? importCellText(
                            ImportColumnFrame::cellByTitle(QStringLiteral("月结卡号"), row, header))
                                        : third;
        } else {
            o.payCard = text(MonthlyCard);
        }
        // Runs after the payment method is settled. Method "1" gets the default card in both
        // modes, method "4" only from the template parser; other methods keep the blank.
        if (o.payCard.trimmed().isEmpty()) {
            if (o.payMethod == QLatin1String("1"))
                o.payCard = lookups.defaultCard;
            else if (o.payMethod == QLatin1String("4"))
                o.payCard = standard ? QString() : lookups.defaultCard;
        }
        o.orderId = text(OrderId);
        o.allWaybillNo = text(WaybillNo);
        // The first number leads: "A,B,C" gives waybillNo "A", and allWaybillNo keeps all three.
        o.waybillNo = o.allWaybillNo.section(QLatin1Char(','), 0, 0);
        o.senderRemark = cleanField(SenderRemark, text(SenderRemark));
        o.actualWeight = text(Weight);
        if (o.actualWeight.toDouble() <= 0)
            o.actualWeight = QStringLiteral("0.00");
        o.codFee = text(CodFee);
        o.codCardNo = text(CodCard);
        o.insureFee = text(InsureFee);
        o.cargoLength = text(Length);
        o.cargoWidth = text(Width);
        o.cargoHeight = text(Height);
        o.orderSource = QStringLiteral("1");
        o.printStatus = 0;
        // 1 when both ends are home regions, otherwise 2. CN to HK gives 1, CN to JP gives 2, and
        // so does a country that could not be resolved.
        o.waybillOrderFlow = isHomeRegion(de.country) && isHomeRegion(re.country) ? 1 : 2;
        o.createTime = clockStampText();
        const QString taxPayer = text(TaxPayer);
        service.taxPayType = fromDefault ? taxPayer : taxPayers.value(taxPayer);
        service.taxAccount = text(TaxAccount);
        service.declarationBatch = text(DeclarationBatch);
        service.signConfirm = text(SignConfirm);
        o.isReturnReceipt = text(SignBack);
        // A cell saying "出口正式报关" gives "2", any other text "1", and an empty cell stays empty.
        const QString customs = text(CustomsService);
        if (fromDefault)
            service.customsService = customs;
        else if (customs.isEmpty())
            service.customsService.clear();
        else
            service.customsService = customs == QStringLiteral("出口正式报关")
                                         ? QStringLiteral("2")
                                         : QStringLiteral("1");
        // Needs expressType from above, because the zone's id is looked up for the business type.
        // A blank default also goes through the lookup.
        QString zone = text(WarmZone);
        if (fromDefault && !zone.trimmed().isEmpty()) {
            service.warmZone = zone.trimmed();
        } else {
            service.warmZone =
                lookups.warmZoneId(o.expressType, zone, businessText.simplified());
        }

        // Must follow the goods fields, which are read from the record.
        o.itemText = importGoodsSummary(o, true);
        // The row counts as blank when none of these is filled. The sender is not asked, because
        // even an empty row gives it a country text and perhaps the default sender. A template
        // default for, say, the business type keeps the row.
        if (re.contact.isEmpty() && re.tel.isEmpty() && re.address.isEmpty() && re.country.isEmpty()
            && o.itemName.isEmpty() && o.expressType.isEmpty() && o.payMethod.isEmpty())
            return std::unique_ptr<OrderRecord>();
        // The sender may be in any home region, Hong Kong included. The payer is 2 for methods "1"
        // and "4" on such orders and 0 for everything else.
        const bool intoHongKong = re.country == QLatin1String("HK") && isHomeRegion(de.country);
        o.hkRemoteFeePayer =
            (o.payMethod == QLatin1String("1") || o.payMethod == QLatin1String("4")) && intoHongKong
                ? 2
                : 0;
        return order;
    });
    // True says that the workbook was readable, not that it held orders: rows that were all blank
    // end here too.
    return true;
}

} // namespace

bool parseStandardOverseasRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                               const ImportLookups &lookups, ImportOrders &orders, QString &error)
{
    return parseOverseas(rows, tpl, lookups, orders, error, true);
}

bool parseOverseasRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                       const ImportLookups &lookups, ImportOrders &orders, QString &error)
{
    return parseOverseas(rows, tpl, lookups, orders, error, false);
}
