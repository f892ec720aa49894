// International batch import: the standard and the template row parsers
// (field conversions, flow, remote-area fee payer, defaults used as keys),
// the checks of international orders with the Taiwan notice, and the notice
// shown on the GUI thread while the check runs on a worker.

#include <QTest>

#include <QtConcurrentRun>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/OrderRecord.h"
#include "print/BatchImportParser.h"
#include "print/OverseasImportParser.h"
#include "print/OverseasImportRules.h"
#include "support/BatchImportFixture.h"

using namespace BatchImportFixture;
using Row = QMap<QString, QVariant>;
// Feeds spreadsheet rows to the two overseas row parsers and single orders to the overseas check,
// and compares the results with tables of expected values. The helpers build one good template,
// row, order and set of lookups; a test changes a few values of these, so a different result comes
// from that change. Parser tests go from a Row through sheet() to an order, while check tests
// start from a finished order. Row is declared as a metatype because a data table carries it as a
// column.
Q_DECLARE_METATYPE(Row)

namespace {

// The position of a title is its field number, 0 to 50, so the order must not change: 6 is the
// receiver country, 12 the payment method and 47 the customs service. Tests that address a field
// by number rely on this.
const QStringList &gridTitles()
{
    static const QStringList titles = {
        "寄方姓名",     "寄方联系方式",  "寄方国家/地区", "寄方地址",     "收方姓名",
        "收方联系方式", "收方国家/地区", "收方地址",      "商品名称",     "商品数量",
        "包裹件数",     "业务类型",      "支付方式",      "月结卡号",     "商品单位",
        "商品单价",     "商品原产地",    "商品币别",      "税金付款方式", "税金账号",
        "寄方公司",     "寄方邮政编码",  "寄方邮箱",      "寄方统编号",   "收方公司",
        "收方邮政编码", "收方邮箱",      "收方统编号",    "证件类型",     "证件号码",
        "寄方备注",     "商品编码",      "商品属性",      "订单号",       "运单号",
        "子单号",       "包裹重量/KG",   "代收金额",      "代收卡号",     "保价金额",
        "长(cm)",       "宽(cm)",        "高(cm)",        "报关批次",     "签收确认",
        "温区",         "签单返还",      "报关服务",      "原产证代办",   "偏远附加费",
        "住宅附加费"};
    return titles;
}

QStringList titlesFor(bool standard)
{
    // The copy keeps the shared static list intact. Field 12 is the one title in which the
    // standard sheet differs from the template sheet.
    QStringList titles = gridTitles();
    if (standard)
        titles[12] = QStringLiteral("付款方式");
    return titles;
}

// Builds a template that finds its columns by title and has no defaults set. The 51 fields are
// dealt out by number: 0 to 13, 14 to 19, 20 to 29 and 30 to 50 go to the four lists in turn.
ImportTemplateCopy overseasTemplate(bool standard)
{
    ImportTemplateCopy tpl;
    tpl.svrKey = standard ? standardOverseasModelId : QStringLiteral("tpl-overseas");
    tpl.overseas = true;
    tpl.startRow = 1;
    const QStringList titles = titlesFor(standard);
    for (int f = 0; f <= 50; ++f) {
        sColumnMapping m;
        m.fieldIndex = f;
        m.columnTitle = titles.at(f);
        (f <= 13   ? tpl.mustMatch
         : f <= 19 ? tpl.mustNotMatch
         : f <= 29 ? tpl.customDefine
                   : tpl.overseasMatch)
            << m;
    }
    return tpl;
}

// Searches the four lists, since a field number alone does not tell the caller which list holds
// it. The pointer leads into the template itself, so edits through it take effect, and it must not
// be kept once that list grows. A number outside 0 to 50 gives nullptr.
sColumnMapping *overseasEntry(ImportTemplateCopy &tpl, int field)
{
    for (QVector<sColumnMapping> *list :
         {&tpl.mustMatch, &tpl.mustNotMatch, &tpl.customDefine, &tpl.overseasMatch})
        for (sColumnMapping &m : *list)
            if (m.fieldIndex == field)
                return &m;
    return nullptr;
}

Row overseasRow(bool standard)
{
    // This row parses without error in both forms; only the payment title depends on the form.
    // Columns it leaves out, such as the card number or the temperature zone, are empty cells in
    // the sheet. The parcel count is a number while the other values are text, so both kinds of
    // cell are read.
    return {{"寄方姓名", "Wang Ji"},
            {"寄方联系方式", "13800000001"},
            {"寄方国家/地区", "中国内地"},
            {"寄方地址", "1 Huaqiang Road Shenzhen"},
            {"收方姓名", "John Doe"},
            {"收方联系方式", "+1 555 0100"},
            {"收方国家/地区", "美国"},
            {"收方地址", "100 Main Street Springfield"},
            {"收方邮政编码", "62701"},
            {"商品名称", "Phone"},
            {"商品数量", "2"},
            {"商品单位", "pcs"},
            {"商品单价", "10"},
            {"商品原产地", "中国内地"},
            {"商品币别", "CNY人民币"},
            {"包裹件数", 1.0},
            {"业务类型", "国际标快"},
            {standard ? "付款方式" : "支付方式", "寄付现结"},
            {"税金付款方式", "到方付"}};
}

ImportLookups overseasLookups()
{
    // Starts from the lookups shared with the domestic tests and replaces the international
    // tables. Countries and currencies lead from the displayed name to the code, business types
    // from the number to the name, so a parser has to search the latter by value.
    ImportLookups l = validationLookups();
    l.countries = {{"中国内地", "CN"}, {"中国香港", "HK"}, {"中国澳门", "MO"}, {"中国台湾", "TW"},
                   {"美国", "US"},     {"德国", "DE"},     {"印度", "IN"}};
    l.currencies = {{"人民币", "CNY"}, {"美元", "USD"}};
    l.overseasBusinessTypes = {{9, "国际标快"}, {30, "冷冻到家"}};
    return l;
}

std::unique_ptr<OrderRecord> validOverseasOrder()
{
    // This order passes the whole check as it stands, from mainland China to the US with cash
    // payment by the sender. It holds codes where a row holds names, because the check runs after
    // parsing. The check tests overwrite single fields of it.
    auto o = OrderRecord::createComplete();
    setFields(
        *o,
        "de_contact=Wang Ji;de_tel=13800000001;de_address=1 Huaqiang Road Shenzhen;de_country=CN;"
        "de_country_text=中国内地;re_contact=John Doe;re_tel=+1 555 0100;"
        "re_address=100 Main Street Springfield;re_country=US;re_country_text=美国;re_postcode=62701;"
        "item_name=Phone;item_count=2;item_unit=pcs;item_price=10;express_type=9;pay_method=2;"
        "tax_pay_type=2;reserved_field2=人民币;item_origin=CN");
    return o;
}

} // namespace

// The tests come in two groups that meet only in the helpers above: those that call parse() and
// look at the order it returns, and those that call the check on an order built by hand. The class
// has no data members, so what could leak from one test to the next is global, and init() resets
// it.
class TestBatchImportOverseas : public QObject
{
    Q_OBJECT

    ImportOrders parse(bool standard, const ImportTemplateCopy &tpl, const QList<Row> &rows,
                       QString *error, const ImportLookups &lookups = overseasLookups())
    {
        // The titles are chosen by the same flag as the parser, otherwise the payment column would
        // not be found.
        ImportRows table = sheet(titlesFor(standard), rows);
        ImportOrders orders;
        QString message;
        const bool ok = standard ? parseStandardOverseasRows(table, &tpl, lookups, orders, message)
                                 : parseOverseasRows(table, &tpl, lookups, orders, message);
        *error = ok ? QString() : message;
        return orders;
    }

private slots:
    void init()
    {
        // Boxes recorded or queued by an earlier test would spoil the count of notices in
        // taiwanNoticeFromAWorker().
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
    }

    void fields_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<Row>("change");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // Adds the same case once for each parser, with a suffix that keeps the row names apart. A
        // case for which the parsers give different results goes through the other lambda, which
        // names its parser.
        auto both = [](const char *name, const Row &change, const char *column,
                       const QString &expected) {
            for (bool standard : {true, false})
                QTest::newRow(qPrintable(QString::fromUtf8(name)
                                         + (standard ? " (standard)" : " (template)")))
                    << standard << change << QString::fromLatin1(column) << expected;
        };
        auto one = [](bool standard, const char *name, const Row &change, const char *column,
                      const QString &expected) {
            QTest::newRow(name) << standard << change << QString::fromLatin1(column) << expected;
        };
        both("sender country code", {}, "de_country", "CN");
        // An empty sender country is taken as mainland China, in text and in code. The receiver
        // gets no such default for an unknown name: its code stays empty, and the check refuses
        // the order later.
        both("empty sender country", {{"寄方国家/地区", ""}}, "de_country_text", "中国内地");
        both("empty sender country code", {{"寄方国家/地区", ""}}, "de_country", "CN");
        both("receiver country", {}, "re_country", "US");
        both("unknown receiver country", {{"收方国家/地区", "火星"}}, "re_country", "");
        // The flow is 1 when both ends are in China, Hong Kong included, and 2 as soon as one end
        // is a foreign country, whichever side it is on: US to Hong Kong gives 2 just as China to
        // US does.
        both("flow CN to US", {}, "waybill_order_flow", "2");
        both("flow CN to HK", {{"收方国家/地区", "中国香港"}}, "waybill_order_flow", "1");
        both("flow US to HK", {{"寄方国家/地区", "美国"}, {"收方国家/地区", "中国香港"}},
             "waybill_order_flow", "2");
        both("flow CN to CN", {{"收方国家/地区", "中国内地"}}, "waybill_order_flow", "1");
        // A cell must hold the displayed name; the code itself is not recognised and leaves the
        // field empty. A template default works the other way round and holds the code, as
        // templateDefaultsAreKeys() shows.
        both("passport code itself", {{"证件类型", "PASSPORT"}}, "reserved_field6", "");
        both("passport by name", {{"证件类型", "护照"}}, "reserved_field6", "PASSPORT");
        both("simple customs", {{"报关服务", "出口简易报关"}}, "reserved_field9", "1");
        both("formal customs", {{"报关服务", "出口正式报关"}}, "reserved_field9", "2");
        both("no customs", {}, "reserved_field9", "");
        // The unchanged row holds the code followed by the name, and only the name is stored. The
        // bare name in the next case does not match and gives an empty currency.
        both("currency by code and name", {}, "reserved_field2", "人民币");
        both("unknown currency", {{"商品币别", "人民币"}}, "reserved_field2", "");
        both("origin", {}, "item_origin", "CN");
        both("tax payer", {}, "tax_pay_type", "2");
        both("business type", {}, "express_type", "9");
        both("unknown business type", {{"业务类型", "无此业务"}}, "express_type", "");
        // One cell may list several numbers: the first becomes the waybill number, while the list
        // keeps the cell as written.
        both("waybill number is the first", {{"运单号", "KX1,KX2"}}, "waybill_no", "KX1");
        both("waybill list whole", {{"运单号", "KX1,KX2"}}, "waybill_list", "KX1,KX2");
        // A negative weight is not an error but becomes 0.00, with two decimals; a positive number
        // keeps its own form, 1.5.
        both("weight zero", {{"包裹重量/KG", "-2"}}, "actual_weight", "0.00");
        both("weight", {{"包裹重量/KG", 1.5}}, "actual_weight", "1.5");
        // The full-width comma is turned into a plain one, so both ways of typing a list of counts
        // end up the same.
        both("item count commas", {{"商品数量", "1，2"}}, "item_count", "1,2");
        // The summary is put together as name, code, price and unit, then the count after an
        // asterisk. With the code P1 the row gives Phone, P1, 10, pcs and 2.
        both("goods summary with unit", {{"商品编码", "P1"}}, "goods_summary",
             "Phone[P1][10][pcs]*2");
        // The tab is removed, not replaced by a blank, so the two words join; the blanks at both
        // ends go too, while the one inside stays.
        both("receiver address cleaned", {{"收方地址", " 100 Main\tStreet "}}, "re_address",
             "100 MainStreet");
        both("sender tax number", {{"寄方统编号", "A123"}}, "reserved_field4", "A123");
        // The change names the payment column under both titles, and fields() drops the one the
        // sheet lacks. The row has no card number, so the expected one is the default card and not
        // a cell.
        both("monthly card default", {{"付款方式", "寄付月结"}, {"支付方式", "寄付月结"}}, "card",
             "7550000001");
        // The zone cell is empty here, so the value 1 follows from the business type alone.
        both("warm zone from the business type", {{"业务类型", "冷冻到家"}}, "warm_zone", "1");
        // From here on the parsers differ, and the difference is pinned down on purpose: an
        // unknown payment method gives 0 in the standard parser and an empty field in the template
        // parser.
        one(true, "unknown pay method (standard)", {{"付款方式", "赊账"}}, "pay_method", "0");
        one(false, "unknown pay method (template)", {{"支付方式", "赊账"}}, "pay_method", "");
        // For third-party payment without a card the standard parser leaves the card empty, while
        // the template parser fills in the default card.
        one(true, "third party without card (standard)", {{"付款方式", "第三方月结"}}, "card", "");
        one(false, "third party without card (template)", {{"支付方式", "第三方月结"}}, "card",
            "7550000001");
        one(true, "third-party card column first", {{"付款方式", "寄付月结"}, {"月结卡号", "7551"}},
            "card", "7551");
    }

    void fields()
    {
        QFETCH(bool, standard);
        QFETCH(Row, change);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        Row row = overseasRow(standard);
        // A changed value is written only under a title that the row or the sheet has. This lets
        // one change carry both payment titles without adding a column that the chosen parser does
        // not know.
        for (auto it = change.constBegin(); it != change.constEnd(); ++it)
            if (row.contains(it.key()) || titlesFor(standard).contains(it.key()))
                row[it.key()] = it.value();
        QString error;
        const ImportOrders orders = parse(standard, overseasTemplate(standard), {row}, &error);
        QCOMPARE(error, QString());
        // The size must be checked before front(), which has no meaning for an empty list.
        QCOMPARE(int(orders.size()), 1);
        QCOMPARE(field(*orders.front(), column), expected);
    }

    // hk_remote_fee_payer: 2 for monthly or third-party payment into Hong
    // Kong from the home regions.
    void remoteFeePayer_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<int>("payer");
        // The cases expecting 0 each break a single condition: cash instead of a monthly or
        // third-party account, a sender in the US, or Macau instead of Hong Kong as the
        // destination. Hong Kong to itself still counts and gives 2.
        QTest::newRow("TW to HK third party") << "中国台湾"
                                              << "中国香港"
                                              << "第三方月结" << 2;
        QTest::newRow("TW to HK to-pay cash") << "中国台湾"
                                              << "中国香港"
                                              << "到付现结" << 0;
        QTest::newRow("CN to HK monthly") << "中国内地"
                                          << "中国香港"
                                          << "寄付月结" << 2;
        QTest::newRow("HK to HK monthly") << "中国香港"
                                          << "中国香港"
                                          << "寄付月结" << 2;
        QTest::newRow("US to HK monthly") << "美国"
                                          << "中国香港"
                                          << "寄付月结" << 0;
        QTest::newRow("CN to MO monthly") << "中国内地"
                                          << "中国澳门"
                                          << "寄付月结" << 0;
    }

    void remoteFeePayer()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, pay);
        QFETCH(int, payer);
        Row row = overseasRow(false);
        row["寄方国家/地区"] = from;
        row["收方国家/地区"] = to;
        row["支付方式"] = pay;
        // The card is the same in all cases, cash included, so the result can depend only on the
        // route and the payment method.
        row["月结卡号"] = "7554444444";
        QString error;
        const ImportOrders orders = parse(false, overseasTemplate(false), {row}, &error);
        QCOMPARE(orders.front()->hkRemoteFeePayer, payer);
    }

    // Defaults of the template parser are the keys the grids store.
    void templateDefaultsAreKeys()
    {
        ImportTemplateCopy tpl = overseasTemplate(false);
        // Pairs of field number and default. Field 6 is the receiver country, 17 the currency, 18
        // the tax payer, 28 the document type, 47 the customs service, 11 the business type, 12
        // the payment method and 45 the temperature zone.
        const QList<QPair<int, QString>> defaults = {{6, "HK"},        {17, "USD"}, {18, "3"},
                                                     {28, "PASSPORT"}, {47, "2"},   {11, "30"},
                                                     {12, "4"},        {45, "2"}};
        for (const auto &d : defaults) {
            // With no title the field has no column to read, so its default applies. The row still
            // names the US as receiver country, and the expected HK shows that this cell is
            // ignored.
            overseasEntry(tpl, d.first)->columnTitle.clear();
            overseasEntry(tpl, d.first)->defaultField = d.second;
        }
        QString error;
        const ImportOrders orders = parse(false, tpl, {overseasRow(false)}, &error);
        QCOMPARE(error, QString());
        const OrderRecord &o = *orders.front();
        QCOMPARE(field(o, "re_country"), QStringLiteral("HK"));
        // The code is also turned back into the displayed name. The currency below goes the same
        // way, but there only the name is stored: USD becomes 美元.
        QCOMPARE(o.receiver->countryText, QStringLiteral("中国香港"));
        QCOMPARE(field(o, "reserved_field2"), QStringLiteral("美元"));
        QCOMPARE(field(o, "tax_pay_type"), QStringLiteral("3"));
        QCOMPARE(field(o, "reserved_field6"), QStringLiteral("PASSPORT"));
        QCOMPARE(field(o, "reserved_field9"), QStringLiteral("2"));
        QCOMPARE(field(o, "express_type"), QStringLiteral("30"));
        QCOMPARE(field(o, "pay_method"), QStringLiteral("4"));
        // Business type 30 alone would give zone 1, as in the fields() cases; the template's own
        // default of 2 takes precedence.
        QCOMPARE(field(o, "warm_zone"), QStringLiteral("2"));
        // The flow is worked out after the defaults are applied: China to the defaulted Hong Kong
        // gives 1, while the US in the cell would have given 2.
        QCOMPARE(field(o, "waybill_order_flow"), QStringLiteral("1"));
    }

    void englishCountryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("with a parenthesis") << "美国(USA)"
                                            << "US";
        QTest::newRow("without") << "美国"
                                 << "US";
    }

    void englishCountryText()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        ImportLookups lookups = overseasLookups();
        // In the English session a country may be written with a parenthesis after its name. The
        // lookups know only 美国, so the parser has to drop the parenthesis before the search, and a
        // name without one must still be found.
        lookups.language = GlobalData::Language_English;
        Row row = overseasRow(true);
        row["寄方国家/地区"] = text;
        QString error;
        const ImportOrders orders = parse(true, overseasTemplate(true), {row}, &error, lookups);
        QCOMPARE(field(*orders.front(), "de_country"), code);
    }

    void rowsAndHeaders()
    {
        // A row with sender data only gives no order.
        Row senderOnly;
        // Sender cells alone do not make a row an order. Two rows go in and one order is expected,
        // with no error for the skipped row.
        for (const char *key : {"寄方姓名", "寄方联系方式", "寄方国家/地区", "寄方地址"})
            senderOnly[key] = overseasRow(false).value(key);
        QString error;
        ImportOrders orders =
            parse(false, overseasTemplate(false), {senderOnly, overseasRow(false)}, &error);
        QCOMPARE(int(orders.size()), 1);
        // 温区, 签单返还 and 报关服务 may be missing; other titles may not.
        for (const QString &title : {QStringLiteral("温区"), QStringLiteral("收方地址")}) {
            ImportTemplateCopy tpl = overseasTemplate(false);
            QStringList titles = titlesFor(false);
            // The title is taken out of the sheet while the template still maps the field, which
            // is the situation of a wrong template or file. A missing temperature zone is
            // accepted; a missing receiver address stops the import with a message naming that
            // column.
            titles.removeAll(title);
            ImportRows table = sheet(titles, {overseasRow(false)});
            // The list still holds the order parsed above, so it is emptied before it is used
            // again.
            orders.clear();
            const bool ok = parseOverseasRows(table, &tpl, overseasLookups(), orders, error);
            QCOMPARE(ok, title == QStringLiteral("温区"));
            if (!ok)
                QCOMPARE(error,
                         QStringLiteral(
                             "从导入文件中没有找到 收方地址 这一列, 请尝试更换模板或导入文件！"));
        }
    }

    // Each case lists the fields to overwrite in the valid order, written as name=value with
    // semicolons between. The message is the exact text the check must leave, and an empty one
    // means that the order passes. Where a limit exists, a value just beyond it is often paired
    // with one that just fits.
    void check_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("notices");
        QTest::addColumn<QString>("session"); // "no cards", "no waybill numbers" or empty
        // Most failures show no notice and need no special session, hence the defaults; a case
        // names them only when it departs from that.
        auto fails = [](const char *name, const QString &change, const QString &message,
                        int notices = 0, const QString &session = QString()) {
            QTest::newRow(name) << change << message << notices << session;
        };
        auto passes = [](const char *name, const QString &change, int notices = 0) {
            QTest::newRow(name) << change << QString() << notices << QString();
        };
        passes("valid order", "");
        fails("1 sender",
              "de_contact=", "寄件人姓名为空，请输入寄件人信息或在通讯录中设置默认寄件人。");
        fails("2 sender too long", "de_contact=" + QString(51, 'a'), "寄件人姓名长度不得大于50");
        fails("3 sender of one letter", "de_contact=W", "寄件人姓名长度不得小于2");
        fails("4 sender address", "de_address=", "寄件人地址为空！");
        // Seven characters are still too few and eight are enough, as the next case shows.
        fails("5 address of 7", "de_address=1234567", "寄件人地址长度不得小于等于7！");
        passes("address of 8", "de_address=12345678");
        fails("6 sender country", "de_country=", "寄件人国家/地区不能为空!");
        fails("7 sender country text", "de_country_text=火星", "寄件人国家/地区不合法!");
        fails("8 sender tel", "de_tel=", "寄件人联系方式为空!");
        fails("sender tel longer than 20", "de_tel=" + QString(21, '1'),
              "寄件人联系方式长度不得大于20!");
        fails("9 sender tel letters", "de_tel=138abc",
              "寄件人联系方式只包含（数字、空格、+、-、/）!");
        // The valid order has no sender postcode either and passes, because its sender is in
        // mainland China. Moving the sender to the US is what makes the postcode necessary.
        fails("10 sender postcode abroad", "de_country=US;de_country_text=美国",
              "寄件人邮政编码为空!");
        fails("11 sender postcode long", "de_postcode=12345678901",
              "寄件人邮政编码长度不得大于10!");
        fails("12 sender postcode chars", "de_postcode=12#4",
              "寄件人邮政编码只包含（数字、英文字符、空格、-）!");
        fails("13 sender mailbox long", "de_mailbox=" + QString(51, 'a'),
              "寄件人邮箱长度不得大于50!");
        fails("14 sender mailbox", "de_mailbox=nobody", "寄件人邮箱格式不合法!");
        // A sender in Taiwan needs a tax number but shows no notice, which belongs to receivers
        // there. The empty postcode is not complained about.
        fails("15 TW sender without tax number", "de_country=TW;de_country_text=中国台湾",
              "需要填写公司税号或者身份证号或者护照号码!");
        fails("16 receiver", "re_contact=", "收件人姓名为空，请输入寄件人信息");
        fails("17 receiver too long", "re_contact=" + QString(51, 'j'), "收件人姓名长度不得大于50");
        passes("receiver of 50", "re_contact=" + QString(50, 'j'));
        fails("18 receiver of one letter", "re_contact=J", "收件人姓名长度不得小于2");
        fails("19 receiver address", "re_address=", "收件人地址为空！");
        fails("20 receiver address of 7", "re_address=100 Mai", "收件人地址长度不得小于等于7！");
        fails("21 receiver tel", "re_tel=", "收件人联系方式为空!");
        fails("22 receiver tel letters", "re_tel=call me",
              "收件人联系方式只包含（数字、空格、+、-、/）!");
        fails("23 receiver country", "re_country=", "收件人国家/地区不能为空!");
        fails("24 receiver country text", "re_country_text=火星", "收件人国家/地区不合法!");
        fails("25 receiver postcode abroad", "re_postcode=", "收件人邮政编码为空!");
        // Hong Kong does not count as abroad: the postcode may be empty, name and address may be
        // Chinese, and 500 parcels pass although 201 are refused for the US further down.
        passes("no postcode into HK",
               "re_country=HK;re_country_text=中国香港;re_postcode=;re_contact=约翰;"
               "re_address=香港九龙弥敦道100号;parcel_quantity=500");
        fails("26 receiver postcode long", "re_postcode=62701-12345", "收件人邮政编码长度不得大于10!");
        // The blank and the dash count towards the length: the text has exactly 10 characters, the
        // most allowed.
        passes("receiver postcode of 10 with a blank and a dash", "re_postcode=SW1A 1AA-1");
        fails("27 receiver postcode chars", "re_postcode=62701#",
              "收件人邮政编码只包含（数字、英文字符、空格、-）!");
        // Germany needs a receiver mailbox, while the valid order to the US passes without one.
        fails("28 DE without mailbox", "re_country=DE;re_country_text=德国", "收件人邮箱不能为空!");
        passes("DE with mailbox", "re_country=DE;re_country_text=德国;re_mailbox=john@example.de");
        // 40 letters and the 12 characters of the domain make 52, above the limit of 50.
        fails("29 receiver mailbox long", "re_mailbox=" + QString(40, 'j') + "@example.com",
              "收件人邮箱长度不得大于50!");
        fails("30 mailbox without a domain dot", "re_mailbox=john@example",
              "收件人邮箱格式不合法!");
        // The notice is counted although the order fails, so it must be shown before the tax
        // number is checked.
        fails("31 TW receiver without tax number",
              "re_country=TW;re_country_text=中国台湾;re_postcode=",
              "需要填写公司税号或者身份证号或者护照号码!", 1);
        // The malformed mailbox would be refused for a US receiver but is accepted for Taiwan.
        // With the tax number given, the order passes and the notice is still shown exactly once.
        passes(
            "TW receiver: mailbox unchecked, notice once",
            "re_country=TW;re_country_text=中国台湾;re_postcode=;reserved_field5=A1;re_mailbox=no-at",
            1);
        fails("31 IN receiver without tax number", "re_country=IN;re_country_text=印度",
              "需要填写公司税号或者身份证号或者护照号码!");
        fails("32 goods", "item_name=", "商品名称为空。");
        fails("33 count", "item_count=", "商品数量为空。");
        fails("34 unit", "item_unit=", "商品单位为空。");
        fails("35 price", "item_price=", "商品单价为空。");
        fails("36 parcels", "parcel_quantity=1201", "包裹件数必须不小于1并且不大于1200!");
        fails("37 business type", "express_type=", "业务类型为空。");
        fails("38 pay method", "pay_method=", "付款方式为空。");
        // The order names a card, yet an account without cards gets the message about an empty
        // card. The next case is the reverse: the account has cards, the order names none, and the
        // message asks for a default card.
        fails("39 monthly without any card of the account", "pay_method=1;card=7550000001",
              "寄付月结卡号为空。", 0, "no cards");
        fails("40 monthly without card", "pay_method=1;re_company=ACME",
              "没有默认月结卡号,请设置默认月结卡号。");
        fails("41 third party without card", "pay_method=4",
              "第三方月结卡号为空,请填写第三方月结卡号。");
        fails("42 inactive card", "pay_method=1;card=7550000002;re_company=ACME",
              "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过");
        fails("43 unknown third-party card", "pay_method=4;card=7559",
              "无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过");
        fails("44 order id", "order_id=单1", "订单号格式不合法！");
        // Text that is not a number has its own message, apart from the one for a number out of
        // range. The upper bound itself passes: 300000 is accepted, 300000.01 is not.
        fails("45 cod letters", "cod_fee=abc",
              "代收货款金额不能小于0元且不能大于300000元，请输入正确的金额格式！");
        fails("46 cod above", "cod_fee=300000.01", "代收货款金额不能小于0元且不能大于300000元!");
        fails("46 cod below", "cod_fee=-1", "代收货款金额不能小于0元且不能大于300000元!");
        passes("cod at the bound", "cod_fee=300000");
        fails("47 insured letters", "insure_fee=一千",
              "保价金额不能小于0元且不能大于1000000元，请输入正确的金额格式!");
        fails("48 insured above", "insure_fee=2000000", "保价金额不能小于0元且不能大于1000000元!");
        fails("49 tax payer", "tax_pay_type=", "税金付款方式为空。");
        fails("50 tax account", "tax_pay_type=1", "税金账户不能为空。");
        fails("51 sign confirmation", "is_sign_confirm=y", "签收确认错误，值必须为Y或N或不填");
        // A side of 0.01 cm counts as 0.0 cm, so a tiny positive size is refused like a zero.
        fails("52 zero volume", "cargo_length=0.01;cargo_width=0.01;cargo_height=0.01",
              "长宽高之一等于0.0cm");
        // It is the sum of the sides that is limited: 200 + 100 + 1 = 301 is one too many, though
        // no single side exceeds 300.
        fails("52 dimensions above 300", "cargo_length=200;cargo_width=100;cargo_height=1",
              "长+宽+高不能大于300cm");
        fails("53 currency", "reserved_field2=", "商品币别为空。");
        fails("54 origin", "item_origin=", "商品原产地为空。");
        fails("55 waybill number without the feature", "waybill_no=KX1234567890",
              "您的账号没有开启预分配运单号权限！", 0, "no waybill numbers");
        passes("55 waybill number with the feature", "waybill_no=KX1234567890");
        fails("56 CN to CN", "re_country=CN;re_country_text=中国内地",
              "境外件寄件人和收件人国家/地址不能同时为中国内地。");
        fails("57 Chinese sender abroad", "de_company=深圳公司",
              "收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！");
        fails("58 Chinese receiver abroad", "re_address=Main Street 大道 100",
              "收件人或发件人的国家/地区是海外时，收件人的姓名、公司名称、寄件地址必须是英文！");
        fails("59 Chinese goods code abroad", "item_attr=红色",
              "收件人或发件人的国家/地区是海外时，商品属性、商品编码必须是英文！");
        fails("60 parcels abroad", "parcel_quantity=201",
              "收件人或发件人的国家/地区是海外时，包裹数不得大于200！");
        // The company name is required for this monthly payment from Hong Kong to the US. The case
        // after it differs in the sender, mainland China, and passes without a company.
        fails("61 HK to US monthly without company",
              "de_country=HK;de_country_text=中国香港;pay_method=1;card=7550000001",
              "付款方式为寄付月结时，公司名称必填");
        passes("CN to US monthly without company", "pay_method=1;card=7550000001");
    }

    void check()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(int, notices);
        QFETCH(QString, session);
        auto order = validOverseasOrder();
        // The result of setFields() is checked so that a change that cannot be applied fails the
        // case instead of testing the unchanged order.
        QVERIFY(setFields(*order, change));
        ImportLookups lookups = overseasLookups();
        // The session alters this test's own lookups, not the global data. A session name that
        // matches neither branch must be empty, which catches a misspelt one in the table.
        if (session == QLatin1String("no cards"))
            lookups.monthlyCards.clear();
        else if (session == QLatin1String("no waybill numbers"))
            lookups.features[GlobalData::Feature_WaybillNo] = false;
        else
            QVERIFY(session.isEmpty());
        // The callback stands in for the message box, so the notice can be counted without a
        // window.
        int shown = 0;
        const bool ok = checkOverseasOrder(*order, lookups, [&] { ++shown; });
        // The text is compared before the result, so a failing case prints the message of the rule
        // that really applied.
        QCOMPARE(order->importErrorText, message);
        QCOMPARE(ok, message.isEmpty());
        QCOMPARE(shown, notices);
    }

    // A tax number of a sender outside Taiwan is cleared, also when a later
    // rule fails.
    void senderTaxNumberCleared()
    {
        // The sender is in mainland China, and the empty goods name makes the check fail. The
        // number must be gone all the same, so it is cleared ahead of the goods rule.
        auto order = validOverseasOrder();
        QVERIFY(setFields(*order, "reserved_field4=A1;item_name="));
        QVERIFY(!checkOverseasOrder(*order, overseasLookups()));
        QCOMPARE(order->sender->taxNo, QString());
    }

    // The checker of the import: run on a worker thread, the Taiwan notice
    // is shown by the GUI thread (a scripted box, counted) and the worker
    // goes on afterwards.
    void taiwanNoticeFromAWorker()
    {
        QWidget parent;
        auto checker = overseasChecker(&parent);
        // One answer for each of the two orders to Taiwan; the third order goes to the US and must
        // show no box.
        DialogAnswers::queueMessageBox(0);
        DialogAnswers::queueMessageBox(0);
        // The checker is captured by value, so the worker has its own copy, and each order is
        // created and used on the worker thread.
        QFuture<int> passed = QtConcurrent::run([checker] {
            int ok = 0;
            for (int i = 0; i < 3; ++i) {
                auto order = validOverseasOrder();
                const QString to =
                    i < 2 ? "re_country=TW;re_country_text=中国台湾;re_postcode=;reserved_field5=A1"
                          : QString();
                setFields(*order, to);
                ok += checker(*order, overseasLookups()) ? 1 : 0;
            }
            return ok;
        });
        // This wait keeps the GUI thread's event loop running, which the notice needs in order to
        // appear. Asking for the result first would block that thread while the worker waits for
        // its box.
        QTRY_VERIFY_WITH_TIMEOUT(passed.isFinished(), 10000);
        // All three orders pass: the notice informs the clerk and does not refuse the order.
        QCOMPARE(passed.result(), 3);
        const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
        // Two boxes for three orders show that the notice comes once for each order to Taiwan and
        // is not limited to once per run.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.first().title, QStringLiteral("提示"));
        QVERIFY(boxes.first().text.startsWith(
            QStringLiteral("我司台湾区接当地海关通知，2020年1月16日起")));
    }
};

NQP_TEST_MAIN(TestBatchImportOverseas)
#include "tst_batchimportoverseas.moc"
