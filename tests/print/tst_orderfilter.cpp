// The order filter panel: its inputs turned into the local condition (typed
// texts bound), the server's query keys, and each condition run against a
// seeded order_waybill of a real encrypted file.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>

#include "ProcessZone.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "print/QDestinationProvinceWidget.h"
#include "print/QOrderFilterWidget.h"

namespace {

// The wildcards belong to the SQL text and the typed text is bound to the placeholder, so quotes
// in the input cannot end the string.
const QString kLike = QStringLiteral(" like '%' || ? || '%'");
// Seven days before the test clock's noon on 10 December. kTo is the end of that same day, so the
// default window runs past the current time.
const QString kFrom = QStringLiteral("2026-12-03 12:00:00");
const QString kTo = QStringLiteral("2026-12-10 23:59:59");
// The blank at the end counts, since the SQL is compared character by character. With " and "
// behind it the expected text has two blanks in a row.
const QString kCreate = QStringLiteral("(create_time between ? and ?) ");

// One LIKE term per spelling of a place name. The brackets keep the "or" terms together when the
// condition is joined to others with "and".
QString addresses(int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QStringLiteral("re_address") + kLike;
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// Seeds four orders inside the creation window.
bool seed(DatabaseOperator *db)
{
    // Fifteen bound values per row, in the order of the columns. The sixteenth column,
    // select_status, is fixed at 0.
    const QString sql = QStringLiteral(
        "insert into order_waybill (waybill_no, order_id, re_contact, re_tel, re_address, order_status, print_status, "
        "print_time, create_time, waybill_order_flow, item_name, actual_weight, parcel_quantity, is_insure, "
        "order_source, select_status) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
    // The rows differ so that each can be singled out: W100 is the one with status "0" and the one
    // below 2.5 in weight, W200 the printed and insured one with two parcels, W300 the Taiwan
    // address, W400 the one with flow 2.
    const QList<QVariantList> rows = {
        {"W100", "O100", "O'Brien", "13800001234", "北京市朝阳区建国路1号", "0", 0, "",
         "2026-12-05 10:00:00.000", 0, "茶叶", "1.2", 1, 0, "0"},
        {"W200", "O200", "张三", "85291234567", "香港特别行政区九龙弥敦道2号", "1", 1,
         "2026-12-06 09:00:00", "2026-12-06 08:00:00.000", 1, "书", "3", 2, 1, "1"},
        {"W300", "O300", "李四", "886912345", "台湾省台北市信义路3号", "7", 0, "",
         "2026-12-07 08:00:00.000", 1, "笔", "3", 1, 0, "1"},
        {"W400", "O400", "Smith", "15550001", "海外 London", "1", 0, "", "2026-12-08 08:00:00.000",
         2, "茶叶", "3", 1, 0, "0"},
    };
    for (const QVariantList &row : rows) {
        // Gives up at the first row that cannot be inserted, and the caller's QVERIFY stops the
        // test before a partly filled table is searched.
        if (!db->exec(sql, row))
            return false;
    }
    return true;
}

// Runs the panel's condition as a real query, with the values bound in the order of its
// placeholders. Sorting by waybill number makes the result comparable with the expected lists.
QStringList matching(DatabaseOperator *db, const DatabaseOperator::ListCondition &condition)
{
    QStringList out;
    const auto rows = db->query(QStringLiteral("select waybill_no from order_waybill where ")
                                    + condition.clause() + QStringLiteral(" order by waybill_no"),
                                condition.values, false);
    for (const auto &row : rows)
        out << row.value(0).toString();
    return out;
}

// Turns the bound values into text so that they can be compared with plain strings, whatever type
// the panel bound.
QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

} // namespace

// The tests read the panel's result from the onFilter signal, which carries the server's query and
// the local condition together. The panel takes its date ranges from the installed clock, so the
// expected times are fixed values.
class TestOrderFilter : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row. The clock gets its time before it is installed, because m_clock
    // starts with an invalid one.
    void init()
    {
        m_clock.set(QDateTime(QDate(2026, 12, 10), QTime(12, 0, 0)));
        Clock::install(&m_clock);
        // The masking setting lives in a singleton and the "mask=" input changes it. Without this
        // reset a masked row would alter the conditions of the rows after it.
        GlobalData::instance()->setChildEncrypt(QString());
    }
    void cleanup() { Clock::install(nullptr); }

    void query_data();
    void query();
    void shortPhoneIsRefused();
    void dateWindowAndReset();
    void dateAndWeightCoupling();
    void regionComboAndRelay();
    void printTimesGoAsChinaTime_data();
    void printTimesGoAsChinaTime();

private:
    ManualClock m_clock{QDateTime()};
};

void TestOrderFilter::query_data()
{
    // Inputs: "field=value" lines; region "group:name:provinces" chooses a group.
    QTest::addColumn<QStringList>("inputs");
    // The text, the bound values and the placeholders have to agree in order: a value moved in one
    // column must move in the others.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    // Compact JSON with its keys in alphabetical order, as QJsonObject stores them. That is why
    // the weight keys stand before createTime1 and the others after createTime2.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("rows");

    const QString times =
        QStringLiteral(R"("createTime1":"%1","createTime2":"%2")").arg(kFrom, kTo);
    // An untouched panel still limits the creation time, so the condition is not empty.
    QTest::newRow("nothing entered")
        << QStringList{} << kCreate << QStringList{kFrom, kTo} << "{" + times + "}"
        << QStringList{"W100", "W200", "W300", "W400"};
    // One region group may hold several provinces joined by "+". 北京市 expands to two spellings and
    // 香港特别行政区 to four, hence six address terms. W100 lies in Beijing but has another receiver,
    // which leaves W200.
    QTest::newRow("the example")
        << QStringList{"receiver=张三", "region=G:北京市+香港特别行政区"}
        << "re_contact" + kLike + " and " + kCreate + " and " + addresses(6)
        << QStringList{"张三",
                       kFrom,
                       kTo,
                       "北京市",
                       "北京",
                       "香港特别行政区",
                       "香港特別行政區",
                       "香港特別行政区",
                       "香港"}
        << "{" + times
               + R"(,"reAddresss":["北京市","北京","香港特别行政区","香港特別行政區","香港特別行政区","香港"],"reContacts":["张三"]})"
        << QStringList{"W200"};
    // The waybill text is bound twice, once for a partial match on the sub-number and once for an
    // exact match on the waybill number.
    QTest::newRow("waybill and order number")
        << QStringList{"waybill=W100", "order=O100"}
        << " (waybill_sub_no" + kLike + " or waybill_no = ?)  and order_id = ? and " + kCreate
        << QStringList{"W100", "W100", "O100", kFrom, kTo}
        << "{" + times + R"(,"orderIds":["O100"],"waybillNos":["W100"]})" << QStringList{"W100"};
    QTest::newRow("apostrophe") << QStringList{"receiver=O'Brien"}
                                << "re_contact" + kLike + " and " + kCreate
                                << QStringList{"O'Brien", kFrom, kTo}
                                << "{" + times + R"(,"reContacts":["O'Brien"]})"
                                << QStringList{"W100"};
    // The whole input is compared as one order number, which no seeded row has. If it were pasted
    // into the SQL, the "or" would select rows.
    QTest::newRow("quote and comment in an order number")
        << QStringList{"order=x' or '1'='1' --"} << "order_id = ? and " + kCreate
        << QStringList{"x' or '1'='1' --", kFrom, kTo}
        << "{" + times + R"(,"orderIds":["x' or '1'='1' --"]})" << QStringList{};
    // Index 1 of the combo means print_status 0, and the server gets the same value as a string.
    QTest::newRow("not printed") << QStringList{"print=1"} << kCreate + " and print_status = 0 "
                                 << QStringList{kFrom, kTo}
                                 << "{" + times + R"(,"printStatus":"0"})"
                                 << QStringList{"W100", "W300", "W400"};
    // Choosing the printed orders also adds the print time range, which has the same default
    // limits as the creation time. So the two limits are bound twice, and the server gets 999
    // where the local condition says "> 0".
    QTest::newRow("printed")
        << QStringList{"print=2"}
        << kCreate + " and print_status > 0  and print_time between ? and ?"
        << QStringList{kFrom, kTo, kFrom, kTo}
        << "{" + times
               + QStringLiteral(R"(,"printStatus":"999","printTime1":"%1","printTime2":"%2"})")
                     .arg(kFrom, kTo)
        << QStringList{"W200"};
    // The phone matches at the end of the number, so its LIKE has no wildcard after the
    // placeholder. The status and source values are the combo index minus one: 1 gives "0" and 2
    // gives "1". W100 fits the phone, item and status but has source "0", so nothing is selected.
    QTest::newRow("phone, item, statuses")
        << QStringList{"phone=1234", "item=茶", "status=1", "source=2", "parcel=1", "service=1"}
        << kCreate + " and re_tel like '%' || ? and item_name" + kLike
               + " and order_status =?  and order_source =?  and parcel_quantity = 1  and is_insure = 1 "
        << QStringList{kFrom, kTo, "1234", "茶", "0", "1"}
        << "{" + times
               + R"(,"isInsure":"1","itemNames":["茶"],"orderSource":"1","orderStatus":"0","parcelQuantity":"1","reTels":["1234"]})"
        << QStringList{};
    // Index 2 of the parcel combo means more than one. W200 is the one row with two parcels, and
    // the seed does not mark it as cash on delivery.
    QTest::newRow("more than one parcel, cash on delivery, sign-back")
        << QStringList{"parcel=2", "service=2"}
        << kCreate + " and parcel_quantity >1  and is_cod = 1 " << QStringList{kFrom, kTo}
        << "{" + times + R"(,"isCod":"1","parcelQuantity":"2"})" << QStringList{};
    // The limits are written into the SQL as numbers and are not bound. The column holds text such
    // as "1.2", and the cast makes the comparison numeric. A lower limit of 0 is still written
    // out.
    QTest::newRow("weight") << QStringList{"weight=0:2.5"}
                            << kCreate
                                   + " and cast(actual_weight as decimal(10,3)) between 0 and 2.5"
                            << QStringList{kFrom, kTo}
                            << R"({"actualWeightBegin":0,"actualWeightEnd":2.5,)" + times + "}"
                            << QStringList{"W100"};
    // The SQL shows six significant digits, so 1234.567 appears there as 1234.57, while the JSON
    // keeps the exact value.
    QTest::newRow("weight with six digits")
        << QStringList{"weight=1000:1234.567"}
        << kCreate + " and cast(actual_weight as decimal(10,3)) between 1000 and 1234.57"
        << QStringList{kFrom, kTo}
        << R"({"actualWeightBegin":1000,"actualWeightEnd":1234.567,)" + times + "}"
        << QStringList{};
    // 台湾省 comes up twice among the five spellings and is bound twice. The repeat does not change
    // the result, but the number of placeholders has to match it.
    QTest::newRow("Taiwan") << QStringList{"region=T:台湾省"} << kCreate + " and " + addresses(5)
                            << QStringList{kFrom, kTo, "台湾省", "臺灣省", "台湾省", "臺灣", "台湾"}
                            << "{" + times
                                   + R"(,"reAddresss":["台湾省","臺灣省","台湾省","臺灣","台湾"]})"
                            << QStringList{"W300"};
    // This region is selected by flow instead of address text. W400 with flow 2 qualifies, while
    // W200 and W300 with flow 1 do not.
    QTest::newRow("overseas alone")
        << QStringList{"region=O:海外"} << kCreate + " and (waybill_order_flow > 1)"
        << QStringList{kFrom, kTo} << "{" + times + R"(,"orderType":2})" << QStringList{"W400"};
    // Province and city are joined into one search text, 广东深圳, instead of two separate terms.
    QTest::newRow("two characters, with a city")
        << QStringList{"region=S:广东", "city=深圳"} << kCreate + " and " + addresses(1)
        << QStringList{kFrom, kTo, "广东深圳"} << "{" + times + R"(,"reAddresss":["广东深圳"]})"
        << QStringList{};
    // A city without a region gives a single term, so no brackets are put around it.
    QTest::newRow("city alone") << QStringList{"city=九龙"} << kCreate + " and re_address" + kLike
                                << QStringList{kFrom, kTo, "九龙"}
                                << "{" + times + R"(,"reAddresss":["九龙"]})"
                                << QStringList{"W200"};
    // Under masking the receiver, phone and destination hold for unsubmitted
    // rows only: submitted rows are stored masked and the gateway selects them.
    const QString unsubmittedOnly = QStringLiteral("(order_status > '0' or %1)");
    // W100 is the only row with status '0', so it alone has to meet the typed criteria. Its
    // receiver is O'Brien, and it drops out. The creation window is not wrapped and still applies
    // to submitted rows.
    QTest::newRow("masked receiver data")
        << QStringList{"mask=4", "receiver=张三", "phone=4567", "region=G:北京市"}
        << unsubmittedOnly.arg("re_contact" + kLike) + " and " + kCreate + " and "
               + unsubmittedOnly.arg("re_tel like '%' || ?") + " and "
               + unsubmittedOnly.arg(addresses(2))
        << QStringList{"张三", kFrom, kTo, "4567", "北京市", "北京"}
        << "{" + times
               + R"(,"reAddresss":["北京市","北京"],"reContacts":["张三"],"reTels":["4567"]})"
        << QStringList{"W200", "W300", "W400"};
    // W100 meets all three criteria: the receiver, a phone ending in 1234 and an address
    // containing 北京. The submitted rows pass through the status half of each bracket.
    QTest::newRow("masked, the unsubmitted order matches")
        << QStringList{"mask=4", "receiver=O'Brien", "phone=1234", "city=北京"}
        << unsubmittedOnly.arg("re_contact" + kLike) + " and " + kCreate + " and "
               + unsubmittedOnly.arg("re_tel like '%' || ?") + " and "
               + unsubmittedOnly.arg("re_address" + kLike)
        << QStringList{"O'Brien", kFrom, kTo, "1234", "北京"}
        << "{" + times + R"(,"reAddresss":["北京"],"reContacts":["O'Brien"],"reTels":["1234"]})"
        << QStringList{"W100", "W200", "W300", "W400"};
    // W100 is a Beijing address and drops out, while W300 and W400 stay although they are not in
    // 九龙 either.
    QTest::newRow("masked, the unsubmitted order's city differs")
        << QStringList{"mask=4", "city=九龙"}
        << kCreate + " and " + unsubmittedOnly.arg("re_address" + kLike)
        << QStringList{kFrom, kTo, "九龙"} << "{" + times + R"(,"reAddresss":["九龙"]})"
        << QStringList{"W200", "W300", "W400"};
}

void TestOrderFilter::query()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QString, json);
    QFETCH(QStringList, rows);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(seed(fx.db()));
    QOrderFilterWidget panel;
    panel.setExpanded(true);
    for (const QString &input : inputs) {
        const QString key = input.section('=', 0, 0);
        // Takes everything after the first "=", including further equals signs. The order number
        // x' or '1'='1' -- therefore arrives whole.
        const QString value = input.section('=', 1);
        if (key == "receiver")
            panel.receiverEdit->setText(value);
        else if (key == "waybill")
            panel.waybillEdit->setText(value);
        else if (key == "order")
            panel.orderIdEdit->setText(value);
        else if (key == "phone")
            panel.phoneEdit->setText(value);
        else if (key == "item")
            panel.itemEdit->setText(value);
        else if (key == "city")
            panel.cityEdit->setText(value);
        else if (key == "print")
            panel.printStatusCombo->setCurrentIndex(value.toInt());
        else if (key == "status")
            panel.orderStatusCombo->setCurrentIndex(value.toInt());
        else if (key == "source")
            panel.sourceCombo->setCurrentIndex(value.toInt());
        else if (key == "parcel")
            panel.parcelCombo->setCurrentIndex(value.toInt());
        else if (key == "service")
            panel.serviceCombo->setCurrentIndex(value.toInt());
        else if (key == "mask")
            GlobalData::instance()->setChildEncrypt(value);
        else if (key == "weight") {
            // The value holds both limits, so "0:2.5" sets 0 and 2.5.
            panel.weightFrom->setValue(value.section(':', 0, 0).toDouble());
            panel.weightTo->setValue(value.section(':', 1).toDouble());
        } else if (key == "region") {
            // Index 0 is the entry for all regions, so index 1 is the first group just set.
            panel.setProvinceGroups(value);
            panel.regionCombo->setCurrentIndex(1);
        }
    }
    int emitted = 0;
    DatabaseOperator::ListCondition condition;
    QJsonObject query;
    // Both arguments are references, so the lambda copies them for the checks after the click.
    connect(&panel, &QOrderFilterWidget::onFilter, this,
            [&](QJsonObject &j, const DatabaseOperator::ListCondition &c) {
                ++emitted;
                query = j;
                condition = c;
            });
    QTest::mouseClick(panel.queryButton, Qt::LeftButton);
    // The click is handled before mouseClick() returns, so the count is final here. A second
    // emission would overwrite the first one's data unnoticed without this check.
    QCOMPARE(emitted, 1);
    QCOMPARE(condition.sql, sql);
    QCOMPARE(texts(condition.values), values);
    QCOMPARE(QString::fromUtf8(QJsonDocument(query).toJson(QJsonDocument::Compact)), json);
    // The condition is valid SQL over order_waybill and selects what it says.
    QCOMPARE(matching(fx.db(), condition), rows);
}

void TestOrderFilter::shortPhoneIsRefused()
{
    DeliveryFixture fx(false);
    QOrderFilterWidget panel;
    QSignalSpy spy(&panel, &QOrderFilterWidget::onFilter);
    panel.setExpanded(true);
    panel.show();
    QTest::keyClicks(panel.phoneEdit, "12345");
    QCOMPARE(panel.phoneEdit->text(), QStringLiteral("1234")); // at most four characters
    // Three digits are one short of the four the field takes. The panel then withholds the whole
    // query instead of leaving the phone out of it.
    panel.phoneEdit->setText("123");
    QTest::mouseClick(panel.queryButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
}

void TestOrderFilter::dateWindowAndReset()
{
    DeliveryFixture fx(false);
    QOrderFilterWidget panel;
    // Ninety days before the clock's date at the same time of day: 19 days left in September, 31
    // in October, 30 in November and 10 in December.
    QCOMPARE(panel.createFrom->minimumDateTime(), QDateTime(QDate(2026, 9, 11), QTime(12, 0, 0)));
    QCOMPARE(panel.createTo->maximumDateTime(), QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59)));
    QCOMPARE(panel.createFrom->dateTime(), QDateTime(QDate(2026, 12, 3), QTime(12, 0, 0)));
    // In milliseconds, so the range is renewed every ten minutes.
    QCOMPARE(panel.dateTimer->interval(), 600000);
    QVERIFY(!panel.printFrom->isEnabled());
    QVERIFY(!panel.isExpanded());

    // Index 2, the printed orders, is what makes the print time range available. Resetting the
    // combo must disable it again, as checked at the end.
    panel.printStatusCombo->setCurrentIndex(2);
    QVERIFY(panel.printFrom->isEnabled() && panel.printTo->isEnabled());
    panel.receiverEdit->setText("张三");
    panel.weightTo->setValue(3);
    panel.serviceCombo->setCurrentIndex(2);

    // A day later the window moves with the timer and reset starts afresh.
    m_clock.advanceSecs(24 * 3600);
    // Called directly so that the test need not wait for the timer. The upper limit has to follow
    // the date, or a panel left open overnight could not reach the new day's orders.
    panel.updateDateRange(); // what the timer runs
    QCOMPARE(panel.createTo->maximumDateTime(), QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)));
    QTest::mouseClick(panel.resetButton, Qt::LeftButton);
    QCOMPARE(panel.createTo->dateTime(), QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)));
    // Reset computes the start anew from the clock: noon on 11 December minus seven days is noon
    // on 4 December.
    QCOMPARE(panel.createFrom->dateTime(), QDateTime(QDate(2026, 12, 4), QTime(12, 0, 0)));
    QVERIFY(panel.receiverEdit->text().isEmpty());
    QCOMPARE(panel.weightTo->value(), 0.0);
    QCOMPARE(panel.serviceCombo->currentIndex(), 0);
    QCOMPARE(panel.printStatusCombo->currentIndex(), 0);
    QVERIFY(!panel.printFrom->isEnabled());
}

void TestOrderFilter::dateAndWeightCoupling()
{
    DeliveryFixture fx(false);
    QOrderFilterWidget panel;
    const QDateTime later(QDate(2026, 12, 10), QTime(23, 59, 59));
    // The range starts as 3 to 10 December. Moving the end to the 5th is still valid, then a start
    // on the 8th lies behind it and drags the end along. The end changed last to the 1st drags the
    // start back. The side edited last wins, and the range never runs backwards.
    panel.createTo->setDateTime(QDateTime(QDate(2026, 12, 5), QTime(0, 0)));
    panel.createFrom->setDateTime(QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
    QCOMPARE(panel.createTo->dateTime(),
             QDateTime(QDate(2026, 12, 8), QTime(0, 0))); // "from" pulls "to"
    panel.createTo->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    QCOMPARE(panel.createFrom->dateTime(),
             QDateTime(QDate(2026, 12, 1), QTime(0, 0))); // "to" pulls "from"
    Q_UNUSED(later)

    panel.weightTo->setValue(2);
    panel.weightFrom->setValue(5);
    // setValue() does not emit editingFinished, so the test emits it by hand. The weights are
    // matched at that point, which lets a user finish typing a number before the other field
    // moves.
    emit panel.weightFrom->editingFinished();
    QCOMPARE(panel.weightTo->value(), 5.0);
    // The same rule from the other side: an upper limit of 1 below a lower limit of 5 brings the
    // lower one down to 1.
    panel.weightTo->setValue(1);
    emit panel.weightTo->editingFinished();
    QCOMPARE(panel.weightFrom->value(), 1.0);
}

void TestOrderFilter::regionComboAndRelay()
{
    DeliveryFixture fx(false);
    QOrderFilterWidget panel;
    // Groups are separated by ";" and the provinces within one by "+". The groups are given as b,
    // a and appear in the combo sorted by name.
    panel.setProvinceGroups(QStringLiteral("b:天津市;a:北京市+河北省"));
    QStringList items;
    // Shows text and data together. The fixed entries carry no data, while a group entry holds its
    // province list.
    for (int i = 0; i < panel.regionCombo->count(); ++i)
        items << panel.regionCombo->itemText(i) + "=" + panel.regionCombo->itemData(i).toString();
    QCOMPARE(items,
             (QStringList{"全部=", "a=北京市+河北省", "b=天津市", "----------------=", "自定义="}));
    auto *model = qobject_cast<QStandardItemModel *>(panel.regionCombo->model());
    QVERIFY(model);
    QVERIFY(!(model->item(3)->flags() & Qt::ItemIsEnabled)); // the separator cannot be chosen
    QCOMPARE(panel.provinceWindow()->groupButtons().size(), 2);

    // "自定义" opens the province window and leaves the combo on "全部".
    panel.regionCombo->setCurrentIndex(4);
    QVERIFY(panel.provinceWindow()->isVisible());
    QCOMPARE(panel.regionCombo->currentIndex(), 0);
    panel.provinceWindow()->hide();

    QSignalSpy relay(&panel, &QOrderFilterWidget::onGroupProvincePost);
    // The window's signal is emitted by hand. The panel passes the group text on wrapped in a JSON
    // object, as a byte array ready to be posted.
    emit panel.provinceWindow()->updateProvinceData(QStringLiteral("a:北京市"));
    QCOMPARE(relay.count(), 1);
    QCOMPARE(QString::fromUtf8(relay.first().at(0).toByteArray()),
             QStringLiteral(R"({"userDefinedAddressGroup":"a:北京市"})"));
}

void TestOrderFilter::printTimesGoAsChinaTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// The panel made at 23:50 China time (15:50 UTC), queried at 00:05: both
// ranges reach the end of China's new day, each sent as China time and
// matched here against this machine's times; an order printed at 00:03 is in.
void TestOrderFilter::printTimesGoAsChinaTime()
{
    // The zone is set before the panel, the stored times and the expected values are made, because
    // toLocalTime() depends on it.
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    // Given in UTC so that it is the same instant in each zone. China is eight hours ahead, which
    // makes it 23:50 on 16 December there.
    const QDateTime made(QDate(2026, 12, 16), QTime(15, 50), Qt::UTC);
    InstantClock clock(made);
    Clock::install(&clock);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const QString local = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // 16:03 UTC, or 00:03 on 17 December in China. It lies after the end of the day on which the
    // panel was made, so the order is found only if the range has moved on.
    const QDateTime printed = made.addSecs(13 * 60);
    QVERIFY(fx.db()->exec(
        "insert into order_waybill (waybill_no, order_id, print_status, print_time, create_time, "
        "order_status, select_status) values ('W900', 'O900', 1, ?, ?, '1', 0)",
        {printed.toLocalTime().toString(local),
         printed.addSecs(-60).toLocalTime().toString(local + ".zzz")}));
    QOrderFilterWidget panel;
    panel.setExpanded(true);
    panel.printStatusCombo->setCurrentIndex(2);

    // Past midnight in China, but still the same date in UTC and New York. The change of day must
    // therefore be judged by China's calendar.
    clock.set(made.addSecs(15 * 60));
    QJsonObject query;
    DatabaseOperator::ListCondition condition;
    connect(&panel, &QOrderFilterWidget::onFilter, this,
            [&](QJsonObject &j, const DatabaseOperator::ListCondition &c) {
                query = j;
                condition = c;
            });
    QTest::mouseClick(panel.queryButton, Qt::LeftButton);
    // The start stays seven days before the panel was made, at 23:50. Only the upper limits move
    // to the new day.
    QCOMPARE(query.value("printTime1").toString(), QStringLiteral("2026-12-09 23:50:00"));
    QCOMPARE(query.value("printTime2").toString(), QStringLiteral("2026-12-17 23:59:59"));
    QCOMPARE(query.value("createTime2").toString(), QStringLiteral("2026-12-17 23:59:59"));
    // 23:59:59 in China expressed in UTC, the same instant whichever zone the machine uses.
    const QDateTime latest(QDate(2026, 12, 17), QTime(15, 59, 59), Qt::UTC);
    QCOMPARE(panel.printTo->maximumDateTime().toUTC(), latest);
    // Skips the two creation time limits and leaves the print range. In the New York row these
    // values are 2026-12-09 10:50:00 and 2026-12-17 10:59:59, although the server gets the China
    // times.
    QCOMPARE(texts(condition.values).mid(2),
             (QStringList{made.addDays(-7).toLocalTime().toString(local),
                          latest.toLocalTime().toString(local)}));
    QCOMPARE(matching(fx.db(), condition), QStringList{"W900"});
}

NQP_TEST_MAIN(TestOrderFilter)
#include "tst_orderfilter.moc"
