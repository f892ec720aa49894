// The domestic row parser of the batch import: field conversions, the
// mapping frame (defaults, title fallbacks, last occurrence, layouts A and B)
// and the refusals of templates and workbooks that do not fit, over the
// reference rows of a real encrypted user file.

#include <QTest>

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "print/BatchImportParser.h"
#include "support/BatchImportFixture.h"
#include "support/DeliveryFixture.h"

using namespace BatchImportFixture;
using Row = QMap<QString, QVariant>;
// The alias is needed because the macro takes one argument: the comma inside QMap<QString,
// QVariant> would split the type in two. QFETCH(Row, change) relies on the same alias.
Q_DECLARE_METATYPE(Row)

class TestBatchImportParser : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> m_f;
    // Shared by the cases and passed to the parser with each call. init() rebuilds it, so a case
    // may change it, as the mother bill case does with printTemplateKeys, without affecting the
    // next one.
    ImportLookups m_lookups;

    // Parses one data row through the template; the orders made.
    ImportOrders parse(const ImportTemplateCopy &tpl, const QList<Row> &rows,
                       QString *error = nullptr, const QStringList &titles = domesticTitles())
    {
        // The titles become the header and the maps the rows under it. A case that wants a title
        // missing or renamed passes its own list; otherwise the full domestic titles are used.
        ImportRows sheetRows = sheet(titles, rows);
        ImportOrders orders;
        QString message;
        const bool ok = parseDomesticRows(sheetRows, &tpl, m_lookups, orders, message);
        // On success the caller's string is emptied whatever the parser left in the message, so
        // comparing it with an empty string shows that the parse was accepted. On a refusal it
        // carries the parser's own text.
        if (error)
            *error = ok ? QString() : message;
        // A refused parse is not reported here except through error. Callers that go on to
        // orders.front() need at least one order in the list.
        return orders;
    }

private slots:
    // The parser only reads the file: one file for every case.
    void initTestCase()
    {
        // The order matters: the fixture supplies the database, the reference rows are seeded into
        // it, and then loadTables() can read them. A failed QVERIFY in this function makes Qt Test
        // skip the test functions.
        m_f.reset(new DeliveryFixture(false));
        QVERIFY(m_f->isValid());
        QVERIFY(seedReference(m_f->db()));
        // The feature and the images are put on the shared instance before takeSession() is
        // called. The sign-back sample case later expects the name 范本A.png to turn into key-a from
        // this list.
        GlobalData::instance()->setFeature(GlobalData::Feature_SignBack, true);
        GlobalData::instance()->setSignBackImages(
            {{"C:\\pics\\范本A.png", "key-a"}, {"C:\\pics\\范本B.png", "key-b"}});
        m_lookups = ImportLookups();
        m_lookups.takeSession();
        m_lookups.loadTables(m_f->db());
    }

    // Qt Test calls this before each test function and again before each data row, so changes a
    // case makes to the lookups are gone by the next row. The seeded database itself is kept.
    void init()
    {
        m_lookups = ImportLookups();
        m_lookups.takeSession();
        m_lookups.loadTables(m_f->db());
    }

    // Releases the fixture as the last step of the run, while the test object and the application
    // still exist, not during their destruction.
    void cleanupTestCase() { m_f.reset(); }

    // Checks the seeded values that later cases build on: if one of these is wrong, the
    // conversions of business type, card, warm zone and default sender below fail for that reason
    // and not because of the parser.
    void referenceTablesAreRead()
    {
        QCOMPARE(m_lookups.businessTypes.value(30), QStringLiteral("冷冻到家"));
        QCOMPARE(m_lookups.overseasBusinessTypes.value(9), QStringLiteral("国际标快"));
        QCOMPARE(m_lookups.defaultCard, QStringLiteral("7550000001"));
        QCOMPARE(m_lookups.activeCards, QStringList{"7550000001"});
        // The zones are asked for by the business type's id as text, while businessTypes is keyed
        // by the number 30. Zone 2 is what the warm zone case expects for the name 冷藏.
        QCOMPARE(m_lookups.zonesOf("30").value(2), QStringLiteral("冷藏"));
        // Entry 0 is the contact name; defaultSender() expects the same text in de_contact.
        QCOMPARE(m_lookups.defaultSender.value(0).toString(), QStringLiteral("周默认"));
    }

    // Each data row gives the cells to change in an otherwise valid row, the order column to read
    // and its text. Fields are compared as strings, so numbers and flags are written the way the
    // order stores them.
    void fieldConversion_data()
    {
        QTest::addColumn<Row>("change");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        auto add = [](const char *name, const Row &change, const char *column,
                      const QString &expected) {
            QTest::newRow(name) << change << QString::fromLatin1(column) << expected;
        };
        add("sender contact cleaned", {{"寄方姓名", " 王\t寄件 "}}, "de_contact", "王寄件");
        // The tab and the outer blanks go, but a blank inside the number stays: " 138\t0000 0001 "
        // becomes "1380000 0001".
        add("sender tel cleaned", {{"寄方联系方式", " 138\t0000 0001 "}}, "de_tel", "1380000 0001");
        add("sender full address", {}, "de_full_address", "广东省深圳市福田区华强北路1号");
        // Spreadsheets may hand over a phone as a floating-point number. It has to come out as
        // plain digits, with no exponent and no decimal part, or the number is lost.
        add("phone stored as a number", {{"收方联系方式", 13800000002.0}}, "re_tel", "13800000002");
        add("parcel count from a number", {{"包裹件数", 3.0}}, "parcel_quantity", "3");
        // Text that is no number becomes 0 and the parse still succeeds. The order is stopped
        // later, since checkDomesticOrder() refuses a parcel count of 0.
        add("parcel count not a number", {{"包裹件数", "三"}}, "parcel_quantity", "0");
        add("business type by name", {{"业务类型", " 冷冻到家 "}}, "express_type", "30");
        // The 1 cannot come from the template, because fieldConversion() clears this entry's
        // default. An unknown name is therefore replaced, while an empty cell, as in the next
        // case, stays empty.
        add("unknown business type takes the default", {{"业务类型", "无此业务"}}, "express_type",
            "1");
        add("empty business type", {{"业务类型", ""}}, "express_type", "");
        add("pay method by name", {{"支付方式", "第三方月结"}}, "pay_method", "4");
        add("unknown pay method takes the default", {{"支付方式", "赊账"}}, "pay_method", "2");
        add("type 151 pays monthly", {{"业务类型", "高铁次晨"}}, "pay_method", "1");
        add("monthly pay takes the default card", {{"支付方式", "寄付月结"}}, "card", "7550000001");
        // The session's own default card is filled in for monthly pay by the sender, as above, but
        // not for a third party. The empty card is then left for the later check, which refuses
        // it.
        add("third-party pay keeps an empty card", {{"支付方式", "第三方月结"}}, "card", "");
        // The given card is not among the active cards loaded from the tables, yet it is kept: the
        // parser does not judge cards, the order check does.
        add("card as given", {{"支付方式", "寄付月结"}, {"月结卡号", "7559999999"}}, "card",
            "7559999999");
        add("order id loses tabs", {{"订单号", "A-1\t2"}}, "order_id", "A-12");
        // The main number comes first and the children follow. The full-width comma is turned into
        // a plain one, so "KX101，KX102" behind KX100 gives "KX100,KX101,KX102".
        add("waybill list", {{"运单号", "KX100"}, {"子单号", "KX101，KX102"}}, "waybill_list",
            "KX100,KX101,KX102");
        add("waybill number", {{"运单号", "KX100"}, {"子单号", "KX101"}}, "waybill_no", "KX100");
        add("child numbers only", {{"子单号", "KX101，KX102"}}, "waybill_list", "KX101,KX102");
        add("main number only", {{"运单号", "KX100"}}, "waybill_list", "KX100");
        add("sign-back number", {{"签回单号", "KX900"}}, "return_tracking_no", "KX900");
        add("item count commas", {{"商品数量", "1，2"}}, "item_count", "1,2");
        add("item price commas", {{"商品单价/元", "3，4.5"}}, "item_price", "3,4.5");
        add("weight as read", {{"包裹重量/kg", 2.5}}, "actual_weight", "2.5");
        add("cod fee", {{"代收金额/元", "100"}}, "cod_fee", "100");
        add("sender company", {{"寄方公司", " 甲公司 "}}, "de_company", "甲公司");
        add("receiver company", {{"收方公司", "乙公司\t"}}, "re_company", "乙公司");
        // A numeric cell is taken as a spreadsheet day count starting from 1899-12-30, so day
        // 45000 is 2023-03-15. Text is passed on unchanged, as the next case shows, and a slashed
        // date is rewritten by the order check.
        add("delivery date from a serial day", {{"派送日期", 45000.0}}, "delivery_date",
            "2023-03-15");
        add("delivery date text kept", {{"派送日期", "2024/03/05"}}, "delivery_date", "2024/03/05");
        // Y is stored as 2, the value the order check tests against the two-person delivery
        // switch. Other text passes through as it stands.
        add("two-person delivery Y", {{"是否双人派送", "Y"}}, "is_double_delivery", "2");
        add("two-person delivery other text", {{"是否双人派送", "N"}}, "is_double_delivery", "N");
        add("overweight Y", {{"超长超重服务费/元", "Y"}}, "is_overweight", "1");
        // An amount is dropped and not kept as text, so an order made by the parser does not reach
        // the check that refuses manual amounts in this column.
        add("overweight amount", {{"超长超重服务费/元", "20"}}, "is_overweight", "");
        add("second packing fee", {{"个性包装费用/元", "5"}}, "individuality_pack", "5");
        add("fifth extension field", {{"扩展字段5", "E5"}}, "reserved_field3", "E5");
        // The name is looked up among the zones of the row's business type. For type 30, 冷藏 gives
        // 2, a missing cell gives 1 and an unknown name gives 0; a type without zones leaves the
        // field empty.
        add("warm zone by name", {{"业务类型", "冷冻到家"}, {"温区", "冷藏"}}, "warm_zone", "2");
        add("warm zone from the business type", {{"业务类型", "冷冻到家"}}, "warm_zone", "1");
        add("unknown warm zone", {{"业务类型", "冷冻到家"}, {"温区", "常温"}}, "warm_zone", "0");
        add("no zones for the type", {{"温区", "冷藏"}}, "warm_zone", "");
        // The cell holds a bare file name while the session stores full paths, so the match is on
        // the name: 范本A.png finds C:\pics\范本A.png and yields key-a. Without the sign-back Y the
        // samples are dropped.
        add("sign-back samples", {{"是否签回单", "Y"}, {"签单返还范本", "范本A.png"}},
            "reserved_field8", "key-a");
        add("sign-back samples without sign-back", {{"签单返还范本", "范本A.png"}},
            "reserved_field8", "");
        add("fresh service", {{"保鲜服务", "Y"}}, "is_freshService", "true");
        add("KEJ basic", {{"KEJ基础", "Y"}}, "is_kej_server", "true");
        // The flag is compared case-sensitively: a lower-case y counts as not chosen and is stored
        // as the text "false".
        add("KEJ plus not Y", {{"KEJ尊享", "y"}}, "is_kej_plus_server", "false");
        add("to-pay discount", {{"是否到付优惠", "Y"}}, "isTopayPreferential", "true");
        add("to-pay discount card", {{"到付优惠月结卡号", "7551"}}, "topayPreferentialCustcode",
            "7551");
        add("order source", {}, "order_source", "1");
        // The summary is the name, then code, attribute and price in brackets, then the count
        // after an asterisk. Empty parts leave no empty brackets, so with just a count of 3 it is
        // "手机*3".
        add("goods summary", {{"商品编码", "A1"}, {"商品属性", "红"}, {"商品单价/元", "10"}},
            "goods_summary", "手机[A1][红][10]*1");
        add("goods summary with count", {{"商品数量", "3"}}, "goods_summary", "手机*3");
    }

    void fieldConversion()
    {
        QFETCH(Row, change);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        ImportTemplateCopy tpl = domesticTemplate();
        // With the template's default gone, the cases for empty and unknown business types show
        // what the parser does by itself.
        entry(tpl, DomesticField::BusinessType)->defaultField = QString();
        entry(tpl, DomesticField::PayMethod)->columnIndex = 9;
        entry(tpl, DomesticField::PayMethod)->defaultField = QStringLiteral("2");
        Row row = validRow();
        // The change is laid over the valid row: a title already there has its value replaced, a
        // new one is added.
        for (auto it = change.constBegin(); it != change.constEnd(); ++it)
            row[it.key()] = it.value();
        QString error;
        const ImportOrders orders = parse(tpl, {row}, &error);
        // Checked before the order is read: a failed QCOMPARE returns from the function, so
        // front() is not reached on an empty list.
        QCOMPARE(error, QString());
        QCOMPARE(int(orders.size()), 1);
        QCOMPARE(field(*orders.front(), column), expected);
    }

    // The variant number selects what is spoiled in refusedTemplates(): 0 the template pointer, 1
    // the header, 2 the number of mapped fields, 3 the data rows.
    void refusedTemplates_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("message");
        QTest::newRow("no template") << 0 << "找不到用户所选模板信息，请尝试更换模板！";
        QTest::newRow("title missing from the header")
            << 1 << "从导入文件中没有找到 收方地址 这一列, 请尝试更换模板或导入文件！";
        QTest::newRow("nine mapped fields")
            << 2 << "所选模板不符合系统要求的必须匹配列数，请尝试更新模板！";
        QTest::newRow("no data rows") << 3 << "导入的文件没有数据可读！";
    }

    void refusedTemplates()
    {
        QFETCH(int, variant);
        QFETCH(QString, message);
        ImportTemplateCopy tpl = domesticTemplate();
        QStringList titles = domesticTitles();
        QList<Row> rows{validRow()};
        if (variant == 1)
            titles.removeAll(QStringLiteral("收方地址"));
        // Nine entries are left in the first group and none in the other two, so nine mapped
        // fields in total are too few for the parser.
        if (variant == 2) {
            tpl.mustMatch.resize(9);
            tpl.mustNotMatch.clear();
            tpl.customDefine.clear();
        }
        // The header row remains, so this is a workbook with titles but nothing under them.
        if (variant == 3)
            rows.clear();
        ImportRows sheetRows = sheet(titles, rows);
        ImportOrders orders;
        // The list starts with one order so that the last check can show a refusal leaves it
        // alone. This is also why the parser is called directly: parse() begins with an empty list
        // and cannot pass a null template.
        orders.push_back(OrderRecord::createComplete());
        QString error;
        QVERIFY(
            !parseDomesticRows(sheetRows, variant == 0 ? nullptr : &tpl, m_lookups, orders, error));
        QCOMPARE(error, message);
        QCOMPARE(int(orders.size()), 1); // the previous list stays
    }

    // A workbook without one of the eight optional titles: the parse goes on,
    // and none of the eight fields is read.
    void optionalTitleMissingSkipsTheEight()
    {
        QStringList titles = domesticTitles();
        // One title is enough to switch off the group. The titles for KEJ基础 and 扩展字段5 stay in the
        // header and their cells are filled, so their empty results come from the skip and not
        // from missing data.
        titles.removeAll(QStringLiteral("温区"));
        Row row = validRow();
        row["业务类型"] = "冷冻到家";
        row["KEJ基础"] = "Y";
        row["扩展字段5"] = "E5";
        QString error;
        const ImportOrders orders = parse(domesticTemplate(), {row}, &error, titles);
        QCOMPARE(error, QString());
        QCOMPARE(int(orders.size()), 1);
        // With the group read, business type 30 would give zone 1 even without a cell, as the
        // conversion cases show.
        QCOMPARE(field(*orders.front(), "warm_zone"), QString());
        QCOMPARE(field(*orders.front(), "is_kej_server"), QString());
        QCOMPARE(field(*orders.front(), "reserved_field3"), QString());
    }

    void cardFallsBackToThirdPartyColumn()
    {
        QStringList titles = domesticTitles();
        // Replaced in place, so the other columns keep their positions. The template still names
        // 月结卡号, and the parser has to find the third-party column in its stead.
        titles.replace(titles.indexOf("月结卡号"), "第三方付月结卡号");
        Row row = validRow();
        row["支付方式"] = "第三方月结";
        row["第三方付月结卡号"] = "7553333333";
        QString error;
        const ImportOrders orders = parse(domesticTemplate(), {row}, &error, titles);
        QCOMPARE(error, QString());
        QCOMPARE(field(*orders.front(), "card"), QStringLiteral("7553333333"));
    }

    // An empty mapped cell takes the entry's default; a title the workbook
    // lacks never does (here an optional one, so the parse goes on).
    void defaultsOnlyForEmptyCells()
    {
        ImportTemplateCopy tpl = domesticTemplate();
        entry(tpl, DomesticField::ItemName)->defaultField = "默认商品";
        entry(tpl, DomesticField::Custom5)->defaultField = "默认扩展";
        Row row = validRow();
        // The title is in the header and the cell is empty, which is the case where the default
        // applies. 扩展字段5 is taken out of the header instead, and its default must not appear.
        row["商品名称"] = "";
        QStringList titles = domesticTitles();
        titles.removeAll("扩展字段5");
        QString error;
        ImportOrders orders = parse(tpl, {row}, &error, titles);
        QCOMPARE(field(*orders.front(), "item_name"), QStringLiteral("默认商品"));
        QCOMPARE(field(*orders.front(), "reserved_field3"), QString());
        // A field without a title reads its default.
        entry(tpl, DomesticField::SenderRemark)->columnTitle.clear();
        entry(tpl, DomesticField::SenderRemark)->defaultField = "易碎勿压";
        orders = parse(tpl, {validRow()}, &error);
        QCOMPARE(field(*orders.front(), "sender_remark"), QStringLiteral("易碎勿压"));
    }

    // Sender and receiver columns titled alike: with sysTemplate 0 the
    // receiver's contact and phone come from the later column.
    void receiverReadsTheLastColumn_data()
    {
        QTest::addColumn<int>("sysTemplate");
        QTest::addColumn<QString>("contact");
        QTest::newRow("own template") << 0 << "后收件";
        QTest::newRow("system template 1") << 1 << "后收件";
        // System template 2 is the exception: the receiver's contact comes from the first column
        // of that title, the same one the sender reads.
        QTest::newRow("system template 2") << 2 << "先寄件";
    }

    void receiverReadsTheLastColumn()
    {
        QFETCH(int, sysTemplate);
        QFETCH(QString, contact);
        ImportTemplateCopy tpl = domesticTemplate(sysTemplate);
        // Both entries now look for 姓名, so the title alone no longer tells the two columns apart.
        entry(tpl, DomesticField::ReceiverName)->columnTitle = "姓名";
        entry(tpl, DomesticField::SenderName)->columnTitle = "姓名";
        QStringList titles = domesticTitles();
        titles.replace(0, "姓名");
        titles.replace(3, "姓名");
        // A row keyed by title cannot hold two cells for one title. The header is therefore built
        // alone, the cells are taken from a sheet with distinct titles, where index 1 is the row
        // under the header, and columns 0 and 3 are overwritten by position.
        ImportRows sheetRows = sheet(titles, {});
        QVariantList cells = sheet(domesticTitles(), {validRow()}).at(1);
        cells[0] = "先寄件";
        cells[3] = "后收件";
        sheetRows << cells;
        ImportOrders orders;
        QString error;
        QVERIFY2(parseDomesticRows(sheetRows, &tpl, m_lookups, orders, error), qPrintable(error));
        QCOMPARE(orders.front()->receiver->contact, contact);
        // The sender keeps the first column whatever the template kind.
        QCOMPARE(orders.front()->sender->contact, QStringLiteral("先寄件"));
    }

    // Layout B (sysTemplate 1) has no waybill fields and numbers the rest
    // down; its values land in the same order fields.
    void layoutB()
    {
        ImportTemplateCopy tpl = domesticTemplate(1);
        // The field numbers differ between layouts, so entries must be found through
        // fieldOfLayout() and not by the enum value. A field the layout does not have gives -1.
        QCOMPARE(fieldOfLayout(DomesticField::SenderRemark, 1), 12);
        QCOMPARE(fieldOfLayout(DomesticField::Length, 1), 37);
        QCOMPARE(fieldOfLayout(DomesticField::DoubleDelivery, 1), -1);
        Row row = validRow();
        row["寄方备注"] = "备注B";
        row["长(cm)"] = "10";
        row["到付优惠月结卡号"] = "7552";
        // Filled on purpose: the cell and its title are present, yet waybill_list has to stay
        // empty because layout B maps no waybill field.
        row["运单号"] = "KX1";
        QString error;
        const ImportOrders orders = parse(tpl, {row}, &error);
        QCOMPARE(error, QString());
        QCOMPARE(field(*orders.front(), "sender_remark"), QStringLiteral("备注B"));
        QCOMPARE(field(*orders.front(), "cargo_length"), QStringLiteral("10"));
        QCOMPARE(field(*orders.front(), "topayPreferentialCustcode"), QStringLiteral("7552"));
        QCOMPARE(field(*orders.front(), "waybill_list"), QString());
    }

    // With the default sender switched on, an own template overwrites the row's sender. A system
    // template uses the default just when the row's sender is empty.
    void defaultSender_data()
    {
        QTest::addColumn<int>("sysTemplate");
        QTest::addColumn<QString>("rowSender");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own template replaces") << 0 << "王寄件"
                                               << "周默认";
        QTest::newRow("system template keeps a sender") << 1 << "王寄件"
                                                        << "王寄件";
        QTest::newRow("system template fills an empty sender") << 1 << ""
                                                               << "周默认";
    }

    void defaultSender()
    {
        QFETCH(int, sysTemplate);
        QFETCH(QString, rowSender);
        QFETCH(QString, expected);
        ImportTemplateCopy tpl = domesticTemplate(sysTemplate);
        tpl.isDefaultShipper = true;
        Row row = validRow();
        row["寄方姓名"] = rowSender;
        QString error;
        const ImportOrders orders = parse(tpl, {row}, &error);
        QCOMPARE(field(*orders.front(), "de_contact"), expected);
        // The default sender comes as a whole: company, postcode and country are taken along with
        // the name, not mixed with the row's values.
        if (expected == QStringLiteral("周默认")) {
            QCOMPARE(field(*orders.front(), "de_company"), QStringLiteral("默认公司"));
            QCOMPARE(field(*orders.front(), "de_postcode"), QStringLiteral("518000"));
            QCOMPARE(field(*orders.front(), "de_country_text"), QStringLiteral("中国内地"));
        }
    }

    // Rows without any receiver data give no order; a receiver phone alone does.
    void rowsWithoutReceiverAreDropped()
    {
        Row senderOnly = validRow();
        senderOnly["收方姓名"] = "";
        senderOnly["收方联系方式"] = "";
        senderOnly["收方地址"] = "";
        // Copied from the row without receiver data, so the phone is the one thing that makes the
        // difference between a dropped row and an order.
        Row phoneOnly = senderOnly;
        phoneOnly["收方联系方式"] = "13811112222";
        QString error;
        // The row to be dropped stands first, so the two orders come from the second and third
        // rows. The last order carrying the phone shows that the row order survives the drop.
        const ImportOrders orders =
            parse(domesticTemplate(), {senderOnly, validRow(), phoneOnly}, &error);
        QCOMPARE(int(orders.size()), 2);
        QCOMPARE(field(*orders.back(), "re_tel"), QStringLiteral("13811112222"));
    }

    // A workbook of thousands of rows is converted in slices on several
    // threads: every order is made once, in the order of its row, and the
    // rows without a receiver are still left out.
    void largeWorkbookKeepsRowOrder()
    {
        QList<Row> rows;
        QStringList expected;
        for (int i = 0; i < 3000; ++i) {
            Row row = validRow();
            // Rows 3, 10, 17 and so on up to 2999 have no receiver, which is 429 of the 3000. The
            // gaps fall throughout the sheet, its last row included, and 2571 orders remain.
            if (i % 7 == 3) {
                row["收方姓名"] = "";
                row["收方联系方式"] = "";
                row["收方地址"] = "";
            } else {
                row["收方姓名"] = QStringLiteral("收件人%1").arg(i);
                expected << QStringLiteral("收件人%1").arg(i);
            }
            rows << row;
        }
        QString error;
        const ImportOrders orders = parse(domesticTemplate(), rows, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList names;
        for (const auto &order : orders)
            names << order->receiver->contact;
        // Each name carries its row number, so comparing the full lists exposes a lost, doubled or
        // misplaced order, which a count alone would miss.
        QCOMPARE(names, expected);
    }

    // Two parts split at the full-width semicolon are chargeable weight first, actual weight
    // second. A single number is the actual weight and leaves the chargeable one at 0.00; a
    // negative number turns both into 0.00.
    void weightPairWithMotherBillTemplate_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("chargeable");
        QTest::addColumn<QString>("actual");
        QTest::newRow("two parts") << "3；2.5"
                                   << "3"
                                   << "2.5";
        QTest::newRow("negative") << "-1"
                                  << "0.00"
                                  << "0.00";
        QTest::newRow("one part") << "4"
                                  << "0.00"
                                  << "4";
    }

    void weightPairWithMotherBillTemplate()
    {
        QFETCH(QString, cell);
        QFETCH(QString, chargeable);
        QFETCH(QString, actual);
        // The cell is read as a pair because this template key is among the lookups; without it
        // the weight is taken as read. init() rebuilds the lookups before the next row, so the key
        // does not leak into other cases.
        m_lookups.printTemplateKeys = QStringList{"wmz_210_mother_bill_01"};
        Row row = validRow();
        row["包裹重量/kg"] = cell;
        QString error;
        const ImportOrders orders = parse(domesticTemplate(), {row}, &error);
        QCOMPARE(field(*orders.front(), "chargeable_weight"), chargeable);
        QCOMPARE(field(*orders.front(), "actual_weight"), actual);
    }
};

NQP_TEST_MAIN(TestBatchImportParser)
#include "tst_batchimportparser.moc"
