// Stores the orders of a server search, 10,000 orders on 100 pages of 100,
// with the delivery page's importSearchPages (parsing, conversion, masking,
// the submitted rows replaced, routing-label rows, the list refreshed) and
// compares it with a bare bound INSERT of the same order rows into a copy of
// order_waybill in one transaction, in the same run, on a real encrypted
// user file. Best of several rounds.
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

QVector<QByteArray> pages()
{
    QVector<QByteArray> bodies;
    for (int p = 0; p < kPages; ++p) {
        QJsonArray lists;
        for (int i = 0; i < kPageSize; ++i)
            lists.append(serverOrder(p * kPageSize + i));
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
    double bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!page.importSearchPages(bodies, kPages)) {
            out << "the import failed\n";
            return 1;
        }
        // The rows are stored on the page's job thread: the import ends with them.
        while (page.storingSearch())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        import = std::min(import, timer.nsecsElapsed() / 1e9);

        if (!db.exec(QStringLiteral("delete from bench_orders"))) {
            out << "cannot empty the baseline table\n";
            return 1;
        }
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
    return 0;
}
