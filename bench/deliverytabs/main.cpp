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
// The file is written once into a folder under /tmp and used again by later
// runs (NQP_BENCH_REBUILD=1 writes it anew). Times: the best of several
// rounds; GUI-thread stalls: the longest of the worst round.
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

namespace {

constexpr int kOrders = 200000;
constexpr int kRounds = 7;
// Rounds of check-all, page build and close, each rewriting every row twice
// (NQP_BENCH_ROUNDS=n for another number).
int checkAllRounds()
{
    const int n = qEnvironmentVariableIntValue("NQP_BENCH_ROUNDS");
    return n > 0 ? n : 3;
}
constexpr int kFillVersion = 1; // raise when the rows change
const QDateTime kNewest(QDate(2026, 12, 10), QTime(18, 0));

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

int firstInt(DatabaseOperator &db, const QString &sql)
{
    const auto rows = db.query(sql, false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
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

// A log line of the user's file written on the GUI thread every 50 ms while
// it lives, as other writers come while a long write runs: the longest one
// took longestMs; failed counts the refused ones.
class LogWriter
{
public:
    explicit LogWriter(DatabaseOperator &db) : m_db(db)
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            QElapsedTimer took;
            took.start();
            if (!m_db.appendDbLog(QStringLiteral("bench write")))
                ++failed;
            ++written;
            longestMs = std::max(longestMs, took.nsecsElapsed() / 1e6);
        });
        m_ticker.start(50);
    }

    double longestMs = 0;
    int written = 0;
    int failed = 0;

private:
    DatabaseOperator &m_db;
    QTimer m_ticker;
};

// Check-all (checked) on the page's current tile as the header's box starts
// it, until the page and the counters follow; the longest gap between two
// turns of the GUI thread's event loop meanwhile goes to stallMs, the
// longest log write meanwhile to writeMs, refused ones to failedWrites.
double checkAllThroughPage(PrintTheDelivery &page, DatabaseOperator &db, bool checked,
                           double &stallMs, double &writeMs, int &failedWrites)
{
    QEventLoop loop;
    QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    LogWriter writer(db);
    emit page.m_headerView->checkStatus(checked);
    // The click itself is part of the stall.
    stalls.note();
    if (!page.checkAllRunner()->isSettled())
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    stallMs = stalls.longestMs();
    writeMs = std::max(writeMs, writer.longestMs);
    failedWrites += writer.failed;
    return seconds;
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

// The same update, bare, in one transaction on the GUI thread's connection;
// with a tile's condition (tileSql) added for a status tile.
double checkAllBare(DatabaseOperator &db, bool checked, bool &ok,
                    const QString &tileSql = QString())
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

bool measureTiles(DatabaseOperator &db, const QString &folder, double allTile, QTextStream &out);
bool measureDeletes(DatabaseOperator &db, const QString &folder, QTextStream &out);
bool measureSearches(DatabaseOperator &db, const QString &folder, QTextStream &out);

} // namespace

int main(int argc, char *argv[])
{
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
    double writeMs = 0;
    int failedWrites = 0;
    for (int round = 0; round < checkAllRounds(); ++round) {
        const double bareOn = checkAllBare(db, true, ok);
        const double bareOff = checkAllBare(db, false, ok);
        double stallOn = 0, stallOff = 0;
        const double pageRound =
            checkAllThroughPage(page, db, true, stallOn, writeMs, failedWrites);
        const bool allChecked =
            page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kOrders));
        const double pageOff =
            checkAllThroughPage(page, db, false, stallOff, writeMs, failedWrites);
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
               .arg(writeMs, 0, 'f', 1)
               .arg(failedWrites)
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

// ---- delete of every order and the hourly purge ----
// Both on copies of the file above, each round on a fresh copy: 删除 on
// every order (all made unsubmitted and checked) through the page, against
// one bare delete of the same rows in a transaction; the hourly purge as the
// main window runs it, after a search has left its routing-label rows,
// against its four statements run bare. Each reports the longest GUI-thread
// stall of its worst round (a write of the GUI thread every 50 ms, as a
// clerk's clicks store, runs meanwhile and counts in the stall) and the
// fastest round's time.
#include "common/widgets/WaitLoadingWidget.h"
#include "database/OrderJobRunner.h"
#include "main/HourlyPurge.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

#include <QFile>
#include <QProgressBar>

namespace {

constexpr int kDeleteRounds = 2;
const QString kBaseUser = QStringLiteral("bench");
const QString kCopyUser = QStringLiteral("bench-copy");

// The hour after the newest order: the purge's cut-off is seven days before.
class BenchClock : public Clock
{
protected:
    QDateTime currentDateTime() const override { return kNewest.addSecs(3600); }
};

bool execBare(DatabaseOperator &db, const QString &sql, int *changed = nullptr)
{
    QSqlQuery query(db.userDatabase());
    if (!query.exec(sql))
        return false;
    if (changed)
        *changed = query.numRowsAffected();
    return true;
}

// Every page of the write-ahead log in the file itself: the file alone is
// then a whole copy.
bool checkpointed(DatabaseOperator &db)
{
    db.waitForCheckpoint();
    QSqlQuery query(db.userDatabase());
    return query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next()
           && query.value(0).toInt() == 0;
}

// A copy of source opened as the user file of a user of its own. Each copy
// has a new name: a pool thread's connection to an earlier copy (which is
// kept while the thread lives) never stands for a later one.
QString g_copyUser;
bool openCopy(DatabaseOperator &db, const QString &source)
{
    static int copies = 0;
    if (!db.openUserDatabase(kBaseUser))
        return false;
    if (!g_copyUser.isEmpty()) {
        const QString old = DatabaseOperator::userDatabasePath(g_copyUser);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(old + suffix);
    }
    g_copyUser = kCopyUser + QString::number(++copies);
    sUserInfo copyUser;
    copyUser.name = g_copyUser;
    sUserInfo baseUser;
    baseUser.name = kBaseUser;
    baseUser.curr_user = 1;
    const QString target = DatabaseOperator::userDatabasePath(g_copyUser);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    return db.saveUser(copyUser) && db.saveUser(baseUser) && QFile::copy(source, target)
           && db.openUserDatabase(g_copyUser);
}

// A copy of the base file, changed by prepare, kept at path.
bool makeTemplate(DatabaseOperator &db, const QString &path, const std::function<bool()> &prepare)
{
    if (QFile::exists(path))
        return true;
    if (!db.openUserDatabase(kBaseUser) || !checkpointed(db)
        || !openCopy(db, DatabaseOperator::userDatabasePath(kBaseUser)) || !prepare()
        || !checkpointed(db) || !db.openUserDatabase(kBaseUser))
        return false;
    return QFile::copy(DatabaseOperator::userDatabasePath(g_copyUser), path);
}

struct Timed
{
    double best = 1e9; // s, fastest round
    double stall = 0;  // ms, longest GUI-thread stall of the worst round
    int writes = 0, failedWrites = 0;
    double longestWrite = 0; // ms, of one GUI write
    void round(double seconds, double stallMs)
    {
        best = std::min(best, seconds);
        stall = std::max(stall, stallMs);
    }
};

// A small write of the GUI thread every 50 ms while it lives; each one's
// time is part of the GUI thread's stall.
class GuiWriter
{
public:
    GuiWriter(DatabaseOperator &db, Timed &timed)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&db, &timed] {
            ++timed.writes;
            QElapsedTimer write;
            write.start();
            if (!db.appendDbLog(QStringLiteral("bench write")))
                ++timed.failedWrites;
            timed.longestWrite = std::max(timed.longestWrite, write.nsecsElapsed() / 1e6);
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

int orderCount(DatabaseOperator &db)
{
    return firstInt(db, QStringLiteral("select count(*) from order_waybill"));
}

// 删除 on every order through the page: the rows are read, the question
// answered 确定, the rows deleted, the page recounted.
bool deleteThroughPage(DatabaseOperator &db, Timed &timed)
{
    QWidget mainWindow;
    WaitLoadingWidget overlay(&mainWindow);
    PrintTheDelivery page(&db, &mainWindow);
    page.setBusyOverlay(&overlay);
    // The page unticks every row when it opens: tick them again.
    QEventLoop ticked;
    QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &ticked, &QEventLoop::quit);
    emit page.m_headerView->checkStatus(true);
    if (!page.checkAllRunner()->isSettled())
        ticked.exec();
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(1);
    QEventLoop loop;
    QObject::connect(page.orderJobs(), &OrderJobRunner::settled, &loop, [&loop] {
        if (!DialogAnswers::shownBoxes().isEmpty())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, timed);
    page.slot_orderDeleteClicked();
    stalls.note();
    loop.exec();
    timed.round(timer.nsecsElapsed() / 1e9, stalls.longestMs());
    return DialogAnswers::shownBoxes().size() == 1 && orderCount(db) == 0
           && overlay.progressBar->value() == overlay.progressBar->maximum();
}

bool deleteBare(DatabaseOperator &db, double &seconds)
{
    const QSqlDatabase conn = db.userDatabase();
    int changed = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = DatabaseOperator::inTransaction(conn, [&] {
        return execBare(db,
                        QStringLiteral("delete from order_waybill where order_status = 0 and "
                                       "select_status = 1"),
                        &changed);
    });
    seconds = timer.nsecsElapsed() / 1e9;
    return ok && changed == kOrders;
}

// The purge as the main window runs it: on the runner, its progress on a bar.
bool purgeThroughRunner(DatabaseOperator &db, Timed &timed, int expectedLeft)
{
    OrderJobRunner runner;
    QProgressBar bar;
    QObject::connect(&runner, &OrderJobRunner::progress, &bar, [&bar](int value, int maximum) {
        bar.setRange(0, maximum);
        bar.setValue(value);
    });
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, timed);
    HourlyPurge::request(&db, &runner, [&loop] { loop.quit(); });
    stalls.note();
    loop.exec();
    timed.round(timer.nsecsElapsed() / 1e9, stalls.longestMs());
    return orderCount(db) == expectedLeft && bar.value() == bar.maximum()
           && firstInt(db, QStringLiteral("select count(*) from order_waybill_route")) == 0;
}

// The four statements of the purge, bare, one after another on the GUI
// thread's connection (each its own transaction).
bool purgeBare(DatabaseOperator &db, double &seconds, int &left)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(db.userDatabase());
    bool ok = query.exec(QStringLiteral(
        "delete  from order_waybill where waybill_no is not null and order_status >0;"));
    ok = query.exec(QStringLiteral("delete from order_waybill_route;")) && ok;
    ok = query.exec(QStringLiteral("delete from tb_child_print;")) && ok;
    ok = query.prepare(QStringLiteral("delete from order_waybill where create_time < ?;")) && ok;
    query.addBindValue(HourlyPurge::cutoffDate());
    ok = query.exec() && ok;
    seconds = timer.nsecsElapsed() / 1e9;
    left = orderCount(db);
    return ok;
}

// Runs both; false when a step did not give its result.
bool measureDeletes(DatabaseOperator &db, const QString &folder, QTextStream &out)
{
    BenchClock clock;
    Clock::install(&clock);
    DialogAnswers::setScripted(true);
    bool ok = true;
    const QString deleteTemplate = folder + QStringLiteral("/delete-all-v%1.db").arg(kFillVersion);
    const QString purgeTemplate = folder + QStringLiteral("/after-search-v%1.db").arg(kFillVersion);
    ok = ok && makeTemplate(db, deleteTemplate, [&] {
             return execBare(db, QStringLiteral("update order_waybill set order_status = 0, "
                                                "select_status = 1"));
         });
    // The routing-label row a search stores beside each submitted order.
    ok =
        ok && makeTemplate(db, purgeTemplate, [&] {
            return execBare(
                db,
                QStringLiteral(
                    "insert or replace into order_waybill_route (waybillNo, proCode, "
                    "destRouteLabel, destTeamCode, sourceCityCode, destCityCode, proName, "
                    "twoDimensionCode) select waybill_no, 'T4', '010W-A', '010W', '755', '010', "
                    "'凌途标快', 'MMM=' || waybill_no || '~0201~02~K1~' || order_id || "
                    "'~010WA~T4~~~~~~~~~~~~~~~~~~' from order_waybill where waybill_no is not null"));
        });
    if (!ok) {
        out << "cannot make the copies of the file\n";
        return false;
    }

    Timed deletePage, purgePage;
    double deleteBareBest = 1e9, purgeBareBest = 1e9;
    int left = -1;
    for (int round = 0; round < kDeleteRounds && ok; ++round) {
        double seconds = 0;
        ok = openCopy(db, deleteTemplate) && deleteBare(db, seconds);
        deleteBareBest = std::min(deleteBareBest, seconds);
        ok = ok && openCopy(db, deleteTemplate) && deleteThroughPage(db, deletePage);
        if (!ok) {
            out << "the delete of every order did not delete every order\n";
            break;
        }
        ok = openCopy(db, purgeTemplate) && purgeBare(db, seconds, left);
        purgeBareBest = std::min(purgeBareBest, seconds);
        ok = ok && openCopy(db, purgeTemplate) && purgeThroughRunner(db, purgePage, left);
        if (!ok)
            out << "the purge left other rows than its statements run bare\n";
    }
    db.openUserDatabase(kBaseUser);
    const QString lastCopy = DatabaseOperator::userDatabasePath(g_copyUser);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(lastCopy + suffix);
    Clock::install(nullptr);
    if (!ok)
        return false;
    out << QStringLiteral("delete of every order (%1 unsubmitted, checked) through the page: "
                          "%2 s, bare delete %3 s; longest GUI-thread stall of the worst round "
                          "%4 ms (target <= 100), GUI writes meanwhile %5 (%6 failed, the "
                          "longest %7 ms)\n")
               .arg(kOrders)
               .arg(deletePage.best, 0, 'f', 2)
               .arg(deleteBareBest, 0, 'f', 2)
               .arg(deletePage.stall, 0, 'f', 1)
               .arg(deletePage.writes)
               .arg(deletePage.failedWrites)
               .arg(deletePage.longestWrite, 0, 'f', 1);
    out << QStringLiteral("hourly purge after a search (%1 orders, %2 left): runner %3 s, bare "
                          "statements %4 s; longest GUI-thread stall of the worst round %5 ms "
                          "(target <= 100), GUI writes meanwhile %6 (%7 failed, the longest %8 "
                          "ms)\n")
               .arg(kOrders)
               .arg(left)
               .arg(purgePage.best, 0, 'f', 2)
               .arg(purgeBareBest, 0, 'f', 2)
               .arg(purgePage.stall, 0, 'f', 1)
               .arg(purgePage.writes)
               .arg(purgePage.failedWrites)
               .arg(purgePage.longestWrite, 0, 'f', 1);
    out << QStringLiteral("ratio delete of every order/bare delete: %1\n")
               .arg(deletePage.best / deleteBareBest, 0, 'f', 2);
    out << QStringLiteral("ratio hourly purge/bare statements: %1\n")
               .arg(purgePage.best / purgeBareBest, 0, 'f', 2);
    return deletePage.failedWrites == 0 && purgePage.failedWrites == 0;
}

} // namespace

// ---- check-all on the status tiles ----
// Each tile on a copy of the file in which every order is one of that tile's
// (200,000 unsubmitted, unprinted, printed or cancelled orders): check-all
// and un-check-all through the page on that tile, against the same update
// with the tile's condition run bare in one transaction, and against the
// 全部 tile's time above. A slice that leaves its rowid range for an index of
// the tile's condition passes over all of the tile's orders each time and
// shows as a ratio far above 1.
namespace {

struct TileCase
{
    int tile;
    const char *name;
    const char *everyOrder; // the update that puts every order in the tile
};

const TileCase kTileCases[] = {
    {1, "未提交", "update order_waybill set order_status = 0, select_status = 0"},
    {2, "未打印", "update order_waybill set order_status = 1, print_status = 0, select_status = 0"},
    {3, "已打印", "update order_waybill set print_status = 1, select_status = 0"},
    {4, "已撤销", "update order_waybill set order_status = 7, select_status = 0"},
};

bool measureTiles(DatabaseOperator &db, const QString &folder, double allTile, QTextStream &out)
{
    struct Figures
    {
        double page = 1e9, bare = 1e9, stall = 0;
    };
    QList<Figures> figures;
    bool ok = true;
    double writeMs = 0;
    int failedWrites = 0;
    for (const TileCase &tile : kTileCases) {
        const QString name = QString::fromUtf8(tile.name);
        const QString path =
            folder + QStringLiteral("/tile%1-v%2.db").arg(tile.tile).arg(kFillVersion);
        ok = makeTemplate(db, path,
                          [&] { return execBare(db, QString::fromLatin1(tile.everyOrder)); })
             && openCopy(db, path);
        const QString tileSql = DeliveryTabs::tileCondition(tile.tile).sql;
        ok = ok
             && firstInt(db, QStringLiteral("select count(*) from order_waybill where ") + tileSql)
                    == kOrders;
        if (!ok) {
            out << "cannot make the copy of the file for the " << name << " tile\n";
            break;
        }
        Figures f;
        {
            QWidget mainWindow;
            PrintTheDelivery page(&db, &mainWindow);
            QEventLoop opened;
            QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &opened,
                             &QEventLoop::quit);
            if (!page.checkAllRunner()->isSettled())
                opened.exec();
            emit page.statusTiles().at(tile.tile)->clicked(Task_Status(tile.tile));
            for (int round = 0; round < checkAllRounds(); ++round) {
                const double bareOn = checkAllBare(db, true, ok, tileSql);
                const double bareOff = checkAllBare(db, false, ok, tileSql);
                double stallOn = 0, stallOff = 0;
                const double on =
                    checkAllThroughPage(page, db, true, stallOn, writeMs, failedWrites);
                const bool allChecked =
                    page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kOrders));
                const double off =
                    checkAllThroughPage(page, db, false, stallOff, writeMs, failedWrites);
                if (!allChecked
                    || !page.m_countLabel->text().startsWith(QStringLiteral("已选:0  "))) {
                    out << "check-all on the " << name
                        << " tile did not mark every order, or un-check-all left some\n";
                    ok = false;
                }
                f.bare = std::min(f.bare, bareOn + bareOff);
                f.page = std::min(f.page, on + off);
                f.stall = std::max(f.stall, std::max(stallOn, stallOff));
            }
        }
        figures << f;
        out << QStringLiteral("check-all and un-check-all on the %1 tile (%2 orders of it): page "
                              "%3 s, bare update %4 s; longest GUI-thread stall of the worst "
                              "round %5 ms\n")
                   .arg(name)
                   .arg(kOrders)
                   .arg(f.page, 0, 'f', 2)
                   .arg(f.bare, 0, 'f', 2)
                   .arg(f.stall, 0, 'f', 1);
        out.flush();
        if (!ok)
            break;
    }
    db.openUserDatabase(kBaseUser);
    const QString lastCopy = DatabaseOperator::userDatabasePath(g_copyUser);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(lastCopy + suffix);
    if (!ok)
        return false;
    out << QStringLiteral("log lines written on the GUI thread during the tiles' check-alls: "
                          "longest %1 ms, %2 refused (target 0)\n")
               .arg(writeMs, 0, 'f', 1)
               .arg(failedWrites);
    for (int i = 0; i < figures.size(); ++i)
        out << QStringLiteral("ratio check-all on the %1 tile/bare update: %2; /全部 tile: %3 "
                              "(target <= 1.5)\n")
                   .arg(QString::fromUtf8(kTileCases[i].name))
                   .arg(figures.at(i).page / figures.at(i).bare, 0, 'f', 2)
                   .arg(figures.at(i).page / allTile, 0, 'f', 2);
    out.flush();
    return failedWrites == 0;
}

} // namespace

// ---- 搜索 and filter 查询 ----
// On a copy of the file whose 200,000 orders are all unsubmitted (a search
// keeps them), against the sandbox gateway in-process, which holds one order
// of the receiver searched for: a quick search on 收件人 and a filter 查询,
// each with 200 orders ticked and with none, until the order is stored, the
// ticks are off and the list shows; then check-all and un-check-all of the
// list the search left (one order). The longest GUI-thread stall of each is
// set against the statements the page used to run on the GUI thread: the
// un-tick of every order and the search condition's count and page.
#include "SandboxGateway.h"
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
#include "print/OrderSearchTerms.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include <QSqlDriver>
#include <sqlcipher/sqlite3.h>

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
            double writeMs = 0, stallOn = 0, stallOff = 0;
            int failedWrites = 0;
            const double on = checkAllThroughPage(page, db, true, stallOn, writeMs, failedWrites);
            const bool one = page.m_countLabel->text().startsWith(QStringLiteral("已选:1  "));
            const double off =
                checkAllThroughPage(page, db, false, stallOff, writeMs, failedWrites);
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
    db.openUserDatabase(kBaseUser);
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

} // namespace
