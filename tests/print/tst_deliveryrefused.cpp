// The delivery page's operations while the user's file refuses the write:
// held by another connection's write transaction past the busy time-out, or
// answering as a file that cannot be written. Each tells the clerk why in
// the clerk's words (the file is in use, the file cannot be written), never
// a generic text and never the store's own English; nothing of the refused
// write is kept.
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/WriteLockHolder.h"

#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "database/SlicedDelete.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/OrderMerge.h"
#include "print/PrintCountUpload.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/SubmitWriteBack.h"
#include "printer/PrintCountBatch.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

enum Refusal { Busy, ReadOnly };
// What the clerk does: 删除 of the checked orders, the box that checks every
// row, 合单, and the write-back of a submission's reply; and the sliced
// delete under the first on the page's own thread.
enum Path { Delete, CheckAll, Merge, WriteBack, SlicedRun };

QStringList shownTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

bool queryOnly(DatabaseOperator *db, bool on)
{
    QSqlQuery query(db->userDatabase());
    return query.exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 1 : 0));
}

// count checked unsubmitted orders, two to each receiver (so that 合单 has
// groups to store).
bool seedOrders(DeliveryFixture &fx, int count)
{
    return fx.db()->exec(QStringLiteral(
                             "with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < %1) insert into order_waybill (order_id, order_status, "
                             "select_status, waybill_order_flow, de_contact, de_tel, de_address, "
                             "de_full_address, re_contact, re_tel, re_address, re_full_address, "
                             "pay_method, customer_code, express_type, parcel_quantity, "
                             "item_name) select 'D' || i, '0', 1, 0, '李四', '13800000000', "
                             "'科技园1号', '广东省深圳市南山区科技园1号', '收件人' || (i / 2), "
                             "'13900000000', '建国路2号', '北京市朝阳区建国路2号', '1', "
                             "'7551234567', 2, 1, '书' from n")
                             .arg(count));
}

QJsonObject acceptedReply(int orders)
{
    QJsonArray accepted;
    for (int i = 1; i <= orders; ++i)
        accepted << QJsonObject{{"temporaryId", QString::number(i)},
                                {"waybillNo", QStringLiteral("KX000000300%1").arg(i)},
                                {"orderId", QStringLiteral("K%1").arg(i, 4, 10, QChar('0'))},
                                {"orderType", 0},
                                {"orderStatus", 1}};
    return {{"success", true}, {"obj", QJsonObject{{"f30Bos", accepted}}}};
}

// Runs a print-count upload as a page does: begin(), then each batch on a
// post until the upload is finished. Its result.
bool runUpload(PrintCountUpload &upload)
{
    if (!upload.begin())
        return upload.result();
    QObject context;
    bool more = true;
    while (more) {
        bool replied = false;
        upload.sendCurrent(&context, [&](bool next) {
            replied = true;
            more = next;
        });
        if (!QTest::qWaitFor([&] { return replied; }, 60000))
            return false;
    }
    return upload.isFinished() && upload.result();
}

} // namespace

class TestDeliveryRefused : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> fx;

private slots:
    void init()
    {
        // The print counts go to the sandbox gateway.
        fx = std::make_unique<DeliveryFixture>(
            QByteArray(QTest::currentTestFunction()) == "printCountTakeOffTellsTheFileHeld");
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
    }

    void cleanup()
    {
        if (fx)
            queryOnly(fx->db(), false);
        DialogAnswers::clear();
        fx.reset();
    }

    void toldWhyInTheClerksWords_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("refusal");
        // The page's delete and check-all write on threads of their own,
        // whose connections the read-only switch of this one does not reach.
        QTest::newRow("delete, file held") << int(Delete) << int(Busy);
        QTest::newRow("check-all, file held") << int(CheckAll) << int(Busy);
        QTest::newRow("merge, file held") << int(Merge) << int(Busy);
        QTest::newRow("merge, read-only file") << int(Merge) << int(ReadOnly);
        QTest::newRow("write-back, file held") << int(WriteBack) << int(Busy);
        QTest::newRow("write-back, read-only file") << int(WriteBack) << int(ReadOnly);
        QTest::newRow("sliced delete, read-only file") << int(SlicedRun) << int(ReadOnly);
    }

    void toldWhyInTheClerksWords()
    {
        QFETCH(int, path);
        QFETCH(int, refusal);
        constexpr int kOrders = 6;
        QVERIFY(seedOrders(*fx, kOrders));
        if (path == WriteBack)
            QVERIFY(fx->db()->markOrdersSent({1, 2, 3}, QStringLiteral("2026-12-10 10:00:01")));
        QWidget mainWindow;
        std::unique_ptr<PrintTheDelivery> page;
        if (path == Delete || path == CheckAll) {
            page = std::make_unique<PrintTheDelivery>(fx->db(), &mainWindow);
            QVERIFY(QTest::qWaitFor([&] { return page->checkAllRunner()->isSettled(); }, 15000));
            // Checked once the page is built (which takes the marks of the
            // last session off); for the check-all, none is.
            QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = ?"),
                                   {path == Delete ? 1 : 0}));
            page->refreshStatusCounters();
        }
        const QStringList before =
            fx->column(QStringLiteral("select seq_id || ':' || select_status || ':' || "
                                      "ifnull(waybill_no, '') from order_waybill order by seq_id"));

        QString told;
        {
            WriteLockHolder holder(fx->db());
            if (refusal == Busy) {
                holder.start();
                QVERIFY(QTest::qWaitFor([&] { return holder.holding(); }, 30000));
            } else {
                QVERIFY(queryOnly(fx->db(), true));
            }
            switch (path) {
            case Delete:
                DialogAnswers::queueMessageBox(1); // 确定删除
                DialogAnswers::queueMessageBox(0);
                page->slot_orderDeleteClicked();
                QVERIFY2(QTest::qWaitFor([&] { return shownTexts().size() == 2; }, 60000),
                         qPrintable(shownTexts().join('|')));
                QVERIFY(QTest::qWaitFor([&] { return page->orderJobs()->isSettled(); }, 15000));
                told = shownTexts().at(1);
                QVERIFY2(told.startsWith(
                             QStringLiteral("删除未全部完成：已删除0条订单，其余%1条订单未删除，"
                                            "仍为选中状态。\n")
                                 .arg(kOrders)),
                         qPrintable(told));
                break;
            case CheckAll:
                DialogAnswers::queueMessageBox(0);
                page->m_headerView->setChecked(true); // the clerk's click on the box
                QVERIFY(QTest::qWaitFor([&] { return page->checkAllRunner()->isSettled(); },
                                        60000));
                QCOMPARE(shownTexts().size(), 1);
                told = shownTexts().first();
                break;
            case Merge: {
                const OrderMerge::MergeResult result = OrderMerge(fx->db()).merge(false);
                QCOMPARE(result.status, OrderMerge::MergeResult::Done);
                QVERIFY(!result.saved);
                told = result.text();
                break;
            }
            case WriteBack: {
                const SubmitWriteBack::Result result = SubmitWriteBack::apply(
                    *fx->db(), acceptedReply(3), {1, 2, 3}, {}, OrderMaskFlags());
                // Each accepted order's row refused: none stored, all kept
                // unsubmitted to be searched for.
                QVERIFY(result.stored.isEmpty());
                QCOMPARE(result.unkept.size(), 3);
                told = result.reason;
                break;
            }
            case SlicedRun: {
                SlicedDelete plan;
                plan.addOrders({1, 2, 3});
                QVERIFY(!plan.run(fx->db()));
                QCOMPARE(plan.deleted(), qint64(0));
                told = plan.reason();
                break;
            }
            }
            holder.release();
        }
        QVERIFY(queryOnly(fx->db(), false));

        const QString reason =
            refusal == Busy ? DatabaseOperator::busyText() : DatabaseOperator::readOnlyText();
        QVERIFY2(told.endsWith(reason) || told.endsWith(reason + QLatin1Char('\n')),
                 qPrintable(told));
        for (const char *english : {"database", "locked", "readonly", "attempt to write"})
            QVERIFY2(!told.contains(QLatin1String(english), Qt::CaseInsensitive),
                     qPrintable(told));
        // Nothing of the refused write is kept.
        QCOMPARE(fx->column(QStringLiteral(
                     "select seq_id || ':' || select_status || ':' || ifnull(waybill_no, '') "
                     "from order_waybill order by seq_id")),
                 before);
        if (page && path == CheckAll)
            QVERIFY(!page->m_headerView->isChecked());
    }

    // A tick of the order list the read-only file refuses: the clerk is told
    // why, the row shows the mark the file holds, and 删除订单 takes the
    // marks drawn once the file takes writes again.
    void refusedTickTold()
    {
        constexpr int kOrders = 3;
        QVERIFY(seedOrders(*fx, kOrders));
        QWidget mainWindow;
        PrintTheDelivery page(fx->db(), &mainWindow);
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000));
        // The page took the last session's marks off; the second order is
        // ticked now.
        QVERIFY(fx->db()->exec(
            QStringLiteral("update order_waybill set select_status = (seq_id = 2)")));
        page.refreshStatusCounters();
        page.model()->select();
        const auto rowOf = [&](int seqId) {
            for (int r = 0; r < page.model()->rowCount(); ++r)
                if (page.model()->record(r).value(QStringLiteral("seq_id")).toInt() == seqId)
                    return r;
            return -1;
        };
        const auto drawn = [&] {
            QList<int> ticked;
            for (int seqId = 1; seqId <= kOrders; ++seqId)
                if (page.model()->isRowChecked(rowOf(seqId)))
                    ticked << seqId;
            return ticked;
        };
        const auto stored = [&] {
            return fx->column(QStringLiteral(
                "select seq_id from order_waybill where select_status = 1 order by seq_id"));
        };
        QCOMPARE(drawn(), QList<int>{2});

        QVERIFY(queryOnly(fx->db(), true));
        const QString told = QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                             + DatabaseOperator::readOnlyText();
        // The clerk ticks the first and unticks the second.
        for (const int seqId : {1, 2}) {
            DialogAnswers::queueMessageBox(0);
            const QRect cell = page.m_tableView->visualRect(page.model()->index(rowOf(seqId), 0));
            QTest::mouseClick(page.m_tableView->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(shownTexts().size(), seqId);
            QCOMPARE(shownTexts().last(), told);
            QCOMPARE(drawn(), QList<int>{2});
        }
        QCOMPARE(stored(), QStringList{"2"});
        QVERIFY(queryOnly(fx->db(), false));

        // 删除订单 deletes the order drawn ticked, and no other.
        DialogAnswers::queueMessageBox(1);
        page.slot_orderDeleteClicked();
        QTRY_COMPARE_WITH_TIMEOUT(fx->column(QStringLiteral(
                                      "select seq_id from order_waybill order by seq_id")),
                                  (QStringList{"1", "3"}), 30000);
        QVERIFY(QTest::qWaitFor([&] { return page.orderJobs()->isSettled(); }, 15000));
    }

    // The gateway accepts a batch of print counts and the file, held by
    // another program, refuses to take them off: the clerk reads that the
    // file is in use; once it is free the take-off is written first and
    // nothing goes to the gateway twice.
    void printCountTakeOffTellsTheFileHeld()
    {
        DatabaseOperator *db = fx->db();
        {
            QMutexLocker lock(&printCountsMutex);
            for (int i = 0; i < 5; ++i)
                QVERIFY(db->incrementPrintCount(QStringLiteral("KX%1").arg(i, 5, 10, QChar('0')),
                                                "2026-12-10 10:00:00", "0", "", ""));
        }
        const QString path = PrintCountUpload::kindPath(PrintCountUpload::Listed);
        QWidget parent;
        DialogAnswers::queueMessageBox(0);
        {
            WriteLockHolder holder(db);
            holder.start();
            QVERIFY(QTest::qWaitFor([&] { return holder.holding(); }, 30000));
            PrintCountUpload upload(db, &parent);
            QVERIFY(!runUpload(upload));
            holder.release();
        }
        QCOMPARE(fx->gateway().requestCount(path), 1);
        QCOMPARE(shownTexts(), QStringList{DatabaseOperator::busyText()});

        {
            PrintCountUpload upload(db, &parent);
            QVERIFY(runUpload(upload));
        }
        QCOMPARE(shownTexts().size(), 1);
        QCOMPARE(fx->gateway().requestCount(path), 1);
        QVERIFY(db->loadPrintCounts(PrintCountFilter::ofTypes({})).isEmpty());
        QVERIFY(!PrintCountBatch::takeOffHeld(DatabaseOperator::userDatabasePath(db->userName())));
    }
};

NQP_TEST_MAIN(TestDeliveryRefused)
#include "tst_deliveryrefused.moc"
