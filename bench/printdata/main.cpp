// Builds the print data and print records of 1,000 sign-back orders with two
// children each (4,000 labels) as a print run does, against a bare
// "select *" of the same 1,000 rows on the same connection, and prints the
// best of several rounds of each, the labels per second and their ratio.

#include "../support/BenchDatabase.h"
#include "printer/PrintRecord.h"
#include "printer/printdata/LabelPrintDataBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>

namespace {

// Writes the orders and their route labels once, then alternates two timed passes over the same
// sequence ids. labelRun loads an order and turns it into four print records, while bareRun just
// reads the row. Both give seconds, or -1 when something fails, and main stops on a negative value
// so that no failed pass can become the best. The ids collected by fillOrders link the halves, so
// it has to succeed before either pass runs.
constexpr int kOrders = 1000;
// The main number, two children and the return number. It has to agree with the numbers that
// fillOrders writes for an order.
constexpr int kLabelsPerOrder = 4;
constexpr int kRounds = 5;

// Appends the new ids to seqIds in the order of insertion; on false the list may be partly filled.
bool fillOrders(DatabaseOperator &db, QList<int> &seqIds)
{
    QSqlDatabase user = db.userDatabase();
    // The business type goes into the system database, the orders into the user's. Its prd_id 1 is
    // the express_type given to the orders.
    QSqlQuery system(db.systemDatabase());
    if (!system.exec(
            QStringLiteral("insert into express_business_table (prd_id, business_name, print_txt) "
                           "values (1, '凌途特快', 'T6')")))
        return false;
    // One transaction for the whole batch; otherwise SQLite would commit after each of the 1,000
    // inserts.
    user.transaction();
    QSqlQuery insert(user);
    insert.prepare(QStringLiteral(
        "insert into order_waybill (waybill_no, waybill_sub_no, is_return_receipt, return_tracking_no, "
        "print_status, waybill_order_flow, de_contact, de_tel, de_address, de_company, re_contact, re_tel, "
        "re_address, re_company, item_name, item_id, item_count, parcel_quantity, pay_method, customer_code, "
        "actual_weight, chargeable_weight, express_type, is_insure, insure_fee, freight_fee, dest_Code, "
        "origin_Code, commit_time, nqpRemark) values (?, ?, 1, ?, 1, 0, '张三丰', '13812345678', "
        "'广东省深圳市南山区科技园路1号', '深圳测试贸易有限公司', '李四', '13987654321', '北京市朝阳区建国路88号', "
        "'北京收件科技有限公司', '文件', 'SKU-01', '2', 3, '1', '7551234567', '1.5', '2', 1, 1, 2000, "
        "'freightFee-12.5,insureFee-1,cod-3', '010', '755', '2026-12-12 10:00:00', '2:peak')"));
    QList<QStringList> routes;
    const QStringList columns = DatabaseOperator::routeLabelColumns();
    for (int i = 0; i < kOrders; ++i) {
        // Eleven padded digits follow the prefix: order 7 is KX100000000007. In the line for the
        // children a single arg() call fills both places, because it replaces all occurrences of
        // %1.
        const QString main = QStringLiteral("KX1%1").arg(i, 11, 10, QLatin1Char('0'));
        const QString children = QStringLiteral("KX2%1,KX3%1").arg(i, 11, 10, QLatin1Char('0'));
        insert.addBindValue(main);
        insert.addBindValue(children);
        insert.addBindValue(QStringLiteral("KX7%1").arg(i, 11, 10, QLatin1Char('0')));
        if (!insert.exec())
            return false;
        seqIds << insert.lastInsertId().toInt();
        // The main number and the children get a route row, the return number does not: three rows
        // an order, 3,000 in total.
        for (const QString &number : (QStringList{main} + children.split(QLatin1Char(',')))) {
            // The number comes first, then one text for each further column, built from the
            // column's name and the number. The row thus keeps the length of routeLabelColumns()
            // if that list changes.
            QStringList row{number};
            for (int c = 1; c < columns.size(); ++c)
                row << columns.at(c) + QLatin1Char('-') + number;
            routes << row;
        }
    }
    user.commit();
    return db.replaceRouteLabels(routes);
}

// The print run's work for the labels: one order read, then per label the
// print data and the record.
double labelRun(DatabaseOperator &db, const QList<int> &seqIds, int &labels)
{
    LabelDataState state;
    state.database = &db;
    state.hideBits = QBitArray(40);
    state.hideBits.setBit(4);
    // Shared by all the labels of the pass, as they belong to one run.
    PrintRunRecord run;
    labels = 0;
    QElapsedTimer timer;
    timer.start();
    for (const int seqId : seqIds) {
        // Loaded once and used for the four labels, so the cost of the read is spread over them.
        PrintOrderRow row;
        if (!db.loadPrintOrder(QStringLiteral("order_waybill"), seqId, row))
            return -1;
        for (int k = 0; k < kLabelsPerOrder; ++k) {
            bool trace = false;
            bool invoice = false;
            PrintRecord record;
            record.load(buildLabelPrintData(state, row, k, true, &trace, &invoice, &run), false);
            // A record of another size voids the pass, so labels that were filled incompletely
            // cannot produce a good time.
            if (record.customTexts.size() != 36)
                return -1;
            ++labels;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// The same rows read bare: a prepared "select *" per order, every value read.
double bareRun(const QSqlDatabase &db, const QList<int> &seqIds)
{
    // Prepared once, before the clock starts; the loop then pays for binding, running and reading.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select * from order_waybill where seq_id = ?")))
        return -1;
    QElapsedTimer timer;
    timer.start();
    int values = 0;
    for (const int seqId : seqIds) {
        // After an exec, addBindValue starts again at the first placeholder, so the prepared query
        // can be reused as it is.
        query.addBindValue(seqId);
        if (!query.exec() || !query.next())
            return -1;
        const int count = query.record().count();
        // Counting the valid values gives the reads a result, which the return below checks: a
        // pass that read nothing counts as failed.
        for (int i = 0; i < count; ++i)
            values += query.value(i).isValid() ? 1 : 0;
    }
    return values > 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    QList<int> seqIds;
    if (!fillOrders(db, seqIds)) {
        out << "cannot fill the orders\n";
        return 1;
    }
    double bestLabels = 1e9;
    double bestBare = 1e9;
    int labels = 0;
    // The two passes take turns, so a change in the machine's load touches both sides and not just
    // one.
    for (int round = 0; round < kRounds; ++round) {
        const double bare = bareRun(db.userDatabase(), seqIds);
        const double built = labelRun(db, seqIds, labels);
        if (bare < 0 || built < 0) {
            out << "a run failed\n";
            return 1;
        }
        bestBare = std::min(bestBare, bare);
        bestLabels = std::min(bestLabels, built);
    }
    out << QStringLiteral("%1 orders x %2 labels, best of %3 rounds\n")
               .arg(kOrders)
               .arg(kLabelsPerOrder)
               .arg(kRounds);
    // The rate is the labels of one pass over its best time: 4,000 labels in 0.5 s would give 8000
    // labels/s.
    out << QStringLiteral("  print data and records: %1 s (%2 labels/s)\n")
               .arg(bestLabels, 0, 'f', 3)
               .arg(labels / bestLabels, 0, 'f', 0);
    out << QStringLiteral("  bare select * of the orders: %1 s\n").arg(bestBare, 0, 'f', 3);
    out << QStringLiteral("  ratio labels/bare: %1 (time)\n").arg(bestLabels / bestBare, 0, 'f', 2);
    return 0;
}
