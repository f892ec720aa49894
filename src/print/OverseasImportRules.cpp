/*
 * Decides whether an imported international order may be accepted, and supplies that decision as a
 * callable for the import. The checks run in a fixed order from sender to receiver, goods,
 * payment, services and size, then the rules that depend on both countries; the first failure ends
 * them with its message. A few values are adjusted on the way, so the order is not only read. The
 * callable adds a customs notice for Taiwan receivers, which has to appear in the GUI thread even
 * when the check runs in a worker.
 */
#include "OverseasImportRules.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

#include "BatchImportRules.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "database/OrderRecord.h"
#include "widgets/contact/ContactRules.h"

namespace {

// Hands back the result of refuse, so a check can record its message and end in one statement. The
// messages arrive as untranslated source texts, since QT_TRANSLATE_NOOP only marks them for
// translation.
bool fail(OrderRecord &order, const char *message)
{
    return ImportRules::refuse(order, message);
}

// Has to name the same regions as isHomeRegion in the import parser, which derives the order's
// flow from them.
bool isHome(const QString &code)
{
    return code == QLatin1String("CN") || code == QLatin1String("TW") || code == QLatin1String("HK")
           || code == QLatin1String("MO");
}

// Looks for characters from U+4E00 to U+9FA5. Chinese punctuation such as "，" (U+FF0C) lies
// outside and does not count.
bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    }
    return false;
}

// Finds a match anywhere in the text, so a pattern meant for the whole text needs its own ^ and $.
bool matches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

// The receiver countries that require a mailbox: the EU members and Great Britain.
const QStringList &mailboxCountries()
{
    static const QStringList codes = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR",
                                      "DE", "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL",
                                      "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB"};
    return codes;
}

} // namespace

// Needs the sender, receiver and service parts to exist. Because only the first failure is
// reported, moving a check changes which message a user sees for an order with several faults.
// Changes made before a later refusal, such as a cleared tax number, remain in the order.
bool checkOverseasOrder(OrderRecord &o, const ImportLookups &lookups,
                        const std::function<void()> &notice)
{
    using ImportRules::simple;
    // The patterns are static so that they are built once and not for every order. The phone
    // pattern allows 30 characters, but the size check before it already stops at 20.
    static const QRegularExpression phone(QStringLiteral("^[/+\\- 0-9]{1,30}$"));
    static const QRegularExpression postCode(QStringLiteral("^[-s A-Za-z0-9]+$"));
    static const QRegularExpression mailbox(ContactRules::emailPattern());
    OrderAddressRecord &de = *o.sender;
    OrderAddressRecord &re = *o.receiver;
    OrderServiceRecord &service = *o.service;

    if (simple(de.contact).isEmpty())
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                 "寄件人姓名为空，请输入寄件人信息或在通讯录中设置默认寄件人。"));
    // Lengths are measured on the result of simple(), not on the raw field. Names of 2 to 50
    // characters pass.
    if (simple(de.contact).size() > 50)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人姓名长度不得大于50"));
    if (simple(de.contact).size() < 2)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人姓名长度不得小于2"));
    if (simple(de.address).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人地址为空！"));
    if (simple(de.address).size() < 8)
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人地址长度不得小于等于7！"));
    if (simple(de.country).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人国家/地区不能为空!"));
    // The code was required just above; the name may be empty, but a given one must be a key of
    // the country table.
    if (!de.countryText.isEmpty() && !lookups.countries.contains(simple(de.countryText)))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人国家/地区不合法!"));
    if (simple(de.tel).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人联系方式为空!"));
    if (simple(de.tel).size() > 20)
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人联系方式长度不得大于20!"));
    if (!matches(phone, simple(de.tel)))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "寄件人联系方式只包含（数字、空格、+、-、/）!"));
    // Only a sender outside the home regions must have a postal code. One that is given is checked
    // for length and characters wherever the sender is.
    if (!isHome(de.country) && simple(de.postCode).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人邮政编码为空!"));
    if (!simple(de.postCode).isEmpty()) {
        if (simple(de.postCode).size() > 10)
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人邮政编码长度不得大于10!"));
        if (!matches(postCode, simple(de.postCode)))
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                             "寄件人邮政编码只包含（数字、英文字符、空格、-）!"));
    }
    if (simple(de.mail).size() > 50)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人邮箱长度不得大于50!"));
    // A sender's mailbox only needs an "@", whereas the receiver's must match the full pattern.
    // Taiwan is exempt from both format checks.
    if (!de.mail.isEmpty() && de.country != QLatin1String("TW")
        && !de.mail.contains(QLatin1Char('@')))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "寄件人邮箱格式不合法!"));
    if (de.country == QLatin1String("TW") && simple(de.taxNo).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "需要填写公司税号或者身份证号或者护照号码!"));
    // A sender's tax number is kept for Taiwan only; elsewhere it is dropped without a message.
    // The receiver's is never cleared, and is required for Taiwan and India.
    if (de.country != QLatin1String("TW") && !de.taxNo.isEmpty())
        de.taxNo.clear();
    if (simple(re.contact).isEmpty())
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人姓名为空，请输入寄件人信息"));
    if (simple(re.contact).size() > 50)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人姓名长度不得大于50"));
    if (simple(re.contact).size() < 2)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人姓名长度不得小于2"));
    if (simple(re.address).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人地址为空！"));
    if (simple(re.address).size() < 8)
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人地址长度不得小于等于7！"));
    if (simple(re.tel).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人联系方式为空!"));
    if (simple(re.tel).size() > 20)
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人联系方式长度不得大于20!"));
    if (!matches(phone, simple(re.tel)))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "收件人联系方式只包含（数字、空格、+、-、/）!"));
    if (simple(re.country).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人国家/地区不能为空!"));
    if (!re.countryText.isEmpty() && !lookups.countries.contains(simple(re.countryText)))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人国家/地区不合法!"));
    // Called before the remaining checks, so the notice appears even for an order refused further
    // down, and once for each Taiwan order that gets this far. An empty function is skipped.
    if (re.country == QLatin1String("TW") && notice)
        notice();
    if (!isHome(re.country) && simple(re.postCode).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人邮政编码为空!"));
    if (!simple(re.postCode).isEmpty()) {
        if (simple(re.postCode).size() > 10)
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人邮政编码长度不得大于10!"));
        if (!matches(postCode, simple(re.postCode)))
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                             "收件人邮政编码只包含（数字、英文字符、空格、-）!"));
    }
    // For two-letter country codes the containment test amounts to equality.
    for (const QString &code : mailboxCountries()) {
        if (re.country.contains(code) && re.mail.isEmpty())
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人邮箱不能为空!"));
    }
    if (simple(re.mail).size() > 50)
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人邮箱长度不得大于50!"));
    if (!re.mail.isEmpty() && re.country != QLatin1String("TW") && !matches(mailbox, re.mail))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "收件人邮箱格式不合法!"));
    if ((re.country == QLatin1String("TW") || re.country == QLatin1String("IN"))
        && simple(re.taxNo).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "需要填写公司税号或者身份证号或者护照号码!"));
    if (simple(o.itemName).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品名称为空。"));
    if (simple(o.itemCount).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品数量为空。"));
    if (simple(o.itemUnit).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品单位为空。"));
    if (simple(o.itemPrice).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品单价为空。"));
    // The general limit. Orders with an end outside the home regions meet a lower one of 200
    // below: 500 parcels pass from CN to HK but not from CN to US.
    if (o.parcelQuantity < 1 || o.parcelQuantity > 1200)
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "包裹件数必须不小于1并且不大于1200!"));
    if (simple(o.expressType).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "业务类型为空。"));
    if (simple(o.payMethod).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "付款方式为空。"));
    // The order is handed over whole, and a false is passed on without adding a message here;
    // checkCodAndInsurance below is used the same way.
    if (!ImportRules::checkCards(o, lookups))
        return false;
    // Each method has its own list of permitted cards: "1" uses activeCards and "4" uses
    // extraCardNumbers. An empty card passes both tests.
    if (o.payMethod == QLatin1String("1") && !o.payCard.isEmpty()
        && !lookups.activeCards.contains(o.payCard))
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                      "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过"));
    if (o.payMethod == QLatin1String("4") && !o.payCard.isEmpty()
        && !lookups.extraCardNumbers.contains(o.payCard))
        return fail(o,
                    QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                      "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过"));
    // The order number is optional; only a given one must be encodable as Code 128 B.
    if (!o.orderId.isEmpty() && !ImportRules::isCode128B(o.orderId))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "订单号格式不合法！"));
    if (!ImportRules::checkCodAndInsurance(o))
        return false;
    if (simple(service.taxPayType).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "税金付款方式为空。"));
    // Method "2", which the parser sets for "到方付", is the only one that needs no tax account.
    if (simple(service.taxPayType) != QLatin1String("2") && simple(service.taxAccount).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "税金账户不能为空。"));
    // The comparison is exact, so a lower-case "y" is refused while an empty value passes.
    if (!service.signConfirm.isEmpty() && service.signConfirm != QLatin1String("Y")
        && service.signConfirm != QLatin1String("N"))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "签收确认错误，值必须为Y或N或不填"));
    {
        double l = 0, w = 0, h = 0;
        ImportRules::toNumber(o.cargoLength, &l);
        ImportRules::toNumber(o.cargoWidth, &w);
        ImportRules::toNumber(o.cargoHeight, &h);
        // The limit itself is allowed: 100 + 100 + 100 passes, 100 + 100 + 101 does not.
        if (l + w + h > 300)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长+宽+高不能大于300cm"));
        if (l < 0 || w < 0 || h < 0)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一小于0.0cm"));
        // Adds up how many sides are filled. None or all three may be given; 1 or 2 means an
        // incomplete size.
        const int given =
            !o.cargoLength.isEmpty() + !o.cargoWidth.isEmpty() + !o.cargoHeight.isEmpty();
        if (given != 0 && given != 3)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一是空"));
        if (given == 3) {
            // Zero is judged on the volume rounded to one decimal: 0.5 x 0.5 x 0.5 is 0.125, shown
            // as "0.1", and passes, while 0.3 x 0.3 x 0.3 is 0.027, shown as "0.0", and is
            // refused.
            if (QString::number(w * l * h, 'f', 1) == QLatin1String("0.0"))
                return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "长宽高之一等于0.0cm"));
            // Stored with three decimals, so 50 x 40 x 30 becomes "60000.000". Without a size the
            // volume is left as it was.
            o.cargoVolume = QString::number(w * l * h, 'f', 3);
        }
    }
    if (simple(service.currency).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品币别为空。"));
    if (simple(service.itemOrigin).isEmpty())
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "商品原产地为空。"));
    // A waybill number brought along in the file needs the account's feature; without one the
    // feature is not asked.
    if (!o.waybillNo.isEmpty() && !lookups.hasFeature(GlobalData::Feature_WaybillNo))
        return fail(
            o, QT_TRANSLATE_NOOP("OrderBatchImportDialog", "您的账号没有开启预分配运单号权限！"));
    // Only mainland to mainland is excluded; CN to HK or HK to HK may go on.
    if (de.country == QLatin1String("CN") && re.country == QLatin1String("CN"))
        return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                         "境外件寄件人和收件人国家/地址不能同时为中国内地。"));
    // One end outside the home regions is enough for these rules, and they then cover both
    // parties. CN to HK may be written in Chinese, CN to US may not.
    if (!isHome(de.country) || !isHome(re.country)) {
        if (hasChinese(de.contact) || hasChinese(de.company) || hasChinese(de.address))
            return fail(
                o,
                QT_TRANSLATE_NOOP(
                    "OrderBatchImportDialog",
                    "收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！"));
        if (hasChinese(re.contact) || hasChinese(re.company) || hasChinese(re.address))
            return fail(
                o,
                QT_TRANSLATE_NOOP(
                    "OrderBatchImportDialog",
                    "收件人或发件人的国家/地区是海外时，收件人的姓名、公司名称、寄件地址必须是英文！"));
        if (hasChinese(o.itemId) || hasChinese(o.itemAttr))
            return fail(o,
                        QT_TRANSLATE_NOOP(
                            "OrderBatchImportDialog",
                            "收件人或发件人的国家/地区是海外时，商品属性、商品编码必须是英文！"));
        if (o.parcelQuantity > 200)
            return fail(
                o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                     "收件人或发件人的国家/地区是海外时，包裹数不得大于200！"));
    }
    // Method "1" normally needs the receiver's company. Exempt are senders in CN whatever the
    // destination, and senders in TW, HK or MO shipping to a home region: HK to CN passes without
    // a company, HK to US is refused.
    if (o.payMethod == QLatin1String("1") && re.company.isEmpty()) {
        const bool exempt =
            de.country == QLatin1String("CN")
            || ((de.country == QLatin1String("TW") || de.country == QLatin1String("HK")
                 || de.country == QLatin1String("MO"))
                && isHome(re.country));
        if (!exempt)
            return fail(o, QT_TRANSLATE_NOOP("OrderBatchImportDialog",
                                             "付款方式为寄付月结时，公司名称必填"));
    }
    return true;
}

// Binds the check to a window and returns it in the form of a plain function of order and lookups.
// Without a parent the orders are checked just the same, only the notice is left out.
std::function<bool(OrderRecord &, const ImportLookups &)> overseasChecker(QWidget *parent)
{
    // Becomes null when the widget is destroyed; a plain pointer would dangle if the returned
    // function were kept longer than its window.
    QPointer<QWidget> owner(parent);
    return [owner](OrderRecord &order, const ImportLookups &lookups) {
        auto show = [owner] {
            message_box::information(
                owner, QCoreApplication::translate("OrderBatchImportDialog", "提示"),
                QCoreApplication::translate(
                    "OrderBatchImportDialog",
                    "我司台湾区接当地海关通知，2020年1月16日起，寄往该地区收方为当地户<br>籍个人的快件，"
                    "未经实名认证委托将无法通关，请如实填写收方信息并告知<br>收方提前手机下载EZ WAY"
                    "易利委APP实名认证！"),
                QCoreApplication::translate("OrderBatchImportDialog", "确定"));
        };
        // A blocking queued call to the thread one is already in would deadlock, hence the direct
        // call there. For the same reason the GUI thread must not be waiting for the worker while
        // orders are checked, since the worker stands still until the window is closed.
        auto notice = [owner, show] {
            if (!owner)
                return;
            // The notice is a window: the GUI thread shows it while the
            // worker waits for it to be closed.
            if (QThread::currentThread() == owner->thread())
                show();
            else
                QMetaObject::invokeMethod(owner, show, Qt::BlockingQueuedConnection);
        };
        return checkOverseasOrder(order, lookups, notice);
    };
}
