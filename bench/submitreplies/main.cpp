// Applies the replies of a submission, 50 replies of 20 accepted orders each,
// with the delivery page's handleSubmitReplies (conversion, the new row, its
// routing rows and the removal of the unsubmitted row per order, one
// transaction per reply, the list switched and refreshed) and compares it with
// a bare bound INSERT of the same order rows into a copy of order_waybill in
// one transaction, in the same run, on a real encrypted user file. Best of
// several rounds.
#include "../support/BenchDatabase.h"
#include "../support/BenchOrders.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "print/PrintTheDelivery.h"
#include "print/ServerOrderJson.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

// 50 replies of 20 orders give the 1,000 rows that each round stores. kOrders is derived from the
// other two, so the slices of ids and the closing counts follow when either changes.
constexpr int kReplies = 50;
constexpr int kPerReply = 20;
constexpr int kOrders = kReplies * kPerReply;
constexpr int kRounds = 5;

// An accepted order as the order service answers it.
QJsonObject accepted(int round, int i, int seqId)
{
    // The round is part of the number, so rounds never share a waybill: round 2, order 37 gives
    // 200037, padded to KX0000200037. The spacing holds while a round has at most 100000 orders.
    const QString number =
        QStringLiteral("KX%1").arg(qint64(round) * 100000 + i, 10, 10, QLatin1Char('0'));
    // temporaryId carries the local seq_id of the unsubmitted row, whereas seqId is a separate
    // number from 900000 up.
    return QJsonObject{{"temporaryId", QString::number(seqId)},
                       {"waybillNo", number},
                       {"allWaybillNo", number},
                       {"orderId", QStringLiteral("K%1").arg(i)},
                       {"nqpOrderId", QStringLiteral("N%1").arg(i)},
                       {"seqId", QString::number(900000 + i)},
                       {"orderType", 0},
                       {"orderStatus", 1},
                       {"createTime", 1765432109876.0 + i},
                       {"inputTime", 1765432169876.0 + i},
                       {"deContact", "张三"},
                       {"deTel", "0755-12345678"},
                       {"deAddress", "广东省深圳市南山区科技园一路1号"},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"reTel", "13800001234"},
                       {"reAddress", "北京市朝阳区建国路88号"},
                       {"payMethod", "1"},
                       {"customerCode", "7551234567"},
                       {"expressType", "1"},
                       {"itemName", "文件"},
                       {"parcelQuantity", "1"},
                       {"printFreightFee", "18.00"},
                       {"destCode", "010"},
                       {"originCode", "755"},
                       {"destRouteLabel", "010W-A"},
                       {"sourceTransferCode", "755WF"},
                       {"destTeamCode", "002"},
                       {"codingMapping", "A12"},
                       {"twoDimensionCode", "MMM={'k1':'755WF'}"},
                       {"proCode", "T4"}};
}

// 1,000 checked unsubmitted orders; their seq_ids, none when the file
// refused them.
QList<int> addUnsubmitted(DatabaseOperator &db)
{
    // Filled in order of creation: ids[i] belongs to order K<i>, and main relies on that when it
    // pairs replies with rows.
    QList<int> ids;
    const QSqlDatabase conn = db.userDatabase();
    const bool stored = DatabaseOperator::inTransaction(conn, [&] {
        for (int i = 0; i < kOrders; ++i) {
            auto r = OrderRecord::createComplete();
            r->orderId = QStringLiteral("K%1").arg(i);
            r->sender->contact = QStringLiteral("张三");
            r->receiver->contact = QStringLiteral("收件人%1").arg(i);
            r->payMethod = QStringLiteral("1");
            if (!db.saveOrder(r.get(), false, true))
                return false;
            // last_insert_rowid() reports the latest insert of its own connection, so it is asked
            // on conn right after each save, before the next order replaces the value.
            QSqlQuery id(conn);
            if (!id.exec(QStringLiteral("select last_insert_rowid()")) || !id.next())
                return false;
            ids << id.value(0).toInt();
        }
        return true;
    });
    // A failure midway leaves ids partly filled; the empty list returned instead lets the caller
    // detect it by size alone.
    return stored ? ids : QList<int>();
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin; the widgets then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    if (!createBareOrderTable(db, out))
        return 1;

    // Declared before the page that holds its address, so it is destroyed after it.
    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    int printRuns = 0;
    // Stands in for the dialog, which would otherwise wait for a user: it counts the call and
    // answers Rejected at once.
    page.runPrintDialog = [&printRuns](PrintBillDialog *) {
        ++printRuns;
        return int(QDialog::Rejected);
    };
    double apply = 1e9;
    double bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts from empty tables, as the counts at its end expect exactly kOrders
        // rows, and so that both timed inserts meet the same table size every time.
        if (!db.exec(QStringLiteral("delete from order_waybill"))
            || !db.exec(QStringLiteral("delete from order_waybill_route"))
            || !db.exec(QStringLiteral("delete from bench_orders"))) {
            out << "cannot empty the tables\n";
            return 1;
        }
        const QList<int> ids = addUnsubmitted(db);
        // Checked before the loops below, since ids.at(n) needs an entry for every order.
        if (ids.size() != kOrders) {
            out << "cannot store the unsubmitted orders\n";
            return 1;
        }
        // Everything up to the timer is preparation and stays out of both times.
        QVector<QByteArray> bodies;
        QList<QList<int>> batches; // the seq_ids each reply's batch sent
        QList<QVariantList> rows;
        for (int r = 0; r < kReplies; ++r) {
            QJsonArray orders;
            // Reply 3 takes ids 60 to 79, the same range that n runs through in the inner loop.
            batches << ids.mid(r * kPerReply, kPerReply);
            for (int i = 0; i < kPerReply; ++i) {
                const int n = r * kPerReply + i;
                const QJsonObject order = accepted(round, n, ids.at(n));
                orders.append(order);
                // The baseline's rows are converted here, off the clock, while handleSubmitReplies
                // does its own conversion on it. The bare time thus covers only the transaction,
                // the prepare, the binds and the inserts.
                auto record = OrderRecord::createComplete();
                orderFromServerJson(*record, order, OrderMaskFlags());
                record->operationMsg = QStringLiteral("成功");
                // bareInsert binds by position, so these values must keep the column order of
                // insertStatement.
                rows << OrderWaybillOperator::rowValues(record.get(), true);
            }
            bodies << QJsonDocument(QJsonObject{{"success", true},
                                                {"obj", QJsonObject{{"f210Bos", QJsonArray()},
                                                                    {"f30Bos", orders}}}})
                          .toJson(QJsonDocument::Compact);
        }

        QElapsedTimer timer;
        timer.start();
        page.handleSubmitReplies(bodies, batches);
        apply = std::min(apply, timer.nsecsElapsed() / 1e9);

        timer.restart();
        if (!bareInsert(db, rows)) {
            out << "the baseline insert failed\n";
            return 1;
        }
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);

        // Verified after both clocks have stopped: all 1,000 orders must have status 1 and none
        // may remain at 0, otherwise the round's times are not reported.
        const auto stored = db.query(
            QStringLiteral("select count(*) from order_waybill where order_status = '1'"), false);
        const auto left = db.query(
            QStringLiteral("select count(*) from order_waybill where order_status = '0'"), false);
        if (stored.isEmpty() || stored.first().value(0).toInt() != kOrders || left.isEmpty()
            || left.first().value(0).toInt() != 0 || page.printSeqIds().size() < kOrders) {
            out << "the replies did not store every order\n";
            return 1;
        }
    }
    // One opening is expected per handleSubmitReplies call, not per reply: 5 in total, not 250.
    if (printRuns != kRounds) {
        out << "the print dialog did not open once per round\n";
        return 1;
    }
    out << QStringLiteral("50 replies of 20 accepted orders: %1 ms (bare bound insert %2 ms)\n")
               .arg(apply * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1);
    // The two bests may come from different rounds. With 0.050 s against 0.010 s the ratio prints
    // as 5.00.
    out << QStringLiteral("ratio replies/bare: %1\n").arg(apply / bare, 0, 'f', 2);
    return 0;
}
