// The order lists' model: one page of order_waybill under a typed condition,
// on a real encrypted file, checked by QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlRecord>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "print/SqlTableModel.h"

// Builds one table of seven orders and moves a single model over it page by page, so each step
// relies on the selections before it, and so does the count of signals.
class TestSqlTableModel : public QObject
{
    Q_OBJECT

private slots:
    void pagesUnderACondition();
};

void TestSqlTableModel::pagesUnderACondition()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // W0 to W2 have status "0" and the rest "1"; W5 alone has the receiver with a quote. The days
    // run from 01 to 07, so a higher number is a newer order.
    for (int i = 0; i < 7; ++i)
        QVERIFY(fx.addOrder(QStringLiteral("W%1").arg(i), i < 3 ? "0" : "1",
                            i == 5 ? "O'Brien" : "张三", 0,
                            QStringLiteral("2026-12-0%1 10:00:00.000").arg(i + 1))
                > 0);
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where waybill_no = 'W4'"));

    SqlTableModel model(nullptr, fx.db()->userDatabase());
    // The tester watches the model from here on and reports a broken model rule as a failure of
    // this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.tableName(), QStringLiteral("order_waybill"));
    QCOMPARE(model.editStrategy(), QSqlTableModel::OnManualSubmit);
    QSignalSpy changed(&model, &SqlTableModel::sort_filter_changed);

    auto numbers = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.record(row).value("waybill_no").toString();
        return out;
    };
    // Unsubmitted first, then the newest.
    QVERIFY(model.selectPage({}, 3, 0));
    QCOMPARE(numbers(), (QStringList{"W2", "W1", "W0"}));
    // The offset of 3 skips W2, W1 and W0, so the page starts with the newest submitted order.
    QVERIFY(model.selectPage({}, 3, 3));
    QCOMPARE(numbers(), (QStringList{"W6", "W5", "W4"}));
    // Row 2 of this page is W4, the order marked above.
    QVERIFY(model.isRowChecked(2));
    QVERIFY(!model.isRowChecked(0));
    QVERIFY(model.index(0, 0).data().isNull()); // the check column shows its picture only
    QCOMPARE(model.index(0, model.record().indexOf("waybill_no")).data().toString(),
             QStringLiteral("W6"));

    // A typed text with a quote stays a value.
    const DatabaseOperator::ListCondition byName{QStringLiteral("re_contact = ?"),
                                                 {QStringLiteral("O'Brien")}};
    QVERIFY(model.selectPage(byName, 20, 0));
    QCOMPARE(numbers(), QStringList{"W5"});
    QCOMPARE(model.condition(), byName);
    // Three calls of selectPage() so far, one signal for each.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("re_contact = ?"));
    QVERIFY(model.select()); // again, with the kept condition
    QCOMPARE(numbers(), QStringList{"W5"});
}

NQP_TEST_MAIN(TestSqlTableModel)
#include "tst_sqltablemodel.moc"
