// The checks of imported domestic orders: a valid order with one change
// fails with the rule's message or passes with the field normalised; then
// the preparation of accepted orders before they are stored.

#include <QTest>

#include "TestSupport.h"
#include "database/OrderRecord.h"
#include "print/BatchImportRules.h"
#include "support/BatchImportFixture.h"

using namespace BatchImportFixture;

// The cases share no state: each builds its own valid order and its own lookups, so they can run
// in any order. domestic() covers the checks, prepare() the step that follows for accepted orders.
class TestBatchImportRules : public QObject
{
    Q_OBJECT

private slots:
    // A change is a list of column=value pairs joined by semicolons. The number at the start of a
    // name is the rule it covers, and rule 14 has its own function because it needs different
    // lookups, not a different order.
    void domestic_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("features");   // switches turned off, e.g. "0,8"
        QTest::addColumn<QString>("message");    // empty: passes
        QTest::addColumn<QString>("normalised"); // "column=value" checked after a pass
        // A refused order has no normalised value to compare, so that column stays empty here.
        auto fails = [](const char *name, const QString &change, const QString &message,
                        const QString &off = {}) {
            QTest::newRow(name) << change << off << message << QString();
        };
        // Passing cases leave the switches as validationLookups() sets them. Without a normalised
        // pair the case just shows that the order is accepted.
        auto passes = [](const char *name, const QString &change, const QString &normalised = {}) {
            QTest::newRow(name) << change << QString() << QString() << normalised;
        };
        passes("valid order", "");
        passes("weight 1.5", "actual_weight=1.5");
        passes("empty weight", "actual_weight=");
        fails("1 weight with a comma", "actual_weight=1,5", "商品重量请填写数字,支持小数点!");
        fails("2 weight with two points", "actual_weight=1.2.3", "商品重量请填写一位小数点!");
        // The check is on the text, not the value: 2.0 is refused although it is a whole number.
        fails("3 count with a point", "item_count=2.0", "商品数量请填写整数数字,不支持小数点!");
        passes("empty count", "item_count=");
        // Blanks count as empty. The same holds for the telephone and the third-party card below.
        fails("4 sender of blanks",
              "de_contact=   ", "寄件人姓名为空，请输入寄件人信息或在通讯录中设置默认寄件人。");
        fails("5 sender address", "de_address=", "寄件人地址为空！");
        fails("6 sender tel", "de_tel= ", "寄件人联系方式为空!");
        fails("7 receiver", "re_contact=", "收件人姓名为空。");
        fails("8 receiver address", "re_address=", "收件人地址为空。");
        fails("9 receiver tel", "re_tel=", "收件人联系方式为空。");
        fails("10 goods", "item_name=", "商品名为空。");
        fails("11 no parcel", "parcel_quantity=0", "包裹件数必须不小于1并且不大于1200!");
        // Together with 0 above and 1200 below this pins the range: 1200 is accepted and 1201 is
        // not.
        fails("11 too many parcels", "parcel_quantity=1201", "包裹件数必须不小于1并且不大于1200!");
        passes("1200 parcels", "parcel_quantity=1200");
        fails("12 business type", "express_type=", "业务类型为空。");
        fails("13 pay method", "pay_method=", "支付类型错误。");
        fails("15 monthly without card", "card=", "没有默认月结卡号,请设置默认月结卡号。");
        fails("16 third party without card",
              "pay_method=4;card= ", "第三方月结卡号为空,请填写第三方月结卡号。");
        fails("17 pay method -1", "pay_method=-1", "请选择有效的支付方式！");
        // Card 9999 is unknown, but pay method 2 does not use a card, so the value is ignored and
        // not refused.
        passes("cash skips the card rules", "pay_method=2;card=9999");
        // The limit itself is allowed; 300000.01 further down is the first step beyond it.
        passes("cod fee at the bound", "cod_fee=300000");
        passes("cod fee with blanks", "cod_fee= 12.5 ", "cod_fee=12.5");
        // Text that is no number and a number outside the range have different messages, so the
        // two checks are told apart. The insured amount, packing and other fees follow the same
        // pattern.
        fails("18 cod fee letters", "cod_fee=abc",
              "代收货款金额不能小于0元且不能大于300000元，请输入正确的金额格式！");
        fails("19 cod fee above", "cod_fee=300000.01",
              "代收货款金额不能小于0元且不能大于300000元!");
        fails("19 cod fee negative", "cod_fee=-1", "代收货款金额不能小于0元且不能大于300000元!");
        // A thousands separator makes the amount unreadable as a number, so this is the format
        // message and not the range one.
        fails("20 insured letters", "insure_fee=1,000",
              "保价金额不能小于0元且不能大于1000000元，请输入正确的金额格式!");
        fails("21 insured above", "insure_fee=1000001", "保价金额不能小于0元且不能大于1000000元!");
        // The date is checked and rewritten with dashes just when a delivery time is given too.
        // The dotted date fails with a time and passes untouched without one.
        passes("22 slashed date rewritten", "delivery_date=2024/03/05;delivery_time=上午",
               "delivery_date=2024-03-05");
        fails("22 dotted date", "delivery_date=2024.03.05;delivery_time=上午",
              "定时派送日期格式错误!");
        passes("22 date without time unchecked", "delivery_date=2024.03.05",
               "delivery_date=2024.03.05");
        fails("23 sign-back lower case", "is_return_receipt=y",
              "是否签回单错误，值必须为Y或N或不填");
        fails("24 sign-back number without Y", "is_return_receipt=N;return_tracking_no=KX9",
              "若填写签回单单号，是否签回单栏请选择Y");
        fails("25 self pickup", "is_self_pickup=是", "是否自取错误，值必须为Y或N或不填");
        fails("26 policy", "is_policy=1", "是否保单配送错误，值必须为Y或N或不填");
        fails("27 bill", "is_bill=YES", "是否票据专送错误，值必须为Y或N或不填");
        // Even the usual Y is refused here, unlike the other Y or N columns, because the service
        // is no longer offered.
        fails("28 fragile", "is_fragile=Y", "易碎宝服务已下线。");
        fails("29 sign confirmation", "is_pwd_sign=n", "是否签收确认错误，值必须为Y或N或不填");
        fails("30 standard packing", "standard_pack=5", "标准化包装已经下线!");
        fails("31 packing letters", "individuality_pack=x",
              "包装服务费不能小于0元且不能大于50000元，请输入正确的金额格式!");
        fails("32 packing above", "individuality_pack=50001",
              "包装服务费不能小于0元且不能大于50000元，如无此项，请清空。");
        fails("33 other fee letters", "other_fee=x",
              "其他费用不能小于0元且不能大于1000000元，请输入正确的金额格式!");
        fails("34 other fee negative", "other_fee=-0.5",
              "其他费用不能小于0元且不能大于1000000元，如无此项，请清空。");
        fails("35 overweight amount", "is_overweight=20",
              "超长超重服务费不能手动填写费用，若需要使用该项服务请填写Y!");
        // The sum may reach 300 exactly: 100+100+100 passes, and 100.5 for the last side fails
        // further down. The volume is the product, written with three decimals.
        passes("dimensions 300 in sum", "cargo_length=100;cargo_width=100;cargo_height=100",
               "cargo_volume=1000000.000");
        passes("dimensions give the volume", "cargo_length=10;cargo_width=20;cargo_height=30",
               "cargo_volume=6000.000");
        fails("36 dimensions above 300", "cargo_length=100;cargo_width=100;cargo_height=100.5",
              "长+宽+高不能大于300cm");
        fails("36 negative dimension", "cargo_length=-1;cargo_width=2;cargo_height=3",
              "长宽高之一小于0.0cm");
        fails("36 one dimension empty", "cargo_length=10;cargo_width=10", "长宽高之一是空");
        // The sides are above zero, but 0.01 cubed is 0.000001, which is 0.000 at three decimals,
        // and a zero volume is refused.
        fails("36 zero volume", "cargo_length=0.01;cargo_width=0.01;cargo_height=0.01",
              "长宽高之一等于0.0cm");
        // The last argument turns off switch 0 for this case; the same value passes in the next
        // one with the switch left on.
        fails("37 two-person delivery not allowed", "is_double_delivery=2",
              "您的账号没有开启双人派送权限！", "0");
        passes("two-person delivery allowed", "is_double_delivery=2");
        fails("38 pre-assigned numbers not allowed", "waybill_list=KX1",
              "您的账号没有开启预分配运单号权限！", "8");
        fails("39 warm zone missing",
              "express_type=30;warm_zone=", "您所选的业务类型需要提供温区！");
        // The name is trimmed and replaced by the zone's id, so 冷藏 becomes 2. A value that is
        // already an id stays as it is.
        passes("39 warm zone by name", "express_type=30;warm_zone= 冷藏 ", "warm_zone=2");
        passes("39 warm zone id kept", "express_type=30;warm_zone=1", "warm_zone=1");
        // The sign-back flag is looked at before the permission and the number of samples, so the
        // two cases that follow set it to Y to get past this rule.
        fails("40 samples without sign-back", "reserved_field8=a",
              "签单返还业务要求必须是签回单！");
        fails("41 samples without the switch", "is_return_receipt=Y;reserved_field8=a",
              "您暂未开通签单返还权限！", "1");
        fails("42 six samples", "is_return_receipt=Y;reserved_field8=a,b,c,d,e,f",
              "签单返还范本图片不能超过5张！");
        passes("five samples", "is_return_receipt=Y;reserved_field8=a,b,c,d,e");
        fails("43 order id Chinese", "order_id=单1", "订单号格式不合法！");
        fails("43 order id tab", "order_id=A\t1", "订单号格式不合法！");
        passes("order id Latin", "order_id=Ab 12-x");
        fails("44 inactive card", "card=7550000002",
              "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过");
        fails("45 unknown third-party card", "pay_method=4;card=7555555555",
              "无该月结卡号使用权限");
        // The third-party card is accepted because the lookups know it; the unknown 7555555555
        // above is not, and its message is shorter than the one for the sender's own card.
        passes("known third-party card", "pay_method=4;card=7554444444");
        fails("46 KEJ and two-person", "is_kej_server=true;is_double_delivery=2",
              "KEJ基础、双人派送、KEJ尊享三者只能选择其一");
        fails("46 both KEJ tiers", "is_kej_server=true;is_kej_plus_server=true",
              "KEJ基础、双人派送、KEJ尊享三者只能选择其一");
        passes("one KEJ tier", "is_kej_plus_server=true");
    }

    // Takes a valid order, applies the change, runs the check and compares the text, the result
    // and, after a pass, the rewritten field.
    void domestic()
    {
        QFETCH(QString, change);
        QFETCH(QString, features);
        QFETCH(QString, message);
        QFETCH(QString, normalised);
        auto order = validDomesticOrder();
        QVERIFY(setFields(*order, change));
        ImportLookups lookups = validationLookups();
        // Empty parts have to be skipped: an empty features text would otherwise give one empty
        // piece, toInt() would read it as 0, and switch 0 would be turned off in the cases that
        // name none.
        for (const QString &off : features.split(QLatin1Char(','), Qt::SkipEmptyParts))
            lookups.features[off.toInt()] = false;
        const bool ok = checkDomesticOrder(*order, lookups);
        // The text is compared first, so when another rule fires the failure report shows which
        // message came instead of a bare false.
        QCOMPARE(order->importErrorText, message);
        QCOMPARE(ok, message.isEmpty());
        if (!normalised.isEmpty()) {
            // Split at the first equals sign: "cod_fee=12.5" gives the column cod_fee and the
            // value 12.5.
            const int eq = normalised.indexOf(QLatin1Char('='));
            QCOMPARE(field(*order, normalised.left(eq)), normalised.mid(eq + 1));
        }
    }

    // Rule 14 needs the session without monthly cards.
    void noMonthlyCards()
    {
        auto order = validDomesticOrder();
        ImportLookups lookups = validationLookups();
        // An empty card list gives a different message from an order whose card is empty while the
        // session does have cards, which is rule 15.
        lookups.monthlyCards.clear();
        QVERIFY(!checkDomesticOrder(*order, lookups));
        QCOMPARE(order->importErrorText, QStringLiteral("寄付月结卡号为空。"));
    }

    // An empty message means the preparation succeeds. The expected column lists the fields to
    // read afterwards and is empty for the refused order.
    void prepare_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("defaultCard");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("weight with three decimals") << "actual_weight=2"
                                                    << "7550000001"
                                                    << "" << QStringList{"actual_weight=2.000"};
        // The preparation turns the letters into stored flags: Y becomes 1, and both N and an
        // empty value become 0.
        QTest::newRow("flags") << "is_return_receipt=Y;is_policy=N;is_bill="
                               << ""
                               << ""
                               << QStringList{"is_return_receipt=1", "is_policy=0", "is_bill=0"};
        QTest::newRow("cod with the default card")
            << "cod_fee=50"
            << "7550000001"
            << "" << QStringList{"cod_card_no=7550000001", "cod_fee=50"};
        // Cash on delivery needs a card to be credited. Without a default card a monthly payer is
        // refused, while in the next case a cash payer's order goes through with the amount
        // removed.
        QTest::newRow("cod paid monthly without any card")
            << "cod_fee=50;pay_method=1"
            << ""
            << "请设置或重新设置默认月结卡号!!!" << QStringList{};
        QTest::newRow("cod paid in cash without any card")
            << "cod_fee=50;pay_method=2"
            << ""
            << "" << QStringList{"cod_fee=", "cod_card_no="};
        // A date without a delivery time passes the check but is cleared here, so a half-filled
        // appointment is not stored.
        QTest::newRow("timed delivery needs both") << "delivery_date=2024-03-05"
                                                   << ""
                                                   << "" << QStringList{"delivery_date="};
    }

    void prepare()
    {
        QFETCH(QString, change);
        QFETCH(QString, defaultCard);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        auto order = validDomesticOrder();
        QVERIFY(setFields(*order, change));
        ImportLookups lookups = validationLookups();
        // Replaces the card from the common lookups, so an empty column stands for a session
        // without a default card.
        lookups.defaultCard = defaultCard;
        QCOMPARE(prepareDomesticOrder(*order, lookups), message.isEmpty());
        QCOMPARE(order->importErrorText, message);
        // An entry such as "cod_fee=" expects an empty field. Qt treats a null and an empty string
        // as equal, so either form of empty satisfies it.
        for (const QString &e : expected) {
            const int eq = e.indexOf(QLatin1Char('='));
            QCOMPARE(field(*order, e.left(eq)), e.mid(eq + 1));
        }
        // An accepted order whose change sets no collection amount must end with the flag at 0.
        // The rows that set cod_fee are left out because the amount is what decides their outcome.
        if (message.isEmpty() && !change.contains("cod_fee"))
            QCOMPARE(order->isCod, QStringLiteral("0"));
    }
};

NQP_TEST_MAIN(TestBatchImportRules)
#include "tst_batchimportrules.moc"
