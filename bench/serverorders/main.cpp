// Stores the orders of a server search, 10,000 orders on 100 pages of 100,
// with the delivery page's importSearchPages (parsing, conversion, masking,
// the submitted rows replaced, routing-label rows, the list refreshed) and
// compares it with a bare bound INSERT of the same order rows into a copy of
// order_waybill in one transaction, in the same run, on a real encrypted
// user file. Best of several rounds.
//
// The same import again while 1,000 of the orders hold a print state the
// gateway does not know yet (500 with a job followed, 500 with a count
// waiting): their rows keep it over the gateway's records. Keeping it is to
// cost the search nothing the clerk waits for: the ratio of the two imports,
// measured in turns in the same run, is printed beside.
#include "../support/BenchDatabase.h"
#include "../support/BenchOrders.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "print/PrintTheDelivery.h"
#include "print/ServerOrderJson.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kPages = 100;
constexpr int kPageSize = 100;
constexpr int kRounds = 5;
constexpr int kHeld = 1000;
// The print status the held rows carry, which no gateway record has.
constexpr int kHeldStatus = 7;

QString number(int i)
{
    return QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
}

QString serverKey(int i)
{
    return QString::number(900000 + i);
}

// Every other of the first 2 * kHeld orders: the first half followed by a
// job, the second half with its count waiting; their rows printed here.
bool holdPrints(DatabaseOperator &db)
{
    const QSqlDatabase user = db.userDatabase();
    return DatabaseOperator::inTransaction(user, [&] {
        QSqlQuery watch(user), count(user), row(user);
        if (!watch.prepare(QStringLiteral(
                "insert into print_job_watch (table_name, waybill_no, print_time) values "
                "('order_waybill', ?, '2026-12-18 10:00:00')"))
            || !count.prepare(QStringLiteral(
                "insert into tb_job_print_counts values (?, 1, '2026-12-18 10:00:00', 0, '', '')"))
            || !row.prepare(QStringLiteral(
                "update order_waybill set print_status = ?, print_time = '2026-12-18 10:00:00' "
                "where waybill_no = ?")))
            return false;
        for (int h = 0; h < kHeld; ++h) {
            const int i = 2 * h;
            QSqlQuery &held = h < kHeld / 2 ? watch : count;
            held.addBindValue(h < kHeld / 2 ? number(i) : serverKey(i));
            row.addBindValue(kHeldStatus);
            row.addBindValue(number(i));
            if (!held.exec() || !row.exec() || row.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
}

bool releasePrints(DatabaseOperator &db)
{
    return db.exec(QStringLiteral("delete from print_job_watch"))
           && db.exec(QStringLiteral("delete from tb_job_print_counts"));
}

QVector<QByteArray> pages()
{
    QVector<QByteArray> bodies;
    for (int p = 0; p < kPages; ++p) {
        QJsonArray lists;
        for (int i = 0; i < kPageSize; ++i)
        {
            QJsonObject order = serverOrder(p * kPageSize + i);
            order["seqId"] = serverKey(p * kPageSize + i);
            lists.append(order);
        }
        bodies << QJsonDocument(QJsonObject{{"success", true},
                                            {"obj", QJsonObject{{"lists", lists},
                                                                {"total", kPages * kPageSize}}}})
                      .toJson(QJsonDocument::Compact);
    }
    return bodies;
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
    if (!createBareOrderTable(db, out))
        return 1;
    const QVector<QByteArray> bodies = pages();
    QList<QVariantList> rows;
    for (const QByteArray &body : bodies) {
        const QJsonArray lists =
            QJsonDocument::fromJson(body).object().value("obj").toObject().value("lists").toArray();
        for (const QJsonValue &v : lists) {
            auto record = OrderRecord::createComplete();
            orderFromServerJson(*record, v.toObject(), OrderMaskFlags());
            rows << OrderWaybillOperator::rowValues(record.get(), false);
        }
    }

    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    double import = 1e9;
    double held = 1e9;
    double bare = 1e9;
    const auto importPages = [&] {
        QElapsedTimer timer;
        timer.start();
        if (!page.importSearchPages(bodies, kPages))
            return -1.0;
        // The rows are stored on the page's job thread: the import ends with them.
        while (page.storingSearch())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return timer.nsecsElapsed() / 1e9;
    };
    // Every round replaces the rows of the one before: the first stores into
    // an empty table first.
    if (importPages() < 0) {
        out << "the import failed\n";
        return 1;
    }
    for (int round = 0; round < kRounds; ++round) {
        const double none = importPages();
        if (none < 0) {
            out << "the import failed\n";
            return 1;
        }
        import = std::min(import, none);

        if (!holdPrints(db)) {
            out << "cannot hold the prints\n";
            return 1;
        }
        const double some = importPages();
        if (some < 0) {
            out << "the import with prints held failed\n";
            return 1;
        }
        held = std::min(held, some);
        const auto kept = db.query(
            QStringLiteral("select count(*) from order_waybill where print_status = %1")
                .arg(kHeldStatus),
            false);
        if (kept.isEmpty() || kept.first().value(0).toInt() != kHeld) {
            out << "the import did not keep the print state held\n";
            return 1;
        }
        if (!releasePrints(db)) {
            out << "cannot release the prints\n";
            return 1;
        }

        if (!db.exec(QStringLiteral("delete from bench_orders"))) {
            out << "cannot empty the baseline table\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.restart();
        if (!bareInsert(db, rows)) {
            out << "the baseline insert failed\n";
            return 1;
        }
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);
    }
    const auto stored = db.query(QStringLiteral("select count(*) from order_waybill"), false);
    if (stored.isEmpty() || stored.first().value(0).toInt() != kPages * kPageSize) {
        out << "the import did not store every order\n";
        return 1;
    }
    out << QStringLiteral("import of 10,000 orders on 100 pages: %1 ms (bare bound insert %2 ms)\n")
               .arg(import * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio import/bare: %1\n").arg(import / bare, 0, 'f', 2);
    out << QStringLiteral("import of 10,000 orders with 1,000 holding their print state: %1 ms "
                          "(none held %2 ms)\n")
               .arg(held * 1000, 0, 'f', 1)
               .arg(import * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio held/none: %1\n").arg(held / import, 0, 'f', 2);
    return 0;
}
