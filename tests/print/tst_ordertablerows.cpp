// Row <-> order record conversion on a real encrypted order_waybill: records
// written into a row, stored and read back; rows read into records; an edit
// stored into the row opened for editing; a store the database refuses.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "print/OrderRowConversion.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

using Fields = QMap<QString, QString>;
// Lets a Fields map travel through a test data column and QFETCH. The alias is needed because the
// comma in QMap<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Fields)

namespace {

// The fields of a record that the conversion carries, as texts.
Fields dump(const OrderRecord &r)
{
    Fields f;
    f["orderId"] = r.orderId;
    f["status"] = r.orderStatus;
    f["source"] = r.orderSource;
    // Flags and numbers become text as well, so that one map type can hold every field and a
    // mismatch can be printed as it is.
    f["selected"] = r.selectStatus ? "1" : "0";
    f["flow"] = QString::number(r.waybillOrderFlow);
    f["hk"] = QString::number(r.hkRemoteFeePayer);
    f["nqpRemark"] = r.nqpRemark;
    // The prefix keeps the two addresses apart in one map: "de." for the sender and "re." for the
    // receiver.
    const auto address = [&](const QString &p, const OrderAddressRecord &a) {
        f[p + "contact"] = a.contact;
        f[p + "province"] = a.province;
        f[p + "city"] = a.city;
        f[p + "dist"] = a.district;
        f[p + "company"] = a.company;
        f[p + "tel"] = a.tel;
        f[p + "address"] = a.address;
        f[p + "full"] = a.fullAddress;
        f[p + "post"] = a.postCode;
        f[p + "mail"] = a.mail;
        f[p + "country"] = a.country;
        f[p + "taxNo"] = a.taxNo;
        f[p + "certType"] = a.certType;
        f[p + "certNo"] = a.certNo;
    };
    // Sender, receiver and service are dereferenced here and below, so a record must have all
    // three before it is passed in.
    address("de.", *r.sender);
    address("re.", *r.receiver);
    QStringList goods;
    // One goods line becomes seven parts in the order name, code, attribute, count, price, number,
    // unit, the same order the test data uses. A line with only empty parts gives six bars, while
    // a record without goods gives an empty text.
    for (const auto &g : r.goods)
        goods << QStringList{g->name,  g->code,    g->attribute, g->count,
                             g->price, g->goodsNo, g->unit}
                     .join('|');
    f["goods"] = goods.join(';');
    const OrderServiceRecord &s = *r.service;
    f["parcels"] = s.parcelCount;
    f["pay"] = s.payMethod;
    f["card"] = s.payCard;
    f["weight"] = s.weight;
    f["type"] = s.expressType;
    f["remark"] = s.remark;
    f["cod"] = s.codAmount;
    f["codCard"] = s.codCard;
    f["insure"] = s.insuredAmount;
    f["exceed"] = s.exceedFee;
    f["date"] = s.timedDate;
    f["time"] = s.timedTime;
    f["fragile"] = s.fragileFee;
    f["std"] = s.stdPackFee;
    f["ind"] = s.indPackFee;
    f["other"] = s.otherFee;
    f["cargo"] = QStringList{s.length, s.width, s.height, s.cargoVolume}.join('|');
    f["cust"] =
        QStringList{s.custField1, s.custField2, s.custField3, s.custField4, s.custField5}.join('|');
    // The character at position i stands for flag i, so "101" at the start means that flags 0 and
    // 2 are set. bits() does the reverse.
    QString bits;
    for (int i = 0; i < s.flags.size(); ++i)
        bits += s.flags.testBit(i) ? '1' : '0';
    f["flags"] = bits;
    f["kej"] = s.kejBasic + '|' + s.kejPlus;
    f["fresh"] = s.freshService ? "1" : "0";
    f["topay"] = (s.topayPreferential ? "1|" : "0|") + s.topayPreferentialCustcode;
    f["warm"] = s.warmZone;
    f["customs"] = QStringList{s.itemOrigin,       s.currency,        s.taxPayType,    s.taxAccount,
                               s.declarationBatch, s.podModelAddress, s.customsService}
                       .join('|');
    return f;
}

// Only the keys of expected are compared.
QString difference(const Fields &actual, const Fields &expected)
{
    QStringList out;
    // A key that dump() does not write reads as an empty text, so the keys used in the
    // expectations must match those of dump() exactly.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (actual.value(it.key()) != it.value())
            out << QStringLiteral("%1: '%2' expected '%3'")
                       .arg(it.key(), actual.value(it.key()), it.value());
    // Lists all mismatches at once. An empty text means that the records agree.
    return out.join(QStringLiteral("; "));
}

// Turns a pattern back into flags, the first character being flag 0. A pattern shorter than
// FlagCount leaves the rest cleared, and characters beyond it are ignored.
QBitArray bits(const QString &pattern)
{
    QBitArray a(OrderServiceRecord::FlagCount);
    for (int i = 0; i < pattern.size() && i < a.size(); ++i)
        a.setBit(i, pattern.at(i) == '1');
    return a;
}

} // namespace

// Each case gets a fresh database with six orders, a model on it and a view on the model. Tests
// change the table directly or through the view, then call showPage() to load the result. The view
// remembers the row that recordFromRow() read last, and updateCurrentRow() writes to that row.
class TestOrderTableRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void readRow_data();
    void readRow();
    void storeIntoOpenedRow();
    void storeWithoutOpenedRow();
    void refusedStore();

private:
    bool setColumns(int seqId, const QVariantMap &values);
    QVariantMap storedColumns(int seqId, const QStringList &columns);
    void showPage();

    // Destroyed from the bottom up: first the view, then the tester, then the model, and last the
    // fixture that owns the database.
    std::unique_ptr<DeliveryFixture> m_fx;
    std::unique_ptr<SqlTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<TableView> m_view;
    // The seq_id values in insertion order. showPage() sorts the oldest first, so m_ids.at(i) is
    // also row i of the page.
    QList<int> m_ids;
};

void TestOrderTableRows::init()
{
    cleanup(); // a failed init leaves its parts behind
    m_fx = std::make_unique<DeliveryFixture>(false);
    QVERIFY(m_fx->isValid());
    m_ids.clear();
    // The creation dates rise by a day per order, and each recipient's name ends in its index. A
    // test can so tell from the name which row it has in hand.
    for (int i = 0; i < 6; ++i) {
        const int id = m_fx->addOrder(QStringLiteral("KX20%1").arg(i), QStringLiteral("0"),
                                      QStringLiteral("收件人%1").arg(i), 0,
                                      QStringLiteral("2026-12-0%1 10:00:00.000").arg(i + 1));
        QVERIFY(id > 0);
        m_ids << id;
    }
    m_model = std::make_unique<SqlTableModel>(nullptr, m_fx->db()->userDatabase());
    // Values written into a row wait in the model's buffer until submitAll(), which lets
    // roundTrip() look at the write and the store as two steps.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QStringLiteral("order_waybill"));
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view = std::make_unique<TableView>(nullptr, 0);
    m_view->setModel(m_model.get());
    m_view->resize(1200, 400);
    showPage();
}

// Takes down the users before what they use: the view and the tester hold the model, and the model
// holds the database connection.
void TestOrderTableRows::cleanup()
{
    m_view.reset();
    m_tester.reset();
    m_model.reset();
    m_fx.reset();
}

// Has to be called again after a direct change to the table, because the loaded rows do not follow
// it. A failed QVERIFY here marks the test as failed but returns only from this function.
void TestOrderTableRows::showPage()
{
    m_model->currentPage = 1;
    m_model->pageSize = 20;
    QVERIFY(m_model->selectPage({}, 20, 0, QStringLiteral("create_time ASC")));
    m_view->applyColumnVisibility();
}

// One update per column, with the name in the SQL text and the value bound. It stops at the first
// failure, and the columns before it stay changed.
bool TestOrderTableRows::setColumns(int seqId, const QVariantMap &values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QSqlQuery query(m_fx->db()->userDatabase());
        if (!query.prepare(
                QStringLiteral("update order_waybill set %1 = ? where seq_id = ?").arg(it.key())))
            return false;
        query.addBindValue(it.value());
        query.addBindValue(seqId);
        if (!query.exec())
            return false;
    }
    return true;
}

// Reads the row with its own query and not through the model, so it shows what really reached the
// file. Everything becomes text, and NULL and an empty text look the same. If the query fails or
// finds no row, the map is empty.
QVariantMap TestOrderTableRows::storedColumns(int seqId, const QStringList &columns)
{
    QVariantMap out;
    QSqlQuery query(m_fx->db()->userDatabase());
    query.prepare(
        QStringLiteral("select %1 from order_waybill where seq_id = ?").arg(columns.join(',')));
    query.addBindValue(seqId);
    if (query.exec() && query.next())
        for (int i = 0; i < columns.size(); ++i)
            out[columns.at(i)] = query.value(i).toString();
    return out;
}

// Each case names what goes into the record, what the columns must hold after the store, and what
// comes back when the row is read again. The last two differ where the conversion formats a value
// or leaves it out.
void TestOrderTableRows::roundTrip_data()
{
    QTest::addColumn<int>("flow");
    QTest::addColumn<QString>("pay");
    QTest::addColumn<QStringList>("goods"); // name|code|attr|count|price|no|unit
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("kej");    // basic|plus
    QTest::addColumn<QString>("amount"); // every amount of the service part
    QTest::addColumn<QString>("cargo");
    QTest::addColumn<QVariantMap>("stored"); // columns after the store
    QTest::addColumn<Fields>("read");        // fields read back

    // All seven parts are filled in both lines, so that a part dropped for a certain flow can be
    // seen.
    const QStringList two{"A|a1|红|2|9.90|N1|U1", "B|b1|蓝|1|5|N2|U2"};
    // Flow 0 keeps the goods number and drops the unit, so "N1|U1" comes back as "N1|". Pay method
    // 1 puts the card into customer_code and empties the third-party column. The amount 12.5 is
    // stored as it is and read back as 12.50, the measures as 12.500. Flags 0, 1, 9 and 16 survive
    // the trip.
    QTest::newRow("mainland, monthly card, two lines")
        << 0 << "1" << two << "11000000010000001"
        << "true|false"
        << "12.5"
        << "12.5"
        << QVariantMap{{"item_name", "A,B"},
                       {"item_id", "a1,b1"},
                       {"item_no", "N1,N2"},
                       {"item_unit", ""},
                       {"customer_code", "0201234567"},
                       {"third_pay_cust_code", ""},
                       {"is_cod", "1"},
                       {"is_insure", "1"},
                       {"is_fragile", "1"},
                       {"is_double_delivery", "1"},
                       {"is_return_receipt", "0"},
                       {"is_kej_server", "1"},
                       {"is_kej_plus_server", "0"},
                       {"is_freshService", "1"},
                       {"isTopayPreferential", "1"},
                       {"overweight_fee", "12.5"}}
        << Fields{{"goods", "A|a1|红|2|9.90|N1|;B|b1|蓝|1|5|N2|"},
                  {"card", "0201234567"},
                  {"flags", "11000000010000001"},
                  {"kej", "true|false"},
                  {"fresh", "1"},
                  {"topay", "1|0209999999"},
                  {"insure", "12.50"},
                  {"cod", "12.50"},
                  {"exceed", "12.50"},
                  {"fragile", "12.50"},
                  {"other", "12.50"},
                  {"cargo", "12.500|12.500|12.500|12.500"}};
    // The opposite of the first case: flow 2 keeps the unit and drops the goods number, and pay
    // method 4 puts the card into third_pay_cust_code and empties customer_code. Both kej switches
    // are set in the record but come back as false, because this flow does not carry them.
    QTest::newRow("international, third party, two lines")
        << 2 << "4" << two << "11111000000000000"
        << "true|true"
        << "3"
        << ""
        << QVariantMap{{"item_name", "A,B"},
                       {"item_no", ""},
                       {"item_unit", "U1,U2"},
                       {"customer_code", ""},
                       {"third_pay_cust_code", "0201234567"},
                       {"is_cod", "1"},
                       {"is_insure", "1"},
                       {"is_sign_confirm", "1"},
                       {"is_return_receipt", "1"},
                       {"is_kej_server", "0"},
                       {"is_freshService", "0"}}
        // Bit 1 has no column for these flows: it comes back cleared.
        << Fields{{"goods", "A|a1|红|2|9.90||U1;B|b1|蓝|1|5||U2"},
                  {"card", "0201234567"},
                  {"flags", "10111000000000000"},
                  {"kej", "false|false"},
                  {"flow", "2"},
                  {"insure", "3.00"},
                  {"cargo", "|||"}};
    // Pay method 2 uses no card: both card columns keep the values they had before the store, and
    // the card reads back empty. Amounts that are no number are stored as 0 and read as 0.00,
    // while empty measures stay empty. A record without goods comes back with one blank line.
    QTest::newRow("mainland, cash, no goods, letters as amounts")
        << 0 << "2" << QStringList() << "00000000000000000"
        << "false|true"
        << "abc"
        << ""
        << QVariantMap{{"item_name", ""},
                       {"item_id", ""},
                       {"item_no", ""},
                       {"item_unit", ""},
                       {"customer_code", "KEEP1"},
                       {"third_pay_cust_code", "KEEP4"},
                       {"overweight_fee", "0"},
                       {"other_fee", "0"},
                       {"is_kej_server", "0"},
                       {"is_kej_plus_server", "1"}}
        << Fields{{"goods", "||||||"},   {"card", ""},        {"flags", "00000000000000000"},
                  {"kej", "false|true"}, {"insure", "0.00"},  {"cod", "0.00"},
                  {"exceed", "0.00"},    {"fragile", "0.00"}, {"cargo", "|||"}};
}

// Builds a full record, writes it into row 0, submits it, checks the columns with a separate
// query, then loads the page again and compares the record read back.
void TestOrderTableRows::roundTrip()
{
    QFETCH(int, flow);
    QFETCH(QString, pay);
    QFETCH(QStringList, goods);
    QFETCH(QString, flags);
    QFETCH(QString, kej);
    QFETCH(QString, amount);
    QFETCH(QString, cargo);
    QFETCH(QVariantMap, stored);
    QFETCH(Fields, read);

    // Fills both card columns first. Only then can the test tell a column that was emptied from
    // one that was left alone.
    QVERIFY(
        setColumns(m_ids.at(0), {{"customer_code", "KEEP1"}, {"third_pay_cust_code", "KEEP4"}}));
    showPage();

    auto rec = OrderRecord::createComplete();
    rec->waybillOrderFlow = flow;
    rec->orderId = QStringLiteral("ORD-1");
    // Status, source and selection are set to values other than the defaults, which proves two
    // things below: they reach the table, but reading the row does not bring them back.
    rec->orderStatus = QStringLiteral("1");
    rec->orderSource = QStringLiteral("1");
    rec->selectStatus = true;
    rec->nqpRemark = QStringLiteral("1:高峰管控");
    rec->hkRemoteFeePayer = 1;
    rec->itemMsg = QStringLiteral("A 2件");
    // The tag goes into most fields, so swapping sender and receiver would be noticed. Only the
    // receiver gets a certificate below, and the sender's must come back empty.
    const auto fill = [](OrderAddressRecord &a, const QString &tag) {
        a.contact = tag + "联系人";
        a.province = QStringLiteral("广东省");
        a.city = QStringLiteral("深圳市");
        a.district = QStringLiteral("南山区");
        a.company = tag + "公司";
        a.tel = QStringLiteral("13800000000");
        a.address = tag + "路1号";
        a.fullAddress = QStringLiteral("广东省深圳市南山区") + tag + "路1号";
        a.postCode = QStringLiteral("518000");
        a.mail = tag + "@example.com";
        a.country = QStringLiteral("CN");
        a.taxNo = tag + "-TAX";
    };
    fill(*rec->sender, QStringLiteral("寄"));
    fill(*rec->receiver, QStringLiteral("收"));
    rec->receiver->certType = QStringLiteral("ID");
    rec->receiver->certNo = QStringLiteral("110101199001011234");
    for (const QString &line : goods) {
        // Empty parts are kept by split(), and each line must have all seven, since they are taken
        // by position.
        const QStringList p = line.split('|');
        auto g = std::make_unique<OrderGoodsRecord>();
        g->name = p.at(0);
        g->code = p.at(1);
        g->attribute = p.at(2);
        g->count = p.at(3);
        g->price = p.at(4);
        g->goodsNo = p.at(5);
        g->unit = p.at(6);
        rec->goods.push_back(std::move(g));
    }
    OrderServiceRecord &s = *rec->service;
    s.parcelCount = QStringLiteral("2");
    s.payMethod = pay;
    s.payCard = QStringLiteral("0201234567");
    s.weight = QStringLiteral("1.5");
    s.expressType = QStringLiteral("2");
    s.remark = QStringLiteral("轻放");
    // One text goes into all amounts, so a single data column can test the conversion of each of
    // them.
    s.codAmount = s.insuredAmount = s.exceedFee = amount;
    s.fragileFee = s.stdPackFee = s.indPackFee = s.otherFee = amount;
    s.codCard = QStringLiteral("6222");
    s.timedDate = QStringLiteral("2026-12-20");
    s.timedTime = QStringLiteral("10:00-12:00");
    s.length = s.width = s.height = s.cargoVolume = cargo;
    s.custField1 = "c1";
    s.custField2 = "c2";
    s.custField3 = "c3";
    s.custField4 = "c4";
    s.custField5 = "c5";
    s.flags = bits(flags);
    // "true|false" is cut at the bar: part 0 is the basic service and part 1 the plus service.
    s.kejBasic = kej.section('|', 0, 0);
    s.kejPlus = kej.section('|', 1, 1);
    // Fresh service and the preferential payment are switched on for flow 0 only. The customer
    // code below is set in every case.
    s.freshService = flow == 0;
    s.topayPreferential = flow == 0;
    s.topayPreferentialCustcode = QStringLiteral("0209999999");
    s.warmZone = QStringLiteral("冷藏");
    s.itemOrigin = "CN";
    s.currency = "CNY";
    s.taxPayType = "1";
    s.taxAccount = "TA";
    s.declarationBatch = "DB1";
    s.podModelAddress = "1";
    s.customsService = "2";

    // This only fills the model's buffer, hence the dirty check. The file changes with
    // submitAll().
    m_view->writeRecordToRow(0, *rec);
    QVERIFY(m_model->isDirty());
    QVERIFY2(m_model->submitAll(), qPrintable(m_model->lastError().text()));
    const QVariantMap after = storedColumns(m_ids.at(0), stored.keys());
    // The column name is added to both sides so that a failed comparison says which column it was.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        QCOMPARE(after.value(it.key()).toString() + " <- " + it.key(),
                 it.value().toString() + " <- " + it.key());
    // These five columns are stored the same way for each flow and payment method, so they are
    // checked here and not in the data rows.
    QCOMPARE(storedColumns(m_ids.at(0), {"select_status", "order_status", "order_source",
                                         "item_msg", "waybill_order_flow"}),
             (QVariantMap{{"select_status", "1"},
                          {"order_status", "1"},
                          {"order_source", "1"},
                          {"item_msg", "A 2件"},
                          {"waybill_order_flow", QString::number(flow)}}));

    showPage();
    const std::unique_ptr<OrderRecord> back = m_view->recordFromRow(m_model->index(0, 0));
    QVERIFY(back && back->sender && back->receiver && back->service);
    // What must come back in every case. Status, source and selected are "0" although the columns
    // now hold 1, because recordFromRow() does not take them from the row.
    Fields expected{{"orderId", "ORD-1"},
                    {"status", "0"},
                    {"source", "0"},
                    {"selected", "0"},
                    {"hk", "1"},
                    {"nqpRemark", "1:高峰管控"},
                    {"flow", QString::number(flow)},
                    {"de.contact", "寄联系人"},
                    {"de.province", "广东省"},
                    {"de.city", "深圳市"},
                    {"de.dist", "南山区"},
                    {"de.company", "寄公司"},
                    {"de.tel", "13800000000"},
                    {"de.address", "寄路1号"},
                    {"de.full", "广东省深圳市南山区寄路1号"},
                    {"de.post", "518000"},
                    {"de.mail", "寄@example.com"},
                    {"de.country", "CN"},
                    {"de.taxNo", "寄-TAX"},
                    {"de.certType", ""},
                    {"de.certNo", ""},
                    {"re.contact", "收联系人"},
                    {"re.company", "收公司"},
                    {"re.address", "收路1号"},
                    {"re.full", "广东省深圳市南山区收路1号"},
                    {"re.mail", "收@example.com"},
                    {"re.taxNo", "收-TAX"},
                    {"re.certType", "ID"},
                    {"re.certNo", "110101199001011234"},
                    {"parcels", "2"},
                    {"pay", pay},
                    {"weight", "1.5"},
                    {"type", "2"},
                    {"remark", "轻放"},
                    {"codCard", "6222"},
                    {"date", "2026-12-20"},
                    {"time", "10:00-12:00"},
                    {"cust", "c1|c2|c3|c4|c5"},
                    {"warm", "冷藏"},
                    {"customs", "CN|CNY|1|TA|DB1|1|2"}};
    // The fields of the single case are laid over the common ones, and win where both have the
    // same key.
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        expected[it.key()] = it.value();
    const QString diff = difference(dump(*back), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Each case sets columns directly in the first row, including values that the record side would
// not write, and names the fields that must come out.
void TestOrderTableRows::readRow_data()
{
    QTest::addColumn<QVariantMap>("columns"); // of the first row
    QTest::addColumn<Fields>("read");

    // Blanks all seven goods columns, so that the result of a goods case comes only from the
    // columns it sets on top.
    const QVariantMap noGoods{{"item_name", ""},  {"item_id", ""},    {"item_attr", ""},
                              {"item_count", ""}, {"item_price", ""}, {"item_no", ""},
                              {"item_unit", ""}};
    // Returns a copy of base with more laid over it, so noGoods itself stays unchanged for the
    // next case.
    auto with = [&](const QVariantMap &base, const QVariantMap &more) {
        QVariantMap m = base;
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    // The names decide how many goods lines there are, and an empty name still counts as one. The
    // line takes the code X, and Y has no line to go to.
    QTest::newRow("empty name, two codes")
        << with(noGoods, {{"item_id", "X,Y"}}) << Fields{{"goods", "|X|||||"}};
    // Three names make three lines. The single count goes to the first, and the others get an
    // empty count and not a copy.
    QTest::newRow("three names, one count")
        << with(noGoods, {{"item_name", "a,b,c"}, {"item_count", "5"}})
        << Fields{{"goods", "a|||5|||;b||||||;c||||||"}};
    // An empty part keeps its place. If it were skipped, c would become the second line and the
    // price 3 would no longer match its name.
    QTest::newRow("empty parts kept")
        << with(noGoods, {{"item_name", "a,,c"}, {"item_price", "1,,3"}})
        << Fields{{"goods", "a||||1||;||||||;c||||3||"}};
    QTest::newRow("kej 2 shows no") << QVariantMap{{"is_kej_server", 2}, {"is_kej_plus_server", 1}}
                                    << Fields{{"kej", "false|true"}};
    // Amounts get two decimals, so 12.345 becomes 12.35 and the letter x becomes 0.00. Measures
    // get three and treat a missing value differently: empty and NULL stay empty, and only a real
    // 0 gives 0.000.
    QTest::newRow("amounts and measures")
        << QVariantMap{{"insure_fee", 5},      {"cod_fee", 12.345}, {"overweight_fee", "x"},
                       {"cargo_length", 12.5}, {"cargo_width", ""}, {"cargo_height", QVariant()},
                       {"cargo_volume", 0}}
        << Fields{{"insure", "5.00"},
                  {"cod", "12.35"},
                  {"exceed", "0.00"},
                  {"cargo", "12.500|||0.000"}};
    QTest::newRow("status, source and check not read")
        << QVariantMap{{"order_status", 1}, {"order_source", 1}, {"select_status", 1}}
        << Fields{{"status", "0"}, {"source", "0"}, {"selected", "0"}};
    // In these three cases both card columns are filled, so the result shows which one the payment
    // method selects: customer_code for 1, third_pay_cust_code for 4 and none for 3.
    QTest::newRow("card of pay method 1")
        << QVariantMap{{"pay_method", "1"}, {"customer_code", "C1"}, {"third_pay_cust_code", "C4"}}
        << Fields{{"pay", "1"}, {"card", "C1"}};
    QTest::newRow("card of pay method 4")
        << QVariantMap{{"pay_method", "4"}, {"customer_code", "C1"}, {"third_pay_cust_code", "C4"}}
        << Fields{{"pay", "4"}, {"card", "C4"}};
    QTest::newRow("no card for pay method 3")
        << QVariantMap{{"pay_method", "3"}, {"customer_code", "C1"}, {"third_pay_cust_code", "C4"}}
        << Fields{{"pay", "3"}, {"card", ""}};
    // Four of the switch columns hold 1, but only flags 0, 2 and 4 come out: is_fragile is not
    // read under this flow, and neither is the fresh service.
    QTest::newRow("switches of flow 1")
        << QVariantMap{{"waybill_order_flow", 1}, {"is_cod", "1"},          {"is_insure", 1},
                       {"is_sign_confirm", 0},    {"is_return_receipt", 1}, {"is_fragile", 1},
                       {"is_freshService", 1}}
        << Fields{{"flow", "1"}, {"flags", "10101000000000000"}, {"fresh", "0"}};
    // Under flow 0 pickup, password signing and overweight give flags 4, 11 and 15. Flag 4 is also
    // set in the flow 1 case above, from other columns, so a flag's position has a meaning only
    // together with the flow.
    QTest::newRow("switches of flow 0")
        << QVariantMap{{"waybill_order_flow", 0},  {"is_cod", "0"},
                       {"is_self_pickup", 1},      {"is_pwd_sign", 1},
                       {"is_overweight", 1},       {"is_freshService", 1},
                       {"isTopayPreferential", 1}, {"topayPreferentialCustcode", "P1"}}
        << Fields{{"flags", "00001000000100010"}, {"fresh", "1"}, {"topay", "1|P1"}};
}

void TestOrderTableRows::readRow()
{
    QFETCH(QVariantMap, columns);
    QFETCH(Fields, read);
    QVERIFY(setColumns(m_ids.at(0), columns));
    showPage();
    // The index points to column 5 here and to column 0 elsewhere: any cell will do, since the
    // whole row is read.
    const std::unique_ptr<OrderRecord> record = m_view->recordFromRow(m_model->index(0, 5));
    QVERIFY(record && record->service);
    const QString diff = difference(dump(*record), read);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Reading a row also marks it as opened, which later decides where updateCurrentRow() stores.
    QCOMPARE(m_view->openedSeqId(), m_ids.at(0));
}

// The store must go to the row that was opened, by its seq_id, and not to the row that is selected
// or current by the time the window is closed.
void TestOrderTableRows::storeIntoOpenedRow()
{
    // The window has to be on screen so that the rows have a real position for the mouse event
    // below.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    std::unique_ptr<OrderRecord> record = m_view->recordFromRow(m_model->index(1, 0));
    QCOMPARE(m_view->openedSeqId(), m_ids.at(1));
    // While the order window is open the mouse passes over row 3.
    const QPoint over = m_view->visualRect(m_model->index(3, 9)).center();
    QMouseEvent move(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &move);
    // The selection follows the mouse without a click, so row 3 is now selected although row 1 was
    // opened. With no selection, value(0) would give row -1 and fail here.
    QCOMPARE(m_view->selectionModel()->selectedRows().value(0).row(), 3);
    // Moves the current cell away as well, so that neither the selection nor the current index
    // points to the opened row.
    m_view->setCurrentIndex(m_model->index(3, 9));

    record->receiver->contact = QStringLiteral("改后的收件人");
    QVERIFY(m_view->updateCurrentRow(*record));
    QCOMPARE(m_fx->column(QStringLiteral("select re_contact from order_waybill where seq_id = %1")
                              .arg(m_ids.at(1))),
             QStringList{"改后的收件人"});
    // Row 3 must still have the name from init(), which proves that the store did not follow the
    // mouse.
    QCOMPARE(m_fx->column(QStringLiteral("select re_contact from order_waybill where seq_id = %1")
                              .arg(m_ids.at(3))),
             QStringList{"收件人3"});
    // The opened row is forgotten after the store, so the next store cannot land in it by
    // accident.
    QCOMPARE(m_view->openedSeqId(), -1);
    // The model holds the whole table again, with captions and shown columns.
    QCOMPARE(m_model->tableName(), QStringLiteral("order_waybill"));
    QCOMPARE(m_model->rowCount(), 6);
    QVERIFY(m_model->condition().isEmpty());
    QCOMPARE(m_model->headerData(34, Qt::Horizontal).toString(), QStringLiteral("收件人"));
    // Loading the table again could bring back the plain field names and show every column, so one
    // hidden and one shown column are checked along with the caption.
    QVERIFY(m_view->isColumnHidden(2));
    QVERIFY(!m_view->isColumnHidden(34));
}

// With no row opened, the checked rows decide. Rows 2 and 5 are checked, and only the first of
// them is written.
void TestOrderTableRows::storeWithoutOpenedRow()
{
    QVERIFY(setColumns(m_ids.at(2), {{"select_status", 1}}));
    QVERIFY(setColumns(m_ids.at(5), {{"select_status", 1}}));
    showPage();
    auto record = OrderRecord::createComplete();
    record->receiver->contact = QStringLiteral("新收件人");
    QVERIFY(m_view->updateCurrentRow(*record));
    // The query returns each row that has the new name, so the single result also proves that row
    // 5 was left alone.
    QCOMPARE(m_fx->column("select seq_id from order_waybill where re_contact = '新收件人'"),
             QStringList{QString::number(m_ids.at(2))});

    // Nothing opened, nothing checked: nothing is written.
    QVERIFY(m_fx->db()->exec("update order_waybill set select_status = 0"));
    // The marks were cleared in the table directly, so the page has to be loaded again before the
    // model knows about it.
    showPage();
    record->receiver->contact = QStringLiteral("不该出现");
    QVERIFY(!m_view->updateCurrentRow(*record));
    QCOMPARE(m_fx->orderCount("re_contact = '不该出现'"), 0);
}

// A trigger makes the database refuse each update of the table. It is created after init() has
// added the orders. The failed store must be logged and must leave no trace in the table, the
// model or the connection.
void TestOrderTableRows::refusedStore()
{
    QVERIFY(m_fx->db()->exec("create trigger refuse_edit before update on order_waybill "
                             "begin select raise(abort, 'edit refused'); end"));
    // Opens a row first, so the store has a target and can fail only because the database refuses
    // it.
    std::unique_ptr<OrderRecord> record = m_view->recordFromRow(m_model->index(0, 0));
    record->receiver->contact = QStringLiteral("不该出现");
    ClientLogCapture log;
    QVERIFY(!m_view->updateCurrentRow(*record));
    // The text given to raise() comes back as the database error and must stand at the end of the
    // log line, so that the reason can be seen there.
    QVERIFY2(log.contains(QStringLiteral("[错误][打印发货]本地数据更新失败: edit refused")),
             qPrintable(log.all()));
    QCOMPARE(m_fx->orderCount("re_contact = '不该出现'"), 0);
    QCOMPARE(m_model->rowCount(), 6);
    // The refused values must be gone from the buffer too, or the next submitAll() would try to
    // write them again.
    QVERIFY(!m_model->isDirty());
    // The transaction was closed: a new one can begin.
    QSqlDatabase db = m_fx->db()->userDatabase();
    // SQLite does not nest transactions: a begin fails while another is open on the same
    // connection. Success here therefore means that the failed store ended its own.
    QVERIFY(db.transaction());
    // Ends the trial transaction, so that cleanup() finds none open.
    QVERIFY(db.rollback());
}

// As the test class is declared in this .cpp, the moc output included below has to be part of the
// same file.
NQP_TEST_MAIN(TestOrderTableRows)
#include "tst_ordertablerows.moc"
