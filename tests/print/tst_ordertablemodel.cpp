// The order table model on a real encrypted order_waybill: the texts a clerk
// reads, the other roles, the check column, paging under a typed condition and
// the ORDER BY rewrite of a header click, all under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QIcon>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "print/SqlTableModel.h"

using Condition = DatabaseOperator::ListCondition;

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// starts with a fresh database holding three orders. A test changes the table with setColumns(),
// loads it with selectPage() or select(), and then asks the model. Changes made after the load are
// not seen until the next one.
class TestOrderTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void displayTexts_data();
    void displayTexts();
    void otherRoles();
    void checkColumn();
    void pagesUnderACondition();
    void sortRewritesOnlyTheOrder();
    void sortWithoutOrderDoesNothing();
    void headerAndFlags();

private:
    // Sets the given columns of the row with the seq_id, values bound.
    bool setColumns(int seqId, const QVariantMap &values);
    QStringList numbers(const SqlTableModel &model) const;

    // The order of these members matters: they are destroyed from the bottom up, so the tester
    // goes before the model it watches, and the model before the fixture whose database it reads.
    std::unique_ptr<DeliveryFixture> m_fx;
    std::unique_ptr<SqlTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The seq_id values in insertion order, so m_ids.at(i) is order KXi. On a page sorted newest
    // first the order is reversed: m_ids.at(2) is row 0 and m_ids.at(0) is row 2.
    QList<int> m_ids;
};

void TestOrderTableModel::init()
{
    cleanup(); // a failed init leaves its parts behind
    m_fx = std::make_unique<DeliveryFixture>(false);
    QVERIFY(m_fx->isValid());
    m_ids.clear();
    // Each order is one day newer than the one before, from 2026-12-01 to 2026-12-03, so sorting
    // by create_time gives one definite order.
    for (int i = 0; i < 3; ++i) {
        const int id = m_fx->addOrder(QStringLiteral("KX%1").arg(i), QStringLiteral("0"),
                                      QStringLiteral("张三"), 0,
                                      QStringLiteral("2026-12-0%1 10:00:00.000").arg(i + 1));
        QVERIFY(id > 0);
        m_ids << id;
    }
    m_model = std::make_unique<SqlTableModel>(nullptr, m_fx->db()->userDatabase());
    // With manual submit an edited cell stays in the model's buffer until submitAll().
    // checkColumn() relies on this when it expects a dirty model after an edit.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QStringLiteral("order_waybill"));
    // From here on the tester checks the model's signals and indexes at every change and reports
    // an inconsistency as a failure of the running test.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestOrderTableModel::cleanup()
{
    // Dependents go first: the tester points to the model, and the model uses the fixture's
    // database connection.
    m_tester.reset();
    m_model.reset();
    m_fx.reset();
    // This list is global and displayTexts() fills it, so it would otherwise carry over into the
    // next test.
    grabBusinessTypes.clear();
}

// Runs one update per column. The column name has to go into the SQL text because only values can
// be bound. It stops at the first failure and returns false, with the columns before it already
// changed. A null QVariant is stored as NULL.
bool TestOrderTableModel::setColumns(int seqId, const QVariantMap &values)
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

// Names the loaded rows from top to bottom by their waybill number, so a single comparison checks
// both which rows a page holds and their order.
QStringList TestOrderTableModel::numbers(const SqlTableModel &model) const
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.record(row).value(QStringLiteral("waybill_no")).toString();
    return out;
}

// Each case writes its values into KX1, sets the page fields and compares the text of one column.
// An empty map leaves the order as init() made it.
void TestOrderTableModel::displayTexts_data()
{
    QTest::addColumn<QVariantMap>("values"); // columns of the middle row (KX1)
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shown");

    // An invalid QVariant is bound as SQL NULL, which is how the NULL cases below get their value.
    const QVariant null;
    using row = QVariantMap;
    // Rows are ordered newest first: KX1 is row 1 of its page.
    QTest::newRow("number, page 3 of 20") << QVariantMap() << 3 << 20 << "seq_id"
                                          << "42";
    // Both number cases fit (page - 1) * size + row + 1 with row 1: (3 - 1) * 20 + 2 = 42, and
    // with both fields 0, (0 - 1) * 0 + 2 = 2.
    QTest::newRow("number, page fields 0") << QVariantMap() << 0 << 0 << "seq_id"
                                           << "2";
    QTest::newRow("status 0") << row({{"order_status", 0}}) << 1 << 20 << "order_status"
                              << "未提交";
    QTest::newRow("status 7") << row({{"order_status", 7}}) << 1 << 20 << "order_status"
                              << "已撤销";
    QTest::newRow("status 5") << row({{"order_status", 5}}) << 1 << 20 << "order_status"
                              << "已签收";
    // NULL and a text that is no number both read as status 0 and show its text, while the unknown
    // number 9 below is shown as the bare number.
    QTest::newRow("status NULL") << row({{"order_status", null}}) << 1 << 20 << "order_status"
                                 << "未提交";
    QTest::newRow("status text") << row({{"order_status", "abc"}}) << 1 << 20 << "order_status"
                                 << "未提交";
    QTest::newRow("status 9") << row({{"order_status", 9}}) << 1 << 20 << "order_status"
                              << "9";
    QTest::newRow("source NULL") << row({{"order_source", null}}) << 1 << 20 << "order_source"
                                 << "手工新建";
    QTest::newRow("source 1") << row({{"order_source", 1}}) << 1 << 20 << "order_source"
                              << "批量导入";
    // The print count is shown as a plain number, and NULL counts as 0.
    QTest::newRow("prints NULL") << row({{"print_status", null}}) << 1 << 20 << "print_status"
                                 << "0";
    QTest::newRow("prints 3") << row({{"print_status", 3}}) << 1 << 20 << "print_status"
                              << "3";
    QTest::newRow("pay 1") << row({{"pay_method", "1"}}) << 1 << 20 << "pay_method"
                           << "寄付月结";
    QTest::newRow("pay 3") << row({{"pay_method", "3"}}) << 1 << 20 << "pay_method"
                           << "到付现结";
    QTest::newRow("pay 4") << row({{"pay_method", "4"}}) << 1 << 20 << "pay_method"
                           << "第三方月结";
    // An unknown payment code is shown as stored, and an empty one stays empty instead of falling
    // back to a default as the status does.
    QTest::newRow("pay 5") << row({{"pay_method", "5"}}) << 1 << 20 << "pay_method"
                           << "5";
    QTest::newRow("pay empty") << row({{"pay_method", ""}}) << 1 << 20 << "pay_method"
                               << "";
    // The same type 1 has two names because waybill_order_flow picks the list: flow 0 takes
    // grabBusinessTypes, flow 2 the international types. displayTexts() gives key 1 a different
    // name in each, so a mix-up shows.
    QTest::newRow("type, mainland")
        << row({{"express_type", 1}, {"waybill_order_flow", 0}}) << 1 << 20 << "express_type"
        << "凌途标快";
    QTest::newRow("type, international")
        << row({{"express_type", 1}, {"waybill_order_flow", 2}}) << 1 << 20 << "express_type"
        << "国际标快";
    // A type that the list lacks gives an empty text, unlike an unknown status, which shows its
    // number.
    QTest::newRow("type unknown") << row({{"express_type", 77}, {"waybill_order_flow", 0}}) << 1
                                  << 20 << "express_type"
                                  << "";
    // For insurance the value 2 also means yes. The two-person and kej columns below differ: there
    // 2 means no and 1 means yes.
    QTest::newRow("insure 2") << row({{"is_insure", 2}}) << 1 << 20 << "is_insure"
                              << "是";
    QTest::newRow("insure 0") << row({{"is_insure", 0}}) << 1 << 20 << "is_insure"
                              << "否";
    QTest::newRow("fresh 1") << row({{"is_freshService", 1}}) << 1 << 20 << "is_freshService"
                             << "是";
    QTest::newRow("two persons 2")
        << row({{"is_double_delivery", 2}}) << 1 << 20 << "is_double_delivery"
        << "否";
    QTest::newRow("two persons 1")
        << row({{"is_double_delivery", 1}}) << 1 << 20 << "is_double_delivery"
        << "是";
    QTest::newRow("kej 2") << row({{"is_kej_server", 2}}) << 1 << 20 << "is_kej_server"
                           << "否";
    QTest::newRow("kej plus 1") << row({{"is_kej_plus_server", 1}}) << 1 << 20
                                << "is_kej_plus_server"
                                << "是";
    // Fees are shown with two decimals and rounded, so 3.456 becomes 3.46. Letters and NULL become
    // 0.00 and not an empty cell.
    QTest::newRow("insure fee 12.5") << row({{"insure_fee", 12.5}}) << 1 << 20 << "insure_fee"
                                     << "12.50";
    QTest::newRow("insure fee 3.456") << row({{"insure_fee", 3.456}}) << 1 << 20 << "insure_fee"
                                      << "3.46";
    QTest::newRow("insure fee letters") << row({{"insure_fee", "abc"}}) << 1 << 20 << "insure_fee"
                                        << "0.00";
    QTest::newRow("cod fee NULL") << row({{"cod_fee", null}}) << 1 << 20 << "cod_fee"
                                  << "0.00";
    QTest::newRow("overweight fee 7") << row({{"overweight_fee", 7}}) << 1 << 20 << "overweight_fee"
                                      << "7.00";
    // The column holds a list of name-amount items separated by commas, and the amount of the
    // first item is shown. A value without a comma gives an empty text, even when it is a number.
    QTest::newRow("freight, two items")
        << row({{"freight_fee", "freightFee-12.5,insureFee-3"}}) << 1 << 20 << "freight_fee"
        << "12.5";
    QTest::newRow("freight, no comma") << row({{"freight_fee", "12.5"}}) << 1 << 20 << "freight_fee"
                                       << "";
    // This column shows no text whatever its number: the stored 3 must not appear.
    QTest::newRow("operation column")
        << row({{"operation_status", 3}}) << 1 << 20 << "operation_status"
        << "";
    QTest::newRow("other column as stored")
        << row({{"re_contact", "李四"}}) << 1 << 20 << "re_contact"
        << "李四";
    QTest::newRow("check column as stored")
        << row({{"select_status", 1}}) << 1 << 20 << "select_status"
        << "1";
}

// The type lists and the row are prepared before the page is loaded, then the text of row 1 is
// compared with the expected one.
void TestOrderTableModel::displayTexts()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, page);
    QFETCH(int, size);
    QFETCH(QString, column);
    QFETCH(QString, shown);

    grabBusinessTypes = {{1, QStringLiteral("凌途标快")}, {2, QStringLiteral("特快")}};
    GlobalData::instance()->internationalBusinessTypes = {{1, QStringLiteral("国际标快")}};
    QVERIFY(setColumns(m_ids.at(1), values));
    // These two fields only feed the row number. The page that is read is the first 20 rows in
    // every case, so "page 3 of 20" still finds the three orders.
    m_model->currentPage = page;
    m_model->pageSize = size;
    QVERIFY(m_model->selectPage({}, 20, 0, QStringLiteral("create_time DESC")));
    // Makes sure that row 1 really is KX1, the order that was changed.
    QCOMPARE(numbers(*m_model), (QStringList{"KX2", "KX1", "KX0"}));
    const int c = m_model->record().indexOf(column);
    // An unknown column name gives -1 and then an invalid index with empty data, so without this
    // check the cases that expect an empty text would pass for a misspelt column.
    QVERIFY(c >= 0);
    QCOMPARE(m_model->index(1, c).data(Qt::DisplayRole).toString(), shown);
}

// The three orders are set up as three different cases and read newest first: row 0 is KX2, row 1
// is KX1 and row 2 is KX0.
void TestOrderTableModel::otherRoles()
{
    GlobalData::instance()->setHigherExpressTypes({31});
    QVERIFY(setColumns(m_ids.at(2), {{"express_type", 31}}));
    QVERIFY(setColumns(m_ids.at(1), {{"express_type", 31}, {"waybill_no", ""}}));
    QVERIFY(setColumns(m_ids.at(0), {{"express_type", 2}}));
    QVERIFY(setColumns(m_ids.at(2), {{"operation_msg", "收件人电话错误"}}));
    QVERIFY(setColumns(m_ids.at(0), {{"operation_msg", "成功"}, {"order_status", 1}}));
    QVERIFY(m_model->selectPage({}, 20, 0, QStringLiteral("create_time DESC")));
    const int waybill = m_model->record().indexOf("waybill_no");
    const int message = m_model->record().indexOf("operation_msg");

    // The rail icon: a high-speed-rail type with a waybill number only.
    const QIcon icon = m_model->index(0, waybill).data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!icon.isNull());
    // A QIcon made from a file name is not null even when the file cannot be read, so only a
    // pixmap proves that there is a picture.
    QVERIFY(!icon.pixmap(16, 16).isNull());
    QVERIFY(m_model->index(1, waybill).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(m_model->index(2, waybill).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The failure message of an unsubmitted order is red; "成功" of a
    // submitted one and an empty message are not.
    QCOMPARE(m_model->index(0, message).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // No colour at all is expected here, which leaves the choice to the view's palette.
    QVERIFY(!m_model->index(1, message).data(Qt::ForegroundRole).isValid());
    QVERIFY(!m_model->index(2, message).data(Qt::ForegroundRole).isValid());

    for (int c : {0, 1, 9, 146})
        QCOMPARE(m_model->index(0, c).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(m_model->index(0, 0).data(Qt::UserRole), QVariant(false));
    // EditRole gives the stored value, not the shown text.
    QCOMPARE(m_model->index(0, 4).data(Qt::EditRole).toInt(), 0);
    QVERIFY(!m_model->index(-1, 4).data().isValid());
}

// Two things are kept apart here: a click on the check box is recorded in checkedRows, while
// isRowChecked() follows select_status in the model. CheckStateRole and UserRole reach the first,
// EditRole the second.
void TestOrderTableModel::checkColumn()
{
    QVERIFY(setColumns(m_ids.at(1), {{"select_status", 1}}));
    QVERIFY(m_model->selectPage({}, 20, 0, QStringLiteral("create_time DESC")));
    QVERIFY(!m_model->isRowChecked(0));
    QVERIFY(m_model->isRowChecked(1));

    // Created after the page is loaded, so it counts only the signals of setData().
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    const QModelIndex first = m_model->index(0, 0);
    QVERIFY(m_model->setData(first, 0, Qt::CheckStateRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), first);
    QCOMPARE(m_model->checkedRows.value(0), true); // the negation of the unchecked row
    QVERIFY(m_model->setData(m_model->index(1, 0), true, Qt::UserRole));
    QCOMPARE(m_model->checkedRows.value(1), false);
    // select_status itself is untouched, in the model and in the file.
    QVERIFY(!m_model->isRowChecked(0));
    QVERIFY(m_model->isRowChecked(1));
    // A click must not enter the edit buffer, or a later submitAll() would write it to the table.
    QVERIFY(!m_model->isDirty());
    QCOMPARE(m_fx->orderCount(QStringLiteral("select_status = 1")), 1);

    // EditRole on column 0 edits the buffer like any cell.
    QVERIFY(m_model->setData(first, 1, Qt::EditRole));
    // The value 1 has not been submitted yet, so isRowChecked() must be reading the edit buffer
    // and not the file.
    QVERIFY(m_model->isRowChecked(0));
    QVERIFY(m_model->isDirty());
    QVERIFY(!m_model->setData(QModelIndex(), 1, Qt::CheckStateRole));
}

// Adds KX3 and KX4 with status 0 and KX5 and KX6 with status 1, then pages through all seven. By
// status and then newest first, the whole list is KX4, KX3, KX2, KX1, KX0, KX6, KX5.
void TestOrderTableModel::pagesUnderACondition()
{
    for (int i = 3; i < 7; ++i)
        QVERIFY(m_fx->addOrder(QStringLiteral("KX%1").arg(i), i < 5 ? "0" : "1",
                               i == 5 ? "O'Brien" : "张三", 0,
                               QStringLiteral("2026-12-0%1 10:00:00.000").arg(i + 1))
                > 0);
    // Unsubmitted first, then the newest.
    QVERIFY(m_model->selectPage({}, 3, 0)); // a new model orders by defaultOrderBy()
    QCOMPARE(numbers(*m_model), (QStringList{"KX4", "KX3", "KX2"}));
    // Offset 3 skips KX4, KX3 and KX2. The window runs on into status 1, whose newest order is
    // KX6.
    QVERIFY(m_model->selectPage({}, 3, 3));
    QCOMPARE(numbers(*m_model), (QStringList{"KX1", "KX0", "KX6"}));
    // An empty condition is written as "1 = 1", so the text in front of ORDER BY is a valid term
    // in either case.
    QCOMPARE(m_model->pageFilter(),
             QStringLiteral("1 = 1 ORDER BY order_status ASC, create_time DESC limit 3 offset 3"));

    // A typed text with a quote stays a bound value.
    const Condition byName{QStringLiteral("re_contact = ?"), {QStringLiteral("O'Brien")}};
    QVERIFY(m_model->selectPage(byName, 20, 0));
    QCOMPARE(numbers(*m_model), QStringList{"KX5"});
    QCOMPARE(m_model->condition(), byName);
    QVERIFY(m_model->select()); // again, with the kept query
    QCOMPARE(numbers(*m_model), QStringList{"KX5"});

    // A condition with "or" stays one term: the window applies to all of it.
    const Condition either{QStringLiteral("order_status = ? or re_contact = ?"),
                           {1, QStringLiteral("nobody")}};
    // Status 1 matches KX6 and KX5, newest first, and nobody matches the name. Limit 1 with offset
    // 1 therefore leaves KX5.
    QVERIFY(m_model->selectPage(either, 1, 1));
    QCOMPARE(numbers(*m_model), QStringList{"KX5"});
}

// Adds 42 orders, W03 to W44. The number is padded to two digits so that sorting it as text gives
// the numeric order, and it also serves as the minute of the creation time.
void TestOrderTableModel::sortRewritesOnlyTheOrder()
{
    for (int i = 3; i < 45; ++i)
        QVERIFY(m_fx->addOrder(
                    QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')), "0",
                    QStringLiteral("ORDER BY 张三"), 0,
                    QStringLiteral("2026-11-01 10:%1:00.000").arg(i, 2, 10, QLatin1Char('0')))
                > 0);
    // The condition holds the separators as text: a rewrite must not touch it.
    const Condition byName{QStringLiteral("re_contact = ? or re_contact like '% ORDER BY %'"),
                           {QStringLiteral("ORDER BY 张三")}};
    // 42 orders match, so a page of 20 from offset 40 holds the last two.
    QVERIFY(m_model->selectPage(byName, 20, 40, SqlTableModel::defaultOrderBy()));
    QCOMPARE(m_model->rowCount(), 2);
    QSignalSpy changed(m_model.get(), &SqlTableModel::sort_filter_changed);

    m_model->sort(m_model->record().indexOf("waybill_no"), Qt::AscendingOrder);
    QCOMPARE(changed.count(), 1);
    // Ascending from W03, offset 40 lands on W43, with W44 after it.
    QCOMPARE(numbers(*m_model), (QStringList{"W43", "W44"}));

    m_model->sort(m_model->record().indexOf("waybill_no"), Qt::DescendingOrder);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("waybill_no DESC "));
    QCOMPARE(changed.last().at(1).toInt(), 0);
    QCOMPARE(m_model->sortClause, QStringLiteral("waybill_no DESC "));
    // The condition is put in brackets with its "or" intact, and only the text between the real
    // ORDER BY and the limit is replaced. The double space before limit comes from the space that
    // ends the sort clause.
    QCOMPARE(m_model->pageFilter(),
             QStringLiteral("(re_contact = ? or re_contact like '% ORDER BY %') ORDER BY "
                            "waybill_no DESC  limit 20 offset 40"));
    QCOMPARE(m_model->condition(), byName);
    // The window kept its place: rows 41 and 42 of all 42, by number downwards.
    QCOMPARE(numbers(*m_model), (QStringList{"W04", "W03"}));
}

// sort() replaces an existing ORDER BY. It is tried where there is none to replace: after a plain
// select() and on a page without an order. The spy spans both attempts.
void TestOrderTableModel::sortWithoutOrderDoesNothing()
{
    QSignalSpy changed(m_model.get(), &SqlTableModel::sort_filter_changed);
    QVERIFY(m_model->select()); // the whole table, no page query
    m_model->sort(4, Qt::AscendingOrder);
    // An empty text turns the ordering off. Leaving the argument out, as pagesUnderACondition()
    // does, gives the default order instead.
    QVERIFY(m_model->selectPage({}, 20, 0, QString(""))); // a page without ORDER BY
    // SQL promises no row order without ORDER BY, so the rows are compared with what was loaded
    // before and not with a fixed list.
    const QStringList before = numbers(*m_model);
    m_model->sort(9, Qt::DescendingOrder);
    QCOMPARE(changed.count(), 0);
    QVERIFY(m_model->sortClause.isEmpty());
    QCOMPARE(numbers(*m_model), before);
    QVERIFY(!m_model->pageFilter().contains("ORDER BY"));
}

// Covers the model on its own, without a view that sets captions, so a column header is still the
// plain field name.
void TestOrderTableModel::headerAndFlags()
{
    QVERIFY(m_model->select());
    m_model->headerBase = 40;
    // The row header is headerBase plus the section, with no extra 1: 40 + 2 = 42.
    QCOMPARE(m_model->headerData(2, Qt::Vertical).toInt(), 42);
    QCOMPARE(m_model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("waybill_no"));
    QCOMPARE(m_model->flags(m_model->index(0, 3)),
             Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QCOMPARE(m_model->flags(QModelIndex()), Qt::NoItemFlags);
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below for
// the slots to be found and linked.
NQP_TEST_MAIN(TestOrderTableModel)
#include "tst_ordertablemodel.moc"
