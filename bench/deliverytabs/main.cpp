// The delivery page over 200,000 orders of full rows (every column the row
// writer stores), on a real encrypted user file, each step against a bare
// statement measured in the same run:
// - a check-box click (the row marked, the page's row and the counters
//   after it) against one bare count of the table;
// - a counters refresh (the five tiles and the selection line) against one
//   bare count;
// - check-all and un-check-all on the 全部 tile (every row rewritten, off
//   the GUI thread) against the same update run bare in a transaction, with
//   the longest stall of the GUI thread while it runs (the worst round's) and
//   the longest a log line written on the GUI thread meanwhile waited (one
//   every 50 ms, as a window's save or a sync's write would come);
// - the same on each status tile (未提交, 未打印, 已打印, 已撤销), on a copy
//   of the file whose 200,000 orders are all of that tile, against the same
//   update with the tile's condition run bare, and against the 全部 tile;
// - building the page after a run that left every order checked, and closing
//   it with every order checked (both take the marks off), each until the
//   marks are off, against the same un-check-all run bare, with the longest
//   stall of the GUI thread (the worst round's; for the build, after the
//   constructor, whose own reads of the list are shown apart);
// - page 100 of the list under a filter (the last three months, a status,
//   a receiver's name) through the page's model, against the same query run
//   bare.
// Then the status tiles (Tiles.cpp), 删除 and the hourly purge (Deletes.cpp),
// and the searches (Searches.cpp; the argument "search" runs them alone).
// The argument "longwrites" runs the long writes alone, quiet and with the
// bench's cores loaded (LongWrites.cpp); words after it choose some of them.
// The file is written once into a folder under /tmp and used again by later
// runs (NQP_BENCH_REBUILD=1 writes it anew). Times: the best of several
// rounds; GUI-thread stalls: the longest of the worst round.
#include "BusyCores.h"
#include "DeliveryBench.h"
#include "OrderRows.h"
#include "../support/BenchDatabase.h"
#include "../support/BenchTiming.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "database/OrderWaybillOperator.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryTabs.h"
#include "print/OrderFilterCondition.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QTimer>
#include <QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <memory>

using namespace deliverybench;

namespace {

constexpr int kRounds = 7;

// The fastest of the rounds of work; check, when given, runs after each
// round outside the time.
double best(const std::function<bool()> &work, bool &ok,
            const std::function<bool()> &check = nullptr)
{
    double fastest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ok = work() && ok;
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e9);
        if (check)
            ok = check() && ok;
    }
    return fastest;
}

// The orders of a file written by this version of the benchmark are there.
bool fileIsFilled(DatabaseOperator &db)
{
    QSqlQuery query(db.userDatabase());
    return query.exec(QStringLiteral("select version, orders from bench_fill")) && query.next()
           && query.value(0).toInt() == kFillVersion && query.value(1).toInt() == kOrders
           && firstInt(db, QStringLiteral("select count(*) from order_waybill")) == kOrders;
}

// Writes the orders through the row writer in one transaction; the three
// columns no operation writes keep what a real file holds.
bool fill(DatabaseOperator &db, QTextStream &out)
{
    QElapsedTimer timer;
    timer.start();
    const QSqlDatabase conn = db.userDatabase();
    const bool ok = DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.exec(QStringLiteral("drop table if exists bench_fill"))
            || !query.exec(QStringLiteral("delete from order_waybill")))
            return false;
        for (int i = kOrders - 1; i >= 0; --i) { // oldest first, as a file grows
            auto record = BenchOrders::order(i, kNewest);
            if (!db.orderOperator().saveOrderRecord(conn, record.get(),
                                                    QStringLiteral("order_waybill"), false))
                return false;
        }
        return query.exec(QStringLiteral("create table bench_fill (version int, orders int)"))
               && query.exec(QStringLiteral("insert into bench_fill values (%1, %2)")
                                 .arg(kFillVersion)
                                 .arg(kOrders));
    });
    if (ok)
        out << QStringLiteral("wrote %1 orders in %2 s\n")
                   .arg(kOrders)
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    return ok;
}

// How SQLite runs a statement, one line per step.
QString plan(DatabaseOperator &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db.userDatabase());
    if (!query.prepare(QStringLiteral("explain query plan ") + sql))
        return QStringLiteral("(no plan)");
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return QStringLiteral("(no plan)");
    QStringList steps;
    while (query.next())
        steps << query.value(3).toString();
    return steps.join(QStringLiteral("; "));
}

// Runs the GUI thread's event loop until every write the database object
// does later (a closed page's marks) has ended.
void waitForLaterWrites(DatabaseOperator &db)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&db] { db.waitForCheckpoint(); }));
    if (!watcher.isFinished())
        loop.exec();
}

// A page built over a file whose orders are all checked, until its marks are
// off and its page and counters follow (buildStallMs: the longest stall of
// the GUI thread, the constructor included); then closed with every order
// checked again, until the marks are off (closeStallMs likewise). The two
// times go to buildSeconds and closeSeconds.
bool buildAndClose(DatabaseOperator &db, double &buildSeconds, double &buildStallMs,
                   double &constructorMs, double &closeSeconds, double &closeStallMs)
{
    QWidget mainWindow;
    QElapsedTimer timer;
    timer.start();
    auto page = std::make_unique<PrintTheDelivery>(&db, &mainWindow);
    // The constructor's own reads (the count, the first page, the counters)
    // are told apart: the stall is what comes after it.
    constructorMs = timer.nsecsElapsed() / 1e6;
    {
        GuiStallWatch stalls;
        if (!page->checkAllRunner()->isSettled()) {
            QEventLoop loop;
            QObject::connect(page->checkAllRunner(), &CheckAllRunner::settled, &loop,
                             &QEventLoop::quit);
            loop.exec();
        }
        buildSeconds = timer.nsecsElapsed() / 1e9;
        buildStallMs = stalls.longestMs();
    }
    bool ok = page->m_countLabel->text().startsWith(QStringLiteral("已选:0  "))
              && firstInt(db, QStringLiteral("select count(*) from order_waybill "
                                             "where select_status = 1"))
                     == 0;
    ok = db.exec(QStringLiteral("update order_waybill set select_status = 1")) && ok;
    timer.restart();
    {
        GuiStallWatch stalls;
        page.reset();
        stalls.note(); // the destructor
        waitForLaterWrites(db);
        closeSeconds = timer.nsecsElapsed() / 1e9;
        closeStallMs = stalls.longestMs();
    }
    ok = firstInt(db, QStringLiteral("select count(*) from order_waybill where select_status = 1"))
             == 0
         && ok;
    // The next round's page finds every order checked, as after a run.
    return db.exec(QStringLiteral("update order_waybill set select_status = 1")) && ok;
}

} // namespace

namespace deliverybench {

double checkAllThroughPage(PrintTheDelivery &page, DatabaseOperator &db, bool checked,
                           double &stallMs, Timed &writes)
{
    QEventLoop loop;
    QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, writes);
    emit page.m_headerView->checkStatus(checked);
    // The click itself is part of the stall.
    stalls.note();
    if (!page.checkAllRunner()->isSettled())
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    stallMs = stalls.longestMs();
    return seconds;
}

double checkAllBare(DatabaseOperator &db, bool checked, bool &ok, const QString &tileSql)
{
    const QSqlDatabase conn = db.userDatabase();
    QElapsedTimer timer;
    timer.start();
    const bool done = DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(QStringLiteral("update order_waybill set select_status = ? "
                                          "where ifnull(select_status, -1) != ?")
                           + (tileSql.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" and (") + tileSql + QLatin1Char(')'))))
            return false;
        query.addBindValue(checked ? 1 : 0);
        query.addBindValue(checked ? 1 : 0);
        return query.exec();
    });
    ok = done && ok;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace deliverybench

int main(int argc, char *argv[])
{
    // A busy process of the loaded rounds (BusyCores): it spins until killed.
    if (argc > 1 && qstrcmp(argv[1], BusyCores::kSpinArgument) == 0)
        return BusyCores::spin();
    // The long writes run on a few cores of their own, which busy processes
    // share with them for the loaded rounds; every thread made later keeps
    // to them.
    const bool longWrites = argc > 1 && qstrcmp(argv[1], "longwrites") == 0;
    const QVector<int> cores = longWrites ? BusyCores::pin() : QVector<int>();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString folder = QDir::tempPath() + QStringLiteral("/nqp-bench-delivery-tabs");
    if (qEnvironmentVariableIntValue("NQP_BENCH_REBUILD"))
        QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!prepareBenchFolder(folder, out))
        return 1;
    DatabaseOperator db;
    QElapsedTimer opening;
    opening.start();
    if (!openBenchUser(db, out))
        return 1;
    out << QStringLiteral("opened the user file in %1 s\n")
               .arg(opening.elapsed() / 1000.0, 0, 'f', 2);
    if (!fileIsFilled(db) && !fill(db, out)) {
        out << "cannot write the orders\n";
        return 1;
    }

    // "search" as the argument: the searches alone.
    if (app.arguments().contains(QStringLiteral("search")))
        return measureSearches(db, folder, out) ? 0 : 1;
    if (longWrites) {
        if (cores.isEmpty()) {
            out << "cannot keep the bench to cores of its own\n";
            return 1;
        }
        return measureLongWrites(db, folder, out) ? 0 : 1;
    }

    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    bool ok = page.totalPages() == kOrders / 20 && page.model()->rowCount() == 20;

    const double bare = best(
        [&] {
            return firstInt(db, QStringLiteral("select count(seq_id) from order_waybill;"))
                   == kOrders;
        },
        ok);

    // A click on rows 0..6 of the first page in turn: each marks its row, and
    // the stored row and the page's row follow.
    int clicks = 0;
    int row = 0, seqId = 0;
    bool before = false;
    const double click = best(
        [&] {
            row = clicks++ % 7;
            seqId = page.model()->record(row).value(QStringLiteral("seq_id")).toInt();
            before = page.model()->isRowChecked(row);
            page.slot_checkBoxClicked(page.model()->index(row, 0));
            return true;
        },
        ok,
        [&] {
            const int stored = firstInt(
                db, QStringLiteral("select select_status from order_waybill where seq_id = %1")
                        .arg(seqId));
            const bool changed =
                stored == (before ? 0 : 1) && page.model()->isRowChecked(row) != before;
            if (!changed)
                out << "a click did not change its row\n";
            return changed;
        });
    DatabaseOperator::OrderCounters fresh;
    ok = db.orderCounters(fresh) && ok;
    const bool selectionFollows = page.m_countLabel->text() == DeliveryTabs::selectionText(fresh);

    const double counters = best(
        [&] {
            page.refreshStatusCounters();
            return page.m_countLabel->text() == DeliveryTabs::selectionText(fresh);
        },
        ok);

    // A log line written alone, for the ones written while a check-all runs.
    double writeAloneMs = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer took;
        took.start();
        ok = db.appendDbLog(QStringLiteral("bench write")) && ok;
        writeAloneMs = std::max(writeAloneMs, took.nsecsElapsed() / 1e6);
    }

    // Check-all and un-check-all of every order on the 全部 tile.
    double allBare = 1e9, allPage = 1e9, allStall = 0, uncheckBare = 1e9;
    Timed writes;
    for (int round = 0; round < checkAllRounds(); ++round) {
        const double bareOn = checkAllBare(db, true, ok);
        const double bareOff = checkAllBare(db, false, ok);
        double stallOn = 0, stallOff = 0;
        const double pageRound = checkAllThroughPage(page, db, true, stallOn, writes);
        const bool allChecked =
            page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kOrders));
        const double pageOff = checkAllThroughPage(page, db, false, stallOff, writes);
        const bool noneChecked = page.m_countLabel->text().startsWith(QStringLiteral("已选:0  "));
        if (!allChecked || !noneChecked) {
            out << "check-all did not mark every order, or un-check-all left some\n";
            ok = false;
        }
        allBare = std::min(allBare, bareOn + bareOff);
        uncheckBare = std::min(uncheckBare, bareOff);
        allPage = std::min(allPage, pageRound + pageOff);
        allStall = std::max(allStall, std::max(stallOn, stallOff)); // the worst round's
    }

    // A page built after a run that left every order checked, then closed
    // with every order checked.
    double build = 1e9, buildStall = 0, constructor = 0, close = 1e9, closeStall = 0;
    ok = db.exec(QStringLiteral("update order_waybill set select_status = 1")) && ok;
    for (int round = 0; round < checkAllRounds(); ++round) {
        double buildRound = 0, buildStallRound = 0, constructorRound = 0, closeRound = 0,
               closeStallRound = 0;
        if (!buildAndClose(db, buildRound, buildStallRound, constructorRound, closeRound,
                           closeStallRound)) {
            out << "building or closing the page left checked orders\n";
            ok = false;
        }
        build = std::min(build, buildRound);
        close = std::min(close, closeRound);
        buildStall = std::max(buildStall, buildStallRound);
        constructor = std::max(constructor, constructorRound);
        closeStall = std::max(closeStall, closeStallRound);
    }
    ok = db.exec(QStringLiteral("update order_waybill set select_status = 0")) && ok;

    // Page 100 under the filter panel's condition.
    OrderFilterInput input;
    input.receiver = QString::fromUtf8("陈");
    input.createFrom = kNewest.addMonths(-3);
    input.createTo = kNewest;
    input.orderStatus = QStringLiteral("1");
    const DatabaseOperator::ListCondition filter = buildOrderFilter(input).condition;
    const int pageSize = 20;
    const int offset = 99 * pageSize;
    const double pageRun = best(
        [&] {
            return page.model()->selectPage(filter, pageSize, offset)
                   && page.model()->rowCount() == pageSize;
        },
        ok);
    const QString pageSql = QStringLiteral("select * from order_waybill where ") + filter.clause()
                            + QStringLiteral(" ORDER BY ") + SqlTableModel::defaultOrderBy()
                            + QStringLiteral(" limit ? offset ?");
    const QVariantList pageValues = filter.values + QVariantList{pageSize, offset};
    const double pageBare = best(
        [&] {
            QSqlQuery query(db.userDatabase());
            query.setForwardOnly(true);
            if (!query.prepare(pageSql))
                return false;
            for (int i = 0; i < pageValues.size(); ++i)
                query.bindValue(i, pageValues.at(i));
            if (!query.exec())
                return false;
            const int columns = query.record().count();
            int rows = 0;
            while (query.next()) {
                for (int c = 0; c < columns; ++c)
                    query.value(c);
                ++rows;
            }
            return rows == pageSize;
        },
        ok);
    const int filtered = db.countOrders(filter);

    if (!selectionFollows)
        out << "the selection line after the clicks differs from a fresh count\n";
    if (!ok || !selectionFollows) {
        out << "a measured step did not give the expected result\n";
        return 1;
    }
    out << QStringLiteral("%1 orders; bare count %2 ms\n").arg(kOrders).arg(bare * 1000, 0, 'f', 2);
    out << QStringLiteral("check click %1 ms, counters refresh %2 ms\n")
               .arg(click * 1000, 0, 'f', 2)
               .arg(counters * 1000, 0, 'f', 2);
    out << QStringLiteral("page 100 under the filter (%1 orders): page %2 ms, bare query %3 ms\n")
               .arg(filtered)
               .arg(pageRun * 1000, 0, 'f', 2)
               .arg(pageBare * 1000, 0, 'f', 2);
    out << QStringLiteral("check-all and un-check-all of %1 orders: page %2 s, bare update %3 s; "
                          "longest GUI-thread stall of the worst round %4 ms (target <= 100)\n")
               .arg(kOrders)
               .arg(allPage, 0, 'f', 2)
               .arg(allBare, 0, 'f', 2)
               .arg(allStall, 0, 'f', 1);
    out << QStringLiteral("log lines written on the GUI thread meanwhile: longest %1 ms, "
                          "%2 refused (target 0); alone: longest of 20 %3 ms\n")
               .arg(writes.longestWrite, 0, 'f', 1)
               .arg(writes.failedWrites)
               .arg(writeAloneMs, 0, 'f', 1);
    out << QStringLiteral("page build with %1 orders checked: %2 s until the marks are off; "
                          "longest GUI-thread stall of the worst round after the constructor %3 ms "
                          "(target <= 100); the constructor's own reads at most %4 ms\n")
               .arg(kOrders)
               .arg(build, 0, 'f', 2)
               .arg(buildStall, 0, 'f', 1)
               .arg(constructor, 0, 'f', 1);
    out << QStringLiteral("page close with %1 orders checked: %2 s until the marks are off; "
                          "longest GUI-thread stall of the worst round %3 ms (target <= 100)\n")
               .arg(kOrders)
               .arg(close, 0, 'f', 2)
               .arg(closeStall, 0, 'f', 1);
    out << QStringLiteral("bare un-check-all %1 s\n").arg(uncheckBare, 0, 'f', 2);
    out << "plan of the page query: " << plan(db, pageSql, pageValues) << "\n";
    out << "plan of the bare count: "
        << plan(db, QStringLiteral("select count(seq_id) from order_waybill"), {}) << "\n";
    out << QStringLiteral("ratio check click/bare count: %1\n").arg(click / bare, 0, 'f', 2);
    out << QStringLiteral("ratio counters refresh/bare count: %1\n")
               .arg(counters / bare, 0, 'f', 2);
    out << QStringLiteral("ratio check-all/bare update: %1 (target <= 1.2)\n")
               .arg(allPage / allBare, 0, 'f', 2);
    out << QStringLiteral("ratio page build/bare un-check-all: %1\n")
               .arg(build / uncheckBare, 0, 'f', 2);
    out << QStringLiteral("ratio page close/bare un-check-all: %1\n")
               .arg(close / uncheckBare, 0, 'f', 2);
    out << QStringLiteral("ratio page 100 under the filter/bare query: %1\n")
               .arg(pageRun / pageBare, 0, 'f', 2);
    out.flush();
    if (!measureTiles(db, folder, allPage, out))
        return 1;
    if (!measureDeletes(db, folder, out))
        return 1;
    if (!measureSearches(db, folder, out))
        return 1;
    return 0;
}
