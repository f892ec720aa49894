/*
 * Decides whether an imported order is acceptable and turns accepted ones into their final field
 * values. checkDomesticOrder() runs its rules in a fixed order and stops at the first broken one,
 * leaving the message in importErrorText. It also rewrites some fields on the way, such as trimmed
 * amounts, the delivery date, the volume and the warm zone. prepareDomesticOrder() and
 * prepareOverseasOrder() then replace Y/N answers by 1/0, fill in flags and drop incomplete pairs.
 * Checking has to come first, because the check accepts Y, N or empty but not the prepared values.
 */
#include "BatchImportRules.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>

#include "common/GlobalData.h"
#include "database/OrderRecord.h"

namespace {

bool fail(OrderRecord &order, const char *message)
{
    return ImportRules::refuse(order, message);
}

// The match is exact: "y" or "Y " is refused, while an empty answer is allowed and later becomes
// "0".
bool isYesNo(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("Y") || text == QLatin1String("N");
}

// Rounds to three places and keeps trailing zeros: 1.5 gives "1.500" and 0.0004 gives "0.000". The
// zero-volume rule compares with that last text.
QString threeDecimals(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

namespace ImportRules {

// Returns false so that a rule can store its message and leave in one statement. QT_TRANSLATE_NOOP
// only marks text for translation, so the order holds the source wording.
bool refuse(OrderRecord &order, const char *message)
{
    order.importErrorText = QString::fromUtf8(message);
    return false;
}

// Returns 0 for an acceptable or empty amount, 1 for text that is no number and 2 for a number
// outside 0 to bound. Both ends are allowed: with bound 300000, "300000" gives 0 and "300000.01"
// gives 2.
int amountRule(QString &field, double bound)
{
    if (field.isEmpty())
        return 0;
    // The trimmed text is written back, so a field of blanks becomes empty and the isEmpty() tests
    // in the prepare functions treat it as not given.
    field = field.trimmed();
    if (field.isEmpty())
        return 0;
    double value = 0;
    if (!toNumber(field, &value))
        return 1;
    return value < 0 || value > bound ? 2 : 0;
}

// Only methods "1" and "4" need a card; others pass untouched. This tests presence alone, and
// checkDomesticOrder() later tests whether the card may be used.
bool checkCards(OrderRecord &o, const ImportLookups &lookups)
{
    if (o.payMethod == QLatin1String("1") && lookups.monthlyCards.isEmpty())
        return refuse(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄付月结卡号为空。"));
    // parseDomesticRows() has already put the default card into a blank field, so an empty card
    // here means there is no default either.
    if (o.payMethod == QLatin1String("1") && o.payCard.isEmpty())
        return refuse(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                           "没有默认月结卡号,请设置默认月结卡号。"));
    // Blanks alone count as no card, but the stored text is not changed.
    if (o.payMethod == QLatin1String("4") && simple(o.payCard).isEmpty())
        return refuse(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                           "第三方月结卡号为空,请填写第三方月结卡号。"));
    return true;
}

// Both amounts are optional and are trimmed in place. The two non-zero results of amountRule() map
// to separate messages, one asking for a proper format and one stating the limits.
bool checkCodAndInsurance(OrderRecord &o)
{
    switch (amountRule(o.codFee, 300000)) {
    case 1:
        return refuse(o, QT_TRANSLATE_NOOP(
                             "OrderBatchImportDialog",
                             "代收货款金额不能小于0元且不能大于300000元，请输入正确的金额格式！"));
    case 2:
        return refuse(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                           "代收货款金额不能小于0元且不能大于300000元!"));
    default:
        break;
    }
    switch (amountRule(o.insureFee, 1000000)) {
    case 1:
        return refuse(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "保价金额不能小于0元且不能大于1000000元，请输入正确的金额格式!"));
    case 2:
        return refuse(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                           "保价金额不能小于0元且不能大于1000000元!"));
    default:
        break;
    }
    return true;
}

QString simple(const QString &text)
{
    // Trims both ends and joins inner runs of whitespace: " a  b " gives "a b", and text made of
    // blanks becomes empty.
    return text.simplified();
}

bool isCode128B(const QString &text)
{
    // Accepts the printable ASCII range from space to tilde. Control characters and Chinese text
    // fail; empty text passes.
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    }
    return true;
}

// On failure the target keeps its old value, so callers must initialise it.
bool toNumber(const QString &text, double *value)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

} // namespace ImportRules

// The order of the rules decides which message the user sees when several are broken. Rewrites
// made by earlier rules stay on the order even if a later one refuses it. The sender, receiver and
// service records must exist.
bool checkDomesticOrder(OrderRecord &o, const ImportLookups &lookups)
{
    using ImportRules::simple;
    OrderAddressRecord &de = *o.sender;
    OrderAddressRecord &re = *o.receiver;
    OrderServiceRecord &service = *o.service;

    // Allows digits and at most one point: "1.5" passes, while "1.2.3", "-1" and "1e3" are
    // refused. An empty weight passes.
    bool dot = false;
    for (const QChar c : o.actualWeight) {
        if (c == QLatin1Char('.')) {
            if (dot)
                return fail(
                    o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品重量请填写一位小数点!"));
            dot = true;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品重量请填写数字,支持小数点!"));
        }
    }
    // Empty text passes the loop; importGoodsSummary() shows it as 1.
    for (const QChar c : o.itemCount) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                             "商品数量请填写整数数字,不支持小数点!"));
    }
    // simple() is used only for the test, so a field of blanks is refused but accepted text keeps
    // its spacing.
    if (simple(de.contact).isEmpty())
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "寄件人姓名为空，请输入寄件人信息或在通讯录中设置默认寄件人。"));
    if (simple(de.address).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人地址为空！"));
    if (simple(de.tel).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人联系方式为空!"));
    if (simple(re.contact).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人姓名为空。"));
    if (simple(re.address).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人地址为空。"));
    if (simple(re.tel).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人联系方式为空。"));
    if (simple(o.itemName).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品名为空。"));
    // Also catches parcel counts that could not be read, as importParcelCount() returns 0 for
    // them.
    if (o.parcelQuantity < 1 || o.parcelQuantity > 1200)
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "包裹件数必须不小于1并且不大于1200!"));
    // An unknown business type whose template default is 0 reaches this point empty.
    if (simple(o.expressType).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "业务类型为空。"));
    if (simple(o.payMethod).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "支付类型错误。"));
    if (!ImportRules::checkCards(o, lookups))
        return false;
    if (o.payMethod == QLatin1String("-1"))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "请选择有效的支付方式！"));
    if (!ImportRules::checkCodAndInsurance(o))
        return false;
    // A date is judged only when a time comes with it; prepareDomesticOrder() clears both if
    // either is missing.
    if (!o.deliveryDate.isEmpty() && !o.deliveryTime.isEmpty()) {
        if (!QDate::fromString(o.deliveryDate, QStringLiteral("yyyy-MM-dd")).isValid()) {
            const QDate slashed = QDate::fromString(o.deliveryDate, QStringLiteral("yyyy/MM/dd"));
            if (!slashed.isValid())
                return fail(o,
                            QT_TRANSLATE_NOOP("OrderBatchImportDialog", "定时派送日期格式错误!"));
            // Slashes are accepted but not kept: "2024/01/05" is stored as "2024-01-05", so the
            // order carries one date form.
            o.deliveryDate = slashed.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    if (!isYesNo(o.isReturnReceipt))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "是否签回单错误，值必须为Y或N或不填"));
    // A return waybill number makes sense only with a requested receipt, so an empty answer is
    // refused here although isYesNo() allows it.
    if (!o.returnTrackingNo.isEmpty() && o.isReturnReceipt != QLatin1String("Y"))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "若填写签回单单号，是否签回单栏请选择Y"));
    if (!isYesNo(o.isSelfPickup))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "是否自取错误，值必须为Y或N或不填"));
    if (!isYesNo(o.isPolicy))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "是否保单配送错误，值必须为Y或N或不填"));
    if (!isYesNo(o.isBill))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "是否票据专送错误，值必须为Y或N或不填"));
    if (o.isFragile == QLatin1String("Y"))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "易碎宝服务已下线。"));
    if (!isYesNo(o.isPwdSign))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "是否签收确认错误，值必须为Y或N或不填"));
    if (!o.standardPack.isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "标准化包装已经下线!"));
    switch (ImportRules::amountRule(o.individualityPack, 50000)) {
    case 1:
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "包装服务费不能小于0元且不能大于50000元，请输入正确的金额格式!"));
    case 2:
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "包装服务费不能小于0元且不能大于50000元，如无此项，请清空。"));
    default:
        break;
    }
    switch (ImportRules::amountRule(o.otherFee, 1000000)) {
    case 1:
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "其他费用不能小于0元且不能大于1000000元，请输入正确的金额格式!"));
    case 2:
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "其他费用不能小于0元且不能大于1000000元，如无此项，请清空。"));
    default:
        break;
    }
    // The parser has already turned "Y" into "1", so "1" is the accepted value here, not "Y".
    if (!o.isOverweight.isEmpty() && o.isOverweight != QLatin1String("1"))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "超长超重服务费不能手动填写费用，若需要使用该项服务请填写Y!"));
    {
        // The zeros matter: toNumber() leaves its target alone on failure, so an empty or
        // unreadable side counts as 0.
        double l = 0, w = 0, h = 0;
        ImportRules::toNumber(o.cargoLength, &l);
        ImportRules::toNumber(o.cargoWidth, &w);
        ImportRules::toNumber(o.cargoHeight, &h);
        // Exactly 300 still passes, for example 100 + 100 + 100.
        if (l + w + h > 300)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长+宽+高不能大于300cm"));
        if (l < 0 || w < 0 || h < 0)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一小于0.0cm"));
        // Counts the filled sides: none means no dimensions, three are complete, one or two are
        // refused.
        const int given =
            !o.cargoLength.isEmpty() + !o.cargoWidth.isEmpty() + !o.cargoHeight.isEmpty();
        if (given != 0 && given != 3)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一是空"));
        if (given == 3) {
            const QString volume = threeDecimals(w * l * h);
            // Sides 20, 30 and 40 give "24000.000". A zero or unreadable side gives "0.000", as
            // does a product too small for three decimals, such as 0.05 cubed.
            if (volume == QLatin1String("0.000"))
                return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一等于0.0cm"));
            o.cargoVolume = volume;
        }
    }
    if (o.specialDeliveryTypeCode == QLatin1String("2")
        && !lookups.hasFeature(GlobalData::Feature_CoupleSend))
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "您的账号没有开启双人派送权限！"));
    if (!o.allWaybillNo.isEmpty() && !lookups.hasFeature(GlobalData::Feature_WaybillNo))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "您的账号没有开启预分配运单号权限！"));
    {
        const QMap<int, QString> zones = lookups.zonesOf(o.expressType);
        // A type without zones skips this rule, so any warm zone text on it is left as it is.
        if (!zones.isEmpty()) {
            const QString name = simple(service.warmZone);
            for (auto it = zones.constBegin(); it != zones.constEnd(); ++it) {
                if (it.value() == name) {
                    // A zone name is replaced by its number. Other non-empty text stays unchanged,
                    // so only an empty zone is refused below.
                    service.warmZone = QString::number(it.key());
                    break;
                }
            }
            if (service.warmZone.isEmpty())
                return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                                 "您所选的业务类型需要提供温区！"));
        }
    }
    if (!service.podModelAddress.isEmpty()) {
        if (o.isReturnReceipt != QLatin1String("Y"))
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "签单返还业务要求必须是签回单！"));
        if (!lookups.hasFeature(GlobalData::Feature_SignBack))
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "您暂未开通签单返还权限！"));
        // The samples are a comma-separated list: five entries pass and six are refused.
        if (service.podModelAddress.split(QLatin1Char(',')).size() > 5)
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "签单返还范本图片不能超过5张！"));
    }
    if (!o.orderId.isEmpty() && !ImportRules::isCode128B(o.orderId))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "订单号格式不合法！"));
    // Each method has its own list of permitted cards, and the card is compared exactly as stored,
    // blanks included.
    if (o.payMethod == QLatin1String("1") && !o.payCard.isEmpty()
        && !lookups.activeCards.contains(o.payCard))
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                      "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过"));
    if (o.payMethod == QLatin1String("4") && !o.payCard.isEmpty()
        && !lookups.extraCardNumbers.contains(o.payCard))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "无该月结卡号使用权限"));
    // Each comparison adds 1 when it holds. Basic "true" together with delivery code "2" gives 2
    // and is refused; one alone passes.
    const int tiers = (service.kejBasic == QLatin1String("true"))
                      + (service.kejPlus == QLatin1String("true"))
                      + (o.specialDeliveryTypeCode == QLatin1String("2"));
    if (tiers >= 2)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "KEJ基础、双人派送、KEJ尊享三者只能选择其一"));
    return true;
}

namespace {

// Anything but an exact "Y" becomes "0", including "1". Preparing the same order twice would
// therefore turn its yes answers into no.
QString yesToOne(const QString &text)
{
    return text == QLatin1String("Y") ? QStringLiteral("1") : QStringLiteral("0");
}

// "1.5" becomes "1.500", while an empty weight stays empty instead of turning into "0.000".
void weightWithThreeDecimals(OrderRecord &o)
{
    if (!o.actualWeight.isEmpty())
        o.actualWeight = threeDecimals(o.actualWeight.toDouble());
}

} // namespace

// Expects an order that has passed checkDomesticOrder() and should run once per order. It can
// still refuse, when codFee is given but no card can be found for it.
bool prepareDomesticOrder(OrderRecord &o, const ImportLookups &lookups)
{
    o.isReceipted = yesToOne(o.isReceipted);
    o.isSelfPickup = yesToOne(o.isSelfPickup);
    o.isPolicy = yesToOne(o.isPolicy);
    o.isBill = yesToOne(o.isBill);
    o.isPwdSign = yesToOne(o.isPwdSign);
    o.isFragile = yesToOne(o.isFragile);
    o.isReturnReceipt = yesToOne(o.isReturnReceipt);
    // The default card is tried before the fee is looked at; the branches below clear it again
    // when there is no fee.
    if (o.codCardNo.isEmpty())
        o.codCardNo = lookups.defaultCard;
    if (o.codFee.isEmpty()) {
        o.codFee.clear();
        o.codCardNo.clear();
    } else if (!o.codCardNo.isEmpty()) {
        // The flag is set only when both fee and card are present.
        o.isCod = QStringLiteral("1");
    } else if (o.payMethod == QLatin1String("1")) {
        // Without any card, method "1" is an error the user must resolve, while other methods lose
        // the fee and go on. The Y/N fields are already converted by now, so this order cannot go
        // through the check again as it is.
        o.importErrorText = QString::fromUtf8(
            QT_TRANSLATE_NOOP("OrderBatchImportDialog", "请设置或重新设置默认月结卡号!!!"));
        return false;
    } else {
        o.codFee.clear();
        o.codCardNo.clear();
    }
    // Any non-empty amount sets the flag; its size was judged by checkCodAndInsurance().
    if (!o.insureFee.isEmpty())
        o.isInsure = QStringLiteral("1");
    if (!o.deliveryDate.isEmpty() && !o.deliveryTime.isEmpty()) {
        o.isTimingDelivery = QStringLiteral("1");
    } else {
        // A date without a time, or the reverse, is dropped without a message, so no half-filled
        // appointment remains.
        o.deliveryDate.clear();
        o.deliveryTime.clear();
    }
    weightWithThreeDecimals(o);
    return true;
}

// Unlike the domestic version this cannot fail: a fee without a card is dropped whatever the
// payment method. It too should run once, since yesToOne() does not keep a "1".
void prepareOverseasOrder(OrderRecord &o, const ImportLookups &lookups)
{
    o.service->signConfirm = yesToOne(o.service->signConfirm);
    o.isReturnReceipt = yesToOne(o.isReturnReceipt);
    if (o.codCardNo.isEmpty())
        o.codCardNo = lookups.defaultCard;
    // The default card has been tried by now, so the fee is lost only when neither the row nor the
    // account supplies a card.
    if (!o.codFee.isEmpty() && !o.codCardNo.isEmpty()) {
        o.isCod = QStringLiteral("1");
    } else {
        o.codFee.clear();
        o.codCardNo.clear();
    }
    if (!o.insureFee.isEmpty())
        o.isInsure = QStringLiteral("1");
    weightWithThreeDecimals(o);
}
