// The print data of one label: sections 0 to 4, 6 and 7 (numbers, parties,
// goods, remarks) with the template's masks applied, section 5 from
// LabelFees.cpp, and sections 8 to 14 (route label, traceability, peak
// control, stub, customs data, codes, extras), which are never masked.

#include "LabelPrintDataBuilder.h"

#include "LabelDigest.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace labeldata {

QString maskName(const QString &name)
{
    // An empty name still becomes "*".
    return name.left(1) + QLatin1Char('*');
}

QString maskAddress(const QString &address)
{
    // The last four characters give way to four stars, so a 10-character address keeps its first
    // 6. One shorter than four characters keeps its text and gets the stars behind it.
    return (address.size() >= 4 ? address.left(address.size() - 4) : address)
           + QStringLiteral("****");
}

QString maskPhone(const QString &phone)
{
    if (phone.size() <= 2)
        return phone;
    // (length - 4) / 2 truncates toward zero: a 3-character phone starts at 0.
    QString masked = phone;
    // With 11 digits, (11 - 4) / 2 = 3, so positions 3 to 6 are starred and three digits stay in
    // front and four behind. At 3 characters the replaced length is cut at the end of the text,
    // and the result is "****".
    return masked.replace((int(phone.size()) - 4) / 2, 4, QStringLiteral("****"));
}

QString hiddenAddress()
{
    return QStringLiteral("**省**市**区**街道*号");
}

QBitArray workingHideBits(const QBitArray &templateBits, int payMethod, int orderFlow)
{
    // Works on a copy, so the template's bits stay as they are for the next label. Growing to 40
    // adds cleared bits and makes testBit() valid for every number up to 39, which the callers
    // rely on.
    QBitArray bits = templateBits;
    if (bits.size() < 40)
        bits.resize(40);
    // Bits 0, 1, 2 and 12 are the sender's name, address, phone and company masks. With pay method
    // 3 the sender is therefore shown, although bit 32, which hides the whole address, is left as
    // the template has it.
    if (payMethod == 3) {
        for (int bit : {0, 1, 2, 12})
            bits.clearBit(bit);
    }
    // For a non-zero order flow the masks below 35 are dropped, except 19, which hides the
    // business name. Bits from 35 up survive, among them 36 to 39, which choose the logo kind.
    if (orderFlow != 0) {
        for (int bit = 0; bit < 40; ++bit) {
            if (bit != 19 && bit < 35)
                bits.clearBit(bit);
        }
    }
    return bits;
}

} // namespace labeldata

using namespace labeldata;

namespace {

// Raises a count kept as decimal text.
void raise(QString &count)
{
    // toInt() gives 0 for empty text or text that is no number, so a fresh count becomes "1".
    count = QString::number(count.toInt() + 1);
}

int configNumber(const QJsonObject &config, const char *key)
{
    // A missing key, a string or a boolean reads as 0, so a switch is on only when the JSON holds
    // a non-zero whole number.
    return config.value(QLatin1String(key)).toInt(0);
}

// The sign-back requirement text of a sign-back label.
QString signBackRequirement(const PrintOrderRow &row, const QJsonObject &config)
{
    const int flow = row.number(QStringLiteral("waybill_order_flow"));
    const QString inspection = row.text(QStringLiteral("reserved_field8"));
    auto append = [&config](QString &text, const char *key, const QString &part) {
        if (configNumber(config, key) != 0)
            text += part;
    };
    // Flow 0 takes its parts from the general switches, and flow 1 chooses by the country pair.
    // Any other flow gets an empty text, without even this heading.
    QString text = QStringLiteral("签回单操作要求：");
    if (flow == 0) {
        append(text, "isSign", QStringLiteral("签名，"));
        append(text, "isStamp", QStringLiteral("盖章，"));
        append(text, "isIdCopy", QStringLiteral("收取身份证复印件，"));
        append(text, "isRegisterIdentity", QStringLiteral("登记身份证号，"));
        append(text, "otherInfo",
               QStringLiteral("其他:") + config.value(QStringLiteral("remark")).toString()
                   + QStringLiteral("，"));
        if (!inspection.isEmpty())
            text += QStringLiteral("验货服务，");
        // The parts end in a full-width comma, and the last one is taken off here. With no part
        // chosen the text still ends in the heading's colon and is left alone. This has to precede
        // the service line below, which would otherwise hide the comma.
        if (text.endsWith(QChar(0xFF0C)))
            text.chop(1);
        if (!inspection.isEmpty())
            text += QStringLiteral("\n增值服务信息：验货服务费5元");
        return text;
    }
    if (flow == 1) {
        const QString from = row.text(QStringLiteral("de_country"));
        const QString to = row.text(QStringLiteral("re_country"));
        // From CN to TW, MO or HK the general switches apply. Within MO or within HK the separate
        // ZhHk switches decide. Any other pair leaves the heading by itself.
        if (from == QLatin1String("CN")
            && (to == QLatin1String("TW") || to == QLatin1String("MO")
                || to == QLatin1String("HK"))) {
            append(text, "isSign", QStringLiteral("签名，"));
            append(text, "isStamp", QStringLiteral("盖章，"));
            append(text, "isIdCopy", QStringLiteral("收取身份证复印件，"));
            append(text, "isRegisterIdentity", QStringLiteral("登记身份证号，"));
        } else if (from == to && (from == QLatin1String("MO") || from == QLatin1String("HK"))) {
            append(text, "isSignZhHk", QStringLiteral("签名，"));
            append(text, "isStampZhHk", QStringLiteral("盖章，"));
            append(text, "isRegisterIdentityZhHk", QStringLiteral("登记身份证号，"));
            append(text, "isCollectStubZhHk", QStringLiteral("收取派件存根"));
        }
        return text;
    }
    return QString();
}

// Peak control: "2" within a day of the commit time for "2:" codes, "3" for
// "3:" codes.
QString peakControl(const PrintOrderRow &row)
{
    const QString code = row.text(QStringLiteral("nqpRemark"));
    if (code.startsWith(QLatin1String("2:"))) {
        const QDateTime commit = QDateTime::fromString(row.text(QStringLiteral("commit_time")),
                                                       QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!commit.isValid())
            return QString();
        // The unsigned conversion also rules out a commit time in the future: -1 second becomes
        // 4294967295, far above the limit. Exactly 86400 seconds still counts as within the day.
        const quint32 elapsed = quint32(commit.secsTo(Clock::now()));
        return elapsed <= 86400u ? QStringLiteral("2") : QString();
    }
    if (code.startsWith(QLatin1String("3:")))
        return QStringLiteral("3");
    return QString();
}

struct LabelContext
{
    // Filled step by step in buildLabelPrintData and then passed read-only to the section
    // functions. On a sign-back label labelWaybillNo and mainWaybillNo both stay empty.
    int labelIndex = 0;
    bool signBackLabel = false;
    QString labelWaybillNo;
    QString mainWaybillNo;
    QString returnTrackingNo; // as read
    QString printText;        // print_txt of the express type
    int expressType = 0;
    QString printLabel; // of the label's first check record
};

QVariantList routeSection(const LabelDataState &state, const PrintOrderRow &row,
                          const LabelContext &label)
{
    // A sign-back label is looked up by its return number. If that is missing too, lookup is
    // empty, no route is searched, and the fallbacks below fill what they can.
    const QString lookup = label.signBackLabel && !label.returnTrackingNo.isEmpty()
                               ? label.returnTrackingNo
                               : label.labelWaybillNo;
    QString values[12];
    bool found = false;
    if (!lookup.isEmpty()) {
        // What the order service answered for this run first: the file may
        // not have taken it (another program held it a moment).
        const auto fetched = state.fetchedRoutes.constFind(lookup);
        if (fetched != state.fetchedRoutes.cend()) {
            static const QStringList names = {
                QStringLiteral("proCode"),          QStringLiteral("destRouteLabel"),
                QStringLiteral("destTeamCode"),     QStringLiteral("codingMapping"),
                QStringLiteral("sourceTransferCode"), QStringLiteral("twoDimensionCode"),
                QStringLiteral("abFlag"),           QStringLiteral("codingMappingOut"),
                QStringLiteral("printIcon"),        QStringLiteral("xbFlag"),
                QStringLiteral("destCityCode"),     QStringLiteral("destDeptVirtualCode")};
            // The fetched values lie in the order of the database columns, so each name is turned
            // into its column position instead of assuming one.
            const QStringList columns = DatabaseOperator::routeLabelColumns();
            for (int i = 0; i < 12; ++i)
                values[i] = fetched->value(columns.indexOf(names.at(i)));
            found = true;
        } else if (state.database) {
            const QVariantList route = state.database->loadRouteLabel(lookup);
            // 32 is the highest position read below, so a shorter answer counts as not found. The
            // positions follow the same order as the names above, and both sources fill the same
            // twelve slots.
            if (route.size() >= 33) {
                static const int positions[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 32};
                for (int i = 0; i < 12; ++i)
                    values[i] = route.at(positions[i]).toString();
                found = true;
            }
        }
        // The code text of slot 5 may carry the main waybill number, which is exchanged for the
        // number of this label. On a sign-back label mainWaybillNo is empty and the text stays as
        // read.
        if (found && !label.mainWaybillNo.isEmpty() && label.mainWaybillNo != lookup)
            values[5].replace(label.mainWaybillNo, lookup);
    }
    const QString destCode = row.text(QStringLiteral("dest_Code"));
    const QString originCode = row.text(QStringLiteral("origin_Code"));
    // The fallbacks work slot by slot, so a route that was found but has gaps is completed too.
    // For a sign-back label the destination and origin codes change places, since it travels back
    // to the sender.
    if (values[0].isEmpty())
        values[0] = label.signBackLabel ? QStringLiteral("T4") : label.printText;
    if (values[10].isEmpty())
        values[10] = label.signBackLabel ? originCode : destCode;
    if (values[4].isEmpty())
        values[4] = label.signBackLabel ? destCode : originCode;
    // Builds a replacement code from the label's own number and its digest, set between runs of
    // full-width commas that hold the empty fields open. It follows the exchange of numbers above
    // because it already uses lookup.
    if (values[5].isEmpty()) {
        const QString comma(QChar(0xFF0C));
        values[5] = QStringLiteral("MMM={") + comma.repeated(4) + lookup + comma.repeated(2)
                    + labelDigest(lookup, {}, {}, {}, {}, {}) + comma.repeated(5)
                    + QLatin1Char('}');
    }
    QVariantList section;
    for (const QString &value : values)
        section << value;
    return section;
}

QVariantList traceabilitySection(const PrintOrderRow &row, const LabelContext &label,
                                 bool *requested)
{
    // The flag is both input and output: for types other than 15 and 16 the caller's value is
    // switched off and stays so after the return. A null pointer counts as not requested. Either
    // way five empty texts keep the section's length.
    if (requested && label.expressType != 15 && label.expressType != 16)
        *requested = false;
    if (!requested || !*requested)
        return QVariantList{QString(), QString(), QString(), QString(), QString()};
    const QString parentNo = row.text(QStringLiteral("p_waybill_no"));
    const QString base = JsonConfig::instance()
                             ->value(QStringLiteral("public"), QStringLiteral("traceability"),
                                     JsonConfig::defaultTraceabilityUrl())
                             .toString();
    // With pay method 4 the third party is the customer to name, as on the payment section's card.
    const QString customer = row.number(QStringLiteral("pay_method")) == 4
                                 ? row.text(QStringLiteral("third_pay_cust_code"))
                                 : row.text(QStringLiteral("customer_code"));
    return QVariantList{base + QLatin1Char('/') + parentNo, customer, parentNo,
                        QString::number(label.expressType), row.text(QStringLiteral("item_id"))};
}

QVariantList customsSection(const PrintOrderRow &row, bool withInvoice)
{
    const QString origin = row.text(QStringLiteral("item_origin"));
    QVariantList section;
    // The order is the layout of the section, and it is not symmetrical: address before phone for
    // the sender, phone before address for the receiver.
    for (const char *column :
         {"de_company", "de_contact", "de_address", "de_tel", "re_company", "re_contact", "re_tel",
          "re_address", "item_name", "item_count", "item_unit", "item_price"})
        section << row.text(QLatin1String(column));
    // A code without an entry in the country table is passed through unchanged.
    section << GlobalData::instance()->countries.value(origin, origin);
    section << row.text(QStringLiteral("parcel_quantity"))
            << row.text(QStringLiteral("actual_weight"))
            << row.text(QStringLiteral("reserved_field2")) << withInvoice;
    return section;
}

} // namespace

// With a sign-back, index 0 is the sign-back label, 1 the main label and 2 onwards the children;
// without one, 0 is the main label and 1 onwards the children. Each call adds to the run record
// and updates currentExpressType and isLogo in state, so building the same label twice counts it
// twice.
LabelPrintData buildLabelPrintData(LabelDataState &state, const PrintOrderRow &row, int labelIndex,
                                   bool hasSignBack, bool *traceabilityRequested,
                                   const bool *withInvoice, PrintRunRecord *run)
{
    const bool invoice = withInvoice && *withInvoice;
    const bool signBackLabel = hasSignBack && labelIndex == 0;
    const bool mainLabel = labelIndex == (hasSignBack ? 1 : 0);
    const QString waybillNo = row.text(QStringLiteral("waybill_no"));
    const QString subNumbers = row.text(QStringLiteral("waybill_sub_no"));
    // Splitting an empty text would give one empty child, hence the test. Empty parts inside the
    // list are kept so that a label index keeps pointing at the same child.
    const QStringList children = subNumbers.isEmpty()
                                     ? QStringList()
                                     : subNumbers.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QString returnTrackingNo = row.text(QStringLiteral("return_tracking_no"));

    // 1. Check record and history counts.
    LabelContext label;
    label.labelIndex = labelIndex;
    label.signBackLabel = signBackLabel;
    label.returnTrackingNo = returnTrackingNo;
    PrintRunRecord scratch;
    // Without a run record the counting goes into a throwaway one, which spares the code below any
    // null tests.
    PrintRunRecord &record = run ? *run : scratch;
    const int printCount = row.number(QStringLiteral("print_status")) + 1;
    PrintCheckRecord check;
    check.printTime = record.printTime;
    check.printSequence = QString::number(record.checks.size() + 1);
    // Sequence within the run, then the number of this printing: with two checks already recorded
    // and a print_status of 0, the text is "3-1".
    check.printLabel = check.printSequence + QLatin1Char('-') + QString::number(printCount);
    check.senderName = row.text(QStringLiteral("de_contact"));
    check.receiverName = row.text(QStringLiteral("re_contact"));
    check.packageCounts = row.text(QStringLiteral("parcel_quantity"));
    if (signBackLabel) {
        raise(record.history.signbackWaybillCounts);
        check.waybillNo = returnTrackingNo;
        check.isSignbackWaybill = true;
    } else if (mainLabel) {
        raise(record.history.motherWaybillCounts);
        check.waybillNo = waybillNo;
        if (invoice)
            raise(record.history.invoiceWaybillCounts);
    } else {
        raise(record.history.childWaybillCounts);
        // Skips the main label and, if there is one, the sign-back label: with a sign-back, index
        // 3 gives child 1, the second in the list. An index past the end yields an empty number.
        const int child = labelIndex - (hasSignBack ? 2 : 1);
        check.waybillNo = children.value(child);
    }
    record.checks.append(check);
    label.printLabel = check.printLabel;
    // The invoice gets a check record of its own. The first was appended already, so the size has
    // grown and "3-1" is followed by "4-1". The label itself keeps the first text.
    if (mainLabel && invoice) {
        PrintCheckRecord second = check;
        second.printSequence = QString::number(record.checks.size() + 1);
        second.printLabel = second.printSequence + QLatin1Char('-') + QString::number(printCount);
        second.isInvoiceWaybill = true;
        record.checks.append(second);
    }

    // 2. Working hide bits.
    const int orderFlow = row.number(QStringLiteral("waybill_order_flow"));
    const QBitArray bits =
        workingHideBits(state.hideBits, row.number(QStringLiteral("pay_method")), orderFlow);

    // 3. Express type.
    const int expressType = row.number(QStringLiteral("express_type"));
    state.currentExpressType = expressType;
    label.expressType = expressType;

    // 4. Label numbers.
    QString signBackSource;
    // The list starts with the main number, so without a sign-back labelIndex fits directly, while
    // with one it is shifted by 1: index 2 gives the first child. If a sign-back order has no
    // children, each later label carries the main number.
    if (!hasSignBack) {
        label.mainWaybillNo = waybillNo;
        label.labelWaybillNo = (QStringList{waybillNo} + children).value(labelIndex);
    } else if (labelIndex == 0) {
        signBackSource = waybillNo;
    } else {
        label.mainWaybillNo = waybillNo;
        label.labelWaybillNo = children.isEmpty()
                                   ? waybillNo
                                   : (QStringList{waybillNo} + children).value(labelIndex - 1);
    }

    // 5. Business row.
    QString businessName;
    bool businessFound = false;
    // A failed read is only logged, and the label is built all the same. A read that succeeds
    // without finding a row is not logged.
    if (state.database
        && !state.database->loadPrintBusiness(expressType, businessName, label.printText,
                                              &businessFound)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("路由兜底信息获取失败: SQL[SELECT business_name,print_txt FROM "
                                  "express_business_table WHERE prd_id = '%1']")
                       .arg(expressType));
    }
    // Masked only when a row was found, so that an unknown express type does not show stars for a
    // name it lacks.
    if (businessFound && bits.testBit(19))
        businessName = QStringLiteral("****");

    // Text that does not parse gives an empty object, and all switches then read as 0.
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();

    LabelPrintData data;
    // Sections are known by their place in this list, so the appends below must keep their order,
    // and a section without content is still added.
    data.reserve(15);
    // 0. Kind.
    data << QVariantList{expressType == 2 || expressType == 13 ? QStringLiteral("E") : QString(),
                         QString(), state.sourceMode, expressType};

    // 1. Waybill.
    QString shownReturnNo = returnTrackingNo;
    // Label 0 shows the return number even with bit 25 set.
    if (labelIndex != 0 && bits.testBit(25))
        shownReturnNo = QStringLiteral("**");
    QString codCard = row.text(QStringLiteral("cod_card_no"));
    if (!codCard.isEmpty() && bits.testBit(8))
        codCard = QStringLiteral("***");
    // An empty or unreadable fee prints as "0.00", and the mask applies whether or not there is a
    // fee.
    const QString codFee =
        bits.testBit(26) ? QStringLiteral("**")
                         : twoDecimals(row.value(QStringLiteral("cod_fee")).toString().toDouble());
    data << QVariantList{row.flag(QStringLiteral("is_return_receipt")),
                         label.labelWaybillNo,
                         label.mainWaybillNo,
                         shownReturnNo,
                         labelIndex,
                         businessName,
                         row.flag(QStringLiteral("is_cod")),
                         codCard,
                         codFee,
                         subNumbers.isEmpty() ? waybillNo
                                              : waybillNo + QLatin1Char(',') + subNumbers,
                         bits.testBit(17) ? QString() : row.text(QStringLiteral("order_id")),
                         bits.testBit(18),
                         signBackSource};

    // 2. Reserved.
    data << QVariantList{QString()};

    // 3. Receiver, 4. sender.
    auto party = [&row, &bits](const char *prefix, int nameBit, int addressBit, int fullAddressBit,
                               int phoneBit, int companyBit) {
        const QString p = QLatin1String(prefix);
        QString name = row.text(p + QStringLiteral("contact"));
        QString address = row.text(p + QStringLiteral("address"));
        QString phone = row.text(p + QStringLiteral("tel"));
        QString company = row.text(p + QStringLiteral("company"));
        // Bit for bit, the partial address mask takes precedence over the one that hides the whole
        // address. The combined text is put together last, from the masked values, so it reveals
        // nothing that the single fields hide.
        if (bits.testBit(nameBit))
            name = maskName(name);
        if (bits.testBit(addressBit))
            address = maskAddress(address);
        else if (bits.testBit(fullAddressBit))
            address = hiddenAddress();
        if (bits.testBit(phoneBit))
            phone = maskPhone(phone);
        if (bits.testBit(companyBit))
            company.clear();
        return QVariantList{name, address, phone,
                            name + QLatin1Char(' ') + address + QLatin1Char(' ') + phone, company};
    };
    data << party("re_", 3, 5, 33, 4, 13);
    // The first three bits and 12 are the ones workingHideBits clears for pay method 3.
    QVariantList sender = party("de_", 0, 1, 32, 2, 12);
    sender << (row.flag(QStringLiteral("is_timing_delivery")) ? QStringLiteral("定时派送")
                                                              : QString())
           << QString()
           << (row.flag(QStringLiteral("is_self_pickup")) ? QStringLiteral("自取") : QString());
    data << sender;

    // 5. Payment and fees.
    data << paymentSection(state.database, row, bits, expressType, signBackLabel);

    // 6. Goods.
    const QString itemName = row.text(QStringLiteral("item_name"));
    const QString itemId = row.text(QStringLiteral("item_id"));
    // An empty name or id stays empty instead of becoming "[]" or a masked pair of brackets, so
    // the mask does not suggest a value that is not there.
    data << QVariantList{
        itemName.isEmpty() ? QString()
                           : (bits.testBit(7) ? QStringLiteral("[***]")
                                              : QLatin1Char('[') + itemName + QLatin1Char(']')),
        itemId.isEmpty() ? QString()
                         : QLatin1Char('[') + (bits.testBit(31) ? QStringLiteral("****") : itemId)
                               + QLatin1Char(']'),
        QLatin1Char('*') + row.text(QStringLiteral("item_count")),
        bits.testBit(16) ? QStringLiteral("*") : row.text(QStringLiteral("parcel_quantity"))};

    // 7. Remarks, logo and sign-back requirement.
    state.isLogo = configNumber(config, "isLogo") != 0;
    // The lowest set bit wins: with 37 and 39 both set the kind is 2. None set gives 0.
    int logoKind = 0;
    if (bits.testBit(36))
        logoKind = 1;
    else if (bits.testBit(37))
        logoKind = 2;
    else if (bits.testBit(38))
        logoKind = 3;
    else if (bits.testBit(39))
        logoKind = 4;
    // The order's own remark goes first, and the one held in state fills in when it is empty.
    const QString senderRemark = row.text(QStringLiteral("sender_remark"));
    data << QVariantList{senderRemark.isEmpty() ? state.billRemark : senderRemark,
                         row.text(QStringLiteral("employee")),
                         row.text(QStringLiteral("send_time")),
                         QString(),
                         state.isLogo,
                         signBackLabel ? signBackRequirement(row, config) : QString(),
                         logoKind};

    // 8. Route label.
    data << routeSection(state, row, label);
    // 9. Traceability.
    data << traceabilitySection(row, label, traceabilityRequested);
    // 10. Peak control.
    data << QVariantList{peakControl(row)};
    // 11. Stub.
    data << QVariantList{bits.testBit(24)};
    // 12. Customs and invoice data.
    data << customsSection(row, invoice);
    // 13. Codes.
    data << QVariantList{
        row.text(QStringLiteral("origin_Code")), row.text(QStringLiteral("dest_Code")),
        row.text(QStringLiteral("de_postcode")), row.text(QStringLiteral("re_postcode"))};
    // 14. Extra services and custom parts.
    const QString declareMode = row.text(QStringLiteral("reserved_field9"));
    // An empty reserved_field9 means no declaration text, "1" the simple one, and any other value
    // the formal one. The print label is that of the first check record, also when an invoice
    // record was added.
    data << QVariantList{row.text(QStringLiteral("is_pwd_sign")),
                         row.text(QStringLiteral("is_installation")),
                         row.text(QStringLiteral("is_bill")),
                         row.text(QStringLiteral("is_policy")),
                         declareMode.isEmpty()
                             ? QString()
                             : (declareMode == QLatin1String("1") ? QStringLiteral("出口简易报关")
                                                                  : QStringLiteral("出口正式报关")),
                         label.printLabel,
                         row.flag(QStringLiteral("is_freshService")),
                         state.printCustom2nd,
                         state.printCustom3rd};
    return data;
}
