// Unsubmitted orders noted as sent without an answer: the notes, and which
// local row a searched order of the gateway takes the place of.
#include "support/DbTestSupport.h"

#include "database/OrderRecord.h"

#include <QSqlQuery>

namespace {

// An unsubmitted order; returns its seq_id.
int addUnsubmitted(DatabaseOperator *db, const QString &orderId, const QString &createTime)
{
    QSqlQuery query(db->userDatabase());
    query.prepare(QStringLiteral("insert into order_waybill (order_id, order_status, create_time, "
                                 "re_contact) values (?, '0', ?, '收件人')"));
    query.addBindValue(orderId);
    query.addBindValue(createTime);
    if (!query.exec())
        return -1;
    return query.lastInsertId().toInt();
}

// The gateway's form of an order this file sent: a waybill number, the order
// id and creation time sent, and the "temporaryId" when it kept one.
std::unique_ptr<OrderRecord> searched(const QString &waybill, const QString &orderId,
                                      const QString &createTime, const QString &serial)
{
    auto r = OrderRecord::createComplete();
    r->waybillNo = waybill;
    r->allWaybillNo = waybill;
    r->orderId = orderId;
    r->createTime = createTime;
    r->submitSerial = serial;
    r->submitCreateTime = createTime;
    r->orderStatus = QStringLiteral("1");
    return r;
}

QStringList unsubmitted(DatabaseOperator *db)
{
    QStringList rows;
    for (const QVariant &v :
         column(db->userDatabase(), QStringLiteral("select seq_id from order_waybill where "
                                                   "order_status = 0 order by seq_id")))
        rows << v.toString();
    return rows;
}

const QString kCreated = QStringLiteral("2026-12-10 10:00:00.125");

} // namespace

class TestSentOrders : public QObject
{
    Q_OBJECT

private slots:
    void notes();
    void searchReplacesTheRowThatSent_data();
    void searchReplacesTheRowThatSent();
    void eachRowAnswersOneOrder();
};

void TestSentOrders::notes()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    DatabaseOperator *db = f.db.get();
    const int a = addUnsubmitted(db, "A", kCreated);
    const int b = addUnsubmitted(db, "", kCreated);
    const int c = addUnsubmitted(db, "C", kCreated);
    QVERIFY(db->exec("update order_waybill set order_status = 1 where seq_id = ?", {c}));

    // Only unsubmitted rows are noted; twice is once.
    QVERIFY(db->markOrdersSent({a, b, c, 999}, "2026-12-10 10:01:00"));
    QVERIFY(db->markOrdersSent({a}, "2026-12-10 10:02:00"));
    QCOMPARE(db->ordersSentUnanswered({c, b, a, 999}), (QList<int>{b, a}));
    QCOMPARE(column(db->userDatabase(), "select count(*) from order_waybill_sent").value(0).toInt(),
             2);

    QVERIFY(db->clearOrdersSent({b}));
    QCOMPARE(db->ordersSentUnanswered({a, b}), QList<int>{a});
    // A noted row that is deleted takes its note along at the next sending.
    QVERIFY(db->exec("delete from order_waybill where seq_id = ?", {a}));
    QCOMPARE(db->ordersSentUnanswered({a}), QList<int>{});
    QVERIFY(db->markOrdersSent({b}, "2026-12-10 10:03:00"));
    QCOMPARE(column(db->userDatabase(), "select seq_id from order_waybill_sent"),
             QVariantList{b});
}

void TestSentOrders::searchReplacesTheRowThatSent_data()
{
    QTest::addColumn<QString>("orderId");    // of the local row and the gateway's order
    QTest::addColumn<bool>("noted");         // the row was sent without an answer
    QTest::addColumn<QString>("serial");     // "temporaryId" kept by the gateway; "row": the row's seq_id
    QTest::addColumn<QString>("searchedAt"); // the creation time the gateway brings back
    QTest::addColumn<bool>("replaced");

    QTest::newRow("key kept, no order id") << "" << true << "row" << kCreated << true;
    QTest::newRow("key kept, order id") << "K1" << true << "row" << kCreated << true;
    QTest::newRow("never sent, same order id") << "K1" << false << "" << kCreated << false;
    QTest::newRow("never sent, key and order id") << "K1" << false << "row" << kCreated << false;
    // Another client's order with this file's seq_id as its key.
    QTest::newRow("key of another client's row")
        << "" << true << "row" << "2026-12-11 09:30:00.125" << false;
    QTest::newRow("key in whole seconds") << "" << true << "row" << "2026-12-10 10:00:00" << true;
    QTest::newRow("key of another row") << "K1" << true << "77" << kCreated << false;
    QTest::newRow("no key, order id") << "K1" << true << "" << kCreated << true;
    QTest::newRow("no key, order id in whole seconds")
        << "K1" << true << "" << "2026-12-10 10:00:00" << true;
    // Order ids are the customer's own: another order of the same id.
    QTest::newRow("no key, order id, created at another time")
        << "K1" << true << "" << "2026-12-10 11:30:00.125" << false;
    QTest::newRow("no key, order id, no creation time") << "K1" << true << "" << "" << false;
    QTest::newRow("no key, no order id") << "" << true << "" << kCreated << false;
    QTest::newRow("no key, blank order id") << " " << true << "" << kCreated << false;
    QTest::newRow("key 0") << "K1" << true << "0" << kCreated << false;
}

void TestSentOrders::searchReplacesTheRowThatSent()
{
    QFETCH(QString, orderId);
    QFETCH(bool, noted);
    QFETCH(QString, serial);
    QFETCH(QString, searchedAt);
    QFETCH(bool, replaced);

    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    DatabaseOperator *db = f.db.get();
    const int other = addUnsubmitted(db, "", kCreated); // never sent
    const int row = addUnsubmitted(db, orderId, kCreated);
    QVERIFY(row > other);
    if (noted)
        QVERIFY(db->markOrdersSent({row}, "2026-12-10 10:01:00"));
    auto order = searched("KX0000001000", orderId, searchedAt,
                          serial == "row" ? QString::number(row) : serial);
    QVector<OrderRecord *> records{order.get()};
    QVERIFY(db->replaceSubmittedOrders(records, nullptr));

    QStringList left{QString::number(other)};
    if (!replaced)
        left << QString::number(row);
    QCOMPARE(unsubmitted(db), left);
    QCOMPARE(column(db->userDatabase(),
                    "select waybill_no from order_waybill where order_status > 0"),
             QVariantList{"KX0000001000"});
    QCOMPARE(db->ordersSentUnanswered({row}).isEmpty(), replaced || !noted);
}

// Two rows of one order id, both sent without an answer, and one order found:
// one row goes, the one created when the order was. Another order of the same
// id, created at another time, takes no row: the first keeps its note.
void TestSentOrders::eachRowAnswersOneOrder()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    DatabaseOperator *db = f.db.get();
    const int first = addUnsubmitted(db, "K1", "2026-12-10 09:00:00.000");
    const int second = addUnsubmitted(db, "K1", kCreated);
    QVERIFY(db->markOrdersSent({first, second}, "2026-12-10 10:01:00"));
    auto order = searched("KX0000001000", "K1", kCreated, QString());
    QVector<OrderRecord *> records{order.get()};
    QVERIFY(db->replaceSubmittedOrders(records, nullptr));
    QCOMPARE(unsubmitted(db), QStringList{QString::number(first)});

    // Found again with two more waybills of the same order id and time: the
    // row created at 09:00 is none of theirs.
    auto again = searched("KX0000001000", "K1", kCreated, QString());
    auto twin = searched("KX0000001001", "K1", kCreated, QString());
    auto third = searched("KX0000001002", "K1", kCreated, QString());
    QVector<OrderRecord *> all{again.get(), twin.get(), third.get()};
    QVERIFY(db->replaceSubmittedOrders(all, nullptr));
    QCOMPARE(unsubmitted(db), QStringList{QString::number(first)});
    QCOMPARE(db->ordersSentUnanswered({first}), QList<int>{first});
    QCOMPARE(column(db->userDatabase(), "select count(*) from order_waybill").value(0).toInt(), 4);

    // Its own order, created at 09:00, takes it.
    auto own = searched("KX0000001003", "K1", "2026-12-10 09:00:00.000", QString());
    QVector<OrderRecord *> withOwn{again.get(), twin.get(), third.get(), own.get()};
    QVERIFY(db->replaceSubmittedOrders(withOwn, nullptr));
    QCOMPARE(unsubmitted(db), QStringList{});
    QCOMPARE(column(db->userDatabase(), "select count(*) from order_waybill").value(0).toInt(), 4);
}

NQP_TEST_MAIN(TestSentOrders)
#include "tst_sentorders.moc"
