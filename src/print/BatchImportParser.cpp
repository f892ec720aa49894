/*
 * Turns workbook rows into order records through the column mapping of an import template.
 * parseDomesticRows() first checks the whole file: template present, titles found, enough mapped
 * fields, at least one data row. Then it hands convertImportRows() a callback that builds one
 * order per row. Inside it a layout-A field number goes through fieldOfLayout() to the template's
 * own number, ImportColumnFrame picks the cell or default, and importCellText() makes it text.
 * Steps within a row depend on each other: the business type can force the payment method, which
 * in turn decides the card.
 */
#include "BatchImportParser.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QSet>

#include "common/ClientLog.h"
#include "common/ExcelHeaderMap.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "platform/ClockStamp.h"

namespace {

const QString kMonthlyCard = QStringLiteral("月结卡号");
const QString kThirdPartyCard = QStringLiteral("第三方付月结卡号");

// A workbook date: a number is a serial day as spreadsheets count them
// (day 1 = 1900-01-01, with the phantom 1900-02-29 counted), a date value
// itself, a text the text as read.
QString importDateText(const QVariant &value)
{
    // Numeric cells are handled before importCellText() is reached, since that would return the
    // serial number itself as text. An invalid value passes both type tests and ends as an empty
    // string.
    if (value.type() == QVariant::Double || value.type() == QVariant::Int
        || value.type() == QVariant::LongLong) {
        // The cast drops the time of day: 45292.75 becomes 45292, which gives 2024-01-01.
        const qint64 days = static_cast<qint64>(value.toDouble());
        // Zero, negative numbers and a bare time such as 0.5 name no day, so they read as no date.
        if (days <= 0)
            return QString();
        // Starting from 1899-12-30 absorbs the phantom leap day for later dates: serial 61 gives
        // 1900-03-01.
        return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return importCellText(value);
}

} // namespace

QString importGoodsSummary(const OrderRecord &r, bool withUnit)
{
    // Empty parts vanish together with their brackets: name "Tea", code "A1", all else empty,
    // gives "Tea[A1]*1".
    auto b = [](const QString &x) {
        return x.isEmpty() ? QString() : QLatin1Char('[') + x + QLatin1Char(']');
    };
    return r.itemName + b(r.itemId) + b(r.itemAttr) + b(r.itemNo) + b(r.itemPrice)
           + (withUnit ? b(r.itemUnit) : QString()) + QLatin1Char('*')
           + (r.itemCount.isEmpty() ? QStringLiteral("1") : r.itemCount);
}

QString importCellText(const QVariant &value)
{
    if (value.type() == QVariant::Double) {
        const double number = value.toDouble();
        // The 'f' format avoids exponents and the shortest precision adds no noise digits:
        // 13800138000.0 reads "13800138000" and 0.1 reads "0.1".
        return QString::number(number, 'f', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

int importParcelCount(const QString &text)
{
    bool ok = false;
    const double parcels = text.trimmed().toDouble(&ok);
    return ok && parcels > -2147483648.0 && parcels < 2147483648.0 ? static_cast<int>(parcels) : 0;
}

ImportColumnFrame::ImportColumnFrame(const QVector<const QVector<sColumnMapping> *> &lists,
                                     const QMap<int, QString> &header)
{
    // Tracks titles already listed. A title stays in m_titleList even when a later entry takes
    // over its field number, so parseDomesticRows() still looks for it in the header.
    QSet<QString> seen;
    for (const QVector<sColumnMapping> *list : lists) {
        for (const sColumnMapping &entry : *list) {
            m_columns[entry.fieldIndex] = entry.columnIndex;
            m_titles[entry.fieldIndex] = entry.columnTitle;
            m_defaults[entry.fieldIndex] = entry.defaultField;
            if (!entry.columnTitle.isEmpty() && !seen.contains(entry.columnTitle)) {
                seen.insert(entry.columnTitle);
                m_titleList << entry.columnTitle;
            }
        }
    }
    // QMap iterates by ascending key, so each title's columns are collected from left to right.
    // The first() and last() calls below rely on that order.
    for (auto it = header.constBegin(); it != header.constEnd(); ++it)
        m_headerColumns[it.value()] << it.key();

    // The columns depend on the header only: resolve them once.
    for (auto it = m_titles.constBegin(); it != m_titles.constEnd(); ++it) {
        const QString &title = it.value();
        // Untitled fields get no column entry; value() answers them from the default before it
        // looks at columns.
        if (title.isEmpty())
            continue;
        int first = -1;
        int last = -1;
        const QVector<int> columns = m_headerColumns.value(title);
        // A title found in columns 3 and 8 gives first 3 and last 8; one found only in column 3
        // gives 3 for both.
        if (!columns.isEmpty()) {
            first = columns.first();
            last = columns.size() > 1 ? columns.last() : first;
        } else if (title.contains(kMonthlyCard)) {
            // The fallback uses one column for both maps, so the last flag makes no difference for
            // a card field found this way.
            const QVector<int> fallback = m_headerColumns.contains(kThirdPartyCard)
                                              ? m_headerColumns.value(kThirdPartyCard)
                                              : m_headerColumns.value(kMonthlyCard);
            if (!fallback.isEmpty())
                first = last = fallback.first();
        }
        // A titled field without a column is stored as -1, which value() reports as an invalid
        // value instead of the default.
        m_first[it.key()] = first;
        m_last[it.key()] = last;
    }
}

QVariant ImportColumnFrame::value(int fieldIndex, const QVariantList &row, bool last,
                                  bool *fromDefault) const
{
    if (fromDefault)
        *fromDefault = false;
    const auto title = m_titles.constFind(fieldIndex);
    if (title == m_titles.constEnd())
        return QVariant();
    // A field without a title is a constant of the template: each row gets the default, whatever
    // its cells hold.
    if (title.value().isEmpty()) {
        if (!m_defaults.contains(fieldIndex))
            return QVariant();
        if (fromDefault)
            *fromDefault = true;
        return QVariant(m_defaults.value(fieldIndex));
    }
    const int column = last ? m_last.value(fieldIndex, -1) : m_first.value(fieldIndex, -1);
    if (column < 0)
        return QVariant();
    // A row that ends before the mapped column counts as having an empty cell there, so it takes
    // the default just like a blank one.
    const QVariant cell = column < row.size() ? row.at(column) : QVariant(QString());
    if (importCellText(cell).isEmpty()) {
        if (fromDefault)
            *fromDefault = true;
        return QVariant(m_defaults.value(fieldIndex));
    }
    // The cell keeps its original type, which importDateText() needs to tell a serial day or a
    // date from plain text.
    return cell;
}

QVariant ImportColumnFrame::cellByTitle(const QString &title, const QVariantList &row,
                                        const QMap<int, QString> &header)
{
    for (auto it = header.constBegin(); it != header.constEnd(); ++it) {
        // The first matching column settles the search: if the row is too short for it, later
        // columns with the same title are not tried.
        if (it.value() == title)
            return it.key() < row.size() ? row.at(it.key()) : QVariant();
    }
    return QVariant();
}

// Parsing code names fields by layout-A numbers only; this is the one place that knows the second
// numbering. A new field or layout must be reflected here, or the cells after it shift.
int fieldOfLayout(int a, int sysTemplate)
{
    const bool layoutA = sysTemplate == 0 || sysTemplate == 2 || sysTemplate == 9;
    if (layoutA)
        return a;
    if (a <= 11)
        return a;
    // -1 marks a field the other layout lacks. Callers must test for it before using it as a
    // template number.
    if (a <= 14 || a == 40)
        return -1;
    // Three fields (12 to 14) are gone by now, so SenderRemark moves from 15 to 12 and Overweight
    // from 39 to 36.
    if (a <= 39)
        return a - 3;
    // Past field 40 a fourth number is missing, so Length moves from 41 to 37.
    return a - 4;
}

const QStringList &optionalImportTitles()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. These
    // titles act as one group: parseDomesticRows() skips all their fields when one mapped title is
    // absent.
    static const QStringList titles = {
        QStringLiteral("扩展字段5"),    QStringLiteral("温区"),
        QStringLiteral("签单返还范本"), QStringLiteral("保鲜服务"),
        QStringLiteral("KEJ基础"),      QStringLiteral("KEJ尊享"),
        QStringLiteral("是否到付优惠"), QStringLiteral("到付优惠月结卡号")};
    return titles;
}

bool parseDomesticRows(ImportRows &rows, const ImportTemplateCopy *tpl,
                       const ImportLookups &lookups, ImportOrders &orders, QString &error)
{
    using namespace DomesticField;
    if (!tpl) {
        error = QCoreApplication::translate("OrderBatchImportDialog",
                                            "找不到用户所选模板信息，请尝试更换模板！");
        return false;
    }
    // This may add rows, so it has to run before the row count is compared with startRow below.
    QMap<int, QString> header = buildExcelHeaderMap(rows, tpl->startRow);
    const ImportColumnFrame frame({&tpl->mustMatch, &tpl->mustNotMatch, &tpl->customDefine},
                                  header);

    bool optionalMissing = false;
    for (const QString &title : frame.titleList()) {
        if (frame.headerHas(title))
            continue;
        if (optionalImportTitles().contains(title)) {
            // One missing title is enough: the flag later skips the whole optional block for each
            // row, including the titles that were found.
            optionalMissing = true;
            continue;
        }
        // A missing card title is no error, because the frame has already tried its fallback
        // columns. If those are absent too, the card reads as empty and the row may take the
        // default card.
        if (title.contains(kMonthlyCard))
            continue;
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[批量导入] 找不到模板列名: %1").arg(title));
        error = QCoreApplication::translate(
                    "OrderBatchImportDialog",
                    "从导入文件中没有找到 %1 这一列, 请尝试更换模板或导入文件！")
                    .arg(title);
        return false;
    }
    // Counts distinct field numbers, not entries: two entries for the same field count once.
    if (frame.columnMap().size() < 10) {
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("[批量导入] 模板查找失败！"));
        error = QCoreApplication::translate(
            "OrderBatchImportDialog", "所选模板不符合系统要求的必须匹配列数，请尝试更新模板！");
        return false;
    }
    // With startRow 3 the sheet needs at least four rows. All whole-file checks end here, before
    // orders is touched.
    if (rows.size() <= tpl->startRow) {
        CLIENT_LOG(
            "错误", LogModule::kPrint,
            QStringLiteral("[批量导入] 数据总行数小于开始读取行，总行数： %1").arg(rows.size()));
        error = QCoreApplication::translate("OrderBatchImportDialog", "导入的文件没有数据可读！");
        return false;
    }

    const int sys = tpl->sysTemplate;
    // Where sender and receiver columns share a title, the sender reads the first and the receiver
    // the last. Only the receiver's name and phone are read this way.
    const bool lastReceiver = sys == 0 || sys == 1;
    const bool weightPair =
        lookups.printTemplateKeys.contains(QStringLiteral("wmz_210_mother_bill_01"));
    const bool signBack = lookups.hasFeature(GlobalData::Feature_SignBack);

    convertImportRows(rows, tpl->startRow, orders, [&](const QVariantList &row) {
        auto value = [&](int a, bool last = false) {
            const int field = fieldOfLayout(a, sys);
            // A field the layout lacks gives an invalid value, which text() turns into an empty
            // string.
            return field < 0 ? QVariant() : frame.value(field, row, last);
        };
        auto text = [&](int a, bool last = false) { return importCellText(value(a, last)); };
        // Tells whether the layout has the field at all, not whether the template maps it or the
        // cell is filled.
        auto has = [&](int a) { return fieldOfLayout(a, sys) >= 0; };

        std::unique_ptr<OrderRecord> order = OrderRecord::createComplete();
        OrderRecord &o = *order;
        OrderAddressRecord &de = *o.sender;
        OrderAddressRecord &re = *o.receiver;
        OrderServiceRecord &service = *o.service;
        auto cleanField = [&](int a, const QString &raw) {
            // The title map is keyed by the template's own numbers, so the layout-A number must be
            // converted before the lookup.
            return cleanImportField(o, frame.titleMap().value(fieldOfLayout(a, sys)), raw);
        };

        de.contact = text(SenderName);
        de.tel = cleanField(SenderTel, text(SenderTel));
        de.address = cleanField(SenderAddress, text(SenderAddress));
        de.fullAddress = de.address;
        re.contact = text(ReceiverName, lastReceiver);
        re.tel = cleanField(ReceiverTel, text(ReceiverTel, lastReceiver));
        re.address = cleanField(ReceiverAddress, text(ReceiverAddress));
        re.fullAddress = re.address;
        // A row without receiver name, address and phone yields no order. Template defaults count
        // as content here, since text() has already applied them.
        if (re.contact.isEmpty() && re.address.isEmpty() && re.tel.isEmpty())
            return std::unique_ptr<OrderRecord>();
        o.itemName = cleanField(ItemName, text(ItemName));
        o.parcelQuantity = importParcelCount(importCellText(value(ParcelCount)));

        // Runs before the names are cleaned, so it gets the sender name as read from the sheet.
        lookups.takeDefaultSender(*tpl, de);
        de.contact = cleanField(SenderName, de.contact);
        re.contact = cleanField(ReceiverName, re.contact);

        const QString businessText = text(BusinessType).simplified();
        if (!businessText.isEmpty()) {
            // The map goes from number to name, so the search runs over its values. The match is
            // exact, and the first entry with that name wins.
            for (auto it = lookups.businessTypes.constBegin();
                 it != lookups.businessTypes.constEnd(); ++it) {
                if (it.value() == businessText) {
                    o.expressType = QString::number(it.key());
                    break;
                }
            }
            // An unknown name falls back to the template's default: "5" gives "5", while an empty
            // or non-numeric default gives "1".
            if (o.expressType.isEmpty()) {
                bool ok = false;
                const int fallback =
                    frame.defaultOf(fieldOfLayout(BusinessType, sys)).trimmed().toInt(&ok);
                // The default 0 is the editor's empty item: no business type,
                // which the check refuses ("业务类型为空。").
                if (!ok)
                    o.expressType = QStringLiteral("1");
                else if (fallback != 0)
                    o.expressType = QString::number(fallback);
            }
        }

        const int payField = fieldOfLayout(PayMethod, sys);
        // With a column the cell holds a display name that must be translated into a code; without
        // one the text is taken as the code itself.
        if (frame.hasColumn(payField)) {
            const QString name = text(PayMethod).simplified();
            QString code;
            for (auto it = lookups.payMethodNames.constBegin();
                 it != lookups.payMethodNames.constEnd(); ++it) {
                if (it.value() == name) {
                    code = QString::number(it.key());
                    break;
                }
            }
            // An unknown name takes the default's number. A default that is no number reads as 0,
            // which becomes an empty method on the next step and is refused by
            // checkDomesticOrder().
            if (code.isEmpty())
                code = QString::number(frame.defaultOf(payField).trimmed().toInt());
            o.payMethod = code == QLatin1String("0") ? QString() : code;
        } else {
            o.payMethod = text(PayMethod);
        }
        // Type 151 overrides whatever the sheet says. This has to come before the card is chosen,
        // because that choice depends on payMethod.
        if (o.expressType == QLatin1String("151"))
            o.payMethod = QStringLiteral("1");

        o.payCard = text(MonthlyCard);
        // A blank card is replaced by the default only for method "1". For "4" it is emptied, so
        // checkCards() refuses the order instead of billing another card.
        if (o.payCard.trimmed().isEmpty()) {
            if (o.payMethod == QLatin1String("1"))
                o.payCard = lookups.defaultCard;
            else if (o.payMethod == QLatin1String("4"))
                o.payCard.clear();
        }

        // Tabs lie outside the range isCode128B() accepts, so one left in the cell would get the
        // order refused.
        o.orderId = text(OrderId).remove(QLatin1Char('\t'));
        // Only layout A has the three waybill fields; for other templates the order's values are
        // left alone.
        if (has(WaybillNo)) {
            const QString main = text(WaybillNo);
            const QString children = text(ChildWaybillNo);
            QStringList parts;
            if (!main.isEmpty())
                parts << main;
            if (!children.isEmpty())
                parts << children;
            // Main "A1" with children "B1，B2" gives "A1,B1,B2": the full-width comma is replaced
            // so that the list has one separator. waybillNo keeps the main number alone.
            o.allWaybillNo =
                parts.join(QLatin1Char(',')).replace(QStringLiteral("，"), QStringLiteral(","));
            o.returnTrackingNo = text(ReturnTrackingNo);
            o.waybillNo = main;
        }
        o.senderRemark = cleanField(SenderRemark, text(SenderRemark));
        o.itemCount = cleanField(ItemCount, text(ItemCount)).replace(QStringLiteral("，"), QStringLiteral(","));

        const QString weight = text(Weight);
        if (weightPair) {
            // "5；3" gives chargeable 5 and actual 3, and a lone "3" is the actual weight. split()
            // returns at least one part even for empty text, so at(0) is valid.
            const QStringList parts = weight.split(QStringLiteral("；"));
            if (parts.size() == 1) {
                o.actualWeight = parts.at(0);
            } else {
                o.chargeableWeight = parts.at(0);
                o.actualWeight = parts.at(1);
            }
            // Empty, unreadable or non-positive weights become "0.00" in this mode. In the other
            // branch the text is kept for checkDomesticOrder() to judge.
            if (o.chargeableWeight.toDouble() <= 0)
                o.chargeableWeight = QStringLiteral("0.00");
            if (o.actualWeight.toDouble() <= 0)
                o.actualWeight = QStringLiteral("0.00");
        } else {
            o.actualWeight = weight;
        }
        o.codFee = text(CodFee);
        o.codCardNo = text(CodCard);
        o.insureFee = text(InsureFee);
        // The sheet's company is only a fallback for one already present on the sender; cleaning
        // follows so that it covers both sources.
        if (de.company.isEmpty())
            de.company = text(SenderCompany);
        re.company = text(ReceiverCompany);
        de.company = cleanField(SenderCompany, de.company);
        re.company = cleanField(ReceiverCompany, re.company);
        o.itemAttr = text(ItemAttr);
        o.itemId = text(ItemCode);
        o.itemPrice = text(ItemPrice).replace(QStringLiteral("，"), QStringLiteral(","));
        o.itemNo = text(ItemNo);
        o.isReturnReceipt = text(ReturnReceipt);
        // Passes the raw value, not text(), so that date cells and serial days are still
        // recognisable.
        o.deliveryDate = importDateText(value(DeliveryDate));
        o.deliveryTime = text(DeliveryTime);
        o.isSelfPickup = text(SelfPickup);
        o.isPolicy = text(Policy);
        o.isBill = text(Bill);
        o.isFragile = text(Fragile);
        o.fragileFee = text(FragileFee);
        o.isPwdSign = text(PwdSign);
        o.standardPack = text(StandardPack);
        o.individualityPack = text(IndividualPack);
        // Only an exact "Y" becomes "1", the one non-empty value checkDomesticOrder() accepts
        // here.
        o.isOverweight = text(Overweight) == QLatin1String("Y") ? QStringLiteral("1") : QString();
        if (has(DoubleDelivery)) {
            const QString two = text(DoubleDelivery);
            // "Y" becomes "2", the code the permission and exclusivity rules in
            // checkDomesticOrder() test for; other text is kept.
            o.specialDeliveryTypeCode = two == QLatin1String("Y") ? QStringLiteral("2") : two;
        }
        o.cargoLength = text(Length);
        o.cargoWidth = text(Width);
        o.cargoHeight = text(Height);
        o.custField1 = text(Custom1);
        o.custField2 = text(Custom2);
        o.custField3 = text(Custom3);
        o.custField4 = text(Custom4);

        if (!optionalMissing) {
            o.custField5 = text(Custom5);
            // Needs expressType, so the business type must already be settled.
            service.warmZone = lookups.warmZoneId(o.expressType, text(WarmZone), businessText);
            if (o.isReturnReceipt == QLatin1String("Y") && signBack && lookups.signbackKeys)
                service.podModelAddress = lookups.signbackKeys(text(SignbackSample));
            service.freshService = text(Fresh) == QLatin1String("Y");
            // Stored as text because checkDomesticOrder() compares with the literal "true" when it
            // counts exclusive services.
            service.kejBasic = text(KejBasic) == QLatin1String("Y") ? QStringLiteral("true")
                                                                    : QStringLiteral("false");
            service.kejPlus = text(KejPlus) == QLatin1String("Y") ? QStringLiteral("true")
                                                                  : QStringLiteral("false");
            service.topayPreferential = text(TopayPreferential) == QLatin1String("Y");
            service.topayPreferentialCustcode = text(TopayCard);
        }

        o.orderSource = QStringLiteral("1");
        o.printStatus = 0;
        o.createTime = clockStampText();
        // Must follow the item fields above, since the summary is built from the order itself.
        o.itemText = importGoodsSummary(o, false);
        o.hkRemoteFeePayer = 0;
        return order;
    });
    return true;
}
