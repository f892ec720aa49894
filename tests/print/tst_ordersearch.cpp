// The delivery page's server search: the quick-search terms and the local
// condition they select (run on a real encrypted file), the account keys, the
// reading of search pages into order records, and the whole search against
// the sandbox gateway over HTTPS.
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <time.h>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryListReader.h"
#include "print/DeliveryTabs.h"
#include "print/OrderSearchTerms.h"
#include "print/PrintTheDelivery.h"
#include "print/QOrderFilterWidget.h"
#include "print/ServerOrderImport.h"
#include "print/SqlTableModel.h"

using Condition = DatabaseOperator::ListCondition;

namespace {

// The last two parts of the path are the page number and the page size. A quick search therefore
// opens with page 1 of size 1, and a filter search with page 1 of size 20. Tests set faults and
// count requests by these exact texts, so a changed first page size shows up here.
const QString kFirstQuick = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/1");
const QString kFirstFilter = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/20");

QString pagePath(int n)
{
    // After the first reply the search goes on with pages of 100, whatever size that first request
    // had.
    return QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/%1/100").arg(n);
}

// A submitted order of the gateway.
QJsonObject serverOrder(int i, const QString &user = QStringLiteral("u0001"),
                        const QString &dept = QStringLiteral("D001"))
{
    // Padding to four digits makes text order equal to number order, which the "between 'S0100'
    // and 'S0124'" checks need. For example, 7 gives S0007 and 150 gives S0150.
    const QString number = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
    // The three number fields hold the same number, so the order has no child waybills. The order
    // id is not padded (O7, O150), and the creation time grows by one millisecond per order.
    return QJsonObject{{"waybillNo", number},
                       {"waybillSubNo", number},
                       {"allWaybillNo", number},
                       {"orderId", QStringLiteral("O%1").arg(i)},
                       {"orderStatus", 1},
                       {"userId", user},
                       {"deptRelateCode", dept},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"createTime", 1765432109876.0 + i}};
}

QByteArray pageBody(const QJsonArray &lists, int total, bool success = true)
{
    // The total is passed apart from the list, so a page of 100 orders can announce 200. Tests use
    // this to say that more pages are to come.
    return QJsonDocument(QJsonObject{{"success", success},
                                     {"errorCode", ""},
                                     {"errorMessage", ""},
                                     {"obj", QJsonObject{{"lists", lists}, {"total", total}}}})
        .toJson(QJsonDocument::Compact);
}

// Local rows for the conditions: waybill number, all numbers, receiver,
// receiver company, goods code, status.
bool seedLocalOrders(DatabaseOperator *db)
{
    // The fourth row is the unsubmitted one, with status 0 and no number. W3 and C7 occur only as
    // additional numbers of M5 and W2, so a match on them has to come through waybill_sub_no. The
    // fifth row carries quotes in its number, receiver and goods code, to show that terms reach
    // SQL as bound values.
    const char *const rows[][6] = {
        {"W1", "W1", "李雷", "甲公司", "G1", "1"},
        {"W2", "W2,C7", "韩梅梅", "乙公司", "G2", "1"},
        {"M5", "M5,W3", "李四", "甲公司", "G3", "2"},
        {"", "", "李雷", "丙公司", "G1", "0"},
        {"Q'9", "Q'9", "O'Neil", "丁公司", "G'4", "1"},
    };
    // Rows are saved in table order, so seq_id follows the array, and the expected receiver lists
    // can be written in that same order.
    for (const auto &row : rows) {
        auto r = OrderRecord::createComplete();
        r->waybillNo = QString::fromUtf8(row[0]);
        r->allWaybillNo = QString::fromUtf8(row[1]);
        r->receiver->contact = QString::fromUtf8(row[2]);
        r->receiver->company = QString::fromUtf8(row[3]);
        r->itemId = QString::fromUtf8(row[4]);
        r->orderStatus = QString::fromUtf8(row[5]);
        r->createTime = QStringLiteral("2026-12-10 10:00:00.000");
        // Saving stops at the first row that fails; the caller's QVERIFY then ends the test before
        // a condition runs on half a data set.
        if (!db->saveOrder(r.get(), false, false))
            return false;
    }
    return true;
}

// Receivers of the rows under the condition, in table order; "<error>" when
// the statement fails.
QStringList selectReceivers(DatabaseOperator *db, const Condition &c)
{
    // The condition is placed after "where" through clause() and not through the sql field. An
    // empty sql still has to select every row, which the "empty term" case checks, and a bare
    // "where" would not even prepare.
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select re_contact from order_waybill where ") + c.clause()
                   + QStringLiteral(" order by seq_id")))
        return {"<error>"};
    // The placeholders are unnamed, so values go in by position. Their order in the condition has
    // to be the order of the question marks in its text.
    for (int i = 0; i < c.values.size(); ++i)
        q.bindValue(i, c.values.at(i));
    if (!q.exec())
        return {"<error>"};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Changes the id and department of the stored user and leaves the other fields as loaded. It has
// to run before the delivery page is built if the page is to see that user. A failing QVERIFY
// returns from this helper only, so the calling test goes on, marked as failed.
void setCurrentUser(DatabaseOperator *db, const QString &userId, const QString &dept)
{
    sUserInfo user;
    QVERIFY(db->loadCurrentUser(user));
    user.userId = userId;
    user.dept_relate_code = dept;
    QVERIFY(db->saveUser(user));
}

} // namespace

// Runs the search at three depths: the static term, condition and account functions by themselves,
// reply pages handed straight to the collector or the page's slot, and complete searches through a
// sandbox gateway. Qt Test calls the private slots in the order of their declaration and pairs a
// slot with the one named like it plus "_data" for its rows. Each test that needs a database
// builds its own fixture, while GlobalData is a shared instance, so tests that depend on its
// account settings set them before they build the page.
class TestOrderSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, ahead of the first test. The expected times further down are eight
    // hours ahead of UTC, for instance 08:00:00 for a time of zero.
    void initTestCase()
    {
        // Stored times are local times: the zone is fixed for this test.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library take over the changed TZ; setting the variable alone need not reach
        // a zone it has already read.
        tzset();
        DiskBudget::install(); // before the fixtures open their files
    }

    void parseTerms_data();
    void parseTerms();
    void condition_data();
    void condition();
    void accountRule_data();
    void accountRule();
    void searchPageReading();
    void pagesCollectedUntilTotal();
    void pagesOnSingleChannel_data();
    void pagesOnSingleChannel();
    void searchOf250Orders();
    void failedFirstReply_data();
    void failedFirstReply();
    void countsAsText_data();
    void countsAsText();
    void emptyResult();
    void searchUnticksOffTheGuiThread_data();
    void searchUnticksOffTheGuiThread();
    void commasOnly();
    void accountKeys_data();
    void accountKeys();
    void accountChangeSearches();
    void departmentNamedWithAColon();
};

// ---- terms ----

void TestOrderSearch::parseTerms_data()
{
    // One empty term and no term at all are different results. An empty term means "search
    // everything" and leads to an empty condition, while an empty list means there is nothing to
    // search for, and the page then sends no request (see commasOnly()).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("blank, comma, full-width comma")
        << QStringLiteral("W1 W2,W3，W4") << QStringList{"W1", "W2", "W3", "W4"};
    QTest::newRow("runs of white space") << QStringLiteral("  A \t  B\n") << QStringList{"A", "B"};
    QTest::newRow("empty pieces between commas") << "A,,B," << QStringList{"A", "B"};
    QTest::newRow("empty text: one empty term") << "" << QStringList{""};
    QTest::newRow("blanks only: one empty term") << "   " << QStringList{""};
    QTest::newRow("commas only: nothing") << QStringLiteral(" ,， ,,") << QStringList{};
    // Here the blank before the comma belongs to an empty piece. It is dropped because a real term
    // follows, so no empty term slips in and widens the search to everything.
    QTest::newRow("comma piece and a term") << " , A" << QStringList{"A"};
}

// Compares the whole list, so order and number of the terms count as well as their texts.
void TestOrderSearch::parseTerms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QCOMPARE(OrderSearchTerms::parse(text), terms);
}

void TestOrderSearch::condition_data()
{
    // A case gives the input, the exact SQL and values expected, and the rows these select from
    // the seeded file. The SQL text pins the form, and the rows prove that it means what it
    // should, including the same condition narrowed to submitted orders.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("receivers"); // rows selected from the seeded file
    QTest::addColumn<QStringList>("submitted"); // the same, restricted to submitted rows

    // The expected lists are in seq_id order, the order in which seedLocalOrders() saves. The
    // receiver of the first row comes again in the fourth, which is why it stands twice here and
    // once in the submitted list.
    const QStringList all{"李雷", "韩梅梅", "李四", "李雷", "O'Neil"};
    const QStringList allSubmitted{"李雷", "韩梅梅", "李四", "O'Neil"};

    // Receivers are matched by part of the text, one "like" for each term joined by "or". The
    // first term hits rows one, three and four, the second hits row two; without the unsubmitted
    // fourth row three remain.
    QTest::newRow("like form, two terms")
        << "re_contact" << QStringList{"李", "韩"} << false
        << "re_contact like ? or re_contact like ?" << QVariantList{"%李%", "%韩%"}
        << QStringList{"李雷", "韩梅梅", "李四", "李雷"}
        << QStringList{"李雷", "韩梅梅", "李四"};
    // Number columns are compared exactly with in(...), and the additional numbers by part of the
    // text. W1 is found as a waybill number, W3 only among the additional numbers of M5. The
    // values come in two runs, first the plain terms and then the same terms between percent
    // signs.
    QTest::newRow("list form, two terms")
        << "waybill_no" << QStringList{"W1", "W3"} << false
        << "waybill_no in(?,?) or ( waybill_sub_no like ? or  waybill_sub_no like ? )"
        << QVariantList{"W1", "W3", "%W1%", "%W3%"} << QStringList{"李雷", "李四"}
        << QStringList{"李雷", "李四"};
    QTest::newRow("list form, a child number")
        << "waybill_no" << QStringList{"C7"} << false
        << "waybill_no in(?) or ( waybill_sub_no like ? )" << QVariantList{"C7", "%C7%"}
        << QStringList{"韩梅梅"} << QStringList{"韩梅梅"};
    // The goods code uses the list form too, and the search in waybill_sub_no is added although
    // the column is another one. G1 is on rows one and four, of which only the first is submitted.
    QTest::newRow("list form on goods codes")
        << "item_id" << QStringList{"G1"} << false
        << "item_id in(?) or ( waybill_sub_no like ? )" << QVariantList{"G1", "%G1%"}
        << QStringList{"李雷", "李雷"} << QStringList{"李雷"};
    // The term with the quote appears in the values and never in the SQL text. Pasted into the
    // statement, it would end the string literal early and the select would return "<error>".
    QTest::newRow("a quote in the terms is a value")
        << "waybill_no" << QStringList{"Q'9"} << false
        << "waybill_no in(?) or ( waybill_sub_no like ? )" << QVariantList{"Q'9", "%Q'9%"}
        << QStringList{"O'Neil"} << QStringList{"O'Neil"};
    QTest::newRow("like form with a quote")
        << "re_contact" << QStringList{"O'N"} << false << "re_contact like ?"
        << QVariantList{"%O'N%"} << QStringList{"O'Neil"} << QStringList{"O'Neil"};
    // A condition with empty SQL selects every row, so this case expects all five receivers, and
    // four once the submitted restriction is added.
    QTest::newRow("empty term: no condition")
        << "waybill_no" << QStringList{""} << false << "" << QVariantList{}
        << all << allSubmitted;
    // Masked columns hold for the unsubmitted rows only (stored unmasked).
    QTest::newRow("masked receiver, the unsubmitted row matches")
        << "re_contact" << QStringList{"李"} << true
        << "order_status > '0' or (re_contact like ?)" << QVariantList{"%李%"} << all
        << allSubmitted;
    // No submitted row can be ruled out by a masked column, so the four of them pass through the
    // status part. The unsubmitted row is compared for real, fails, and is the one missing from
    // the list.
    QTest::newRow("masked receiver, the unsubmitted row does not match")
        << "re_contact" << QStringList{"韩"} << true
        << "order_status > '0' or (re_contact like ?)" << QVariantList{"%韩%"}
        << allSubmitted << allSubmitted;
    // The seeded rows have no phone, so the unsubmitted row cannot match 1234. What comes back are
    // the four submitted rows, let through by their status alone.
    QTest::newRow("masked phone")
        << "re_tel" << QStringList{"1234"} << true << "order_status > '0' or (re_tel like ?)"
        << QVariantList{"%1234%"} << allSubmitted << allSubmitted;
    // The masked flag does not touch the company column: the plain "like" form stays, and the
    // submitted rows are really compared. Rows one and three match.
    QTest::newRow("masked session, company still matched")
        << "re_company" << QStringList{"甲"} << true << "re_company like ?"
        << QVariantList{"%甲%"} << QStringList{"李雷", "李四"} << QStringList{"李雷", "李四"};
}

// Checks one condition twice on the same data, first as built and then restricted to submitted
// orders.
void TestOrderSearch::condition()
{
    QFETCH(QString, column);
    QFETCH(QStringList, terms);
    QFETCH(bool, masked);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, receivers);
    QFETCH(QStringList, submitted);

    // Text and values are compared before a database is opened, so a wrong form is reported as
    // such and not as a puzzling list of rows.
    const Condition c = OrderSearchTerms::condition(column, terms, masked);
    QCOMPARE(c.sql, sql);
    QCOMPARE(c.values, values);

    // The tests that pass false here do not use the sandbox gateway; those that send requests
    // build the fixture without an argument.
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(seedLocalOrders(fx.db()));
    QCOMPARE(selectReceivers(fx.db(), c), receivers);
    // Restricted to submitted orders, the unsubmitted row (the fourth) drops out.
    const Condition restricted = OrderSearchTerms::restrictToSubmitted(c);
    // The brackets keep the meaning, since "and" binds tighter than "or" in SQL. Without them "a
    // or b and order_status > '0'" would let unsubmitted rows through that match a. An empty
    // condition gets the status test alone, because "()" is not valid SQL.
    QCOMPARE(restricted.sql, sql.isEmpty() ? QStringLiteral("order_status > '0'")
                                           : "(" + sql + ") and order_status > '0'");
    QCOMPARE(selectReceivers(fx.db(), restricted), submitted);
}

// ---- account keys ----

void TestOrderSearch::accountRule_data()
{
    // "body" is the JSON after the account's key was added, and "restricted" says whether the
    // choice covers less than the account may see. The logged-in account is the same in every
    // case, u0003 in department D001, so "own department" and "itself" refer to these.
    QTest::addColumn<int>("accountType");
    QTest::addColumn<bool>("allData");
    QTest::addColumn<bool>("departmentData");
    // The kind travels as an int and is cast back in accountRule().
    QTest::addColumn<int>("kind"); // the item's stored AccountChoice::Kind
    QTest::addColumn<QVariant>("entryData");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("restricted");

    // For a main account, the whole company and an empty combo both add no key and restrict
    // nothing. Each of the narrower choices below adds one key and counts as a restriction.
    QTest::newRow("main, whole company") << 1 << false << false << int(AccountChoice::Everyone)
                                         << QVariant() << QByteArray("{}") << false;
    QTest::newRow("main, empty combo") << 1 << false << false << int(AccountChoice::None)
                                       << QVariant() << QByteArray("{}") << false;
    QTest::newRow("main, own account") << 1 << false << false << int(AccountChoice::OwnAccount)
                                       << QVariant(1) << QByteArray(R"({"isLoginUser":1})") << true;
    QTest::newRow("main, own department")
        << 1 << false << false << int(AccountChoice::Department) << QVariant("D001")
        << QByteArray(R"({"deptRelateCode":"D001"})") << true;
    QTest::newRow("main, a sub-user")
        << 1 << false << false << int(AccountChoice::User) << QVariant("u0003")
        << QByteArray(R"({"orderUserId":"u0003"})") << true;
    // A key is sent even where nothing is restricted: a sub-user's own department goes to the
    // gateway as deptRelateCode, yet the result is false. Another department, in the next case,
    // gives the same kind of key and true.
    QTest::newRow("sub, all data, own department")
        << 2 << true << false << int(AccountChoice::Department) << QVariant("D001")
        << QByteArray(R"({"deptRelateCode":"D001"})") << false;
    QTest::newRow("sub, all data, other department")
        << 2 << true << false << int(AccountChoice::Department) << QVariant("D002")
        << QByteArray(R"({"deptRelateCode":"D002"})") << true;
    // With department data the comparison is made on the user id. The sub-user's own id u0003
    // gives false and u0009 gives true, while the key is orderUserId in both cases.
    QTest::newRow("sub, department data, itself")
        << 2 << false << true << int(AccountChoice::User) << QVariant("u0003")
        << QByteArray(R"({"orderUserId":"u0003"})") << false;
    QTest::newRow("sub, department data, another user")
        << 2 << false << true << int(AccountChoice::User) << QVariant("u0009")
        << QByteArray(R"({"orderUserId":"u0009"})") << true;
    // The kind decides here, not the person meant: "own account" restricts, although the same user
    // chosen as a sub-user does not.
    QTest::newRow("sub, department data, own account")
        << 2 << false << true << int(AccountChoice::OwnAccount) << QVariant(1)
        << QByteArray(R"({"isLoginUser":1})") << true;
    // Without a data permission the choice is ignored, so isLoginUser is not sent even though the
    // item is of the "own account" kind.
    QTest::newRow("sub without data permission")
        << 2 << false << false << int(AccountChoice::OwnAccount) << QVariant(1) << QByteArray("{}")
        << false;
}

void TestOrderSearch::accountRule()
{
    QFETCH(int, accountType);
    QFETCH(bool, allData);
    QFETCH(bool, departmentData);
    QFETCH(int, kind);
    QFETCH(QVariant, entryData);
    QFETCH(QByteArray, body);
    QFETCH(bool, restricted);

    OrderSearchTerms::Account account;
    account.accountType = accountType;
    account.allData = allData;
    account.departmentData = departmentData;
    account.userId = "u0003";
    account.deptRelateCode = "D001";
    QJsonObject object;
    // applyAccount() does two things at once: it adds the key to the object passed in and returns
    // whether the choice restricts. The call therefore has to come before the body is compared.
    QCOMPARE(
        OrderSearchTerms::applyAccount(object, {AccountChoice::Kind(kind), entryData}, account),
        restricted);
    // The compact form has no blanks, so the text can be compared byte for byte; an extra key
    // would show up as well.
    QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), body);
}

// ---- reading search pages ----

void TestOrderSearch::searchPageReading()
{
    // The fields mix numbers and texts on purpose of coverage: orderStatus is a number here and a
    // text in the child, createTime a number and printTime a text. The comma-separated item fields
    // have different lengths, three names with an empty one in the middle, two counts and three
    // ids.
    const QJsonObject mother{{"waybillNo", "M100"},
                             {"waybillSubNo", "M100,C101"},
                             {"orderType", 1},
                             {"orderStatus", 2},
                             {"printStatus", 3},
                             {"reCountry", "852"},
                             {"deCountry", "886"},
                             {"reContact", "陈大文"},
                             {"reTel", "85291234567"},
                             {"deContact", "张三"},
                             {"createTime", 1765432109876.0},
                             {"printTime", "1765432109000"},
                             {"insureFee", 12.50},
                             {"codFee", 1234567.5},
                             {"standardPack", 0},
                             {"overweightFee", 100000000},
                             {"taxPayType", 2},
                             {"temperatureArea", 3},
                             {"freshService", "1"},
                             {"topayPreferentialService", "true"},
                             {"itemName", "茶叶,,书"},
                             {"itemCount", "2,1"},
                             {"itemId", "G1,G2,G3"},
                             {"deliveryDate", "20261212"},
                             {"twoDimensionCode", "{'k':'v'}"},
                             {"thirdPayCustCode", "7550000001"},
                             {"payMethod", "4"}};
    // The child names M100 as its parent and lists the same numbers as its mother. That makes the
    // two one order once the child is read under its mother's number.
    QJsonObject child{{"waybillNo", "C101"},
                      {"waybillSubNo", "M100,C101"},
                      {"waybillType", 1},
                      {"parentWaybill", "M100"},
                      {"orderStatus", "2"},
                      {"reCountry", "853"},
                      {"deCountry", "CN"},
                      {"topayPreferentialService", 1},
                      {"createTime", "1765432109001"}};
    // An order with hardly any fields shows the values that stand in for missing ones, and
    // freshService comes as a JSON true to show that this is not taken as the flag.
    QJsonObject other{{"waybillNo", "P1"}, {"waybillSubNo", "P1"}, {"freshService", true}};

    ServerOrderImport::Pages pages;
    // Digit 4 hides the receiver's contact. The phone number and the sender's contact are checked
    // further down to stay readable, so the digit must not reach beyond its one field.
    OrderMaskFlags mask = OrderMaskFlags::fromDigits("4", true);
    // add() returns the total the page announces, not how many records it added. Here it gives 3
    // although two records are kept, so the caller must not compare the total with count() as if
    // duplicates were counted.
    QCOMPARE(pages.add(QJsonDocument::fromJson(pageBody({mother, child, other}, 3)).object(), mask),
             3);
    // The child is read as its mother and dropped as her duplicate.
    QCOMPARE(pages.count(), 2);
    const OrderRecord &m = *pages.records().at(0);
    QCOMPARE(m.waybillNo, QStringLiteral("M100"));
    QCOMPARE(m.allWaybillNo, QStringLiteral("M100,C101"));
    QCOMPARE(m.orderStatus, QStringLiteral("2"));
    QCOMPARE(m.printStatus, 3);
    QCOMPARE(m.waybillOrderFlow, 1);
    // Region codes sent in the country fields become letter codes: 852 gives HK, 886 gives TW and,
    // for the child further down, 853 gives MO. A value that is already CN stays as it is.
    QCOMPARE(m.receiver->country, QStringLiteral("HK"));
    QCOMPARE(m.sender->country, QStringLiteral("TW"));
    QCOMPARE(m.receiver->contact, QStringLiteral("***")); // masked by digit 4
    QCOMPARE(m.receiver->tel, QStringLiteral("85291234567"));
    QCOMPARE(m.sender->contact, QStringLiteral("张三"));
    // The number is milliseconds since 1970. 1765432109876 is 05:48:29.876 UTC, hence 13:48:29.876
    // in the test's zone. The print time goes through the same conversion but is kept without its
    // milliseconds.
    QCOMPARE(m.createTime, QStringLiteral("2025-12-11 13:48:29.876"));
    QCOMPARE(m.printTime, QStringLiteral("2025-12-11 13:48:29"));
    // Amounts sent as numbers become plain decimal text: 12.50 loses its trailing zero, and
    // 100000000 must not turn into exponent form such as 1e+08.
    QCOMPARE(m.insureFee, QStringLiteral("12.5"));
    QCOMPARE(m.codFee, QStringLiteral("1234567.5"));
    QCOMPARE(m.standardPack, QStringLiteral("0"));
    QCOMPARE(m.overweightFee, QStringLiteral("100000000"));
    QCOMPARE(m.service->taxPayType, QStringLiteral("2"));
    QCOMPARE(m.service->warmZone, QStringLiteral("3"));
    QVERIFY(m.service->freshService);
    // The text "true" does not set the flag. Over the three orders, the text "1" and the number 1
    // set it, while the text "true" and a JSON true do not.
    QVERIFY(!m.service->topayPreferential);
    QCOMPARE(m.deliveryDate, QStringLiteral("20261212")); // kept as sent
    QCOMPARE(m.twoDimensionCode, QStringLiteral("{'k':'v'}"));
    QCOMPARE(m.payCard, QStringLiteral("7550000001"));
    // The longest of the item lists decides the number of goods, here three by names and ids.
    // Pieces are matched by position, so the empty second name keeps its place and still gets
    // count 1, and the third item has no count because the list ended.
    QCOMPARE(int(m.goods.size()), 3);
    QCOMPARE(m.goods.at(1)->name, QString());
    QCOMPARE(m.goods.at(1)->count, QStringLiteral("1"));
    QCOMPARE(m.goods.at(2)->count, QString());
    QCOMPARE(m.goods.at(2)->code, QStringLiteral("G3"));
    QCOMPARE(m.goods.at(2)->lineCount, 1);

    const OrderRecord &p = *pages.records().at(1);
    QCOMPARE(p.waybillNo, QStringLiteral("P1"));
    QCOMPARE(p.printTime, QString()); // no "printTime": no print time
    // A missing createTime is read as zero, which is eight in the morning of the first day of 1970
    // in the test's zone. A missing print time is left empty instead.
    QCOMPARE(p.createTime, QStringLiteral("1970-01-01 08:00:00."));
    QVERIFY(!p.service->freshService); // only the text "1" is the flag
    QCOMPARE(p.insureFee, QStringLiteral("0"));

    // The child alone becomes its mother's number with the child's own values.
    ServerOrderImport::Pages alone;
    // A new collector is used, so the mother is not there to win. The empty flags mean that no
    // field is masked.
    QCOMPARE(alone.add(QJsonDocument::fromJson(pageBody({child}, 1)).object(), {}), 1);
    const OrderRecord &c = *alone.records().at(0);
    QCOMPARE(c.waybillNo, QStringLiteral("M100"));
    // As the record now stands for the mother, the child's type 1 is reset to 0 and the parent
    // number is emptied.
    QCOMPARE(c.waybillType, 0);
    QCOMPARE(c.parentWaybill, QString());
    QCOMPARE(c.receiver->country, QStringLiteral("MO"));
    QCOMPARE(c.sender->country, QStringLiteral("CN"));
    QCOMPARE(c.createTime, QStringLiteral("2025-12-11 13:48:29.001"));
    QVERIFY(c.service->topayPreferential); // a number 1 reads as the flag "1"

    // Stored and read back from the encrypted file.
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Stores what the collector kept, so the two records and not the three orders of the page are
    // expected as rows.
    QVERIFY(ServerOrderImport::store(fx.db(), pages.records()));
    // waybill_sub_no holds the numbers other than the waybill's own: M100,C101 is stored as C101,
    // and P1 has an empty column. In SQLite a null operand turns the whole "||" chain into null,
    // so the P1 text also shows that its missing fields were stored as empty texts.
    QCOMPARE(fx.column("select waybill_no||'|'||waybill_sub_no||'|'||re_country||'|'||de_country"
                       "||'|'||insure_fee||'|'||cod_fee||'|'||order_status||'|'||create_time"
                       " from order_waybill order by seq_id"),
             (QStringList{"M100|C101|HK|TW|12.5|1234567.5|2|2025-12-11 13:48:29.876",
                          "P1||||0|0||1970-01-01 08:00:00."}));
    // One routing-label row per number of the mother.
    QCOMPARE(fx.column("select waybillNo from order_waybill_route order by waybillNo"),
             (QStringList{"C101", "M100", "P1"}));
}

// Two pages of 100 with total 200: nothing is stored after the first.
void TestOrderSearch::pagesCollectedUntilTotal()
{
    // The first page holds S0000 to S0099 and the second S0100 to S0199, with no order in both.
    QJsonArray first, second;
    for (int i = 0; i < 100; ++i) {
        first.append(serverOrder(i));
        second.append(serverOrder(100 + i));
    }
    ServerOrderImport::Pages pages;
    // The announced total is 200 with 100 orders collected. Comparing these two is how a caller
    // knows that a page is still to come.
    QCOMPARE(pages.add(QJsonDocument::fromJson(pageBody(first, 200)).object(), {}), 200);
    QCOMPARE(pages.count(), 100);
    // The same page again adds nothing: every order is a duplicate.
    QCOMPARE(pages.add(QJsonDocument::fromJson(pageBody(first, 200)).object(), {}), 200);
    QCOMPARE(pages.count(), 100);
    QCOMPARE(pages.add(QJsonDocument::fromJson(pageBody(second, 200)).object(), {}), 200);
    QCOMPARE(pages.count(), 200);
    // Records keep the order in which the pages were added: position 150 is the fifty-first order
    // of the second page.
    QCOMPARE(pages.records().at(150)->waybillNo, QStringLiteral("S0150"));
    pages.clear();
    QCOMPARE(pages.count(), 0);
}

// Pages that reach the page's single channel while the page requests run.
void TestOrderSearch::pagesOnSingleChannel_data()
{
    // "fault" names what goes wrong and picks the set-up inside the test. "submitted" and
    // "oldKept" tell a replaced list from one that was rolled back: 200 rows without OLD1, or OLD1
    // alone.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("submitted"); // submitted rows afterwards
    QTest::addColumn<bool>("oldKept");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("two pages stored in place of the old rows")
        << "" << 200 << false << QStringList{};
    QTest::newRow("total as text") << "textTotal" << 200 << false << QStringList{};
    QTest::newRow("a refused page or one without a readable total adds nothing")
        << "refused" << 200 << false << QStringList{};
    QTest::newRow("an order that cannot be written rolls all back")
        << "write" << 1 << true << QStringList{"错误|保存查询到的订单失败！"};
    QTest::newRow("a full disk rolls all back and says so")
        << "diskFull" << 1 << true
        << QStringList{"错误|保存查询到的订单失败！\n" + DatabaseOperator::diskFullText()};
    // 25 orders of the second page come without their numbers: their rows
    // keep theirs, and no other row is dropped for them.
    QTest::newRow("orders without their waybill numbers")
        << "noNumbers" << 201 << true << QStringList{"提示|25个订单没有运单号，未保存。"};
}

void TestOrderSearch::pagesOnSingleChannel()
{
    QFETCH(QString, fault);
    QFETCH(int, submitted);
    QFETCH(bool, oldKept);
    QFETCH(QStringList, boxes);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // The unsubmitted row has to survive in every case, and OLD1 is the submitted row whose
    // presence shows whether the old list was replaced.
    QVERIFY(fx.addOrder("", "0", "本地未提交") > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    // S0142 is on the second page, so a good part of the rows is already written when the trigger
    // refuses this one. OLD1 can only be back afterwards if delete and inserts were undone
    // together.
    if (fault == "write")
        QVERIFY(fx.db()->exec(
            "create trigger refuse_order before insert on order_waybill when new.waybill_no = "
            "'S0142' begin select raise(abort, 'refused'); end;"));
    // Queues one answer per expected message box. This has to happen before the pages are
    // delivered, as the box may come up while the storing ends.
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    QJsonArray first, second;
    for (int i = 0; i < 100; ++i) {
        first.append(serverOrder(i));
        QJsonObject order = serverOrder(100 + i);
        // Orders S0100 to S0124 get a local row under their number, and the page then sends them
        // with waybillNo null. The submitted rows at the end are 100 of the first page, 75 of the
        // second, these 25 and OLD1, together 201.
        if (fault == "noNumbers" && i < 25) {
            // Stored by an earlier search with its number.
            QVERIFY(fx.addOrder(order.value("waybillNo").toString(), "1", "已有运单号") > 0);
            order["waybillNo"] = QJsonValue();
        }
        second.append(order);
    }
    // Builds a page reply that announces 200 orders, with the total as a text in the "textTotal"
    // case. A value read from a QJsonObject is a copy, so the changed obj has to be put back into
    // the reply.
    auto body = [&](const QJsonArray &lists, bool success = true) {
        if (fault != "textTotal")
            return pageBody(lists, 200, success);
        QJsonObject reply = QJsonDocument::fromJson(pageBody(lists, 200, success)).object();
        QJsonObject obj = reply.value("obj").toObject();
        obj["total"] = "200";
        reply["obj"] = obj;
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    };
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // The replies are handed to the slot directly and no request was started, so the page is told
    // by hand that page requests are running.
    page.setRequestType(PrintTheDelivery::Request_Pages);
    page.slot_networkFinished(PrintTheDelivery::Request_Pages, body(first));
    QCOMPARE(page.collectedServerOrders(), 100);
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), 1); // nothing stored yet
    // Five replies that must not count: a refusal, a body that is no JSON, and three good lists
    // whose total is null, a word or zero. The collected number stays at 100, and the real second
    // page can still complete the search.
    if (fault == "refused") {
        page.slot_networkFinished(PrintTheDelivery::Request_Pages, body(second, false));
        page.slot_networkFinished(PrintTheDelivery::Request_Pages, "<html>busy</html>");
        // A page whose "total" cannot be read cannot say when all came.
        for (const QJsonValue &total : {QJsonValue(), QJsonValue("many"), QJsonValue(0)}) {
            QJsonObject reply = QJsonDocument::fromJson(body(second)).object();
            QJsonObject obj = reply.value("obj").toObject();
            obj["total"] = total;
            reply["obj"] = obj;
            page.slot_networkFinished(PrintTheDelivery::Request_Pages,
                                      QJsonDocument(reply).toJson(QJsonDocument::Compact));
        }
        QCOMPARE(page.collectedServerOrders(), 100);
        QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), 1);
    }
    // Starts capturing before the last page arrives, because the line about missing numbers is
    // written in the course of storing.
    ClientLogCapture log;
    if (fault == "diskFull") {
        QCOMPARE(fx.column("pragma wal_checkpoint(truncate)").value(0), QStringLiteral("0"));
        DiskBudget::limitTo(0);
    }
    // This page brings the collected orders to the announced 200 and so starts the storing. The
    // collector is already empty when the slot returns, while the rows are still being written.
    page.slot_networkFinished(PrintTheDelivery::Request_Pages, body(second));
    QCOMPARE(page.collectedServerOrders(), 0);
    // The rows are stored off the GUI thread; the page goes on when they are.
    QTRY_VERIFY_WITH_TIMEOUT(!page.storingSearch(), 20000);
    if (fault == "diskFull") {
        // Proves that the failure came from the limit; otherwise the case could pass for another
        // reason. The limit is lifted before anything else needs to write.
        QVERIFY(DiskBudget::refusedWrites() > 0);
        DiskBudget::lift();
    }
    QCOMPARE(fx.orderCount("order_status > '0'"), submitted);
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), oldKept ? 1 : 0);
    // Holds in every case, stored or rolled back, since a search replaces submitted orders only.
    QCOMPARE(fx.orderCount("order_status = '0'"), 1);
    QCOMPARE(shownBoxes(), boxes);
    // An order without its number cannot be matched to a local row, so dropping the rows that seem
    // absent could lose one of them. That is why OLD1 stays here and the 25 seeded rows keep their
    // old receiver text.
    if (fault == "noNumbers") {
        // No row without its number; the 25 kept theirs, the rest came new.
        QCOMPARE(fx.orderCount("order_status > '0' and ifnull(waybill_no, '') = ''"), 0);
        QCOMPARE(fx.orderCount("waybill_no between 'S0100' and 'S0124' and re_contact = "
                               "'已有运单号'"),
                 25);
        QCOMPARE(fx.orderCount("waybill_no between 'S0000' and 'S0199'"), 200);
        QVERIFY(log.contains(QStringLiteral("订单查询结果中25个订单没有运单号，未保存，订单号：[O100,")));
    }
    // Where no box is expected the list was replaced. The view is on page 1, and the routing rows
    // are 200, one per order, with none left over.
    if (boxes.isEmpty()) {
        QCOMPARE(page.currentPage(), 1);
        QCOMPARE(fx.column("select count(*) from order_waybill_route"), QStringList{"200"});
    }
}

// ---- against the gateway ----

// 250 orders: the first request asks for one, then pages 1, 2 and 3 of 100
// with the same body replace the local submitted orders.
void TestOrderSearch::searchOf250Orders()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QJsonArray orders;
    for (int i = 0; i < 250; ++i)
        orders.append(serverOrder(i));
    // These are the orders the sandbox answers from; it splits them into pages by the page number
    // and size in the path.
    fx.state()["orders"] = orders;
    QVERIFY(fx.addOrder("", "0", "本地未提交") > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    if (!qEnvironmentVariableIsEmpty("NQP_SCREENSHOT_DIR")) {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(14);
        QApplication::setFont(font); // the client's font, before the page is built
    }

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    // The search type chosen by default decides the key in the request body, so the expected body
    // below depends on it.
    QCOMPARE(page.m_searchTypeCombo->currentData().toString(), QStringLiteral("waybillNos"));
    emit page.m_searchLine->signalStartSearch(); // an empty text searches everything
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), 250, 30000);
    // Waits for the request thread to end before the requests are read, so a late extra page would
    // be in the list as well.
    QTRY_VERIFY(!page.requestThread()->isRunning());

    // An empty search text goes out as a list with one empty text and not as an empty list.
    const QByteArray body(R"({"waybillNos":[""]})");
    QCOMPARE(fx.gateway().requests(kFirstQuick).size(), 1);
    QCOMPARE(fx.gateway().lastRequest(kFirstQuick).body, body);
    // Collects the search requests in the order of their arrival and checks that the later pages
    // repeat the body of the first. 250 orders in pages of 100 make three pages, and a fourth
    // would break the comparison.
    QStringList paths;
    for (const SandboxRequest &r : fx.gateway().requests())
        if (r.path.startsWith("/kx_nqp_deliver/sendOrderWaybill/f31/")) {
            paths << r.path;
            QCOMPARE(r.body, body);
        }
    QCOMPARE(paths, (QStringList{kFirstQuick, pagePath(1), pagePath(2), pagePath(3)}));
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), 0);
    QCOMPARE(fx.orderCount("order_status = '0'"), 1);
    // The empty term leaves the local list unfiltered, yet it is remembered as a term, so
    // "searched for everything" differs from "no terms".
    QVERIFY(page.searchCondition().isEmpty());
    QCOMPARE(page.searchTerms(), QStringList{""});
    QCOMPARE(shownBoxes(), QStringList{});

    // Runs only when the variable names a folder; an ordinary test run shows no window.
    if (!qEnvironmentVariableIsEmpty("NQP_SCREENSHOT_DIR")) {
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.refreshView();
        QVERIFY(page.grab().save(QDir(qEnvironmentVariable("NQP_SCREENSHOT_DIR"))
                                     .filePath("delivery_after_search.png")));
    }
}

// A first reply that is no result changes no local row and says why: the
// gateway's refusal its message, a reply of another shape that the reply was
// malformed, a failed request the network. The odd shapes are the sandbox's
// own reply (it holds orders) rewritten on its way out.
void TestOrderSearch::failedFirstReply_data()
{
    // A case pairs the kind of bad reply with the box it must bring up. Most kinds share the
    // "malformed" text, and the refusals show the gateway's own message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("boxes");
    const QStringList malformed{"错误|服务器数据异常。"};
    QTest::newRow("success false")
        << "refused" << QStringList{"错误|查询服务繁忙"};
    QTest::newRow("success false with an empty list")
        << "refusedEmpty" << QStringList{"错误|查询服务繁忙"};
    // The refusal wins over the content: with success false the order in the list is neither
    // stored nor counted.
    QTest::newRow("success false with orders")
        << "refusedOrders" << QStringList{"错误|查询服务繁忙"};
    QTest::newRow("not JSON") << "html" << malformed;
    QTest::newRow("success without obj") << "noObj" << malformed;
    QTest::newRow("success as text") << "successText" << malformed;
    QTest::newRow("lists not an array") << "listsObject" << malformed;
    QTest::newRow("orders without total") << "noTotal" << malformed;
    QTest::newRow("total null with orders") << "totalNull" << malformed;
    QTest::newRow("total as an object") << "totalObject" << malformed;
    QTest::newRow("total a text that is no number") << "totalWord" << malformed;
    QTest::newRow("total a fraction") << "totalFraction" << malformed;
    // An answer has to agree with itself. Orders with a total of 0 contradict each other just as
    // an empty list with a total of 2 does; an empty result is an empty list whose total is zero
    // as well.
    QTest::newRow("total 0 with orders") << "totalZero" << malformed;
    QTest::newRow("empty list with a total") << "emptyWithTotal" << malformed;
    QTest::newRow("empty list with total as text") << "emptyWithTextTotal" << malformed;
    QTest::newRow("HTTP 500")
        << "http500" << QStringList{"错误|连接失败或者网络异常，请检查网络后重试！"};
}

void TestOrderSearch::failedFirstReply()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, boxes);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    // The sandbox holds two orders, so its unchanged reply would be a good result with total 2.
    // Each rewritten case differs from that in one point, apart from the one that also turns the
    // total into text.
    fx.state()["orders"] = QJsonArray{serverOrder(1), serverOrder(2)};
    // The sandbox's reply with obj changed.
    auto rewriteObj = [&](std::function<void(QJsonObject &)> edit) {
        // The edit function is captured by value because the gateway runs it when the request
        // comes in, long after this lambda has returned.
        fx.gateway().setFault(kFirstFilter, SandboxFault::rewritten([edit](QJsonObject &reply) {
                                  QJsonObject obj = reply.value("obj").toObject();
                                  edit(obj);
                                  reply["obj"] = obj;
                              }));
    };
    // Every fault is set on the filter's first request, as the test searches through
    // slot_filterOrderClicked(). The last branch takes whatever name was not matched, so a new
    // kind without its own branch would be tested as HTTP 500.
    if (kind == "refused")
        fx.gateway().setFault(kFirstFilter, SandboxFault::failure("S0001", "查询服务繁忙"));
    else if (kind == "refusedEmpty")
        fx.gateway().setFault(kFirstFilter,
                              SandboxFault::rawBody(R"({"success":false,"errorMessage":"查询服务繁忙",)"
                                                    R"("obj":{"lists":[],"total":0}})"));
    else if (kind == "refusedOrders")
        fx.gateway().setFault(kFirstFilter,
                              SandboxFault::rawBody(R"({"success":false,"errorMessage":"查询服务繁忙",)"
                                                    R"("obj":{"lists":[{"waybillNo":"X1"}],"total":1}})"));
    else if (kind == "html")
        fx.gateway().setFault(kFirstFilter, SandboxFault::rawBody("<html>gateway</html>"));
    else if (kind == "noObj")
        fx.gateway().setFault(kFirstFilter, SandboxFault::rawBody(R"({"success":true})"));
    else if (kind == "successText")
        fx.gateway().setFault(kFirstFilter, SandboxFault::rewritten([](QJsonObject &reply) {
                                  reply["success"] = "true";
                              }));
    else if (kind == "listsObject")
        rewriteObj([](QJsonObject &obj) { obj["lists"] = QJsonObject{{"0", serverOrder(1)}}; });
    else if (kind == "noTotal")
        rewriteObj([](QJsonObject &obj) { obj.remove("total"); });
    else if (kind == "totalNull")
        rewriteObj([](QJsonObject &obj) { obj["total"] = QJsonValue(); });
    else if (kind == "totalObject")
        rewriteObj([](QJsonObject &obj) { obj["total"] = QJsonObject{{"value", 2}}; });
    else if (kind == "totalWord")
        rewriteObj([](QJsonObject &obj) { obj["total"] = "two"; });
    else if (kind == "totalFraction")
        rewriteObj([](QJsonObject &obj) { obj["total"] = 2.5; });
    else if (kind == "totalZero")
        rewriteObj([](QJsonObject &obj) { obj["total"] = 0; });
    else if (kind == "emptyWithTotal")
        rewriteObj([](QJsonObject &obj) { obj["lists"] = QJsonArray(); });
    else if (kind == "emptyWithTextTotal")
        rewriteObj([](QJsonObject &obj) {
            // Two changes in one edit: the list is emptied and the total of 2 becomes a text. This
            // shows that a text total is read as a number before it is compared with the list.
            obj["lists"] = QJsonArray();
            obj["total"] = "2";
        });
    else
        fx.gateway().setFault(kFirstFilter, SandboxFault::httpStatus(500));
    QVERIFY(fx.addOrder("", "0", "本地未提交") > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Ticks both local rows. A successful search would take the ticks off, so finding two of them
    // afterwards shows that the failed one left the rows alone.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    QJsonObject query{{"orderStatus", "1"}};
    page.slot_filterOrderClicked(query, {});
    // The message box is the last visible step of a failed search, so waiting for it makes the
    // checks that follow meaningful.
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), boxes, 20000);
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), 1);
    QCOMPARE(fx.orderCount("select_status = 1"), 2);
    // After a bad first reply the search ends; the pages of 100 are not asked for.
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 0);
    // Each says in the log what it was.
    if (boxes == QStringList{"错误|服务器数据异常。"})
        QVERIFY(log.contains(QStringLiteral("[响应] 订单查询结果格式错误：")));
    else
        QVERIFY(!log.contains(QStringLiteral("[响应] 订单查询结果格式错误：")));
}

// "total" and "pages" may come as texts holding their numbers, as the
// gateway sends counts elsewhere: the search asks for every page of "total"
// and stores what they hold.
void TestOrderSearch::countsAsText_data()
{
    // The two columns replace the counts in the first reply. With 101 orders the right answer is
    // two pages of 100, which neither a lost total nor a page count of 101 would give.
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<QJsonValue>("pages");
    QTest::newRow("total as text") << QJsonValue("101") << QJsonValue(101);
    QTest::newRow("pages as text") << QJsonValue(101) << QJsonValue("101");
    QTest::newRow("both as text") << QJsonValue("101") << QJsonValue("101");
    // An undefined value serves as a mark: the test then removes "pages" from the reply. The
    // blanks around 101 must not make the total unreadable.
    QTest::newRow("total as text with blanks, pages missing")
        << QJsonValue(" 101 ") << QJsonValue(QJsonValue::Undefined);
    // The page count comes from "total"; "pages" counts pages of the first
    // request's size, so the search does not need it.
    QTest::newRow("pages a word") << QJsonValue(101) << QJsonValue("x");
}

void TestOrderSearch::countsAsText()
{
    QFETCH(QJsonValue, total);
    QFETCH(QJsonValue, pages);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QJsonArray orders;
    for (int i = 0; i < 101; ++i)
        orders.append(serverOrder(i));
    fx.state()["orders"] = orders;
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    // Only the first reply is rewritten; the pages of 100 bring the sandbox's own counts. Both
    // values are captured by copy, since the rewriting happens when the request arrives.
    fx.gateway().setFault(kFirstQuick, SandboxFault::rewritten([total, pages](QJsonObject &reply) {
                              QJsonObject obj = reply.value("obj").toObject();
                              obj["total"] = total;
                              if (pages.isUndefined())
                                  obj.remove("pages");
                              else
                                  obj["pages"] = pages;
                              reply["obj"] = obj;
                          }));

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    emit page.m_searchLine->signalStartSearch();
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), 101, 20000);
    QTRY_VERIFY(!page.requestThread()->isRunning());
    // Page 2 holds the single order S0100 and has to be asked for, page 3 must not be. Going by
    // the first reply's "pages" would ask for far more, as it counts pages of one order each.
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 1);
    QCOMPARE(fx.gateway().requestCount(pagePath(2)), 1);
    QCOMPARE(fx.gateway().requestCount(pagePath(3)), 0);
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), 0);
    QCOMPARE(shownBoxes(), QStringList{});
}

// "success" true with an empty list: the search found nothing, so no
// submitted order is left locally; the unsubmitted ones stay, unchecked.
void TestOrderSearch::emptyResult()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    // The sandbox does hold an order, so the empty answer comes from the search term and not from
    // an empty gateway.
    fx.state()["orders"] = QJsonArray{serverOrder(1)};
    QVERIFY(fx.addOrder("", "0", "本地未提交") > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Ticks both rows, so the surviving one shows that the marks are taken off after an empty
    // result too.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.m_searchTypeCombo->setCurrentIndex(1); // 订单号
    QTest::keyClicks(page.m_searchLine->searchEdit(), "NOPE");
    emit page.m_searchLine->signalStartSearch();
    // The disappearance of OLD1 is the first sign that the result was handled; removing the ticks
    // comes after it and needs its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no = 'OLD1'"), 0, 20000);
    // The delete and the un-tick after it run off the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(pageSettled(page), 20000);
    QCOMPARE(fx.orderCount(), 1);
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    // The chosen search type gives the key orderIds, and the same choice leads to the order_id
    // column in the local condition. The condition is set even though nothing was found.
    QCOMPARE(fx.gateway().lastRequest(kFirstQuick).body, QByteArray(R"({"orderIds":["NOPE"]})"));
    QCOMPARE(page.searchCondition().sql,
             QStringLiteral("order_id in(?) or ( waybill_sub_no like ? )"));
    QCOMPARE(fx.gateway().requestCount(pagePath(1)), 0);
    QCOMPARE(shownBoxes(), QStringList{});
}

// After a search or a filter every order is unticked: the ticked ones alone
// are written, in slices on the check-all runner (it starts with every tick
// still there: the GUI thread took none off), the page and the selection
// line follow, and a file without ticks is not written at all.
void TestOrderSearch::searchUnticksOffTheGuiThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ticked");
    // Three ways to end a search, each with and without ticks, make six cases. addRow() takes a
    // printf format for the row name.
    for (const char *kind : {"search", "filter", "nothing found"}) {
        QTest::addRow("%s, 3 ticked", kind) << QString::fromLatin1(kind) << 3;
        QTest::addRow("%s, none ticked", kind) << QString::fromLatin1(kind) << 0;
    }
}

void TestOrderSearch::searchUnticksOffTheGuiThread()
{
    QFETCH(QString, kind);
    QFETCH(int, ticked);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    fx.state()["orders"] = kind == "nothing found" ? QJsonArray{} : QJsonArray{serverOrder(1)};
    // The thirty unsubmitted rows outlive the search, and the ticked ones are among them. Their
    // marks therefore have to be taken off by a write and cannot vanish with deleted rows.
    for (int i = 0; i < 30; ++i)
        QVERIFY(fx.addOrder("", "0", QStringLiteral("本地%1").arg(i)) > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    // Ticks the first rows by seq_id, so a value of 3 marks three rows and 0 marks none. This goes
    // past the page, which is why its counters are refreshed right after.
    QVERIFY(fx.db()->exec(
        QStringLiteral("update order_waybill set select_status = 1 where seq_id <= %1").arg(ticked)));
    page.refreshStatusCounters();
    // Every mark written from here on, by whichever connection.
    QVERIFY(fx.db()->exec("create table mark_writes (seq_id integer)"));
    QVERIFY(fx.db()->exec("create trigger mark_written after update of select_status on "
                          "order_waybill begin insert into mark_writes values (new.seq_id); end"));
    // Stays at -1 if the runner never starts, which is what a file without ticks must lead to.
    // Otherwise it holds the number of ticks still present at the start.
    int tickedAtStart = -1;
    connect(page.checkAllRunner(), &CheckAllRunner::started, &page,
            [&] { tickedAtStart = fx.orderCount("select_status = 1"); });

    if (kind == "search") {
        emit page.m_searchLine->signalStartSearch();
    } else {
        QJsonObject query;
        page.slot_filterOrderClicked(query, {});
    }
    // Waits until the old row is gone and storing, un-ticking, list reading and requests have all
    // come to rest. Leaving out one of them would let the checks below read a state in between.
    QTRY_VERIFY_WITH_TIMEOUT(fx.orderCount("waybill_no = 'OLD1'") == 0 && !page.storingSearch()
                                 && page.checkAllRunner()->isSettled()
                                 && page.listReader()->pending() == 0
                                 && !page.requestThread()->isRunning(),
                             20000);
    QCOMPARE(fx.orderCount("waybill_no = 'S0001'"), kind == "nothing found" ? 0 : 1);
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QCOMPARE(tickedAtStart, ticked > 0 ? ticked : -1);
    QCOMPARE(fx.orderCount(), kind == "nothing found" ? 30 : 31);
    // As many writes as there were ticks: 3 or 0, and not one for each of the 31 rows.
    QCOMPARE(fx.column("select count(*) from mark_writes"), QStringList{QString::number(ticked)});
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
    // Makes sure the loop below has rows to look at; with an empty model it would pass without
    // checking anything.
    QVERIFY(page.model()->rowCount() > 0);
    for (int row = 0; row < page.model()->rowCount(); ++row)
        QVERIFY(!page.model()->isRowChecked(row));
    QCOMPARE(shownBoxes(), QStringList{});
}

// Nothing but commas: nothing is sent and the search line is cleared.
void TestOrderSearch::commasOnly()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Includes a full-width comma, which separates terms like the ordinary one.
    typeInto(page.m_searchLine->searchEdit(), QStringLiteral(", ，,"));
    emit page.m_searchLine->signalStartSearch();
    // There is no waiting here: the page decides within the signal that nothing is left to search,
    // clears the line and does not enter the running state.
    QCOMPARE(page.m_searchLine->text(), QString());
    QVERIFY(!page.m_searchLine->searchRunning);
    QCOMPARE(fx.gateway().requestCount(kFirstQuick), 0);
}

// The account choice goes to the gateway as its key, and the gateway answers
// with that account's orders; a restriction keeps the list to submitted rows.
void TestOrderSearch::accountKeys_data()
{
    // "entry" is the position in the combo as the test fills it: 0 everyone, 1 own account, 2 and
    // 3 the departments D001 and D002, 4 the sub-user u0003. "condition" is the restriction
    // expected on the local list.
    QTest::addColumn<int>("accountType");
    QTest::addColumn<QString>("dataPermissions");
    QTest::addColumn<int>("entry"); // index in the combo (-1: empty combo)
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("stored"); // orders found on the gateway

    // Gateway orders: 3 of u0001 (D001), 2 of u0003 (D001), 4 of u0007 (D002).
    QTest::newRow("main, whole company") << 1 << "000000000000" << 0 << QByteArray("{}") << ""
                                         << 9;
    QTest::newRow("main, own account")
        << 1 << "000000000000" << 1 << QByteArray(R"({"isLoginUser":1})")
        << "order_status > '0'" << 3;
    QTest::newRow("main, other department")
        << 1 << "000000000000" << 3 << QByteArray(R"({"deptRelateCode":"D002"})")
        << "order_status > '0'" << 4;
    QTest::newRow("main, a sub-user")
        << 1 << "000000000000" << 4 << QByteArray(R"({"orderUserId":"u0003"})")
        << "order_status > '0'" << 2;
    // All five orders of D001 come back, three of u0001 and two of u0003. The local list is not
    // narrowed, because the own department is all this account may see.
    QTest::newRow("sub, department data, own department")
        << 2 << "010000000000" << 2 << QByteArray(R"({"deptRelateCode":"D001"})") << "" << 5;
    // No key is sent, and the gateway still answers with the two orders of u0003: it goes by the
    // logged-in account.
    QTest::newRow("sub without data permission, no key")
        << 2 << "000000000000" << -1 << QByteArray("{}") << "" << 2;
}

void TestOrderSearch::accountKeys()
{
    QFETCH(int, accountType);
    QFETCH(QString, dataPermissions);
    QFETCH(int, entry);
    QFETCH(QByteArray, body);
    QFETCH(QString, condition);
    QFETCH(int, stored);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    // The same user has to be set in the local file and in the sandbox's login. Otherwise
    // isLoginUser and requests without a key would be answered for somebody else than the page
    // assumes.
    const QString self = accountType == 1 ? "u0001" : "u0003";
    setCurrentUser(fx.db(), self, "D001");
    QJsonObject accounts;
    accounts["tester"] = QJsonObject{{"userId", self}, {"accountType", accountType},
                                     {"deptRelateCode", "D001"}};
    fx.gateway().state("login")["accounts"] = accounts;
    QJsonArray orders;
    for (int i = 0; i < 9; ++i)
        orders.append(i < 3   ? serverOrder(i)
                      : i < 5 ? serverOrder(i, "u0003", "D001")
                              : serverOrder(i, "u0007", "D002"));
    fx.state()["orders"] = orders;
    // Both settings are made before the page is built, since they decide whether it gets an
    // account combo at all.
    GlobalData::instance()->accountType = accountType;
    GlobalData::instance()->setDataPermissions(dataPermissions);

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.m_accountCombo != nullptr, entry >= 0); // no choice without a permission
    if (page.m_accountCombo) {
        // Changing the choice starts a search by itself, as accountChangeSearches() shows. The
        // signals are blocked so that filling the combo sends nothing and the request counts below
        // belong to the one explicit search.
        const QSignalBlocker blocker(page.m_accountCombo);
        page.m_accountCombo->clear();
        if (entry >= 0) {
            AccountChoice::fill(page.m_accountCombo,
                                {{"全部", QVariant(), AccountChoice::Everyone},
                                 {"本账号", 1, AccountChoice::OwnAccount},
                                 {"华南业务部", "D001", AccountChoice::Department},
                                 {"华东业务部", "D002", AccountChoice::Department},
                                 {"华南业务部:李四", "u0003", AccountChoice::User}});
            page.m_accountCombo->setCurrentIndex(entry);
        }
    }
    QJsonObject query;
    // The slot takes the query by reference and adds the account's key to it, so the object can be
    // compared as soon as the call returns.
    page.slot_filterOrderClicked(query, {});
    QCOMPARE(QJsonDocument(query).toJson(QJsonDocument::Compact), body); // completed in place
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(pagePath(1)), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), stored, 20000);
    QCOMPARE(fx.gateway().lastRequest(kFirstFilter).body, body);
    // The page request has to repeat the key of the first one; without it the gateway would count
    // one account's orders and deliver another selection.
    QCOMPARE(fx.gateway().lastRequest(pagePath(1)).body, body);
    QCOMPARE(page.searchCondition().sql, condition);
}

// Choosing another account resets the filter panel and runs the filter
// search for that account (with the account's key and nothing typed before).
void TestOrderSearch::accountChangeSearches()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    GlobalData *g = GlobalData::instance();
    g->accountType = 1;
    g->setDataPermissions(QStringLiteral("000000000000"));
    // One department with one sub-user, given as id, name and users. The combo shows the user as
    // department name, colon and user name, the text looked up below.
    g->setDepartments({{"D1", "仓库", {{"u1", "小王"}}}});
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(page.m_accountCombo);
    page.fillAccountCombo(QStringLiteral("D1"));
    QOrderFilterWidget *panel = page.filterWidget();
    // Typed into the filter panel beforehand; if it were not reset, the request body would carry
    // the receiver beside the account's key.
    panel->receiverEdit->setText(QStringLiteral("张三"));
    // Setting the index emits the change signal as a user's choice would, and this alone starts
    // the search.
    page.m_accountCombo->setCurrentIndex(
        page.m_accountCombo->findText(QStringLiteral("仓库:小王")));
    // The panel is already empty when setCurrentIndex() returns, while the request itself has to
    // be waited for.
    QVERIFY(panel->receiverEdit->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(kFirstFilter), 1, 20000);
    QCOMPARE(fx.gateway().lastRequest(kFirstFilter).body, QByteArray(R"({"orderUserId":"u1"})"));
    QCOMPARE(page.searchCondition().sql, QStringLiteral("order_status > '0'"));
    // GlobalData outlives the test, so the departments are taken out again for the tests after it.
    g->setDepartments({});
}

// A department whose name holds ":" (the combo shows a sub-user as
// "department:user") is searched as the department: the item's kind decides,
// never its text.
void TestOrderSearch::departmentNamedWithAColon()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    GlobalData *g = GlobalData::instance();
    g->accountType = 1;
    g->setDataPermissions(QStringLiteral("000000000000"));
    // The department's own name already looks like a sub-user entry, "department:user". Split at
    // the colon, it would be taken for a user.
    g->setDepartments({{"D1", "华南:一部", {{"u1", "小王"}}}});
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(page.m_accountCombo);
    page.fillAccountCombo(QStringLiteral("D1"));
    // findText() compares the whole text by default, so this finds the department and not the
    // entry of its sub-user, which begins with the same words.
    const int department = page.m_accountCombo->findText(QStringLiteral("华南:一部"));
    QVERIFY(department >= 0);
    page.m_accountCombo->setCurrentIndex(department);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(kFirstFilter), 1, 20000);
    // The key has to be deptRelateCode with the department's id; orderUserId would mean that the
    // text had been interpreted.
    QCOMPARE(fx.gateway().lastRequest(kFirstFilter).body,
             QByteArray(R"({"deptRelateCode":"D1"})"));
    QCOMPARE(page.searchCondition().sql, QStringLiteral("order_status > '0'"));
    g->setDepartments({});
}

// The class with Q_OBJECT is defined in this source and not in a header, so its moc output is
// included after it.
NQP_TEST_MAIN(TestOrderSearch)
#include "tst_ordersearch.moc"
