// The delivery page over 100,000 orders: a refresh (count, pages, the page of
// rows, the tile and selection counters) and one check-box click (the row
// marked, the counters again), each against one bare count query over the
// same table, measured in the same run on a real encrypted user file. Best of
// several rounds.
#include "../support/BenchDatabase.h"
#include "database/DatabaseOperator.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

constexpr int kOrders = 100000;
constexpr int kRounds = 7;

double best(const std::function<bool()> &work, bool &ok)
{
    double fastest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ok = work() && ok;
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e9);
    }
    return fastest;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!prepareBenchFolder(dir, out))
        return 1;
    DatabaseOperator db;
    if (!openBenchUser(db, out))
        return 1;
    // Orders of every tile: unsubmitted, submitted, printed (some with more
    // pieces), cancelled.
    if (!db.exec(
            QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into order_waybill (waybill_no, order_id, order_status, print_status, "
                "parcel_quantity, create_time, select_status) "
                "select 'KX' || i, 'O' || i, case i % 10 when 0 then '0' when 9 then '7' else '1' end, "
                "case when i % 3 = 0 then '1' else '0' end, 1 + i % 4, "
                "datetime(1765432109 - i, 'unixepoch'), 0 from n")
                .arg(kOrders))) {
        out << "cannot seed the orders\n";
        return 1;
    }

    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    bool ok = true;
    const double bare = best(
        [&] {
            const auto rows =
                db.query(QStringLiteral("select count(seq_id) from order_waybill;"), false);
            return !rows.isEmpty() && rows.first().value(0).toInt() == kOrders;
        },
        ok);
    const double refresh = best(
        [&] {
            page.refreshCount();
            return page.totalPages() == kOrders / 20 && page.model()->rowCount() == 20;
        },
        ok);
    const double click = best(
        [&] {
            page.slot_checkBoxClicked(page.model()->index(0, 0));
            return true;
        },
        ok);
    // For reference: the fourteen counters as fourteen single queries.
    const QStringList singles{
        "select count(seq_id) from order_waybill;",
        "select count(seq_id) from order_waybill where order_status = '0'",
        "select count(seq_id) from order_waybill where (print_status = '0' or print_status = '' "
        "or print_status is NULL) and order_status > '0'",
        "select count(seq_id) from order_waybill where print_status > '0'",
        "select SUM(parcel_quantity) AS OrderTotal from order_waybill where print_status > '0' ",
        "select count(seq_id) from order_waybill where order_status = '7'",
        "select SUM(parcel_quantity) AS OrderTotal from order_waybill where order_status = '7' ",
        "select count(seq_id) from order_waybill where select_status = '1';",
        "select count(seq_id) from order_waybill where order_status = '0' and  select_status = '1'",
        "select count(seq_id) from order_waybill where (print_status = '0' or print_status = '' "
        "or print_status is NULL) and  select_status = '1'",
        "select count(seq_id) from order_waybill where print_status > '0' and  select_status = '1'",
        "select SUM(parcel_quantity) AS OrderTotal from order_waybill where print_status > '0' and "
        " select_status = '1'",
        "select count(seq_id) from order_waybill where order_status = '7' and select_status = '1'",
        "select SUM(parcel_quantity) AS OrderTotal from order_waybill where order_status = '7' and "
        "select_status = '1' "};
    const double fourteen = best(
        [&] {
            for (const QString &sql : singles)
                if (db.query(sql, false).isEmpty())
                    return false;
            return true;
        },
        ok);
    const double aggregate = best(
        [&] {
            DatabaseOperator::OrderCounters c;
            return db.orderCounters(c) && c.total == kOrders;
        },
        ok);
    if (!ok) {
        out << "a measured step did not give the expected result\n";
        return 1;
    }
    out << QStringLiteral("100,000 orders: refresh %1 ms, check click %2 ms, bare count %3 ms\n")
               .arg(refresh * 1000, 0, 'f', 2)
               .arg(click * 1000, 0, 'f', 2)
               .arg(bare * 1000, 0, 'f', 2);
    out << QStringLiteral("ratio refresh/bare count: %1\n").arg(refresh / bare, 0, 'f', 2);
    out << QStringLiteral("ratio check click/bare count: %1\n").arg(click / bare, 0, 'f', 2);
    out << QStringLiteral("counters: one aggregate query %1 ms, fourteen single queries %2 ms\n")
               .arg(aggregate * 1000, 0, 'f', 2)
               .arg(fourteen * 1000, 0, 'f', 2);
    return 0;
}
