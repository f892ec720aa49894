// Order grabbing's two costs against bare baselines in the same run, on a
// real encrypted user file:
// 1. 50 pages of 20 orders written as the worker writes them (conversion,
//    skip and repeat rules, row and routing-label statements, one
//    transaction per page) on a thread of their own while the GUI thread's
//    connection keeps counting the table, against one bare bound INSERT per
//    row of the same rows in one transaction;
// 2. the page's list refresh with its counters over 100,000 rows against a
//    bare count of the same condition.
// Best of several rounds.
#include "../support/BenchDatabase.h"
#include "../support/BenchOrders.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "print/SqlTableModel.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/GrabbedOrders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// Pages times page size gives 1000 distinct orders; the same 1000 feed the grab, the bare insert
// and, repeated, the long list.
constexpr int kPages = 50;
constexpr int kPageSize = 20;
constexpr int kRounds = 5;
constexpr int kListRows = 100000;

// Extends the shared server order with further fields. The index goes into orderTime and seqId, so
// order 999 has seqId "880000999". The time is a double, which holds whole numbers of this size
// exactly, so adding i loses nothing.
QJsonObject grabbedOrder(int i)
{
    QJsonObject o = serverOrder(i);
    o.insert("orderTime", 1765432109876.0 + i);
    o.insert("deProvince", "广东省");
    o.insert("deCity", "深圳市");
    o.insert("deDist", "南山区");
    o.insert("clientCode", "KXSHOP01");
    o.insert("waybillType", 0);
    o.insert("seqId", QString::number(880000000 + i));
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    // A reference into bench, which therefore has to outlive it and the page built on &db further
    // down.
    DatabaseOperator &db = bench.db();
    if (!createBareOrderTable(db, out))
        return 1;

    QVector<QJsonArray> pages;
    QList<QVariantList> rows;
    // One time for all rounds and both paths, so that the baseline rows carry the same sync time
    // as the grabbed ones.
    const QDateTime syncTime = QDateTime::currentDateTime();
    for (int p = 0; p < kPages; ++p) {
        QJsonArray lists;
        for (int i = 0; i < kPageSize; ++i) {
            // Numbers run on across pages: page 49, item 19 is order 999, so no order occurs
            // twice.
            const QJsonObject o = grabbedOrder(p * kPageSize + i);
            lists.append(o);
            auto record = OrderRecord::createComplete();
            grabbedOrderFromJson(*record, o, OrderMaskFlags(), syncTime);
            // Converted ahead of the rounds, so the bare insert is timed without the cost of
            // conversion, while the grab path converts from JSON within its time.
            rows << OrderWaybillOperator::rowValues(record.get(), false);
        }
        pages << lists;
    }

    double grab = 1e9;
    double bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Each round has to start from an empty table; otherwise the orders of the round before
        // would still be there and the writer would meet them as repeats.
        if (!db.exec(QStringLiteral("delete from grab_order_waybill"))) {
            out << "cannot empty the grabbed orders before a round\n";
            return 1;
        }
        // Only this flag is read while the writer runs, so only it is atomic. ok and elapsed are
        // plain variables that the GUI thread reads after wait() has returned.
        std::atomic<bool> writing{true};
        bool ok = true;
        qint64 elapsed = 0;
        QThread *writer = QThread::create([&] {
            OrderWaybillOperator rowWriter;
            // Asked for inside the thread, because a Qt SQL connection may be used only by the
            // thread that created it.
            const QSqlDatabase conn = db.userDatabase();
            QElapsedTimer timer;
            timer.start();
            // The write stands to the left of && so that it runs for each page, even after one has
            // failed; the failure still stays in ok.
            for (const QJsonArray &lists : pages)
                ok =
                    writeGrabbedOrders(conn, rowWriter, lists, OrderMaskFlags(), syncTime).ok && ok;
            // Taken on the writer thread before the flag is cleared, so neither starting the
            // thread nor the last count of the reading loop is included.
            elapsed = timer.nsecsElapsed();
            writing = false;
        });
        writer->start();
        int reads = 0;
        // Counts without pause until the writer clears the flag, which keeps reads going against
        // the file during the writes.
        while (writing) {
            db.query(QStringLiteral("select count(seq_id) from grab_order_waybill"), false);
            ++reads;
        }
        // Has to come before the delete, as a QThread must not be destroyed while running, and
        // before ok and elapsed are read.
        writer->wait();
        delete writer;
        if (!ok) {
            out << "a page could not be written\n";
            return 1;
        }
        grab = std::min(grab, elapsed / 1e9);

        if (!db.exec(QStringLiteral("delete from bench_orders"))) {
            out << "cannot empty the baseline table\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!bareInsert(db, rows)) {
            out << "the baseline insert failed\n";
            return 1;
        }
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);
        if (round == 0)
            out << QStringLiteral("reads of the page's connection meanwhile: %1\n").arg(reads);
    }
    // Both bests are seconds for the whole 50 pages: 0.5 s would print as 10 ms per page.
    out << QStringLiteral(
               "50 pages of 20 grabbed orders: %1 ms per page (bare bound insert %2 ms per page)\n")
               .arg(grab * 1000 / kPages, 0, 'f', 2)
               .arg(bare * 1000 / kPages, 0, 'f', 2);
    out << QStringLiteral("ratio grab/bare: %1\n").arg(grab / bare, 0, 'f', 2);

    // The list over 100,000 rows.
    QList<QVariantList> many;
    for (int i = 0; i < kListRows; ++i) {
        // A copy, so the source rows stay unchanged. The 1000 rows are reused 100 times; row 1234
        // starts from source row 234 and gets the number KX9000001234, which keeps the numbers
        // distinct. Indexes 3 and 11 depend on the column order of rowValues.
        QVariantList row = rows.at(i % rows.size());
        row[3] = QStringLiteral("KX9%1").arg(i, 9, 10, QLatin1Char('0')); // waybill_no
        row[11] = syncTime.toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss")); // commit_time: kept by the purge
        many << row;
    }
    if (!db.exec(QStringLiteral("delete from grab_order_waybill"))) {
        out << "cannot empty the grabbed orders before the list\n";
        return 1;
    }
    const QSqlDatabase conn = db.userDatabase();
    // A single transaction spares a commit per row, and the statement is prepared once and bound
    // anew for each row.
    const bool filled = DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(
                OrderWaybillOperator::insertStatement(QStringLiteral("grab_order_waybill"))))
            return false;
        for (const QVariantList &row : many) {
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec()) {
                out << query.lastError().text() << "\n";
                return false;
            }
        }
        return true;
    });
    // Counts what the table really holds, so a row lost without an error would also stop the run.
    const auto listed = db.query(QStringLiteral("select count(*) from grab_order_waybill"), false);
    if (!filled || listed.isEmpty() || listed.first().value(0).toInt() != kListRows) {
        out << "cannot fill the list\n";
        return 1;
    }
    displayColumnFlags = {50};
    // The page asks for its rules when made: at an address that answers at
    // once with a refusal, never a real gateway.
    QFile unreachable(bench.filePath(QStringLiteral("unreachable.json")));
    if (!unreachable.open(QIODevice::WriteOnly)
        || unreachable.write("{\"public\": {\"host\": \"https://127.0.0.1:1\"}}") < 0)
        return 1;
    // Closing flushes the buffered text to disk before the configuration is loaded by file name.
    // The load in turn has to precede the page, which asks for its rules on construction.
    unreachable.close();
    JsonConfig::instance()->load(unreachable.fileName());
    GrabOrdersWidget page(&db);
    double list = 1e9;
    double count = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        page.refreshList();
        list = std::min(list, timer.nsecsElapsed() / 1e9);
        timer.restart();
        db.query(QStringLiteral("select count(seq_id) from grab_order_waybill"), false);
        count = std::min(count, timer.nsecsElapsed() / 1e9);
    }
    // The two parts are timed in rounds of their own and each keeps its own best, so their sum
    // need not equal the refresh time above.
    double pageLoad = 1e9;
    double counters = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        page.slot_pageJump(0);
        pageLoad = std::min(pageLoad, timer.nsecsElapsed() / 1e9);
        timer.restart();
        page.slot_updateSelectedText();
        counters = std::min(counters, timer.nsecsElapsed() / 1e9);
    }
    out << QStringLiteral("of which the page's rows %1 ms, the counters %2 ms\n")
               .arg(pageLoad * 1000, 0, 'f', 2)
               .arg(counters * 1000, 0, 'f', 2);
    out << QStringLiteral("the page lists %1 rows on %2 pages\n")
               .arg(page.model->rowCount())
               .arg(page.totalPages());
    out << QStringLiteral("list refresh with counters over %1 rows: %2 ms (bare count %3 ms)\n")
               .arg(kListRows)
               .arg(list * 1000, 0, 'f', 2)
               .arg(count * 1000, 0, 'f', 2);
    out << QStringLiteral("ratio list/count: %1\n").arg(list / count, 0, 'f', 2);
    return 0;
}
