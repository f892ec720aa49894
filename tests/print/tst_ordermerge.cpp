// Merging checked unsubmitted orders to one receiver and copying checked
// submitted orders, on temporary encrypted files with seeded rows: the plain
// operations and the delivery page's two buttons with the result dialog.
#include <QDir>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextEdit>
#include <QToolTip>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "print/OrderMerge.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/mergeResultWidget.h"

namespace {

// The frozen time under ClockScope. It carries no zone, so it is local time, and the create_time
// tests expect exactly "2026-12-11 14:05:09" from it.
const QDateTime kNow(QDate(2026, 12, 11), QTime(14, 5, 9));

// A checked unsubmitted mainland order from 李四 to 张三; columns overrides
// replace or add columns (an invalid QVariant stores NULL).
int addRow(DeliveryFixture &fx, const QVariantMap &columns = {})
{
    // Two rows built from these defaults alone agree in sender, receiver, payment method and flow,
    // so they form one merge group. A test splits them by overriding one of those columns, such as
    // re_tel or pay_method.
    QVariantMap row{
        {"select_status", 1},
        {"order_status", 0},
        {"waybill_order_flow", 0},
        {"de_contact", QStringLiteral("李四")},
        {"de_tel", "13800000000"},
        {"de_address", QStringLiteral("科技园1号")},
        {"de_full_address", QStringLiteral("广东省深圳市南山区科技园1号")},
        {"re_contact", QStringLiteral("张三")},
        {"re_tel", "13900000000"},
        {"re_address", QStringLiteral("建国路2号")},
        {"re_full_address", QStringLiteral("北京市朝阳区建国路2号")},
        {"pay_method", "1"},
        {"customer_code", "7551234567"},
        {"express_type", 2},
        {"parcel_quantity", 1},
        {"item_name", QStringLiteral("书")},
        {"cargo_volume", "0.5"},
        {"actual_weight", "1.25"},
    };
    // Inserting under a key that is already there replaces the default, so an override wins and no
    // column is named twice in the SQL.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.insert(it.key(), it.value());
    // One placeholder for each column after the overrides are in. The map gives keys() and
    // values() in the same key order, so the nth name, the nth mark and the nth bound value belong
    // together.
    QStringList marks;
    for (int i = 0; i < row.size(); ++i)
        marks << "?";
    const QString sql = QStringLiteral("insert into order_waybill(%1) values(%2)")
                            .arg(row.keys().join(','), marks.join(','));
    // A failed insert gives -1, which is why callers check for an id above 0 before they rely on
    // the row.
    if (!fx.db()->exec(sql, row.values()))
        return -1;
    // The new row's id is read back as the highest seq_id, so this holds only while each insert
    // gets a higher id than the rows before it.
    return fx.column("select max(seq_id) from order_waybill").value(0, "-1").toInt();
}

// One row of order_waybill as column name -> value (NULL stays a null QVariant).
QVariantMap rowOf(DeliveryFixture &fx, int seqId)
{
    // Stays empty when the query fails or the row is missing. Every lookup in it then gives a null
    // QVariant, so a bare isNull() check means something only once the id is known to exist.
    QVariantMap out;
    QSqlQuery q(fx.db()->userDatabase());
    q.prepare("select * from order_waybill where seq_id = ?");
    q.addBindValue(seqId);
    if (!q.exec() || !q.next())
        return out;
    const QSqlRecord r = q.record();
    // The names come from the result itself, so a column added to the table shows up here without
    // a change.
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i), q.value(i));
    return out;
}

// The condition goes into the SQL as it stands. The fixed order by seq_id lets tests compare the
// result with a plain list of ids in insertion order.
QList<int> seqIds(DeliveryFixture &fx, const QString &condition = "1 = 1")
{
    QList<int> ids;
    for (const QString &id : fx.column("select seq_id from order_waybill where " + condition
                                       + " order by seq_id"))
        ids << id.toInt();
    return ids;
}

// Freezes the program's clock at kNow for as long as the object lives. The clock is installed by
// pointer, so the destructor has to take it out before m_clock goes away.
class ClockScope
{
public:
    ClockScope() : m_clock(kNow) { Clock::install(&m_clock); }
    ~ClockScope() { Clock::install(nullptr); }

private:
    ManualClock m_clock;
};

// Closes every result dialog as it opens and keeps what it showed.
class ResultDialogScope
{
public:
    // The hook runs while the dialog is up, inside the click that opened it. Texts, size and
    // picture are read first because the click on OK at the end closes the dialog. The lambda
    // holds this object's address, so the object must stay where it was made.
    ResultDialogScope()
    {
        mergeResultWidget::setShownHook([this](mergeResultWidget *w) {
            ++shown;
            text = w->textEdit->toPlainText();
            html = w->textEdit->toHtml();
            modality = w->windowModality();
            editSize = w->textEdit->size();
            shot = w->grab().toImage();
            QTest::mouseClick(w->okButton, Qt::LeftButton);
        });
    }
    // Without this the hook would go on calling into a destroyed object when the next dialog
    // opens.
    ~ResultDialogScope() { mergeResultWidget::setShownHook({}); }

    // Counts the dialogs, so a test can ask for exactly one or for none. The other fields keep
    // only what the last dialog showed.
    int shown = 0;
    QString text;
    QString html;
    Qt::WindowModality modality = Qt::NonModal;
    QSize editSize;
    QImage shot;
};

} // namespace

// Most tests call OrderMerge directly on their own DeliveryFixture, so no rows pass from one test
// to the next; the page tests reach the same operations through the buttons of PrintTheDelivery.
// The dialog hook, the clock and the tooltip are shared by the whole process, and cleanup() resets
// them.
class TestOrderMerge : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void commonWarmZone_data();
    void commonWarmZone();
    void commasOnly_data();
    void commasOnly();
    void resultText();
    void pieceLimits_data();
    void pieceLimits();
    void mergedRowColumns();
    void mergedRowFlags_data();
    void mergedRowFlags();
    void warmZoneOfMergedOrder_data();
    void warmZoneOfMergedOrder();
    void emptyColumnsGroupNothingUnrelated();
    void nothingToMergeChangesNothing();
    void failedInsertSparesOtherGroups();
    void failedDeleteRollsBackTheRun_data();
    void failedDeleteRollsBackTheRun();
    void pageMergeShowsResult();
    void pageMergeRefusals();
    void copiedRowColumns();
    void pageCopyRefusesUnsubmitted();
    void pageCopy();
};

// Qt Test runs this after each test function and each data row, also after one that failed and
// returned early.
void TestOrderMerge::cleanup()
{
    mergeResultWidget::setShownHook({});
    Clock::install(nullptr);
    // A tooltip left open would satisfy the next test's wait for a visible tooltip before its own
    // had appeared.
    QToolTip::hideText();
}

// Entries are compared from left to right. Empty ones before the first zone are passed over, so
// ",X,X" gives X. An empty one after it counts as a difference, so "X,,X" gives nothing, just as
// "X,Y" does.
void TestOrderMerge::commonWarmZone_data()
{
    QTest::addColumn<QString>("zones");
    QTest::addColumn<QString>("zone");
    QTest::newRow("empty,X,X") << ",X,X" << "X";
    QTest::newRow("X,empty,X") << "X,,X" << "";
    QTest::newRow("X,Y") << "X,Y" << "";
    QTest::newRow("X,X") << "X,X" << "X";
    QTest::newRow("X,X,Y") << "X,X,Y" << "";
    QTest::newRow("empty,empty") << "," << "";
    QTest::newRow("no list") << "" << "";
}

// Checks the rule on plain strings; warmZoneOfMergedOrder checks the same rule through stored
// rows.
void TestOrderMerge::commonWarmZone()
{
    QFETCH(QString, zones);
    QFETCH(QString, zone);
    QCOMPARE(OrderMerge::commonWarmZone(zones), zone);
}

// The row count tells separators from data: n joined values have n - 1 separators. ",," from 3
// rows is nothing but separators and becomes empty. ",,," from 3 rows has one comma too many,
// which must belong to a value, so the list is kept whole.
void TestOrderMerge::commasOnly_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("kept");
    QTest::newRow("three empty") << ",," << 3 << "";
    QTest::newRow("two empty") << "," << 2 << "";
    QTest::newRow("one value") << "A,," << 3 << "A,,";
    QTest::newRow("last value") << ",,B" << 3 << ",,B";
    QTest::newRow("a comma inside a value") << ",,," << 3 << ",,,";
}

void TestOrderMerge::commasOnly()
{
    QFETCH(QString, list);
    QFETCH(int, rows);
    QFETCH(QString, kept);
    QCOMPARE(OrderMerge::emptyWhenCommasOnly(list, rows), kept);
}

// Builds the result by hand, without a database. The numbering runs on from the success lines into
// the failure lines, so after two successes the first failure is number 3, and the headline takes
// its number from mergedGroups.
void TestOrderMerge::resultText()
{
    OrderMerge::MergeResult r;
    r.status = OrderMerge::MergeResult::Done;
    r.mergedGroups = 2;
    r.successLines << "收件人A合单为1票3件" << "收件人B合单为1票2件";
    r.failureLines << "收件人C合并订单失败，超过最大下单件数307件";
    QCOMPARE(r.text(),
             QString("<h4>成功合单 2 个收件人，合单信息已排列在最前。合单前如有选择增值服务，"
                     "合单后请重新配置!</h4></br>"
                     "1、收件人A合单为1票3件\n2、收件人B合单为1票2件\n"
                     "3、收件人C合并订单失败，超过最大下单件数307件\n"));
}

// The limit itself is still allowed. In flow 0, 150 + 157 = 307 merges and 308 is refused; in flow
// 1, 200 merges and 201 is refused. Flow 2 has the lower limit as well, so the 307 pieces that
// pass in flow 0 are refused there.
void TestOrderMerge::pieceLimits_data()
{
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("line"); // empty: merged
    const QString over307 = "收件人张三合并订单失败，超过最大下单件数307件";
    const QString over200 = "收件人张三合并订单失败，超过最大下单件数200件";
    QTest::newRow("mainland 150+157") << 0 << 150 << 157 << "";
    QTest::newRow("mainland 150+158") << 0 << 150 << 158 << over307;
    QTest::newRow("HK 100+100") << 1 << 100 << 100 << "";
    QTest::newRow("HK 100+101") << 1 << 100 << 101 << over200;
    QTest::newRow("international 150+157") << 2 << 150 << 157 << over200;
}

void TestOrderMerge::pieceLimits()
{
    QFETCH(int, flow);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, line);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Both rows get the same flow, since a different flow would put them in separate groups and
    // the limit would never be reached.
    const int a = addRow(fx, {{"parcel_quantity", first}, {"waybill_order_flow", flow}});
    const int b = addRow(fx, {{"parcel_quantity", second}, {"waybill_order_flow", flow}});
    QVERIFY(a > 0 && b > 0);

    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(false);
    // The run is Done even when its only group is refused for its size; NothingToMerge is kept for
    // runs that find no group at all.
    QCOMPARE(r.status, OrderMerge::MergeResult::Done);
    if (line.isEmpty()) {
        QCOMPARE(r.mergedGroups, 1);
        QVERIFY(r.saved);
        QCOMPARE(r.successLines,
                 QStringList{QString("收件人张三合单为1票%1件").arg(first + second)});
        QVERIFY(r.failureLines.isEmpty());
        const QList<int> ids = seqIds(fx);
        QCOMPARE(ids.size(), 1);
        // The merged order is a new row with a higher id, not one of the sources rewritten.
        QVERIFY(ids.first() > b);
        QCOMPARE(rowOf(fx, ids.first()).value("parcel_quantity").toInt(), first + second);
        QCOMPARE(rowOf(fx, ids.first()).value("waybill_order_flow").toInt(), flow);
    } else {
        QCOMPARE(r.mergedGroups, 0);
        QVERIFY(r.successLines.isEmpty());
        QCOMPARE(r.failureLines, QStringList{line});
        // A refused group keeps its rows and, as the next check shows, their check marks, so the
        // clerk can change the selection and try again.
        QCOMPARE(seqIds(fx), (QList<int>{a, b}));
        QCOMPARE(fx.orderCount("select_status = 1"), 2);
    }
}

// Merges three rows with gaps in different columns and checks the result column by column: what is
// joined, what is added up, what is taken from the first row and what starts afresh.
void TestOrderMerge::mergedRowColumns()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    ClockScope clock;
    // Three rows of one group: no item_id anywhere (one NULL, two ''), a
    // goods name missing in the middle, unit and attributes missing.
    const int a = addRow(fx, {{"item_id", QVariant()}, {"item_name", "A"}, {"item_count", "1"},
                              {"item_price", "2.5"}, {"item_attr", ""}, {"item_msg", "m1"},
                              {"item_no", ""}, {"item_unit", QStringLiteral("个")},
                              {"parcel_quantity", 2}, {"cargo_volume", "0.5"},
                              {"actual_weight", "1.25"}, {"order_id", "O1"},
                              {"de_company", QVariant()}, {"re_company", "ACME"},
                              {"re_postcode", "100000"}, {"item_origin", "CN"}});
    // The full receiver address differs here on purpose. The row still joins the group, so that
    // column takes no part in the grouping, and the merged order keeps the first row's address.
    const int b = addRow(fx, {{"item_id", ""}, {"item_name", QVariant()}, {"item_count", "3"},
                              {"item_price", "4"}, {"item_attr", QVariant()}, {"item_msg", "m2"},
                              {"item_no", QVariant()}, {"item_unit", QVariant()},
                              {"parcel_quantity", 1}, {"cargo_volume", "0.25"},
                              {"actual_weight", "2"}, {"order_id", "O2"},
                              {"de_company", ""}, {"re_company", "ACME"},
                              {"re_postcode", "100000"}, {"item_origin", "CN"},
                              {"re_full_address", QStringLiteral("不同的地址")}});
    // The apostrophe in item_msg has to reach the merged row unchanged, and the missing
    // cargo_volume has to add nothing to the sum.
    const int c = addRow(fx, {{"item_id", ""}, {"item_name", "C"}, {"item_count", "5"},
                              {"item_price", "6"}, {"item_attr", ""}, {"item_msg", "it's"},
                              {"item_no", ""}, {"item_unit", QStringLiteral("箱")},
                              {"parcel_quantity", 4}, {"cargo_volume", QVariant()},
                              {"actual_weight", "0.005"}, {"order_id", "O3"},
                              {"de_company", QVariant()}, {"re_company", "ACME"},
                              {"re_postcode", "100000"}, {"item_origin", "CN"}});
    // Not checked, not submitted: neither is touched.
    const int unchecked = addRow(fx, {{"select_status", 0}});
    // A submitted order stays out of the merge even though it is checked.
    const int submitted = addRow(fx, {{"order_status", 1}, {"waybill_no", "KX1"}});
    QVERIFY(a > 0 && b > 0 && c > 0 && unchecked > 0 && submitted > 0);

    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(false);
    QCOMPARE(r.mergedGroups, 1);
    QVERIFY(r.saved);
    QCOMPARE(r.successLines, QStringList{"收件人张三合单为1票7件"});
    const QList<int> ids = seqIds(fx);
    QCOMPARE(ids.size(), 3);
    // The three sources are gone and the two bystanders remain, so the merged order is the last
    // id.
    QCOMPARE(ids.mid(0, 2), (QList<int>{unchecked, submitted}));
    const QVariantMap merged = rowOf(fx, ids.last());
    // Pieces are 2 + 1 + 4 = 7, volume 0.5 + 0.25 = 0.75 and weight 1.25 + 2 + 0.005 = 3.255.
    // Goods lists keep an empty place for a missing value, as in "A,,C" beside "1,3,5", so names,
    // counts and prices still line up. A list without a single value, such as item_id, is stored
    // empty instead of as bare commas.
    const QVariantMap tmpl{
        {"de_contact", QStringLiteral("李四")},
        {"de_full_address", QStringLiteral("广东省深圳市南山区科技园1号")},
        {"re_company", "ACME"},
        {"re_full_address", QStringLiteral("北京市朝阳区建国路2号")},
        {"re_postcode", "100000"},
        {"customer_code", "7551234567"},
        {"item_origin", "CN"},
        {"parcel_quantity", "7"},
        {"item_id", ""},
        {"item_name", "A,,C"},
        {"item_count", "1,3,5"},
        {"item_price", "2.5,4,6"},
        {"item_attr", ""},
        {"item_msg", "m1,m2,it's"},
        {"item_no", ""},
        {QStringLiteral("item_unit"), QStringLiteral("个,,箱")},
        {"order_status", "0"},
        {"order_source", "0"},
        {"create_time", "2026-12-11 14:05:09"},
        {"cargo_volume", "0.75"},
        {"actual_weight", "3.255"},
        {"warm_zone", ""},
        {"reserved_field10", ""},
        {"is_return_receipt", "0"},
        {"hk_remote_fee_payer", "0"},
        {"select_status", "0"},
    };
    // Comparing as text makes NULL and an empty string look alike, which is why the columns that
    // must be NULL are checked on their own afterwards.
    for (auto it = tmpl.cbegin(); it != tmpl.cend(); ++it)
        QVERIFY2(merged.value(it.key()).toString() == it.value().toString(),
                 qPrintable(it.key() + "=" + merged.value(it.key()).toString()));
    QVERIFY(merged.value("de_company").isNull()); // the template row's NULL
    QVERIFY(merged.value("waybill_no").isNull());
    QVERIFY(merged.value("order_id").isNull());
}

// The source order ids are stored only when box numbers are asked for. A sign-back survives only
// with box numbers in flow 0, and one source that has it is enough: {0, 1} gives 1, while {1, 1}
// without box numbers or in flow 1 gives 0. A remote fee of 1 on either source becomes 2 on the
// merged order.
void TestOrderMerge::mergedRowFlags_data()
{
    QTest::addColumn<bool>("boxNumbers");
    QTest::addColumn<int>("flow");
    QTest::addColumn<QList<int>>("receipts");
    QTest::addColumn<QList<int>>("remoteFees");
    QTest::addColumn<QString>("orderIds");
    QTest::addColumn<int>("signBack");
    QTest::addColumn<int>("remoteFee");
    QTest::newRow("boxes, mainland, one sign-back")
        << true << 0 << QList<int>{0, 1} << QList<int>{0, 0} << "O1,O2" << 1 << 0;
    QTest::newRow("boxes, mainland, no sign-back")
        << true << 0 << QList<int>{0, 0} << QList<int>{0, 0} << "O1,O2" << 0 << 0;
    QTest::newRow("no boxes, sign-backs")
        << false << 0 << QList<int>{1, 1} << QList<int>{0, 0} << "" << 0 << 0;
    QTest::newRow("boxes, Hong Kong, sign-backs")
        << true << 1 << QList<int>{1, 1} << QList<int>{1, 0} << "O1,O2" << 0 << 2;
    QTest::newRow("remote fee on both")
        << false << 1 << QList<int>{0, 0} << QList<int>{1, 1} << "" << 0 << 2;
}

void TestOrderMerge::mergedRowFlags()
{
    QFETCH(bool, boxNumbers);
    QFETCH(int, flow);
    QFETCH(QList<int>, receipts);
    QFETCH(QList<int>, remoteFees);
    QFETCH(QString, orderIds);
    QFETCH(int, signBack);
    QFETCH(int, remoteFee);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // The ids O1 and O2 are given in insertion order, which is the order expected in
    // reserved_field10.
    for (int i = 0; i < 2; ++i)
        QVERIFY(addRow(fx, {{"waybill_order_flow", flow},
                            {"is_return_receipt", receipts.at(i)},
                            {"hk_remote_fee_payer", remoteFees.at(i)},
                            {"order_id", QString("O%1").arg(i + 1)}})
                > 0);
    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(boxNumbers);
    QCOMPARE(r.mergedGroups, 1);
    const QList<int> ids = seqIds(fx);
    QCOMPARE(ids.size(), 1);
    const QVariantMap merged = rowOf(fx, ids.first());
    QCOMPARE(merged.value("reserved_field10").toString(), orderIds);
    QCOMPARE(merged.value("is_return_receipt").toInt(), signBack);
    QCOMPARE(merged.value("hk_remote_fee_payer").toInt(), remoteFee);
}

// The first case stores NULL for the missing zone and the second an empty string.
void TestOrderMerge::warmZoneOfMergedOrder_data()
{
    QTest::addColumn<QVariantList>("zones");
    QTest::addColumn<QString>("zone");
    QTest::newRow("(empty, X, X)") << QVariantList{QVariant(), "X", "X"} << "X";
    QTest::newRow("(X, empty, X)") << QVariantList{"X", "", "X"} << "";
    QTest::newRow("(X, Y)") << QVariantList{"X", "Y"} << "";
    QTest::newRow("(X, X)") << QVariantList{"X", "X"} << "X";
}

void TestOrderMerge::warmZoneOfMergedOrder()
{
    QFETCH(QVariantList, zones);
    QFETCH(QString, zone);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    for (const QVariant &z : zones)
        QVERIFY(addRow(fx, {{"warm_zone", z}}) > 0);
    QCOMPARE(OrderMerge(fx.db()).merge(false).mergedGroups, 1);
    // Comparing with a list of one value also shows that the source rows are gone.
    QCOMPARE(fx.column("select warm_zone from order_waybill"), QStringList{zone});
}

// Rows with a missing name must merge only where everything else that counts agrees.
void TestOrderMerge::emptyColumnsGroupNothingUnrelated()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Two unrelated orders without a receiver name, and one without a sender
    // name: a missing name must not make them one group.
    const int a = addRow(fx, {{"re_contact", QVariant()}, {"re_tel", "111"}});
    const int b = addRow(fx, {{"re_contact", QVariant()}, {"re_tel", "222"}});
    // Its receiver is named like the default one, but both the sender's name and the telephone
    // keep it apart from the rest.
    const int c = addRow(fx, {{"de_contact", QVariant()}, {"re_tel", "333"}});
    // The pair that belongs together, one name missing, one empty.
    const int d = addRow(fx, {{"re_contact", QVariant()}, {"re_tel", "444"}, {"item_name", "D"}});
    // NULL and an empty name count as the same receiver, so this row pairs with the one before it.
    const int e = addRow(fx, {{"re_contact", ""}, {"re_tel", "444"}, {"item_name", "E"}});
    QVERIFY(a > 0 && b > 0 && c > 0 && d > 0 && e > 0);

    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(false);
    QCOMPARE(r.mergedGroups, 1);
    // The receiver has no name, so nothing stands between the opening word and the rest of the
    // line.
    QCOMPARE(r.successLines, QStringList{"收件人合单为1票2件"});
    QVERIFY(r.failureLines.isEmpty());
    // Rows without a partner stay checked and are not reported as failures.
    QCOMPARE(seqIds(fx, "select_status = 1"), (QList<int>{a, b, c}));
    QCOMPARE(fx.column("select item_name from order_waybill where select_status = 0"),
             QStringList{"D,E"});
}

// Each later row differs from the first in one column that counts for grouping: receiver address,
// payment method, flow. Four checked rows thus make four groups of one.
void TestOrderMerge::nothingToMergeChangesNothing()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int a = addRow(fx);
    const int b = addRow(fx, {{"re_address", QStringLiteral("建国路3号")}});
    const int c = addRow(fx, {{"pay_method", "2"}});
    const int d = addRow(fx, {{"waybill_order_flow", 1}});
    QVERIFY(a > 0 && b > 0 && c > 0 && d > 0);
    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(true);
    QCOMPARE(r.status, OrderMerge::MergeResult::NothingToMerge);
    QCOMPARE(seqIds(fx, "select_status = 1"), (QList<int>{a, b, c, d}));

    // Two rows are checked here as well, but only one is unsubmitted. Submitted rows are not
    // counted, so the answer is TooFewRows and not NothingToMerge.
    DeliveryFixture one(false);
    QVERIFY(one.isValid());
    QVERIFY(addRow(one) > 0);
    QVERIFY(addRow(one, {{"order_status", 1}, {"waybill_no", "KX1"}}) > 0);
    QCOMPARE(OrderMerge(one.db()).merge(false).status, OrderMerge::MergeResult::TooFewRows);
    QCOMPARE(one.orderCount(), 2);
}

// One group's merged row is refused by the database while the other group must still be merged and
// saved in the same run.
void TestOrderMerge::failedInsertSparesOtherGroups()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int a1 = addRow(fx, {{"re_contact", QStringLiteral("王五")}, {"item_name", "W1"}});
    const int a2 = addRow(fx, {{"re_contact", QStringLiteral("王五")}, {"item_name", "W2"}});
    const int b1 = addRow(fx, {{"re_contact", QStringLiteral("赵六")}, {"parcel_quantity", 2}});
    const int b2 = addRow(fx, {{"re_contact", QStringLiteral("赵六")}, {"parcel_quantity", 3}});
    QVERIFY(a1 > 0 && a2 > 0 && b1 > 0 && b2 > 0);
    QSqlQuery q(fx.db()->userDatabase());
    // The trigger fires only for the joined name "W1,W2", so it hits the merged row of the first
    // group and nothing else. In SQLite, raise(abort) undoes the failing statement but leaves the
    // transaction open, so the run can go on to the next group.
    QVERIFY(q.exec("create temp trigger refuse_merge before insert on order_waybill "
                   "when new.item_name = 'W1,W2' begin select raise(abort, 'refused'); end"));

    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(false);
    // The run counts as saved although one group failed; the failure shows only in its own line
    // and in the group count.
    QVERIFY(r.saved);
    QCOMPARE(r.mergedGroups, 1);
    QCOMPARE(r.successLines, QStringList{"收件人赵六合单为1票5件"});
    QCOMPARE(r.failureLines, QStringList{"收件人王五合单失败，保存数据异常！"});
    QCOMPARE(seqIds(fx, "select_status = 1"), (QList<int>{a1, a2}));
    QCOMPARE(fx.column("select parcel_quantity from order_waybill where select_status = 0"),
             QStringList{"5"});
}

void TestOrderMerge::failedDeleteRollsBackTheRun_data()
{
    QTest::addColumn<bool>("diskFull"); // else a trigger refuses the delete
    QTest::newRow("delete refused") << false;
    QTest::newRow("disk full") << true;
}

// When the run cannot be completed, none of it may stay: the merged rows must not remain beside
// their sources, and groups that had gone well until then must be reported as failed too.
void TestOrderMerge::failedDeleteRollsBackTheRun()
{
    QFETCH(bool, diskFull);
    DiskBudget::install(); // before the fixture opens its files
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QList<int> before;
    // Two receivers with two rows each, so that two groups stand to be lost together.
    for (const QString &name : {QStringLiteral("王五"), QStringLiteral("赵六")}) {
        before << addRow(fx, {{"re_contact", name}});
        before << addRow(fx, {{"re_contact", name}});
    }
    QVERIFY(!before.contains(-1));
    QSqlQuery q(fx.db()->userDatabase());
    if (diskFull) {
        // The log starts empty, so that the run needs room of its own.
        QVERIFY(q.exec("pragma wal_checkpoint(truncate)") && q.next());
        // The first column of the checkpoint's answer is its busy flag; 0 means that nothing
        // blocked it.
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // Set only now, because the seeding and the checkpoint need to write.
        DiskBudget::limitTo(0);
    } else {
        // The merged rows can be inserted under this trigger; the failure comes when the sources
        // are to be deleted, so the inserts have to be undone.
        QVERIFY(q.exec("create temp trigger keep_rows before delete on order_waybill "
                       "begin select raise(abort, 'kept'); end"));
    }

    const OrderMerge::MergeResult r = OrderMerge(fx.db()).merge(false);
    // Lifted before the first check, since a failing check returns at once and would leave the
    // limit in force for later tests.
    DiskBudget::lift();
    QCOMPARE(r.status, OrderMerge::MergeResult::Done);
    QVERIFY(!r.saved);
    QCOMPARE(r.mergedGroups, 0);
    QVERIFY(r.successLines.isEmpty());
    // Each group gets a failure line of its own, in the order the receivers were added.
    QCOMPARE(r.failureLines, (QStringList{"收件人王五合单失败，保存数据异常！",
                                          "收件人赵六合单失败，保存数据异常！"}));
    QVERIFY(r.text().startsWith("<h4>成功合单 0 个收件人"));
    // The result has to tell a full disk from another refusal, and only then does its text add the
    // disk message.
    QCOMPARE(r.diskFull, diskFull);
    QCOMPARE(r.text().contains(DatabaseOperator::diskFullText()), diskFull);
    // The same ids as before: the sources are back and no merged row is left over.
    QCOMPARE(seqIds(fx), before);
    QCOMPARE(fx.orderCount("select_status = 1"), 4);
    // The connection is usable afterwards (no transaction left open).
    QVERIFY(fx.db()->userDatabase().transaction());
    // The transaction was opened only to show that one can be, so it is dropped again.
    QVERIFY(fx.db()->userDatabase().rollback());
}

// Takes one merge through the page with three outcomes at once: a group that merges, a group over
// the limit and an order without a partner.
void TestOrderMerge::pageMergeShowsResult()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int a1 = addRow(fx, {{"re_contact", QStringLiteral("王五")}, {"parcel_quantity", 2}});
    const int a2 = addRow(fx, {{"re_contact", QStringLiteral("王五")}, {"parcel_quantity", 3}});
    // The name contains markup on purpose. The dialog shows HTML, so the name must come out as
    // typed and not turn the text bold. Its pieces, 150 + 158 = 308, are one over the limit.
    const int b1 = addRow(fx, {{"re_contact", QStringLiteral("赵六<b>")}, {"parcel_quantity", 150}});
    const int b2 = addRow(fx, {{"re_contact", QStringLiteral("赵六<b>")}, {"parcel_quantity", 158}});
    const int single = addRow(fx, {{"re_contact", QStringLiteral("孙七")}});
    QVERIFY(a1 > 0 && a2 > 0 && b1 > 0 && b2 > 0 && single > 0);

    // The font belongs to the whole application, so it is kept here and put back at the end.
    const QFont previousFont = QApplication::font();
    QFont font = previousFont;
    font.setPixelSize(14);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);

    GlobalData::instance()->setFeature(GlobalData::Feature_Merge, true);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1280, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The check-all box of the header, as the user ticks it.
    page.m_headerView->setChecked(true);
    // Check-all runs off the GUI thread; the merge would wait for it anyway.
    QTRY_VERIFY(page.checkAllRunner()->isSettled());
    QCOMPARE(fx.orderCount("select_status = 1"), 5);
    // In place before the click, because the dialog opens and is closed again while the click is
    // being handled.
    ResultDialogScope dialog;
    QTest::mouseClick(page.m_mergeButton, Qt::LeftButton);
    QCOMPARE(dialog.shown, 1);
    QCOMPARE(dialog.modality, Qt::WindowModal);
    QCOMPARE(dialog.editSize, QSize(600, 480));
    QCOMPARE(dialog.text,
             QString("成功合单 1 个收件人，合单信息已排列在最前。合单前如有选择增值服务，"
                     "合单后请重新配置!\n"
                     "1、收件人王五合单为1票5件\n"
                     "2、收件人赵六<b>合并订单失败，超过最大下单件数307件"));
    // The header box is cleared after the merge even though three rows are still checked.
    QVERIFY(!page.m_headerView->isChecked());
    // The rows not merged keep their marks; the merged order is unchecked.
    QCOMPARE(seqIds(fx, "select_status = 1"), (QList<int>{b1, b2, single}));
    // Five orders less the two merged ones plus the new one makes four, and the page's list must
    // already show the same number.
    QCOMPARE(fx.orderCount(), 4);
    QCOMPARE(page.model()->rowCount(), 4);

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    QVERIFY(!dialog.shot.isNull());
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(dialog.shot.save(dir + "/merge_result.png"));
    }
    QApplication::setFont(previousFont);
}

// The two refusals look different: too few unsubmitted orders gives a tooltip, while enough orders
// without a common receiver gives a message box. Neither may open the result dialog.
void TestOrderMerge::pageMergeRefusals()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    GlobalData::instance()->setFeature(GlobalData::Feature_Merge, true);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ResultDialogScope dialog;

    // These rows are added while the page is open and without a refresh, so the click has to go by
    // what the database holds.
    QVERIFY(addRow(fx) > 0);
    QVERIFY(addRow(fx, {{"order_status", 1}, {"waybill_no", "KX1"}}) > 0);
    QTest::mouseClick(page.m_mergeButton, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("请选择多条未提交订单进行合并！"));
    // Hidden so that the first refusal's tooltip is not still up during the second.
    QToolTip::hideText();

    // With another telephone number this makes two unsubmitted orders that do not belong together,
    // which moves the page on to the second refusal.
    QVERIFY(addRow(fx, {{"re_tel", "222"}}) > 0);
    // The answer is queued before the click because the box opens during it and would otherwise
    // wait for a user.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.m_mergeButton, Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{"合单结果|无可合并的订单！"});
    QCOMPARE(dialog.shown, 0);
    QCOMPARE(fx.orderCount(), 3);
    QCOMPARE(fx.orderCount("select_status = 1"), 3);
}

// Goes through every column of the table, so that each one is either copied, replaced, set to its
// default or left NULL.
void TestOrderMerge::copiedRowColumns()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    ClockScope clock;
    // A submitted, printed order with a value in every column.
    const QStringList all = [&fx] {
        // Read from the table itself, so a column added later is checked here without anyone
        // listing it.
        QStringList names;
        QSqlQuery q(fx.db()->userDatabase());
        q.exec("pragma table_info(order_waybill)");
        while (q.next())
            names << q.value(1).toString();
        return names;
    }();
    // Each column holds its own name plus "-v", so a value copied into the wrong column is noticed
    // at once.
    QVariantMap full;
    for (const QString &name : all) {
        if (name != "seq_id")
            full.insert(name, name + "-v");
    }
    // These three need real numbers: the copy picks its rows by check mark and order status, so a
    // text there would not do.
    full["select_status"] = 1;
    full["order_status"] = 3;
    full["print_status"] = 2;
    const int source = addRow(fx, full);
    // A second one without a cash-on-delivery amount.
    const int second = addRow(fx, {{"order_status", 1}, {"waybill_no", "KX2"},
                                   {"cod_fee", QVariant()}});
    // Not checked: not copied.
    const int unchecked = addRow(fx, {{"order_status", 1}, {"waybill_no", "KX3"},
                                      {"select_status", 0}});
    QVERIFY(source > 0 && second > 0 && unchecked > 0);

    const OrderMerge::CopyResult r = OrderMerge(fx.db()).copy();
    QCOMPARE(r.status, OrderMerge::CopyResult::Copied);
    QCOMPARE(r.count, 2);
    // Three rows were there, and the two checked ones were copied: 3 + 2 = 5.
    QCOMPARE(fx.orderCount(), 5);
    // The copies follow the rows that were there, in no set order.
    const QList<int> copyIds = seqIds(fx, "seq_id > " + QString::number(unchecked)
                                              + " and re_contact = 're_contact-v'");
    // The second source has the default receiver name, not "re_contact-v", which tells its copy
    // from the first one's.
    const QList<int> secondIds = seqIds(fx, "seq_id > " + QString::number(unchecked)
                                                + " and re_contact <> 're_contact-v'");
    QCOMPARE(copyIds.size(), 1);
    QCOMPARE(secondIds.size(), 1);
    const QVariantMap copy = rowOf(fx, copyIds.first());
    const QVariantMap src = rowOf(fx, source);

    const QStringList copied = OrderMerge::copyColumns();
    // Holds the number of copied columns, so adding a column to the copy or dropping one needs a
    // deliberate change here.
    QCOMPARE(copied.size(), 115);
    // Columns that get a new value in the copy. Both full addresses are expected to equal the
    // source's plain address columns, and the emptied ones must be empty strings, not NULL.
    const QMap<QString, QString> replaced{
        {"order_status", "0"},
        {"order_id", ""},
        {"create_time", "2026-12-11 14:05:09"},
        {"de_full_address", "de_address-v"},
        {"re_full_address", "re_address-v"},
        {"delivery_date", ""},
        {"delivery_time", ""},
    };
    // Not copied, yet not NULL either: a new row starts with 0 in these, whatever the source
    // holds.
    const QMap<QString, QString> defaults{
        {"select_status", "0"}, {"is_delivered", "0"}, {"is_timing_delivery", "0"},
        {"operation_status", "0"}};
    // The branches run from the special to the general. Replaced names and the two codes must be
    // caught before the copied list is asked, since their values are meant to differ from the
    // source.
    for (const QString &name : all) {
        if (name == "seq_id")
            continue;
        const QVariant value = copy.value(name);
        const QString what = name + "=" + value.toString();
        if (replaced.contains(name)) {
            QVERIFY2(!value.isNull() && value.toString() == replaced.value(name), qPrintable(what));
        } else if (name.compare("origin_code", Qt::CaseInsensitive) == 0
                   || name.compare("dest_code", Qt::CaseInsensitive) == 0) {
            // The origin and destination codes start out NULL in the copy, although the source has
            // both.
            QVERIFY2(value.isNull(), qPrintable(what));
        } else if (copied.contains(name)) {
            QVERIFY2(value == src.value(name), qPrintable(what));
        } else if (defaults.contains(name)) {
            QVERIFY2(value.toString() == defaults.value(name), qPrintable(what));
        } else {
            // Server, waybill, print and certificate data stay empty.
            QVERIFY2(value.isNull(), qPrintable(what));
        }
    }
    const QVariantMap secondCopy = rowOf(fx, secondIds.first());
    QVERIFY(!secondCopy.value("cod_fee").isNull());
    // The source's missing amount is NULL, but the copy stores an empty string, so NULL is not
    // carried over as it is.
    QCOMPARE(secondCopy.value("cod_fee").toString(), QString(""));
    QVERIFY(secondCopy.value("waybill_no").isNull());
    // The sources stay as they were.
    QCOMPARE(rowOf(fx, source), src);
}

// A single unsubmitted order among the checked ones stops the whole copy, even for the submitted
// orders beside it.
void TestOrderMerge::pageCopyRefusesUnsubmitted()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const int unsubmitted = addRow(fx);
    const int s1 = addRow(fx, {{"order_status", 1}, {"waybill_no", "KX1"}});
    const int s2 = addRow(fx, {{"order_status", 2}, {"waybill_no", "KX2"}});
    QVERIFY(unsubmitted > 0 && s1 > 0 && s2 > 0);

    QTest::mouseClick(page.m_copyButton, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("未提交订单请提交后再复制！"));
    QCOMPARE(fx.orderCount(), 3);
    // The refusal also takes the mark off the unsubmitted order, so another click would find only
    // submitted ones checked.
    QCOMPARE(seqIds(fx, "select_status = 1"), (QList<int>{s1, s2}));
    QVERIFY(shownBoxes().isEmpty());
    QToolTip::hideText();

    // Nothing checked at all.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 0"));
    // The slot is called directly here, without the button, and must refuse in the same quiet way.
    page.slot_copy_order_clicked();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("请选择订单！"));
    QCOMPARE(fx.orderCount(), 3);
}

// Copies two orders of different submitted statuses through the button and checks what the page
// does afterwards.
void TestOrderMerge::pageCopy()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(addRow(fx, {{"order_status", 1}, {"waybill_no", "KX1"}}) > 0);
    QVERIFY(addRow(fx, {{"order_status", 5}, {"waybill_no", "KX2"}}) > 0);
    // Started before the click so that the line written by the copy is caught.
    ClientLogCapture log;
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.m_copyButton, Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{"提示|2 条订单信息复制成功！"});
    QCOMPARE(fx.orderCount(), 4);
    // Neither the sources nor the copies stay checked, so a second click would not copy the same
    // orders again.
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QCOMPARE(fx.orderCount("order_status = 0 and waybill_no is null"), 2);
    // The page moves to its second status tile, whose list holds two rows, as many as there are
    // copies.
    QVERIFY(page.statusTiles().at(1)->selected);
    QCOMPARE(page.model()->rowCount(), 2);
    QVERIFY(log.contains("复制2条订单信息成功！"));
}

NQP_TEST_MAIN(TestOrderMerge)
#include "tst_ordermerge.moc"
