/*
 * Turns a print record into what a label shows: the texts of its second and third parts, the
 * customer-placed fields and the service icon names. composeLabelTexts picks one composer per
 * label size; each joins captioned items in print order, and the two long sizes share their fee
 * and charge helpers. Items with nothing to show are mostly left out, and isSignBackPiece switches
 * a composer to the shorter set for the sign-back piece. Nothing is kept between calls, so the
 * functions can be called in whatever order suits the caller.
 */
#include "LabelTexts.h"

#include "PrintRecord.h"

#include <QStringList>

namespace ns_print {

namespace {

bool positive(const QString &money)
{
    return money.toDouble() > 0;
}

// Items follow each other in the order tested here, and nearly all end in "; " so that they need
// no joining step. An insureFee of "2.00" with pwdSign set gives "保价服务费：2.00元; 签收确认; ". A record
// with none of them gives an empty text.
QString fees150(const PrintRecord &r)
{
    QString text;
    if (positive(r.insureFee))
        text += QStringLiteral("保价服务费：") + r.insureFee + QStringLiteral("元; ");
    // The caption decides here, not the amount: with a caption set, a fee of "0" is still printed.
    if (!r.codFeeCaption.isEmpty())
        text += r.codFeeCaption + r.codServiceFee + QStringLiteral("元; ");
    if (positive(r.packingFee))
        text += QStringLiteral("包装服务费：") + r.packingFee + QStringLiteral("元; ");
    if (positive(r.fragileFee))
        text += QStringLiteral("易碎宝服务费：") + r.fragileFee + QStringLiteral("元; ");
    if (positive(r.overweightFee))
        text += QStringLiteral("超长超重服务费：") + r.overweightFee + QStringLiteral("元; ");
    if (!r.timedDelivery.isEmpty())
        text += QStringLiteral("定时派送日期：") + r.timedDelivery + QStringLiteral("; ");
    // Compared as text, so only exactly "2" counts; the same goes for the "3" of peakControl
    // below.
    if (r.doubleDelivery == QLatin1String("2"))
        text += QStringLiteral("双人派送; ");
    if (r.peakControl == QLatin1String("3"))
        text += QStringLiteral("资源调节费; ");
    if (!r.policyDeliveryFee.isEmpty())
        text += QStringLiteral(" 保单配送服务费:") + r.policyDeliveryFee + QStringLiteral("元;");
    if (!r.selfPickupMark.isEmpty())
        text += QStringLiteral("自取; ");
    if (r.pwdSign)
        text += QStringLiteral("签收确认; ");
    if (r.billDelivery)
        text += QStringLiteral("票据专送; ");
    if (r.installation)
        text += QStringLiteral("上门安装; ");
    if (!r.freshServiceFee.isEmpty())
        text += QStringLiteral("保鲜服务费：") + r.freshServiceFee + QStringLiteral("元; ");
    return text;
}

// The fees of the 100x180 and 100x210 labels up to the fresh-service fee.
QString feesLong(const PrintRecord &r)
{
    QString text;
    if (positive(r.insureFee))
        text += QStringLiteral("保价服务费：") + r.insureFee + QStringLiteral("元; ");
    if (!r.codFeeCaption.isEmpty())
        text += r.codFeeCaption + r.codServiceFee + QStringLiteral("元; ");
    if (positive(r.packingFee))
        text += QStringLiteral("包装费用：") + r.packingFee + QStringLiteral("元; ");
    if (positive(r.fragileFee))
        text += QStringLiteral("易碎宝服务费：") + r.fragileFee + QStringLiteral("元; ");
    if (positive(r.overweightFee))
        text += QStringLiteral("超长超重服务费：") + r.overweightFee + QStringLiteral("元; ");
    if (!r.timedDelivery.isEmpty())
        text += QStringLiteral("定时派送日期：") + r.timedDelivery + QStringLiteral("; ");
    if (r.doubleDelivery == QLatin1String("2"))
        text += QStringLiteral("双人派送; ");
    if (r.peakControl == QLatin1String("3"))
        text += QStringLiteral("资源调节费; ");
    // From here on the items bring their own leading space and end without "; ", unlike the ones
    // above. After "双人派送; " the next item therefore stands two spaces away.
    if (!r.selfPickupMark.isEmpty())
        text += QStringLiteral(" 自取");
    if (r.pwdSign)
        text += QStringLiteral(" 签收确认");
    if (r.billDelivery)
        text += QStringLiteral(" 票据专送");
    if (r.installation)
        text += QStringLiteral(" 上门安装");
    if (!r.freshServiceFee.isEmpty())
        text += QStringLiteral(" 保鲜服务费：") + r.freshServiceFee + QStringLiteral("元");
    return text;
}

// Kept apart from feesLong because the two long labels differ: compose180 adds it on the sign-back
// piece too, compose210 only together with the other fees.
QString policyFee(const PrintRecord &r)
{
    return r.policyDeliveryFee.isEmpty()
               ? QString()
               : QStringLiteral(" 保单配送服务费:") + r.policyDeliveryFee + QStringLiteral("元;");
}

// Tests the caption through isSignBackLabel, not the piece index, so a label captioned as the
// return number never shows the discount. The leading space lets it follow any charges text
// directly.
QString topayDiscount(const PrintRecord &r)
{
    return r.isTopayPreferential && !isSignBackLabel(r)
               ? QStringLiteral(" 到付现结优惠:") + r.topayDiscountPrice + QStringLiteral("元")
               : QString();
}

// On the sign-back piece the goods text is replaced by a fixed one and the fees stay empty; the
// charges are reduced and the notes change their order.
LabelTexts compose150(const PrintRecord &r)
{
    const bool piece = isSignBackPiece(r);
    LabelTexts t;
    t.goods = piece ? QStringLiteral("签单返回") : r.goodsText;
    if (!piece)
        t.fees = fees150(r);

    // No weight (an imported order without one): no weight caption, as the
    // label's own weight text (custom text 17) does.
    t.charges = QStringLiteral("运费:") + r.freightFee + QStringLiteral("元; ")
                + QStringLiteral("费用合计:") + r.totalFee + QStringLiteral("; ");
    if (!r.actualWeight.isEmpty())
        t.charges += QStringLiteral("实际重量:") + r.actualWeight + QStringLiteral("kg; ");
    // Chargeable weight and monthly account are left off the sign-back piece; freight, total and
    // actual weight stay on both kinds.
    if (!piece) {
        if (!r.chargeableWeight.isEmpty())
            t.charges += QStringLiteral("计费重量:") + r.chargeableWeight + QStringLiteral("kg; ");
        if (!r.monthlyCardNo.isEmpty())
            t.charges += QStringLiteral("月结账号:") + r.monthlyCardNo + QStringLiteral("; ");
    }
    t.charges += topayDiscount(r);

    // The line break ends the remark, so the remaining notes start on a line of their own. Without
    // a remark there is no empty first line.
    const QString remark = r.remark.isEmpty()
                               ? QString()
                               : QStringLiteral("备注:") + r.remark + QStringLiteral("; \n");
    const QString order = r.orderId.isEmpty()
                              ? QString()
                              : QStringLiteral("订单号：") + r.orderId + QStringLiteral("; ");
    const QString requirement =
        r.signBackRequirement.isEmpty() ? QString() : r.signBackRequirement + QStringLiteral("; ");
    const QString business = QStringLiteral("业务类型:") + r.businessName + QStringLiteral("; ");
    // The order number comes before the business type on the sign-back piece, but after the parcel
    // count and return number on the others.
    if (piece) {
        t.notes = remark + order + business + requirement;
    } else {
        const QString returnNo =
            r.returnNoCaption.isEmpty()
                ? QString()
                : r.returnNoCaption + r.returnTrackingNo + QStringLiteral("; ");
        t.notes = remark + business + QStringLiteral("包裹件数:") + r.parcelCount
                  + QStringLiteral("; ") + returnNo + order + requirement;
    }
    return t;
}

// Each item after the first leads with a space instead of ending in "; ". Freight 12, total 15 and
// weight 1.5 give "运费:12元 费用合计:15 实际重量:1.5kg" for a sign-back piece without a discount.
QString chargesLong(const PrintRecord &r, bool piece)
{
    QString text = QStringLiteral("运费:") + r.freightFee + QStringLiteral("元")
                   + QStringLiteral(" 费用合计:") + r.totalFee;
    if (!r.actualWeight.isEmpty())
        text += QStringLiteral(" 实际重量:") + r.actualWeight + QStringLiteral("kg");
    if (!piece) {
        if (!r.chargeableWeight.isEmpty())
            text += QStringLiteral(" 计费重量:") + r.chargeableWeight + QStringLiteral("kg");
        if (!r.monthlyCardNo.isEmpty())
            text += QStringLiteral(" 月结账号:") + r.monthlyCardNo;
    }
    return text + topayDiscount(r);
}

// Present only when the record has a caption for it; the number alone does not make it appear.
QString returnPiece(const PrintRecord &r)
{
    return r.returnNoCaption.isEmpty()
               ? QString()
               : r.returnNoCaption + r.returnTrackingNo + QStringLiteral("; ");
}

LabelTexts compose180(const PrintRecord &r)
{
    const bool piece = isSignBackPiece(r);
    LabelTexts t;
    t.goods = piece ? QStringLiteral("签单返回") : r.goodsText;
    // The policy delivery fee stays on the sign-back piece, where all other fees are dropped.
    t.fees = (piece ? QString() : feesLong(r)) + policyFee(r);
    t.charges = chargesLong(r, piece);
    const QString order = r.orderId.isEmpty() ? QString() : QStringLiteral(" 订单号：") + r.orderId;
    if (piece) {
        t.notes = (r.remark.isEmpty() ? QString()
                                      : QStringLiteral(" 备注:") + r.remark + QLatin1Char('\n'))
                  + order + QStringLiteral(" 业务类型:") + r.businessName + r.signBackRequirement;
    } else {
        t.notes = (r.remark.isEmpty() ? QString()
                                      : QStringLiteral("备注:") + r.remark + QLatin1Char('\n'))
                  + QStringLiteral(" 业务类型:") + r.businessName + QStringLiteral(" 包裹件数:")
                  + r.parcelCount + returnPiece(r) + order + r.signBackRequirement;
    }
    return t;
}

// Works like compose180 with three differences: the sign-back piece has no fees at all, the notes
// are ordered differently, and the third part gets its own charges text, built apart from
// t.charges with its own captions and order.
LabelTexts compose210(const PrintRecord &r)
{
    const bool piece = isSignBackPiece(r); // case B
    LabelTexts t;
    t.goods = piece ? QStringLiteral("签单返回") : r.goodsText;
    if (!piece)
        t.fees = feesLong(r) + policyFee(r);
    t.charges = chargesLong(r, piece);
    const QString order = r.orderId.isEmpty() ? QString() : QStringLiteral(" 订单号：") + r.orderId;
    if (piece) {
        t.notes = (r.remark.isEmpty() ? QString()
                                      : QStringLiteral(" 备注:") + r.remark + QLatin1Char('\n'))
                  + QStringLiteral(" 业务类型:") + r.businessName + order + r.signBackRequirement;
    } else {
        t.notes = (r.remark.isEmpty() ? QString()
                                      : QStringLiteral("备注:") + r.remark + QLatin1Char('\n'))
                  + QStringLiteral(" 业务类型:") + r.businessName + returnPiece(r)
                  + QStringLiteral(" 包裹件数:") + r.parcelCount + order + r.signBackRequirement;
    }

    QString third;
    if (piece) {
        third = QStringLiteral("实际重量：") + r.actualWeight + QStringLiteral("kg")
                + QStringLiteral(" 签单返回");
    } else {
        // The value only decides whether the text is added; the text is built before the call
        // either way. A value of "0" is not empty and is printed.
        auto add = [&third](const QString &value, const QString &text) {
            if (!value.isEmpty())
                third += text;
        };
        add(r.monthlyCardNo, QStringLiteral("月结账号：") + r.monthlyCardNo + QLatin1Char(' '));
        add(r.actualWeight, QStringLiteral("实际重量：") + r.actualWeight + QStringLiteral("kg "));
        // The caption stands for the whole item, so an amount without a caption is not shown.
        add(r.codCaption, r.codCaption + QLatin1Char(':') + r.codAmount + QLatin1Char(' '));
        add(r.codCardNo, QStringLiteral("代收卡号:") + r.codCardNo + QLatin1Char(' '));
        add(r.declaredValue,
            QStringLiteral("保价金额：") + r.declaredValue + QStringLiteral("元; "));
        add(r.orderId, QStringLiteral("订单号：") + r.orderId + QLatin1Char(' '));
        add(r.totalFee, QStringLiteral("费用合计：") + r.totalFee + QLatin1Char(' '));
        add(r.freightFee, QStringLiteral("运费：") + r.freightFee + QLatin1Char(' '));
    }
    // The remark is repeated here for the third part, again closed by a line break so that the
    // charges begin on the next line.
    t.thirdCharges =
        (r.remark.isEmpty() ? QString() : QStringLiteral(" 备注:") + r.remark + QLatin1Char('\n'))
        + third;
    return t;
}

} // namespace

// Both conditions are needed: the other pieces of a sign-back order get the ordinary texts.
bool isSignBackPiece(const PrintRecord &record)
{
    return record.isSignBackOrder && record.pieceIndex == 0;
}

// The whole caption has to match, so whoever sets numberCaption must use exactly this text;
// otherwise topayDiscount treats the label as an ordinary one.
bool isSignBackLabel(const PrintRecord &record)
{
    return record.numberCaption == QStringLiteral("签回单号");
}

LabelTexts composeLabelTexts(const PrintRecord &record, LabelSize size)
{
    switch (size) {
    case LabelSize::L150:
        return compose150(record);
    case LabelSize::L180:
        return compose180(record);
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case LabelSize::L210:
        break;
    }
    return compose210(record);
}

// Entries keep their order, and repeated ids are kept as separate fields. "5,10,20,30,8,1,9"
// becomes id 5 at x 38, y 78, 114 wide and 30.4 high, bold, size 9. An empty layout splits into
// one empty entry, which is skipped, so the list is empty.
QList<CustomField> parseCustomFields(const QString &layout)
{
    // A millimetre is about 3.78 units of 1/96 inch; this rounded factor is the one the icon row
    // is laid out with too.
    constexpr double kUnitsPerMm = 3.8;
    QList<CustomField> fields;
    const QStringList entries = layout.split(QLatin1Char('|'));
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 7)
            continue;
        // All seven parts are checked before one is converted, so a bad entry is dropped whole and
        // never yields a field with zeros in it.
        bool allNumbers = true;
        for (const QString &part : parts) {
            bool ok = false;
            part.toDouble(&ok);
            allNumbers = allNumbers && ok;
        }
        if (!allNumbers)
            continue;
        CustomField field;
        field.id = parts[0].toInt();
        // The top edge gets 2 units on top of the conversion; left, width and height are converted
        // only.
        field.rect =
            QRectF(parts[1].toDouble() * kUnitsPerMm, parts[2].toDouble() * kUnitsPerMm + 2,
                   parts[3].toDouble() * kUnitsPerMm, parts[4].toDouble() * kUnitsPerMm);
        field.bold = parts[5] == QLatin1String("1");
        field.pointSize = parts[6].toInt();
        fields.append(field);
    }
    return fields;
}

// The list order is the order of the icons: the two kej ones, then those of printIcon, then
// print_XB.png.
QStringList serviceIconNames(const PrintRecord &record)
{
    QStringList icons;
    if (record.kejServer == QLatin1String("true"))
        icons << QStringLiteral("icon_kej.png");
    if (record.kejPlusServer == QLatin1String("true"))
        icons << QStringLiteral("icon_kej_plus.png");
    if (!record.printIcon.isEmpty()) {
        const QByteArray flags = record.printIcon.toLatin1();
        // A position past the end of the text counts as not set, so a short printIcon is fine.
        // toLatin1 gives one byte per character, so byte and character positions agree.
        auto set = [&flags](int index) { return index < flags.size() && flags[index] == '1'; };
        static const char *const byIndex[] = {"print_Weighty.png",    "print_Crab.png",
                                              "print_Fresh.png",      "print_Gently.png",
                                              "print_Medication.png", "print_Z.png"};
        // Position 7 is asked first, so its icon precedes those of positions 0 to 5; position 6
        // adds none. "10000001" gives print_F.png, then print_Weighty.png.
        if (set(7))
            icons << QStringLiteral("print_F.png");
        for (int i = 0; i < 6; ++i) {
            if (set(i))
                icons << QLatin1String(byIndex[i]);
        }
    }
    if (record.xbFlag == QLatin1String("1"))
        icons << QStringLiteral("print_XB.png");
    return icons;
}

} // namespace ns_print
