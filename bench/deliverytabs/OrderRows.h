/*
 * Builds one OrderRecord from an index and a newest time, with no randomness, so the same
 * arguments give the same values in every run. order() spreads values by remainders of the index,
 * takes names and addresses from small tables that wrap around, and formats text through u() and
 * number(). The tables are function-local statics, filled on first use and only read afterwards,
 * so orders can be built in any sequence. The index must not be negative, because the table
 * lookups use its remainder as a subscript.
 */
#pragma once

// Order i of the delivery benchmark as a clerk's file holds it: every field
// the row writer stores filled with a value of the kind the entry form, the
// import and the server search write (names, addresses, goods, services,
// fees, routing), and a mix of the page's states: 10% unsubmitted, 10%
// cancelled, the rest submitted and collected, printed once, twice or never;
// some parent/child shipments; every 25th order to Hong Kong, every 50th
// abroad. Order 0 is the newest; each older one 78 s before it (200,000
// orders span six months).

#include "database/OrderRecord.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace BenchOrders {

inline const QStringList &surnames()
{
    // One space between names is the rule here, since split keeps empty parts and a doubled space
    // would add an empty surname.
    static const QStringList names =
        QString::fromUtf8("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗")
            .split(QLatin1Char(' '));
    return names;
}

inline const QStringList &givenNames()
{
    // The space that ends the first literal matters: the two literals are joined before the split,
    // and without it 平 and 刚 would become one name.
    static const QStringList names =
        QString::fromUtf8("伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 霞 平 "
                          "刚 桂英 建华 文 华 金凤 红 玉兰 建国 志强")
            .split(QLatin1Char(' '));
    return names;
}

// Holds pointers only, so each one must refer to text that outlives the table, as string literals
// do. The Chinese members have to go through u(); postCode and cityCode are plain ASCII and are
// read as Latin-1.
struct Place
{
    const char *province, *city, *district, *street, *postCode, *cityCode;
};

inline const Place &place(int i)
{
    static const Place places[] = {
        {"广东省", "深圳市", "南山区", "科技园一路18号创业大厦5楼", "518057", "755"},
        {"北京市", "北京市", "朝阳区", "建国路88号现代城B座1203室", "100022", "010"},
        {"上海市", "上海市", "浦东新区", "张江路368号2号楼", "201203", "021"},
        {"浙江省", "杭州市", "西湖区", "文三路259号昌地火炬大厦", "310012", "571"},
        {"四川省", "成都市", "武侯区", "天府大道中段1268号", "610041", "028"},
        {"湖北省", "武汉市", "洪山区", "珞瑜路1037号", "430074", "027"},
        {"江苏省", "南京市", "鼓楼区", "中山北路200号", "210009", "025"},
        {"陕西省", "西安市", "雁塔区", "科技路48号创业广场", "710065", "029"},
    };
    // The length comes from the array, so an added row joins the cycle by itself. With eight rows,
    // place(9) gives the second one, 北京市.
    return places[i % int(sizeof places / sizeof *places)];
}

inline QString u(const char *text)
{
    // Needed for any literal with Chinese text: read as Latin-1, each UTF-8 byte would turn into a
    // character of its own.
    return QString::fromUtf8(text);
}

// Pads n with leading zeros to width digits; a longer number is not cut. number("KX",
// 300000000005, 12) gives KX300000000005. The prefix must be Latin-1.
inline QString number(const char *prefix, qint64 n, int width)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The caller owns the returned record. The sender, receiver and service parts are dereferenced
// without a check, so createComplete() must supply all three.
inline std::unique_ptr<OrderRecord> order(int i, const QDateTime &newest)
{
    auto r = OrderRecord::createComplete();
    const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QDateTime created = newest.addSecs(-78LL * i);
    const int kind = i % 10;
    const bool unsubmitted = kind == 0;
    const bool cancelled = kind == 9;
    // The two remainders never meet, as 7 modulo 25 is not 3. Orders 3, 28, 53 go to Hong Kong (1)
    // and 7, 57 abroad (2). Their last digits are 3, 8 or 7, so an order with a flow other than 0
    // is never unsubmitted or cancelled; changing either remainder can break that.
    const int flow = i % 50 == 7 ? 2 : (i % 25 == 3 ? 1 : 0);

    r->orderSource = i % 4 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    r->orderId = number("LT", 2026000000000LL + i, 13);
    r->nqpOrderId = number("NQ", 880000000000LL + i, 12);
    r->createTime = created.toString(timeFormat + QStringLiteral(".zzz"));
    // By the last digit of i: 0 gives status 0, 1 to 5 give 1, then 6, 7 and 8 give 2, 3 and 4,
    // and 9 gives 7.
    r->orderStatus = unsubmitted ? QStringLiteral("0")
                     : cancelled ? QStringLiteral("7")
                                 : QString::number(kind <= 5 ? 1 : kind - 4);
    // The test for 7 comes first, so order 77, divisible by both 7 and 11, gets three parcels.
    r->parcelQuantity = i % 7 == 0 ? 3 : (i % 11 == 0 ? 2 : 1);
    if (!unsubmitted) {
        r->waybillNo = number("KX", 300000000000LL + i, 12);
        QStringList all{r->waybillNo};
        // Starts at 1 because the parent number already stands first in the list. Each order has a
        // block of four numbers and uses at most two, so children never collide: order 7 gets
        // KX600000000029 and KX600000000030, and order 8 would begin at 33.
        for (int child = 1; child < r->parcelQuantity; ++child)
            all << number("KX", 600000000000LL + qint64(i) * 4 + child, 12);
        r->allWaybillNo = all.join(QLatin1Char(','));
        r->commitTime = created.addSecs(300).toString(timeFormat);
        r->serSeqId = QString::number(5100000000LL + i);
        r->printStatus = cancelled ? 0 : i % 3;
        if (r->printStatus > 0)
            r->printTime = created.addSecs(600).toString(timeFormat);
        r->waybillStatus = r->orderStatus == QLatin1String("1") ? u("已下单") : u("运输中");
        // The insurance part follows the same i % 5 test as isInsure and insureFee below, so the
        // three agree. Order 35 gives freightFee-17.00,insureFee-3.00,cod-0.
        r->freightFee = QStringLiteral("freightFee-%1.00,insureFee-%2.00,cod-0")
                            .arg(12 + i % 30)
                            .arg(i % 5 == 0 ? 3 : 0);
        r->clientCode = QStringLiteral("7551234567");
        r->proCode = QStringLiteral("T4");
        r->destRouteLabel = QStringLiteral("010W-A");
    } else {
        // Of the unsubmitted orders every second one carries an error message: 0, 20 and 40 do, 10
        // and 30 do not.
        r->operationMsg = i % 20 == 0 ? u("收件人电话格式不正确") : QString();
    }
    r->nqpRemark = i % 13 == 0 ? u("3:请轻拿轻放") : u("1:工作日送达");

    OrderAddressRecord &de = *r->sender;
    // Dividing by 7 keeps the sender's place for seven orders in a row, while the mainland
    // receiver's place changes with each index.
    const Place &from = place(i / 7);
    // Sender names repeat after 60 orders. Order 65 takes surname 21 % 20 = 1 and given name 65 %
    // 30 = 5, which is 李丽.
    de.contact =
        surnames().at(i / 3 % surnames().size()) + givenNames().at(i % givenNames().size());
    de.countryText = QStringLiteral("china");
    de.country = QStringLiteral("CN");
    de.province = u(from.province);
    de.city = u(from.city);
    de.district = u(from.district);
    de.address = u(from.street);
    de.fullAddress = de.province + de.city + de.district + de.address;
    de.postCode = QLatin1String(from.postCode);
    de.company = u("星河贸易有限公司");
    de.tel = QStringLiteral("0%1-8%2")
                 .arg(QLatin1String(from.cityCode))
                 .arg(i % 10000000, 7, 10, QLatin1Char('0'));
    de.mail = QStringLiteral("shipping%1@example.com").arg(i % 97);
    de.taxNo = flow == 1
                   ? QStringLiteral("91440300MA5F%1").arg(i % 1000000, 6, 10, QLatin1Char('0'))
                   : QString();

    OrderAddressRecord &re = *r->receiver;
    // The given name moves on only after a full round of surnames, so all 600 pairs occur before
    // one repeats. Order 65 is 杨敏, from surname 5 and given name 3.
    re.contact = surnames().at(i % surnames().size())
                 + givenNames().at(i / surnames().size() % givenNames().size());
    if (flow == 0) {
        const Place &to = place(i);
        re.country = QStringLiteral("CN");
        re.province = u(to.province);
        re.city = u(to.city);
        re.district = u(to.district);
        re.address = u(to.street);
        re.postCode = QLatin1String(to.postCode);
        // Gives an 11-digit number counting up from 13800000000, so receivers differ from order to
        // order. The constant needs LL because it does not fit in a 32-bit int.
        re.tel = QStringLiteral("1%1").arg(3800000000LL + i, 10, 10, QLatin1Char('0'));
    } else if (flow == 1) {
        re.country = QStringLiteral("HK");
        re.province = u("香港特別行政區");
        re.city = u("九龍");
        re.district = u("油尖旺區");
        re.address = u("彌敦道132號美麗華大廈8樓");
        re.postCode = QStringLiteral("999077");
        re.tel = QStringLiteral("852-9%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
        re.certType = QStringLiteral("ID");
        re.certNo = QStringLiteral("A%1(3)").arg(i % 1000000, 6, 10, QLatin1Char('0'));
    } else {
        re.country = QStringLiteral("SG");
        re.province = QStringLiteral("Singapore");
        re.city = QStringLiteral("Singapore");
        re.district = QStringLiteral("Central");
        re.address = QStringLiteral("10 Anson Road #12-01");
        re.postCode = QStringLiteral("079903");
        re.tel = QStringLiteral("65-8%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
        re.certType = QStringLiteral("PASSPORT");
        re.certNo = QStringLiteral("E%1").arg(i % 100000000, 8, 10, QLatin1Char('0'));
    }
    // Has to come after the branches, which fill the four parts it joins.
    re.fullAddress = re.province + re.city + re.district + re.address;
    re.company = i % 3 == 0 ? u("远山商贸有限公司") : QString();
    re.mail = QStringLiteral("buyer%1@example.com").arg(i % 89);
    re.taxNo = flow == 1 ? QStringLiteral("12345678") : QString();

    OrderServiceRecord &s = *r->service;
    r->payMethod = QString::number(1 + i % 4);
    r->payCard = QStringLiteral("7551234567");
    r->expressType = flow == 0 ? QStringLiteral("1") : QStringLiteral("101");
    // The chargeable weight below stays above this one, since its whole part is one higher and the
    // fraction here is at most .9: order 37 weighs 18.7 and is charged as 19.0.
    r->actualWeight = QStringLiteral("%1.%2").arg(1 + i % 20).arg(i % 10);
    r->chargeableWeight = QStringLiteral("%1.0").arg(2 + i % 20);
    r->isInsure = i % 5 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    r->insureFee = i % 5 == 0 ? QStringLiteral("2000.00") : QStringLiteral("0.00");
    r->isCod = i % 17 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    r->codFee = i % 17 == 0 ? QStringLiteral("350.00") : QString();
    r->codCardNo = i % 17 == 0 ? QStringLiteral("6222020200112233445") : QString();
    r->standardPack = i % 9 == 0 ? QStringLiteral("5") : QStringLiteral("0");
    r->individualityPack = QStringLiteral("0");
    r->fragileFee = i % 19 == 0 ? QStringLiteral("8.00") : QString();
    r->otherFee = QStringLiteral("0.00");
    r->isSelfPickup = QStringLiteral("0");
    r->isReturnReceipt = i % 23 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    // The 9 at the front keeps return numbers apart from the parents, which count from 3, and the
    // children, which count from 6.
    r->returnTrackingNo = i % 23 == 0 ? number("KX", 900000000000LL + i, 12) : QString();
    r->isEleacceptance = QStringLiteral("0");
    r->photoType = QStringLiteral("0");
    r->isFresh = i % 29 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    r->isFragile = i % 19 == 0 ? QStringLiteral("1") : QStringLiteral("0");
    r->overweightFee = QString();
    r->cargoLength = QStringLiteral("30");
    r->cargoWidth = QStringLiteral("20");
    r->cargoHeight = QStringLiteral("15");
    // The product of the three sizes above, 30 x 20 x 15; change them together.
    r->cargoVolume = QStringLiteral("9000");
    r->installationType = QString();
    r->custField1 = QStringLiteral("SO-%1").arg(i);
    r->custField2 = u("线上店铺");
    r->custField3 = u("华南仓");
    r->custField4 = QString();
    r->custField5 = QString();
    r->isTimingDelivery = QStringLiteral("0");
    r->deliveryDate = created.date().addDays(2).toString(QStringLiteral("yyyy-MM-dd"));
    r->deliveryTime = QStringLiteral("09:00-18:00");
    r->shipmentsTime = created.addSecs(3600).toString(timeFormat);
    r->logisticsProvider = u("凌途");
    r->isMsg = QStringLiteral("1");
    r->isSms = QStringLiteral("1");
    r->templateId = QString::number(1 + i % 3);
    r->templateName = u("默认模板");
    r->templateCode = QStringLiteral("TPL100150");
    r->itemId = QString::number(20000 + i % 500);
    static const char *const goods[] = {"茶叶,书", "衣服", "电子配件,数据线", "文件", "食品"};
    r->itemName = u(goods[i % 5]);
    // Keeps one count for each comma-separated name: 茶叶,书 gets 2,1 and 衣服 gets 1.
    r->itemCount =
        r->itemName.contains(QLatin1Char(',')) ? QStringLiteral("2,1") : QStringLiteral("1");
    r->itemPrice = QStringLiteral("%1.00").arg(20 + i % 300);
    r->itemAttr = u("普通");
    r->itemType = u("日用品");
    r->itemMsg = r->itemName + u(" 共") + QString::number(r->parcelQuantity) + u("件");
    r->itemNo = QStringLiteral("SKU%1").arg(i % 5000, 5, 10, QLatin1Char('0'));
    r->itemUnit = u("件");
    // Copies the contact, so the sender block must have run before this.
    r->senderSign = de.contact;
    r->sendTime = created.addSecs(1800).toString(timeFormat);
    r->senderRemark = i % 6 == 0 ? u("下午取件") : QString();
    r->isReceipted = QStringLiteral("0");
    r->hkRemoteFeePayer = flow == 1 ? 1 : 0;
    r->callTime = created.addSecs(900).toString(timeFormat);
    r->caseNumbers = i % 8 == 0 ? QStringLiteral("B%1").arg(i % 400) : QString();
    r->waybillOrderFlow = flow;

    s.warmZone = i % 29 == 0 ? QStringLiteral("2") : QString();
    s.currency = QStringLiteral("CNY");
    // Here and in the fields below, a flow of 1 or 2 counts as crossing the customs border, so
    // Hong Kong and foreign orders are filled alike and mainland ones stay empty or 0.
    s.taxPayType = flow ? QStringLiteral("2") : QString();
    s.taxAccount = flow ? QStringLiteral("7559876543") : QString();
    s.declarationBatch = flow ? QStringLiteral("DB%1").arg(i % 100) : QString();
    s.itemOrigin = flow ? QStringLiteral("CN") : QString();
    s.signConfirm = QStringLiteral("0");
    s.declareService = flow ? QStringLiteral("1") : QStringLiteral("0");
    s.podModelAddress = QString();
    s.customsService = flow ? QStringLiteral("1") : QString();
    s.kejBasic = QStringLiteral("false");
    s.kejPlus = QStringLiteral("false");
    // Uses the same i % 29 test as isFresh and warmZone, so an order is fresh in all three or in
    // none.
    s.freshService = i % 29 == 0;
    // Reads payMethod, which must be set by now. It is "3" when i % 4 is 2, so orders 2, 6 and 10
    // qualify, one in four, and only they get a customer code.
    s.topayPreferential = r->payMethod == QLatin1String("3") && i % 2 == 0;
    s.topayPreferentialCustcode = s.topayPreferential ? QStringLiteral("7557654321") : QString();
    return r;
}

} // namespace BenchOrders
