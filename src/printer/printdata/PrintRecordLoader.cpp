// Turns one label's print data into its print record: captions, the sign-back
// label's exchanged blocks, the barcode of the unspaced number, the spaced
// numbers and the texts of the customer-placed fields.

#include "printer/PrintRecord.h"

#include "printer/Code128.h"

namespace {

// A section or position the data does not hold yields an invalid variant, so text() gives an empty
// string, flag() false and number() 0. Short or partly filled print data therefore loads as blanks
// instead of failing.
QVariant entry(const LabelPrintData &data, int section, int value)
{
    return data.value(section).value(value);
}

QString text(const LabelPrintData &data, int section, int value)
{
    return entry(data, section, value).toString();
}

bool flag(const LabelPrintData &data, int section, int value)
{
    return entry(data, section, value).toBool();
}

int number(const LabelPrintData &data, int section, int value)
{
    return entry(data, section, value).toInt();
}

// Text that does not parse, the empty string included, counts as 0, so such a fee fails the "> 0"
// tests in load().
double decimal(const QString &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

// 12 and 13 characters (and the other number beside one of 12): groups of
// three from the left.
QString groupInThrees(const QString &number)
{
    // Twelve characters give n = 4, lowered to 3, so spaces go in at 9, 6 and 3: "123456789012"
    // becomes "123 456 789 012". Thirteen keep n = 4 and end in a single character: "123 456 789
    // 012 3". An empty number has n = 0 and stays empty.
    const int length = number.size();
    int n = length / 3;
    if (length % 3 == 0 && length > 3)
        --n;
    QString grouped = number;
    // Inserting from the right keeps the positions still to come valid; from the left, each new
    // space would shift them.
    for (int k = n; k >= 1; --k)
        grouped.insert(3 * k, QLatin1Char(' '));
    return grouped;
}

// Two characters, then groups of three while at least six remain, then the rest.
QString groupTwoThenThrees(const QString &number)
{
    // "AB1234567890123" becomes "AB 123 456 789 0123": after the first two characters, groups are
    // cut while 13, 10 and 7 characters remain, and the last 4 stay together. Stopping below six
    // means a number of five or more characters ends in a group of three to five, not in a stray
    // one or two.
    QString grouped = number.left(2) + QLatin1Char(' ');
    int at = 2;
    while (number.size() - at >= 6) {
        grouped += number.mid(at, 3) + QLatin1Char(' ');
        at += 3;
    }
    return grouped + number.mid(at);
}

} // namespace

// Rewrites both numbers in place, so it may run once per load: a grouped 12-character number is 15
// characters long and a second call would cut it by the other rule. One number of 12 characters
// decides the pattern for both, so mother and child look alike on the label.
void PrintRecord::groupWaybillNumbers()
{
    if (motherWaybillNo.size() == 12 || waybillNo.size() == 12) {
        motherWaybillNo = groupInThrees(motherWaybillNo);
        waybillNo = groupInThrees(waybillNo);
        return;
    }
    // The empty test is needed here because groupTwoThenThrees would turn an empty number into a
    // single space, which no longer counts as empty.
    if (!motherWaybillNo.isEmpty())
        motherWaybillNo = groupTwoThenThrees(motherWaybillNo);
    if (!waybillNo.isEmpty())
        waybillNo = groupTwoThenThrees(waybillNo);
}

// Copies the sections into the fields first, then overrides them for sign-back labels, then
// encodes the barcode, then spaces the numbers and last composes the field texts. Each later step
// reads what the earlier ones left, so moving one changes the printed result.
void PrintRecord::load(const LabelPrintData &data, bool crossBorderLabel)
{
    // 1. Kind.
    eMark = text(data, 0, 0);
    podMark = text(data, 0, 1);
    expressType = number(data, 0, 3);

    // 2. Numbers and captions.
    isSignBackOrder = flag(data, 1, 0);
    const int labelIndex = number(data, 1, 4);
    const bool signBackLabel = isSignBackOrder && labelIndex == 0;
    const QString allNumbers = text(data, 1, 9);
    // Keeping empty parts means even an empty list splits into one part, so waybillCount is at
    // least 1 and parts.first() further down has an element to return.
    const QStringList parts = allNumbers.split(QLatin1Char(','), Qt::KeepEmptyParts);
    pieceIndex = labelIndex;
    waybillCount = parts.size();
    if (signBackLabel) {
        // Value 3 is the return number. It is this label's own number here, while the order's
        // other labels carry it beside theirs as returnTrackingNo.
        waybillNo = text(data, 1, 3);
        motherWaybillNo.clear();
        numberCaption = QStringLiteral("签回单号");
        motherCaption.clear();
        if (crossBorderLabel)
            motherWaybillNo = text(data, 1, 12);
    } else {
        waybillNo = text(data, 1, 1);
        motherWaybillNo = text(data, 1, 2);
        returnTrackingNo = text(data, 1, 3);
        allWaybillNos = allNumbers;
        // A single number has no mother, so whatever value 2 delivered is dropped again.
        if (waybillCount == 1) {
            numberCaption = QStringLiteral("单号");
            motherCaption.clear();
            motherWaybillNo.clear();
        } else {
            numberCaption = QStringLiteral("子单号");
            motherCaption = QStringLiteral("母单号");
            // The first number of the list is the mother and replaces value 2. With the list
            // "A,B,C", a label numbered B gets piece index 1 and mother A; the label numbered A
            // gets index 0 and is then captioned as a plain number without a mother.
            motherWaybillNo = parts.first();
            pieceIndex = parts.indexOf(waybillNo);
            if (pieceIndex == 0) {
                numberCaption = QStringLiteral("单号");
                motherCaption.clear();
                motherWaybillNo.clear();
            }
            // On a sign-back order place 0 belongs to the sign-back label, so the others move up
            // by one: A becomes 1 and B becomes 2. This has to follow the test for index 0 above,
            // which recognises the main label by its place in the list.
            if (labelIndex >= 1 && isSignBackOrder)
                ++pieceIndex;
        }
    }

    // 3.-5. Business, cash on delivery, order.
    businessName = text(data, 1, 5);
    // Without the flag the caption stays unset, and field 35 below uses that caption to decide
    // whether anything is printed.
    if (flag(data, 1, 6)) {
        codCaption = QStringLiteral("代收货款");
        codCardCaption = QStringLiteral("卡号:");
        codCardNo = text(data, 1, 7);
        codAmount = text(data, 1, 8);
        if (!codAmount.isEmpty())
            codAmount += QStringLiteral("元");
    }
    orderId = text(data, 1, 10);
    hideOrderBarcode = flag(data, 1, 11);

    // 6.-7. Parties.
    auto party = [&](int section, QString &block, QString &company, QString &name, QString &phone,
                     QString &address) {
        const QString n = text(data, section, 0);
        const QString a = text(data, section, 1);
        const QString p = text(data, section, 2);
        company = text(data, section, 4);
        if (!crossBorderLabel) {
            // A domestic block is one line in the order name, company, phone, address, and the
            // single fields are filled as well.
            block = n + QLatin1Char(' ') + company + QLatin1Char(' ') + p + QLatin1Char(' ') + a;
            name = n;
            address = a;
            phone = p;
        } else {
            // A cross-border block leaves the company out and puts the address on its own line.
            // Only the block and the company are set for such labels; name, phone and address are
            // not written.
            block = n + QLatin1Char(' ') + p + QLatin1Char('\n') + a;
        }
    };
    party(3, receiverBlock, receiverCompany, receiverName, receiverPhone, receiverAddress);
    party(4, senderBlock, senderCompany, senderName, senderPhone, senderAddress);
    timedDeliveryMark = text(data, 4, 5);
    selfPickupMark = text(data, 4, 7);

    // 8. Form.
    crossBorder = crossBorderLabel;

    // 9. Payment and fees.
    payMethodText = text(data, 5, 0);
    monthlyCardNo = text(data, 5, 1);
    actualWeight = text(data, 5, 3);
    chargeableWeight = text(data, 5, 4);
    declaredValue = text(data, 5, 5);
    insureFee = text(data, 5, 6);
    packingFee = text(data, 5, 7);
    freightFee = text(data, 5, 8);
    totalFee = text(data, 5, 9);
    timedDelivery = text(data, 5, 10);
    codServiceFee = text(data, 5, 13);
    payMethod = number(data, 5, 14);
    fragileFee = text(data, 5, 15);
    overweightFee = text(data, 5, 16);
    warmZoneName = text(data, 5, 17);
    printCount = number(data, 5, 18);
    doubleDelivery = text(data, 5, 19);
    isCod = flag(data, 5, 20);
    // The caption is chosen only when there is a fee to print, and field 2 joins the two. Flag 12
    // picks the wording for single orders.
    if (!codServiceFee.isEmpty())
        codFeeCaption = flag(data, 5, 12) ? QStringLiteral("散单代收货款服务费:")
                                          : QStringLiteral("代收货款服务费:");
    declarationFee = text(data, 5, 21);
    // This field and the next hold the words "true" or "false" as text; anything other than "1"
    // becomes "false".
    kejServer =
        text(data, 5, 22) == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    kejPlusServer =
        text(data, 5, 23) == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    freshServiceFee = text(data, 5, 24);
    isTopayPreferential = flag(data, 5, 25);
    if (isTopayPreferential)
        topayDiscountPrice = text(data, 5, 26);
    policyDeliveryFee = text(data, 5, 27);

    // 10.-11. Goods and remarks.
    goodsText = text(data, 6, 0) + text(data, 6, 1) + text(data, 6, 2);
    parcelCount = text(data, 6, 3);
    remark = text(data, 7, 0);
    employee = text(data, 7, 1);
    isLogo = flag(data, 7, 4);
    signBackRequirement = text(data, 7, 5);
    logoKind = text(data, 7, 6);

    // 12. Route label; the stored QR text has double quotes for apostrophes.
    proCode = text(data, 8, 0);
    destRouteLabel = text(data, 8, 1);
    destTeamCode = text(data, 8, 2);
    codingMapping = text(data, 8, 3);
    twoDimensionCode = text(data, 8, 5).replace(QLatin1Char('"'), QLatin1Char('\''));
    abFlag = text(data, 8, 6);
    codingMappingOut = text(data, 8, 7);
    printIcon = text(data, 8, 8);
    xbFlag = text(data, 8, 9);
    destCityCode = text(data, 8, 10);
    destDeptVirtualCode = text(data, 8, 11);

    // 13. Traceability, peak control, stub.
    traceabilityUrl = text(data, 9, 0);
    peakControl = text(data, 10, 0);
    hideStub = flag(data, 11, 0);

    // 14. Customs.
    QString *customs[] = {&customsSenderCompany,
                          &customsSenderName,
                          &customsSenderAddress,
                          &customsSenderPhone,
                          &customsReceiverCompany,
                          &customsReceiverName,
                          &customsReceiverPhone,
                          &customsReceiverAddress,
                          &itemName,
                          &itemCount,
                          &itemUnit,
                          &itemPrice,
                          &originCountry,
                          &customsParcelCount,
                          &customsWeight,
                          &currency};
    // The position in the array is the position in section 12, so the order of the pointers must
    // match the builder's. Note that the sender has address before phone and the receiver phone
    // before address. Value 16, the invoice flag, follows these sixteen texts.
    for (int i = 0; i < 16; ++i)
        *customs[i] = text(data, 12, i);
    needsInvoice = flag(data, 12, 16);

    // 15. Codes.
    originCode = text(data, 13, 0);
    destCode = text(data, 13, 1);
    senderPostcode = text(data, 13, 2);
    receiverPostcode = text(data, 13, 3);

    // 16. Extras.
    pwdSign = flag(data, 14, 0);
    installation = flag(data, 14, 1);
    billDelivery = flag(data, 14, 2);
    policyDelivery = flag(data, 14, 3);
    declareMode = text(data, 14, 4);
    printSerial = text(data, 14, 5);
    isFreshService = flag(data, 14, 6);
    customPart2 = text(data, 14, 7);
    customPart3 = text(data, 14, 8);

    // 17. Sign-back adjustments.
    if (isSignBackOrder) {
        // The mark is fixed for every label of a sign-back order, whatever section 0 held; other
        // orders have it cleared below.
        podMark = QStringLiteral("POD");
        // Main and child labels name the return number beside their own. The sign-back label needs
        // no such caption, since that number is already its own.
        if (labelIndex != 0)
            returnNoCaption = QStringLiteral("签回单号:");
        if (labelIndex == 0) {
            // The sign-back label travels in the opposite direction, so the composed blocks change
            // places. The single name, phone and address fields keep the order's direction.
            std::swap(receiverBlock, senderBlock);
            businessName = QStringLiteral("凌途标快");
            eMark.clear();
            // The payment text and the weight of the order do not apply to the returned receipt.
            // Because this runs before the field texts are built, fields 17 and 27 print a weight
            // of 1 kg here.
            payMethodText = QStringLiteral("到付现结");
            actualWeight = QStringLiteral("1");
            if (crossBorderLabel) {
                std::swap(receiverCompany, senderCompany);
                std::swap(originCode, destCode);
            }
        }
    } else {
        // An order without sign-back prints no return number, even if value 3 carried one.
        podMark.clear();
        returnNoCaption.clear();
        returnTrackingNo.clear();
    }

    // 18. Barcode of the unspaced number.
    waybillCodeSet = selectCode128Set(waybillNo);
    // The set must be chosen from the same text that is encoded. Both happen before
    // groupWaybillNumbers(), otherwise the display spaces would end up in the bars.
    waybillBars = encodeCode128(waybillNo, waybillCodeSet);

    // 19. Display form of the numbers.
    groupWaybillNumbers();

    // 20. Customer-placed field texts.
    auto when = [](bool condition, const QString &value) { return condition ? value : QString(); };
    // Piece 0 of a sign-back order is the sign-back label, as its main label has index 1 by now.
    // It prints a fixed text in place of the goods.
    const QString goods = pieceIndex == 0 && isSignBackOrder
                              ? QStringLiteral("签单返回")
                              : QStringLiteral("托寄物:") + goodsText;
    // The keys are the numbers of the customer-placed fields, not a print order. Each number from
    // 0 to 35 gets an entry, an empty one where the condition fails.
    customTexts.clear();
    customTexts.insert(0, goods);
    customTexts.insert(1, when(!insureFee.isEmpty(),
                               QStringLiteral("保价服务费:") + insureFee + QStringLiteral("元; ")));
    customTexts.insert(
        2, when(!codServiceFee.isEmpty(), codFeeCaption + codServiceFee + QStringLiteral("元; ")));
    customTexts.insert(20, when(!returnNoCaption.isEmpty(),
                                returnNoCaption + returnTrackingNo + QStringLiteral("; ")));
    // Packing and fragile fees are compared as numbers, so "0.00" prints nothing. The insurance,
    // service and overweight fees are tested for empty text, so a "0.00" there would be printed.
    customTexts.insert(3, when(decimal(packingFee) > 0, QStringLiteral("包装服务费:") + packingFee
                                                            + QStringLiteral("元; ")));
    customTexts.insert(4, when(decimal(fragileFee) > 0, QStringLiteral("易碎宝服务费:") + fragileFee
                                                            + QStringLiteral("元; ")));
    customTexts.insert(
        5, when(!overweightFee.isEmpty(),
                QStringLiteral("超长超重服务费:") + overweightFee + QStringLiteral("元; ")));
    customTexts.insert(6,
                       when(!timedDelivery.isEmpty(), QStringLiteral("定时派送日期:")
                                                          + timedDelivery + QStringLiteral("; ")));
    customTexts.insert(7, when(doubleDelivery == QLatin1String("2"), QStringLiteral("双人派送; ")));
    customTexts.insert(8, when(peakControl == QLatin1String("3"), QStringLiteral("资源调节费; ")));
    customTexts.insert(9, when(!selfPickupMark.isEmpty(), QStringLiteral("自取; ")));
    customTexts.insert(10, when(pwdSign, QStringLiteral("口令签收; ")));
    customTexts.insert(11, when(billDelivery, QStringLiteral("票据专送; ")));
    customTexts.insert(12, when(policyDelivery, QStringLiteral("保单配送; ")));
    customTexts.insert(13, when(installation, QStringLiteral("上门安装; ")));
    customTexts.insert(
        14, when(!freshServiceFee.isEmpty(),
                 QStringLiteral("保鲜服务费:") + freshServiceFee + QStringLiteral("元; ")));
    customTexts.insert(
        18, when(!chargeableWeight.isEmpty(),
                 QStringLiteral("计费重量:") + chargeableWeight + QStringLiteral("kg; ")));
    customTexts.insert(19,
                       when(!monthlyCardNo.isEmpty(),
                            QStringLiteral("月结账号:") + monthlyCardNo + QStringLiteral("; ")));
    customTexts.insert(25, when(!parcelCount.isEmpty(),
                                QStringLiteral("包裹件数:") + parcelCount + QStringLiteral("; ")));
    customTexts.insert(15, when(!freightFee.isEmpty(),
                                QStringLiteral("运费:") + freightFee + QStringLiteral("元; ")));
    customTexts.insert(16, when(!totalFee.isEmpty(),
                                QStringLiteral("费用合计:") + totalFee + QStringLiteral("; ")));
    customTexts.insert(17, when(!actualWeight.isEmpty(), QStringLiteral("实际重量:") + actualWeight
                                                             + QStringLiteral("kg; ")));
    customTexts.insert(
        21, when(!remark.isEmpty(), QStringLiteral("备注:") + remark + QStringLiteral(";")));
    customTexts.insert(
        22, when(!orderId.isEmpty(), QStringLiteral("订单号:") + orderId + QStringLiteral("; ")));
    customTexts.insert(23, when(!businessName.isEmpty(),
                                QStringLiteral("业务类型:") + businessName + QStringLiteral("; ")));
    customTexts.insert(
        24, when(!signBackRequirement.isEmpty(), signBackRequirement + QStringLiteral("; ")));
    // Several fields from here on repeat an earlier value in slightly different form: 33 writes
    // the freight without the 元 that 15 adds, and 28 leaves out the colon of 19. A change to one
    // of a pair does not reach the other.
    customTexts.insert(26, goods);
    customTexts.insert(27, when(!actualWeight.isEmpty(), QStringLiteral("实际重量：") + actualWeight
                                                             + QStringLiteral("kg; ")));
    customTexts.insert(28, when(!monthlyCardNo.isEmpty(),
                                QStringLiteral("月结账号") + monthlyCardNo + QStringLiteral("; ")));
    customTexts.insert(29, when(!codCardNo.isEmpty(),
                                QStringLiteral("代收卡号") + codCardNo + QStringLiteral("; ")));
    customTexts.insert(30, when(!declaredValue.isEmpty(),
                                QStringLiteral("保价:") + declaredValue + QStringLiteral("; ")));
    customTexts.insert(
        31, when(!orderId.isEmpty(), QStringLiteral("订单号:") + orderId + QStringLiteral("; ")));
    customTexts.insert(32, when(!totalFee.isEmpty(),
                                QStringLiteral("费用合计:") + totalFee + QStringLiteral("; ")));
    customTexts.insert(33, when(!freightFee.isEmpty(),
                                QStringLiteral("运费:") + freightFee + QStringLiteral("; ")));
    customTexts.insert(
        34, when(!remark.isEmpty(), QStringLiteral("备注:") + remark + QStringLiteral("; ")));
    // The amount already ends in 元 from the section above, so "120" prints as "代收货款:120元; ".
    customTexts.insert(35, when(!codCaption.isEmpty(),
                                codCaption + QLatin1Char(':') + codAmount + QStringLiteral("; ")));
}
