// Every long write of the order tables that runs in slices of rowids keeps
// each slice to its own rows: check-all and un-check-all on every tile and
// under a filter or a search, the un-tick after a search's orders are stored,
// the un-checks before the order window stores an order, the marks taken off
// when the page closes, 删除 and the hourly purge.
// The statements are the ones the page and the purge run, read off the
// connections that run them (the GUI thread's and the pool thread's); SQLite
// plans each on the file with its own indexes: it must search the slice's
// rowid range (or look rows up by rowid) and read no index, whatever the
// tile's condition. A slice that walks an index instead passes over every row
// of its tile each time: check-all of 200,000 unsubmitted orders took minutes.
#include "TestSupport.h"
#include "UserFileFixture.h"

#include "common/widgets/OrderHeaderView.h"
#include "communication/GatewayClock.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "main/HourlyPurge.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryTabs.h"
#include "print/OrderFilterCondition.h"
#include "print/OrderSearchTerms.h"
#include "print/PrintTheDelivery.h"

#include <sqlcipher/sqlite3.h>

#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <memory>

namespace {

// The statements (their text, "?" for each value) that the traced
// connections run while it lives, whichever thread runs them.
class ConnectionTrace
{
public:
    ~ConnectionTrace()
    {
        for (sqlite3 *handle : qAsConst(m_handles))
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    }

    // The connection the calling thread uses.
    void attach(const QSqlDatabase &db)
    {
        auto *handle = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
        if (!handle)
            return;
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &ConnectionTrace::record, this);
        QMutexLocker lock(&m_mutex);
        m_handles << handle;
    }

    QStringList statements() const
    {
        QMutexLocker lock(&m_mutex);
        return m_statements;
    }

private:
    static int record(unsigned type, void *context, void *statement, void *)
    {
        if (type != SQLITE_TRACE_STMT)
            return 0;
        auto *self = static_cast<ConnectionTrace *>(context);
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        QMutexLocker lock(&self->m_mutex);
        self->m_statements << sql;
        return 0;
    }

    mutable QMutex m_mutex;
    QList<sqlite3 *> m_handles;
    QStringList m_statements;
};

// How SQLite runs a statement on the calling thread's connection of db, one
// line per step. Straight through SQLite: the text is the one SQLite ran
// (the driver's placeholders, unbound here: the plan does not depend on the
// values).
QStringList plan(const QSqlDatabase &db, const QString &sql)
{
    auto *handle = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = QByteArrayLiteral("explain query plan ") + sql.toUtf8();
    if (!handle
        || sqlite3_prepare_v2(handle, text.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("no plan: ") + QString::fromUtf8(sqlite3_errmsg(handle))};
    QStringList steps;
    while (sqlite3_step(statement) == SQLITE_ROW)
        steps << QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
    sqlite3_finalize(statement);
    return steps;
}

// An update or a delete of one of the order tables the purge and the page
// write: its table, else "".
QString writtenTable(const QString &sql)
{
    static const QRegularExpression write(QStringLiteral(R"(^\s*(update|delete\s+from)\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = write.match(sql);
    if (!match.hasMatch())
        return QString();
    const QString table = match.captured(2);
    const QStringList orderTables{QStringLiteral("order_waybill"),
                                  QStringLiteral("order_waybill_route"),
                                  QStringLiteral("tb_child_print")};
    return orderTables.contains(table) ? table : QString();
}

const char kSubmittedCopies[] =
    "delete  from order_waybill where waybill_no is not null and order_status >0;";

bool waitSettled(PrintTheDelivery &page)
{
    return QTest::qWaitFor(
        [&] { return page.checkAllRunner()->isSettled() && page.orderJobs()->isSettled(); }, 30000);
}

} // namespace

class TestSlicedPlans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySliceKeepsToItsRowids();
};

void TestSlicedPlans::initTestCase()
{
    // One pool thread, kept: every write off the GUI thread runs on the
    // connection the trace is attached to.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

void TestSlicedPlans::everySliceKeepsToItsRowids()
{
    UserFileFixture fx(QStringLiteral("slices"), false);
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    // Orders of every tile: unsubmitted, submitted and printed or not,
    // cancelled; created over the last weeks (the purge takes some).
    const int rows = 12000;
    QVERIFY(db->exec(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into order_waybill (waybill_no, order_id, order_status, print_status, "
            "parcel_quantity, re_contact, create_time, select_status) select case when i % 10 = "
            "0 then null else 'KX' || i end, 'O' || i, case i % 10 when 0 then '0' when 9 then "
            "'7' else '1' end, i % 3, 1 + i % 4, '收件人' || (i % 50), "
            "datetime(1765432109 - i * 300, 'unixepoch', 'localtime'), 0 from n")
            .arg(rows)));
    QVERIFY(db->exec(QStringLiteral("insert into order_waybill_route (waybillNo) select "
                                    "waybill_no from order_waybill where waybill_no is not null")));
    QVERIFY(db->exec(QStringLiteral("insert into tb_child_print (waybill_no, order_status) select "
                                    "waybill_no, order_status from order_waybill where seq_id "
                                    "<= 500")));

    ConnectionTrace trace;
    trace.attach(db->userDatabase());
    QtConcurrent::run([&] { trace.attach(db->userDatabase()); }).waitForFinished();
    {
        QWidget mainWindow;
        auto page = std::make_unique<PrintTheDelivery>(db, &mainWindow);
        QVERIFY(waitSettled(*page));
        // Check-all and un-check-all on every tile, as the header's box does.
        for (int tile = 0; tile < 5; ++tile) {
            emit page->statusTiles().at(tile)->clicked(Task_Status(tile));
            for (const bool checked : {true, false}) {
                emit page->m_headerView->checkStatus(checked);
                QVERIFY(waitSettled(*page));
            }
        }
        // Under the filter panel's condition and a search's.
        OrderFilterInput input;
        input.receiver = QStringLiteral("收件人1");
        input.createFrom = QDateTime::currentDateTime().addMonths(-3);
        input.createTo = QDateTime::currentDateTime();
        input.orderStatus = QStringLiteral("1");
        input.printStatus = 1;
        const DatabaseOperator::ListCondition filter = buildOrderFilter(input).condition;
        const DatabaseOperator::ListCondition search = OrderSearchTerms::condition(
            QStringLiteral("waybill_no"), {QStringLiteral("KX11"), QStringLiteral("KX12")}, false);
        for (const DatabaseOperator::ListCondition &condition : {filter, search}) {
            page->markUnder(condition, true);
            QVERIFY(waitSettled(*page));
            page->markUnder(condition, false);
            QVERIFY(waitSettled(*page));
        }
        // A search's orders stored: every order ticked before is unticked.
        emit page->statusTiles().at(0)->clicked(Task_All);
        page->markUnder(DeliveryTabs::tileCondition(1), true);
        QVERIFY(waitSettled(*page));
        const QByteArray found(
            R"({"success":true,"errorCode":"","errorMessage":"","obj":{"lists":[{"waybillNo":)"
            R"("KX99001","waybillSubNo":"KX99001","orderStatus":1,"createTime":1765432109876}],)"
            R"("total":1}})");
        QVERIFY(page->importSearchPages(QVector<QByteArray>{found}, 1));
        QVERIFY(waitSettled(*page));
        QCOMPARE(fx.column(QStringLiteral("select count(*) from order_waybill where "
                                          "select_status = 1")),
                 QStringList{QStringLiteral("0")});
        // The un-checks before the order window stores an order: of the orders
        // stored now, and of all but the one edited.
        emit page->statusTiles().at(1)->clicked(Task_Unsubmitted);
        emit page->m_headerView->checkStatus(true);
        QVERIFY(waitSettled(*page));
        page->uncheckStoredOrders();
        QVERIFY(waitSettled(*page));
        emit page->m_headerView->checkStatus(true);
        QVERIFY(waitSettled(*page));
        page->checkAllNow(false, 10);
        QVERIFY(waitSettled(*page));
        // 删除 of the checked unsubmitted orders (the one left checked).
        emit page->m_headerView->checkStatus(true);
        QVERIFY(waitSettled(*page));
        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(1);
        page->slot_orderDeleteClicked();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !DialogAnswers::shownBoxes().isEmpty() && page->orderJobs()->isSettled();
            },
            30000));
        QCOMPARE(fx.column(QStringLiteral("select count(*) from order_waybill where "
                                          "order_status = '0'")),
                 QStringList{QStringLiteral("0")});
        // Closed with orders checked: their marks are taken off later.
        emit page->statusTiles().at(0)->clicked(Task_All);
        emit page->m_headerView->checkStatus(true);
        QVERIFY(waitSettled(*page));
        page.reset();
        db->waitForCheckpoint();
        QCOMPARE(fx.column(QStringLiteral("select count(*) from order_waybill where "
                                          "select_status = 1")),
                 QStringList{QStringLiteral("0")});
    }
    // The purge goes by age once the gateway's time is known (the login).
    GatewayClock::heard(Clock::now());
    HourlyPurge::run(db);
    QCOMPARE(fx.column(QStringLiteral("select count(*) from order_waybill_route")),
             QStringList{QStringLiteral("0")});

    // Each sliced statement searches its rowids and reads no index of its
    // table; the other writes of these tables look their rows up by rowid.
    const QRegularExpression range(QStringLiteral(
        R"(^SEARCH (TABLE )?(\w+) USING INTEGER PRIMARY KEY \(rowid>\? AND rowid<\?\)$)"));
    const QRegularExpression lookup(
        QStringLiteral(R"(^SEARCH (TABLE )?(\w+) USING INTEGER PRIMARY KEY \(rowid=\?\)$)"));
    const QRegularExpression slice(QStringLiteral(R"(rowid >= (\?|:\w+) and rowid < )"));
    const QSqlDatabase conn = db->userDatabase();
    QStringList sliced;
    int lookups = 0;
    const QStringList statements = trace.statements();
    for (const QString &sql : statements) {
        const QString table = writtenTable(sql);
        // The search's store takes the submitted copies out along the status
        // index, in its own transaction (after a first search they are few).
        if (table.isEmpty() || sql.startsWith(QLatin1String(kSubmittedCopies)))
            continue;
        const QStringList steps = plan(conn, sql);
        const QString shown = sql + QStringLiteral("\n  ") + steps.join(QStringLiteral("\n  "));
        const QRegularExpression readsTable(
            QStringLiteral(R"(^(SEARCH|SCAN) (TABLE )?%1\b)").arg(table));
        const QStringList reading = steps.filter(readsTable);
        // A test of another table the statement makes of each row (the
        // purge's of a print state held) may read that table's index.
        QVERIFY2(reading.filter(QStringLiteral("INDEX")).isEmpty(), qPrintable(shown));
        QVERIFY2(reading.size() == 1, qPrintable(shown));
        if (sql.contains(slice)) {
            QVERIFY2(range.match(reading.first()).hasMatch(), qPrintable(shown));
            if (!sliced.contains(sql))
                sliced << sql;
        } else {
            QVERIFY2(lookup.match(reading.first()).hasMatch(), qPrintable(shown));
            ++lookups;
        }
    }
    // Every write above came by: a sliced statement under each tile's
    // condition, the filter, the search, the un-checks and the purge; 删除
    // by the orders' rowids.
    QStringList wanted;
    for (int tile = 1; tile < 5; ++tile)
        wanted << DeliveryTabs::tileCondition(tile).sql;
    wanted << QStringLiteral("re_contact like") << QStringLiteral("waybill_no in(")
           << QStringLiteral("(select_status = 1)")
           << QStringLiteral("seq_id <=") << QStringLiteral("seq_id !=")
           << QStringLiteral("waybill_no is not null and order_status > 0")
           << QStringLiteral("create_time <") << QStringLiteral("delete from order_waybill_route")
           << QStringLiteral("delete from tb_child_print");
    for (const QString &part : qAsConst(wanted)) {
        bool seen = false;
        for (const QString &sql : qAsConst(sliced))
            seen = seen || sql.contains(part);
        QVERIFY2(seen, qPrintable(part + QStringLiteral(" in none of\n")
                                  + sliced.join(QLatin1Char('\n'))));
    }
    QVERIFY(lookups > 0);
}

NQP_TEST_MAIN(TestSlicedPlans)
#include "tst_slicedplans.moc"
