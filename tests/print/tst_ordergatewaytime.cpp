// Every way the clerk makes orders notes beside them the gateway's time when
// they were made (order_waybill_gateway_time), whatever this computer's clock
// said then: the order window, the batch import, a merge, a copy and the
// rail next-morning choice. A run that has not heard the gateway notes
// nothing: those orders age by their create_time. Orders stored before keep
// what they had. The time noted counts a sleep of the computer since the
// gateway was heard, and takes nothing from one Date days off both clocks.
#include "TestSupport.h"
#include "support/BatchImportFixture.h"
#include "support/DeliveryFixture.h"

#include <QSqlQuery>

#include <memory>

#include "common/GlobalData.h"
#include "communication/GatewayClock.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"
#include "print/BatchImportRun.h"
#include "print/OrderMerge.h"
#include "print/PrintTheDelivery.h"
#include "print/RailFilter.h"

using namespace BatchImportFixture;

namespace {

enum Way { OrderWindow, BatchImport, Merge, Copy, Rail };

// The gateway's time at the start; this computer's clock stands eight days
// behind it.
const QDateTime kGateway(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC);
constexpr qint64 kBehindSecs = 8 * 86400;

} // namespace

Q_DECLARE_METATYPE(Way)

class TestOrderGatewayTime : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> m_f;
    std::unique_ptr<ManualSteadyClock> m_steady;
    std::unique_ptr<ManualClock> m_clock;

    DatabaseOperator *db() { return m_f->db(); }

    // A checked order to 张三 in the given state.
    bool addChecked(const QString &orderId, int status, const QVariant &waybill)
    {
        return db()->exec(
            QStringLiteral("insert into order_waybill (select_status, order_status, waybill_no, "
                           "order_id, de_contact, de_tel, de_address, re_contact, re_tel, "
                           "re_address, pay_method, express_type, parcel_quantity, create_time) "
                           "values (1, ?, ?, ?, '李四', '13800000000', '科技园1号', '张三', "
                           "'13900000000', '建国路2号', '1', 2, 1, '2026-12-01 10:00:00')"),
            {status, waybill, orderId});
    }

    // Makes orders the way given; the number of orders it made.
    int make(Way way)
    {
        switch (way) {
        case OrderWindow: {
            QWidget window;
            PrintTheDelivery page(db(), &window);
            std::unique_ptr<OrderRecord> a = validDomesticOrder();
            std::unique_ptr<OrderRecord> b = validDomesticOrder();
            QString error;
            return page.storeNewOrders({a.get(), b.get()}, &error) ? 2 : 0;
        }
        case BatchImport: {
            BatchImportRun run;
            run.rows = sheet(domesticTitles(), {validRow(), validRow(), validRow()});
            run.importTemplate = domesticTemplate();
            run.lookups.takeSession();
            run.db = db();
            run.run();
            return run.committed ? run.storedCount : 0;
        }
        case Merge:
            if (!addChecked("M1", 0, QVariant()) || !addChecked("M2", 0, QVariant()))
                return 0;
            return OrderMerge(db()).merge(false).mergedGroups;
        case Copy:
            if (!addChecked("C1", 1, "KX1000000001") || !addChecked("C2", 1, "KX1000000002"))
                return 0;
            return OrderMerge(db()).copy().status == OrderMerge::CopyResult::Copied ? 2 : 0;
        case Rail: {
            // Held back by the batch import, which stamped it.
            std::unique_ptr<OrderRecord> order = validDomesticOrder();
            order->createTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            storeRailChoice(db(), {order.get()}, {}, {}, false, nullptr);
            return 1;
        }
        }
        return 0;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<DeliveryFixture>(false);
        QVERIFY(m_f->isValid());
        QVERIFY(seedReference(db()));
        GlobalData::instance()->setMonthlyCards({"7550000001"});
        m_steady = std::make_unique<ManualSteadyClock>(1000);
        SteadyClock::install(m_steady.get());
        m_clock = std::make_unique<ManualClock>(kGateway.addSecs(-kBehindSecs).toLocalTime());
        Clock::install(m_clock.get());
    }

    void cleanup()
    {
        m_f.reset();
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        GatewayClock::forget();
    }

    void notesTheGatewaysTime_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("gateway"); // what the run heard of the gateway's clock
        const QList<QPair<const char *, Way>> ways{{"order window", OrderWindow},
                                                   {"batch import", BatchImport},
                                                   {"merge", Merge},
                                                   {"copy", Copy},
                                                   {"rail", Rail}};
        for (const auto &way : ways) {
            QTest::newRow(way.first) << way.second << "heard";
            QTest::newRow(QByteArray(way.first) + ", gateway unknown") << way.second << "unknown";
            // Eight days asleep after it was heard: the steady clock stood
            // still, this computer's clock went on.
            QTest::newRow(QByteArray(way.first) + ", after a sleep") << way.second << "slept";
            // One answer 13 s before said 2000.
            QTest::newRow(QByteArray(way.first) + ", after a Date of 2000") << way.second << "2000";
        }
    }

    void notesTheGatewaysTime()
    {
        QFETCH(Way, way);
        QFETCH(QString, gateway);
        const int earlier = m_f->addOrder(QString(), QStringLiteral("0"), QStringLiteral("早先"));
        QVERIFY(earlier > 0);
        QDateTime expected = kGateway;
        if (gateway == "unknown") {
            GatewayClock::forget();
            expected = QDateTime();
        } else {
            GatewayClock::heard(kGateway);
        }
        if (gateway == "slept") {
            m_steady->sleepSecs(kBehindSecs);
            m_clock->advanceSecs(kBehindSecs);
            expected = kGateway.addSecs(kBehindSecs);
        } else if (gateway == "2000") {
            GatewayClock::heard(QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
            m_steady->advanceSecs(13);
            m_clock->advanceSecs(13);
            expected = kGateway.addSecs(13);
        }
        const QString createdOn = m_clock->now().toString("yyyy-MM-dd");
        const int made = make(way);
        QVERIFY(made > 0);

        // The unsubmitted orders after the earlier one are the new ones.
        QSqlQuery q(db()->userDatabase());
        QVERIFY(q.exec(QStringLiteral(
            "select w.seq_id, w.create_time, g.gateway_time from order_waybill w left join "
            "order_waybill_gateway_time g on g.seq_id = w.seq_id where w.order_status = 0 "
            "order by w.seq_id")));
        int found = 0;
        while (q.next()) {
            const int seqId = q.value(0).toInt();
            const QVariant noted = q.value(2);
            if (seqId == earlier) {
                QVERIFY(noted.isNull());
                continue;
            }
            ++found;
            // Stamped by this computer's clock (eight days behind, until a
            // sleep of eight days).
            QVERIFY2(q.value(1).toString().startsWith(createdOn), qPrintable(q.value(1).toString()));
            if (expected.isValid())
                QCOMPARE(noted.toLongLong(), expected.toMSecsSinceEpoch());
            else
                QVERIFY(noted.isNull());
        }
        QCOMPARE(found, made);
        // Nothing is noted of an order that is gone.
        QCOMPARE(m_f->column(QStringLiteral("select count(*) from order_waybill_gateway_time "
                                            "where seq_id not in (select seq_id from "
                                            "order_waybill)")),
                 QStringList{"0"});
    }
};

NQP_TEST_MAIN(TestOrderGatewayTime)
#include "tst_ordergatewaytime.moc"
