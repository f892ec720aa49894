// 搜索 and filter 查询, on a copy of the file whose 200,000 orders are all
// unsubmitted (a search keeps them), against the sandbox gateway in-process,
// which holds one order of the receiver searched for: a quick search on 收件人
// and a filter 查询, each with 200 orders ticked and with none, until the
// order is stored, the ticks are off and the list shows; then check-all and
// un-check-all of the list the search left (one order). The longest
// GUI-thread stall of each is set against the statements the page used to
// run on the GUI thread: the un-tick of every order and the search
// condition's count and page.
#include "DeliveryBench.h"

#include "SandboxGateway.h"
#include "../support/BenchTiming.h"
#include "../support/BenchGateway.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#if __has_include("print/DeliveryListReader.h")
#include "print/DeliveryListReader.h"
#define NQP_LIST_READER 1
#endif
#include "print/CheckAllRunner.h"
#include "print/OrderFilterCondition.h"
#include "print/OrderSearchTerms.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "common/JsonConfig.h"
#include "common/widgets/OrderHeaderView.h"
#include "database/OrderJobRunner.h"

#include <QEventLoop>
#include <QLabel>
#include <QSqlQuery>

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include <QSqlDriver>
#include <sqlcipher/sqlite3.h>

namespace deliverybench {

namespace {

const QString kSearched = QStringLiteral("林小满");

// With NQP_BENCH_TRACE set: each statement of the GUI thread's connection
// that takes 20 ms or more, with its time, on stderr.
int traceLong(unsigned type, void *, void *statement, void *x)
{
    const qint64 ns = *static_cast<qint64 *>(x);
    if (type == SQLITE_TRACE_PROFILE && ns >= 20000000)
        qWarning("%.1f ms: %s", ns / 1e6, sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    return 0;
}

// Runs trigger (a search of the page) until the gateway's answer is stored
// and what it started has ended (the un-tick, the list's read); the longest
// GUI-thread stall meanwhile goes to stallMs.
// A search that finds nothing has no pages: it ends when its delete of the
// submitted rows (a job of the page) has run (foundNothing).
double searchThroughPage(PrintTheDelivery &page, const std::function<void()> &trigger,
                         double &stallMs, bool foundNothing = false)
{
    bool stored = false;
    QEventLoop loop;
    const QMetaObject::Connection pages =
        QObject::connect(page.requestThread(), &QThread::finished, &loop, [&] {
            if (page.requestType() == PrintTheDelivery::Request_Pages)
                stored = true;
        });
    const QMetaObject::Connection jobs =
        QObject::connect(page.orderJobs(), &OrderJobRunner::settled, &loop, [&] {
            if (foundNothing)
                stored = true;
        });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
#ifdef NQP_LIST_READER
        const bool read = page.listReader()->pending() == 0;
#else
        const bool read = true; // the list was read on the GUI thread
#endif
        if (stored && !page.storingSearch() && page.checkAllRunner()->isSettled() && read)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    poll.start(2);
    trigger();
    stalls.note();
    loop.exec();
    QObject::disconnect(pages);
    QObject::disconnect(jobs);
    stallMs = stalls.longestMs();
    return stored ? timer.nsecsElapsed() / 1e9 : -1;
}

double bareSeconds(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work() && ok;
    return timer.nsecsElapsed() / 1e9;
}

// A filter 查询 that finds nothing on a copy of the file whose 200,000
// orders are all submitted: every submitted row goes. The page's stall
// against the same delete run bare on another copy.
bool measureEmptySearch(DatabaseOperator &db, const QString &folder, SandboxGateway &gateway,
                        const DatabaseOperator::ListCondition &filter, double &seconds,
                        double &stallMs, double &bareSecondsTaken, QTextStream &out)
{
    const QString path = folder + QStringLiteral("/all-submitted-v%1.db").arg(kFillVersion);
    bool ok = makeTemplate(db, path, [&] {
        return execBare(db, QStringLiteral("update order_waybill set order_status = 1, "
                                           "select_status = 0, waybill_no = 'KX8' || seq_id"));
    });
    gateway.state(QStringLiteral("delivery"))[QStringLiteral("orders")] = QJsonArray();
    ok = ok && openCopy(db, path);
    if (!ok) {
        out << "cannot make the copy of the file of submitted orders\n";
        return false;
    }
    {
        QWidget mainWindow;
        PrintTheDelivery page(&db, &mainWindow);
        page.requestThread()->setTimeout(30000);
        seconds = searchThroughPage(
            page,
            [&] {
                QJsonObject query;
                page.slot_filterOrderClicked(query, filter);
            },
            stallMs, true);
        if (seconds < 0 || orderCount(db) != 0 || page.model()->rowCount() != 0) {
            out << "the filter 查询 finding nothing did not delete the submitted orders\n";
            return false;
        }
    }
    ok = openCopy(db, path);
    bareSecondsTaken = bareSeconds(
        [&] {
            return execBare(db, QStringLiteral("delete  from order_waybill where waybill_no is "
                                               "not null and order_status >0;"));
        },
        ok);
    return ok && orderCount(db) == 0;
}

} // namespace

bool measureSearches(DatabaseOperator &db, const QString &folder, QTextStream &out)
{
    const QString path = folder + QStringLiteral("/tile1-v%1.db").arg(kFillVersion);
    bool ok = makeTemplate(db, path,
                           [&] {
                               return execBare(
                                   db, QStringLiteral("update order_waybill set order_status = 0, "
                                                      "select_status = 0"));
                           })
              && openCopy(db, path);
    SandboxGateway gateway;
    ok = ok
         && gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
         && gateway.listen();
    const QString configPath = folder + QStringLiteral("/gateway-config.json");
    ok = ok && writeGatewayConfig(configPath, gateway) && JsonConfig::instance()->load(configPath);
    if (!ok) {
        out << "cannot make the copy of the file or start the sandbox gateway\n";
        return false;
    }
    g_sessionToken = QStringLiteral("bench-token");
    gateway.registerToken(g_sessionToken, QStringLiteral("bench"));
    gateway.state(QStringLiteral("delivery"))[QStringLiteral("orders")] =
        QJsonArray{QJsonObject{{"waybillNo", "KX990000000001"},
                               {"waybillSubNo", "KX990000000001"},
                               {"orderId", "LT9900000000001"},
                               {"orderStatus", 1},
                               {"reContact", kSearched},
                               {"createTime", double(kNewest.toMSecsSinceEpoch())}}};

    OrderFilterInput input;
    input.receiver = kSearched;
    input.createFrom = kNewest.addMonths(-3);
    input.createTo = kNewest.addSecs(3600);
    const DatabaseOperator::ListCondition filter = buildOrderFilter(input).condition;
    const DatabaseOperator::ListCondition quick =
        OrderSearchTerms::condition(QStringLiteral("re_contact"), {kSearched}, false);

    struct Case
    {
        const char *name;
        bool ticked;
        bool filtered;
        double seconds = 1e9, stall = 0;
    };
    Case cases[] = {{"搜索, 200 orders ticked", true, false},
                    {"搜索, none ticked", false, false},
                    {"filter 查询, 200 orders ticked", true, true},
                    {"filter 查询, none ticked", false, true}};
    double checkAll = 1e9, checkAllStall = 0, checkedRead = 1e9;
    if (qEnvironmentVariableIsSet("NQP_BENCH_TRACE"))
        sqlite3_trace_v2(
            static_cast<sqlite3 *>(db.userDatabase().driver()->handle().value<void *>()),
            SQLITE_TRACE_PROFILE, &traceLong, nullptr);
    {
        QWidget mainWindow;
        PrintTheDelivery page(&db, &mainWindow);
        page.requestThread()->setTimeout(30000);
        page.m_searchTypeCombo->setCurrentIndex(
            page.m_searchTypeCombo->findData(QStringLiteral("reContacts")));
        page.m_searchLine->searchEdit()->setText(kSearched);
        for (int round = 0; round < kDeleteRounds && ok; ++round) {
            for (Case &c : cases) {
                ok = execBare(db, c.ticked ? QStringLiteral("update order_waybill set "
                                                            "select_status = 1 where seq_id % "
                                                            "1000 = 0")
                                           : QStringLiteral("select 1"))
                     && ok;
                page.refreshStatusCounters();
                double stall = 0;
                const double seconds = searchThroughPage(
                    page,
                    [&] {
                        if (!c.filtered) {
                            emit page.m_searchLine->signalStartSearch();
                            return;
                        }
                        QJsonObject query;
                        page.slot_filterOrderClicked(query, filter);
                    },
                    stall);
                const bool done = seconds >= 0
                                  && firstInt(db, QStringLiteral("select count(*) from "
                                                                 "order_waybill where "
                                                                 "select_status = 1"))
                                         == 0
                                  && page.model()->rowCount() == 1;
                if (!done) {
                    out << "the " << c.name << " did not store the order, untick or show it\n";
                    ok = false;
                }
                c.seconds = std::min(c.seconds, seconds);
                c.stall = std::max(c.stall, stall);
            }
            double stallOn = 0, stallOff = 0;
            Timed writes;
            const double on = checkAllThroughPage(page, db, true, stallOn, writes);
            const bool one = page.m_countLabel->text().startsWith(QStringLiteral("已选:1  "));
            const double off = checkAllThroughPage(page, db, false, stallOff, writes);
            if (!one || !page.m_countLabel->text().startsWith(QStringLiteral("已选:0  "))) {
                out << "check-all of the searched list did not tick its one order\n";
                ok = false;
            }
            checkAll = std::min(checkAll, on + off);
            checkAllStall = std::max(checkAllStall, std::max(stallOn, stallOff));
            // 提交, 撤销, 删除 and 导出 of the order ticked in that list read
            // the checked rows on the GUI thread first.
            page.slot_checkBoxClicked(page.model()->index(0, 0));
            QElapsedTimer took;
            took.start();
            QList<int> checked;
            page.selectedSeqIds(checked, false);
            QList<int> mainland, other;
            page.selectedSeqIdsByFlow(mainland, other);
            checkedRead = std::min(checkedRead, took.nsecsElapsed() / 1e9);
            if (checked.size() != 1 || mainland.size() + other.size() != 1) {
                out << "the checked rows after the search are not its one ticked order\n";
                ok = false;
            }
            page.slot_checkBoxClicked(page.model()->index(0, 0));
        }
    }
    // The statements those steps ran before, over every order.
    const double checkedBare = bareSeconds(
        [&] {
            QSqlQuery query(db.userDatabase());
            int rows = 0;
            for (const char *sql :
                 {"select seq_id, waybill_order_flow from order_waybill where (select_status = 1) "
                  "order by seq_id",
                  "select seq_id, waybill_order_flow from order_waybill where (select_status = 1) "
                  "order by order_status ASC, create_time DESC, seq_id"}) {
                if (!query.exec(QString::fromLatin1(sql)))
                    return false;
                while (query.next())
                    ++rows;
            }
            return rows == 0;
        },
        ok);
    // What the page ran on the GUI thread before: every order unticked in
    // one statement, the list counted and its page read under the condition.
    const double untickBare = bareSeconds(
        [&] {
            return DatabaseOperator::inTransaction(db.userDatabase(), [&] {
                return execBare(db, QStringLiteral("update order_waybill set select_status = 0 "
                                                   "where 1 = 1"));
            });
        },
        ok);
    const auto listBare = [&](const DatabaseOperator::ListCondition &condition) {
        return bareSeconds(
            [&] {
                const int rows = db.countOrders(condition);
                SqlTableModel model(nullptr, db.userDatabase());
                model.setTable(QStringLiteral("order_waybill"));
                return rows == 1 && model.selectPage(condition, 20, 0) && model.rowCount() == 1;
            },
            ok);
    };
    const double quickBare = listBare(quick);
    const double filterBare = listBare(filter);
    double nothingSeconds = 0, nothingStall = 0, nothingBare = 0;
    ok = ok
         && measureEmptySearch(db, folder, gateway, filter, nothingSeconds, nothingStall,
                               nothingBare, out);
    closeCopies(db);
    if (!ok)
        return false;
    for (const Case &c : cases)
        out << QStringLiteral("%1 at %2 orders: %3 s until stored, unticked and shown; longest "
                              "GUI-thread stall of the worst round %4 ms (target <= 100)\n")
                   .arg(QString::fromUtf8(c.name))
                   .arg(kOrders)
                   .arg(c.seconds, 0, 'f', 2)
                   .arg(c.stall, 0, 'f', 1);
    out << QStringLiteral("check-all and un-check-all of the list a search left (1 order): %1 s; "
                          "longest GUI-thread stall of the worst round %2 ms (target <= 100)\n")
               .arg(checkAll, 0, 'f', 2)
               .arg(checkAllStall, 0, 'f', 1);
    out << QStringLiteral("the checked rows of that list read for 提交/删除/导出 (1 ticked): %1 ms "
                          "on the GUI thread; bare reads they ran before over every order %2 ms\n")
               .arg(checkedRead * 1000, 0, 'f', 1)
               .arg(checkedBare * 1000, 0, 'f', 1);
    out << QStringLiteral("filter 查询 finding nothing at %1 submitted orders: %2 s until they are "
                          "deleted and the list shown; longest GUI-thread stall %3 ms (target <= "
                          "100); the bare delete the page ran on the GUI thread %4 s\n")
               .arg(kOrders)
               .arg(nothingSeconds, 0, 'f', 2)
               .arg(nothingStall, 0, 'f', 1)
               .arg(nothingBare, 0, 'f', 2);
    out << QStringLiteral("bare statements the page ran on the GUI thread: un-tick of every "
                          "order %1 s; count and page under the search %2 s, under the filter "
                          "%3 s\n")
               .arg(untickBare, 0, 'f', 2)
               .arg(quickBare, 0, 'f', 2)
               .arg(filterBare, 0, 'f', 2);
    out.flush();
    return true;
}

} // namespace deliverybench
