// Handles a lookup reply of 50 orders on the scan-print page (collect mode:
// the orders stored, the unprinted rows selected, the page and the counts
// refreshed) with 1,000 and with 10,000 rows already in scan_order_waybill,
// and compares it with a bare bound INSERT of the same 50 rows into a copy of
// the table holding as many rows, in one transaction, in the same run, on a
// real encrypted user file. Best of several rounds.
#include "../support/BenchDatabase.h"
#include "../support/BenchOrders.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "print/ServerOrderJson.h"
#include "tool/ScanPrintWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kReplyOrders = 50;
constexpr int kRounds = 5;

QList<QVariantList> rowsOf(int first, int count)
{
    QList<QVariantList> rows;
    for (int i = first; i < first + count; ++i) {
        auto record = OrderRecord::createComplete();
        orderFromServerJson(*record, serverOrder(i), OrderMaskFlags());
        rows << OrderWaybillOperator::rowValues(record.get(), true);
    }
    return rows;
}

// The rows into table with the row writer's statement, in one transaction.
bool fill(DatabaseOperator &db, const QString &table, const QList<QVariantList> &rows)
{
    const QSqlDatabase conn = db.userDatabase();
    return DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(OrderWaybillOperator::insertStatement(table)))
            return false;
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

bool measure(DatabaseOperator &db, ScanPrintWidget &page, int existing, QTextStream &out)
{
    if (!db.exec(QStringLiteral("delete from scan_order_waybill"))
        || !db.exec(QStringLiteral("delete from bench_orders")))
        return false;
    const QList<QVariantList> kept = rowsOf(0, existing);
    if (!fill(db, QStringLiteral("scan_order_waybill"), kept)
        || !fill(db, QStringLiteral("bench_orders"), kept))
        return false;
    QJsonArray lists;
    for (int i = existing; i < existing + kReplyOrders; ++i)
        lists.append(serverOrder(i));
    const QByteArray reply = QJsonDocument(QJsonObject{{"success", true}, {"obj", lists}})
                                 .toJson(QJsonDocument::Compact);
    const QList<QVariantList> fresh = rowsOf(existing, kReplyOrders);
    const QVariantList range{existing};

    double handled = 1e9;
    double bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // The page's table as it was before the last round's reply.
        if (!db.exec(QStringLiteral("delete from scan_order_waybill where seq_id > (select "
                                    "min(seq_id) from scan_order_waybill) + ? - 1"),
                     range)
            || !db.exec(QStringLiteral("update scan_order_waybill set select_status = 0"))) {
            out << "cannot take the last reply's rows back\n";
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        page.slot_networkFinished(reply);
        handled = std::min(handled, timer.nsecsElapsed() / 1e9);

        if (!db.exec(QStringLiteral("delete from bench_orders where rowid > ?"), range)) {
            out << "cannot take the last baseline's rows back\n";
            return false;
        }
        timer.restart();
        if (!fill(db, QStringLiteral("bench_orders"), fresh))
            return false;
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);
    }
    const auto stored = db.query(QStringLiteral("select count(*) from scan_order_waybill"), false);
    if (stored.isEmpty() || stored.first().value(0).toInt() != existing + kReplyOrders) {
        out << "the reply was not stored\n";
        return false;
    }
    out << QStringLiteral("50-order reply with %1 rows: %2 ms (bare bound insert %3 ms)\n")
               .arg(existing)
               .arg(handled * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio reply/bare at %1 rows: %2\n")
               .arg(existing)
               .arg(handled / bare, 0, 'f', 2);
    return true;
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
    DatabaseOperator &db = bench.db();
    db.initDisplaySettings(true);
    if (!createBareCopy(db, QStringLiteral("scan_order_waybill"), QStringLiteral("bench_orders"),
                        out))
        return 1;
    ScanPrintWidget page(&db);
    page.printModeBox()->setCurrentIndex(1); // collect: nothing is printed
    for (int existing : {1000, 10000})
        if (!measure(db, page, existing, out)) {
            out << "the benchmark failed\n";
            return 1;
        }
    return 0;
}
