// Grab rules, the sync body and the filter panel's list condition.
#include "support/GrabFixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "print/QDestinationProvinceWidget.h"
#include "tool/GrabQueryWidget.h"
#include "tool/GrabRules.h"

// The tests feed the grab tool's three steps with fixed input: a rule reply is parsed into a rule
// map, the map plus a chosen rule gives the body of a sync request, and the panel's widgets give
// the SQL condition of the order list. The panel tests drive its widgets and slots, then read the
// result from its signals or widgets. Where a date matters, a manual clock stands at kNow, and it
// has to be installed before the panel is built because the default times come from it. The
// metatype declaration lets a GrabRuleMap travel through a QFETCH column.
Q_DECLARE_METATYPE(GrabRuleMap)

namespace {

// Mid-morning on purpose: the start of the day, now and the end of the day are three different
// times, so a mix-up between them shows in the expected texts.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 15, 0));

// Holds the clock for one test. Declare it before the panel: locals die in reverse order, so the
// panel is gone before the destructor takes the clock out, and no pointer to the dead member stays
// installed.
class ClockScope
{
public:
    ClockScope() : clock(kNow) { Clock::install(&clock); }
    ~ClockScope() { Clock::install(nullptr); }
    ManualClock clock;
};

QJsonObject rulesReply(const QJsonArray &rules)
{
    return QJsonObject{{"success", true}, {"obj", rules}};
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for the slot of the same name without that ending.
class TestGrabQuery : public QObject
{
    Q_OBJECT

private slots:
    void rulesOfTheReply_data();
    void rulesOfTheReply();
    void syncBody_data();
    void syncBody();
    void panelCondition_data();
    void panelCondition();
    void typedQuoteIsFound();
    void ruleComboKeepsTheChoice();
    void customProvinceOpensTheEditor();
    void groupBodyAndBounds();
};

// Expected texts read name|kind|code. Kind 0 is a customer code alone, kind 1 a client code
// without a template, and kind 2 a client and a template joined by a comma.
void TestGrabQuery::rulesOfTheReply_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("expected"); // name|kind|code
    QTest::newRow("customer code") << rulesReply({QJsonObject{
        {"catchName", "A"}, {"clientCode", ""}, {"customerCode", "C1"}, {"templateCode", ""}}})
                                   << QStringList{"A|0|C1"};
    // With both codes present the client code wins, so C1 does not appear.
    QTest::newRow("client code") << rulesReply(
        {QJsonObject{{"catchName", "B"}, {"clientCode", "K1"}, {"customerCode", "C1"}}})
                                 << QStringList{"B|1|K1"};
    QTest::newRow("client and template") << rulesReply(
        {QJsonObject{{"catchName", "C"}, {"clientCode", "K1"}, {"templateCode", "T9"}}})
                                         << QStringList{"C|2|K1,T9"};
    // A null client code counts as absent: the customer code C2 takes its place before the
    // template, and the kind is still 2.
    QTest::newRow("null client with template")
        << rulesReply({QJsonObject{{"catchName", "D"},
                                   {"clientCode", QJsonValue()},
                                   {"customerCode", "C2"},
                                   {"templateCode", "T1"}}})
        << QStringList{"D|2|C2,T1"};
    QTest::newRow("later of the same name")
        << rulesReply({QJsonObject{{"catchName", "E"}, {"customerCode", "C1"}},
                       QJsonObject{{"catchName", "E"}, {"customerCode", "C3"}}})
        << QStringList{"E|0|C3"};
    // Three entries that must yield nothing: one has no name, one has no code, and one is a number
    // instead of an object.
    QTest::newRow("empty names and codes")
        << rulesReply({QJsonObject{{"catchName", ""}, {"customerCode", "C1"}},
                       QJsonObject{{"catchName", "F"}, {"customerCode", ""}}, QJsonValue(3)})
        << QStringList{};
    QTest::newRow("no obj") << QJsonObject{{"success", true}} << QStringList{};
}

void TestGrabQuery::rulesOfTheReply()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, expected);
    QStringList got;
    // No row leaves more than one rule in the map, so the comparison does not depend on the map's
    // order.
    const GrabRuleMap rules = GrabRules::parse(reply);
    for (auto it = rules.begin(); it != rules.end(); ++it)
        got << QStringLiteral("%1|%2|%3").arg(it.key()).arg(it->kind).arg(it->code);
    QCOMPARE(got, expected);
}

// The bodies are compared byte for byte. QJsonObject writes its keys sorted, which is why the code
// key stands before endTime and templateCode comes after startTime.
void TestGrabQuery::syncBody_data()
{
    QTest::addColumn<GrabRuleMap>("rules");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("body");
    const GrabRuleMap rules{
        {"A", {0, "C1"}}, {"B", {1, "K1"}}, {"C", {2, "K1,T9"}}, {"D", {2, "C2,T1"}}};
    const QByteArray times = R"("endTime":"2026-12-13 10:15:00","startTime":"2026-12-13 00:00:00")";
    // The request key for kind 0 is customCode, while the rule reply spells it customerCode.
    QTest::newRow("kind 0") << rules << "A"
                            << "C1" << (R"({"customCode":"C1",)" + times + "}");
    QTest::newRow("kind 1") << rules << "B"
                            << "K1" << (R"({"clientCode":"K1",)" + times + "}");
    // A kind 2 code is split at its comma: "K1,T9" becomes clientCode K1 and templateCode T9.
    QTest::newRow("kind 2") << rules << "C"
                            << "K1,T9"
                            << (R"({"clientCode":"K1",)" + times + R"(,"templateCode":"T9"})");
    // The first part goes out as clientCode even where the parser took it from the customer code,
    // as in the "null client with template" row above.
    QTest::newRow("null client") << rules << "D"
                                 << "C2,T1"
                                 << (R"({"clientCode":"C2",)" + times + R"(,"templateCode":"T1"})");
    // A name that is not in the map adds no code key, even though a code was passed; only the two
    // times remain.
    QTest::newRow("unknown rule") << rules << "Z"
                                  << "X" << ("{" + times + "}");
}

void TestGrabQuery::syncBody()
{
    QFETCH(GrabRuleMap, rules);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QByteArray, body);
    QCOMPARE(GrabRules::syncBody(QDateTime(kNow.date(), QTime(0, 0)), kNow, rules, name, code),
             body);
}

// Each action is a list of key=value steps parted by semicolons, which panelCondition applies to
// the widgets. The number of question marks in the SQL has to match the number of values, in the
// same order.
void TestGrabQuery::panelCondition_data()
{
    QTest::addColumn<QString>("groups"); // userDefinedAddressGroup
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    const QString head = QStringLiteral("commit_time between ? and ? and print_status ");
    const QStringList day{"2026-12-13 00:00:00", "2026-12-13 23:59:59"};
    // Groups are parted by semicolons, a group's name ends at the colon, and its provinces are
    // joined by plus signs.
    const QString groups =
        QStringLiteral("华南:广东省+海外;港澳:香港+香港特别行政区+澳门特别行政区");
    QTest::newRow("defaults") << groups << "" << head + ">= 0" << day;
    QTest::newRow("not printed") << groups << "print=1" << head + "= 0" << day;
    QTest::newRow("more parcels") << groups << "parcel=2" << head + ">= 0 and parcel_quantity > 1"
                                  << day;
    // A province ending in 省 is searched with and without that ending, so 广东省 binds two values. 海外
    // is no province text: it becomes a test on waybill_order_flow and binds nothing.
    QTest::newRow("receiver group with 海外")
        << groups << "re=华南"
        << head + ">= 0 and (re_province like ? or re_province like ? or waybill_order_flow > 1)"
        << day + QStringList{"%广东省%", "%广东%"};
    // The short 香港 gives one pattern, while each full name ending in 特别行政区 adds a country code, HK
    // or MO: 1 + 2 + 2 makes five placeholders.
    QTest::newRow("hong kong parts")
        << groups << "re=港澳"
        << head
               + ">= 0 and (re_province like ? or re_province like ? or re_country = ? or "
                 "re_province like ? or re_country = ?)"
        << day + QStringList{"%香港%", "%香港特别行政区%", "HK", "%澳门特别行政区%", "MO"};
    // The same group on the sender side compares the flow with 0 instead of 1.
    QTest::newRow("sender group")
        << groups << "de=华南"
        << head + ">= 0 and (de_province like ? or de_province like ? or waybill_order_flow > 0)"
        << day + QStringList{"%广东省%", "%广东%"};
    // Besides the outer spaces, the run of three inner spaces shrinks to one.
    QTest::newRow("receiver name trimmed")
        << groups << "reName=  顾客   甲 " << head + ">= 0 and re_contact like ?"
        << day + QStringList{"%顾客 甲%"};
    // The item is set first but comes last in the SQL: the order of conditions is the panel's own,
    // not that of the input.
    QTest::newRow("texts in order")
        << groups << "item=茶叶;deCity=深圳;deName=林"
        << head + ">= 0 and de_contact like ? and de_city like ? and item_name like ?"
        << day + QStringList{"%林%", "%深圳%", "%茶叶%"};
    // The rule condition sits between the time and the print status, so head cannot be used here.
    // The one code is bound four times, once for each column.
    QTest::newRow("rule")
        << groups << "rule=T9001"
        << "commit_time between ? and ? and (customer_code = ? or reserved_field1 = ? or "
           "template_code = ? or third_pay_cust_code = ?) and print_status >= 0"
        << day + QStringList{"T9001", "T9001", "T9001", "T9001"};
    QTest::newRow("order status") << groups << "status=3" << head + ">= 0 and order_status = ?"
                                  << day + QStringList{"3"};
}

void TestGrabQuery::panelCondition()
{
    QFETCH(QString, groups);
    QFETCH(QString, action);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    ClockScope clock;
    GrabFixture f(false);
    // The configuration goes in before the panel is built, since its province combos offer these
    // group names.
    GlobalData::instance()->setBusinessConfig(
        QJsonDocument(QJsonObject{{"userDefinedAddressGroup", groups}}).toJson());
    GrabQueryWidget panel;
    // The rules have to be loaded before the steps run, as selectRuleByCode looks among them.
    // T9001 finds the first rule by the template part of its code.
    panel.setRules({{"直播专场", {2, "KXSHOP01,T9001"}}, {"商城订单", {1, "KXSHOP01"}}});
    for (const QString &step : action.split(';', Qt::SkipEmptyParts)) {
        const QString key = step.section('=', 0, 0);
        // Takes everything after the first equals sign, spaces included, which the trimming row
        // relies on.
        const QString value = step.section('=', 1);
        if (key == "print")
            panel.printStatusCombo->setCurrentIndex(value.toInt());
        else if (key == "parcel")
            panel.parcelCombo->setCurrentIndex(value.toInt());
        else if (key == "re")
            panel.receiverProvinceCombo->setCurrentText(value);
        else if (key == "de")
            panel.senderProvinceCombo->setCurrentText(value);
        else if (key == "reName")
            panel.receiverNameEdit->setText(value);
        else if (key == "deName")
            panel.senderNameEdit->setText(value);
        else if (key == "deCity")
            panel.senderCityEdit->setText(value);
        else if (key == "item")
            panel.itemNameEdit->setText(value);
        else if (key == "rule")
            panel.selectRuleByCode(value);
        else if (key == "status")
            panel.orderStatusCombo->setCurrentIndex(value.toInt());
    }
    QSignalSpy spy(&panel, &GrabQueryWidget::queryClicked);
    QTest::mouseClick(panel.queryButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    const auto c = spy.at(0).at(0).value<DatabaseOperator::ListCondition>();
    QCOMPARE(c.sql, sql);
    QStringList got;
    for (const QVariant &v : c.values)
        got << v.toString();
    QCOMPARE(got, values);
}

// A quote typed by the user must reach the database as part of a bound value. The condition is
// therefore run against a real row, not just compared as text.
void TestGrabQuery::typedQuoteIsFound()
{
    ClockScope clock;
    GrabFixture f(false);
    QVERIFY(f.isValid());
    QSqlQuery q(f.db()->userDatabase());
    // The doubled quote is SQL's way to write one quote in a literal. The commit time lies on the
    // day of kNow, inside the panel's default range.
    QVERIFY(
        q.exec("insert into grab_order_waybill (waybill_no, re_contact, commit_time, print_status) "
               "values ('KX7100000051', 'O''Neil 商行', '2026-12-13 08:00:00', 0)"));
    GrabQueryWidget panel;
    panel.slotExpandClick(true);
    QTest::keyClicks(panel.receiverNameEdit, "O'Neil");
    QSignalSpy spy(&panel, &GrabQueryWidget::queryClicked);
    QTest::mouseClick(panel.queryButton, Qt::LeftButton);
    const auto c = spy.at(0).at(0).value<DatabaseOperator::ListCondition>();
    QSqlQuery found(f.db()->userDatabase());
    QVERIFY(found.prepare("select waybill_no from grab_order_waybill where " + c.clause()));
    // Positional binding: the values must be added in the order of the question marks in the
    // clause.
    for (const QVariant &v : c.values)
        found.addBindValue(v);
    QVERIFY(found.exec());
    QVERIFY(found.next());
    QCOMPARE(found.value(0).toString(), QStringLiteral("KX7100000051"));
}

void TestGrabQuery::ruleComboKeepsTheChoice()
{
    GrabFixture f(false);
    GrabQueryWidget panel;
    const GrabRuleMap rules{
        {"直播专场", {2, "K1,T9"}}, {"商城订单", {1, "K1"}}, {"月结客户", {0, "C1"}}};
    panel.setRules(rules);
    // Three rules plus the leading 所有 entry.
    QCOMPARE(panel.ruleCombo->count(), 4);
    QCOMPARE(panel.ruleCombo->itemText(0), QStringLiteral("所有"));
    QCOMPARE(panel.ruleCombo->currentIndex(), 0);
    panel.selectRuleByCode("K1,T9");
    QCOMPARE(panel.ruleCombo->currentText(), QStringLiteral("直播专场"));
    // The entry's data is only the template part of "K1,T9", although the full code selected it.
    QCOMPARE(panel.ruleCombo->currentData().toString(), QStringLiteral("T9"));
    // An unknown code leaves the current choice alone instead of falling back to 所有.
    panel.selectRuleByCode("nothing");
    QCOMPARE(panel.ruleCombo->currentText(), QStringLiteral("直播专场"));
    panel.setRules(rules); // reloaded: the choice stays
    QCOMPARE(panel.ruleCombo->currentText(), QStringLiteral("直播专场"));
    panel.setRules({{"月结客户", {0, "C1"}}}); // gone: all
    QCOMPARE(panel.ruleCombo->currentIndex(), 0);
}

void TestGrabQuery::customProvinceOpensTheEditor()
{
    GrabFixture f(false);
    GlobalData::instance()->setBusinessConfig(R"({"userDefinedAddressGroup":"华南:广东省+广西"})");
    GrabQueryWidget panel;
    panel.show();
    QCOMPARE(panel.receiverProvinceCombo->count(), 4); // 所有, 华南, separator, 自定义
    auto *items = qobject_cast<QStandardItemModel *>(panel.receiverProvinceCombo->model());
    QVERIFY(items);
    // The separator takes index 2 and cannot be chosen, which puts 自定义 at index 3.
    QVERIFY(!items->item(2)->isEnabled());
    panel.receiverProvinceCombo->setCurrentIndex(1);
    QVERIFY(!panel.provinceEditor->isVisible());
    // Choosing 自定义 on either side is a command, not a filter: the editor opens and both combos
    // return to 所有, including the receiver's, which stood at 华南.
    panel.senderProvinceCombo->setCurrentIndex(3);
    QVERIFY(panel.provinceEditor->isVisible());
    QCOMPARE(panel.receiverProvinceCombo->currentIndex(), 0);
    QCOMPARE(panel.senderProvinceCombo->currentIndex(), 0);
    panel.provinceEditor->hide();
}

void TestGrabQuery::groupBodyAndBounds()
{
    ClockScope clock;
    GrabFixture f(false);
    GrabQueryWidget panel;
    QSignalSpy spy(&panel, &GrabQueryWidget::onGroupProvincePost);
    panel.slotupdateProvinceData("华南:广东省");
    QCOMPARE(spy.at(0).at(0).toByteArray(),
             QByteArray(R"({"userDefinedAddressGroup":"华南:广东省"})"));
    // The earliest start keeps the time of day: 15 days before kNow is 2026-11-28 10:15:00. The
    // latest end is instead stretched to the last second of its day.
    QCOMPARE(panel.startEdit->minimumDateTime(), kNow.addDays(-15));
    QCOMPARE(panel.endEdit->maximumDateTime(), QDateTime(kNow.date(), QTime(23, 59, 59)));
    // The upper bound passed is 2026-12-14 10:15:00, and the end field then allows up to 23:59:59
    // of that day.
    panel.setDateBounds(kNow.addDays(-14), kNow.addDays(1));
    QCOMPARE(panel.endEdit->maximumDateTime(),
             QDateTime(kNow.date().addDays(1), QTime(23, 59, 59)));
}

NQP_TEST_MAIN(TestGrabQuery)
#include "tst_grabquery.moc"
