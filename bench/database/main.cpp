// Writes 10,000 order records in one transaction through the order row writer
// and compares it with a bare INSERT of the same rows, in the same run, on a
// real encrypted user file. The writer binds straight into SQLite, so the
// bare INSERT does too: the statement prepared once through the sqlite3 API
// on the file's own handle, each row's values (made beforehand) bound as
// texts, integers or nulls, stepped (as bench_batch_import's store baseline).
// The same INSERT through Qt's binding layer is printed for reference.
#include "../support/BareInsert.h"
#include "../support/BenchDatabase.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Used both as the number of records built and as the dividend of the printed rates, so changing
// it keeps the output consistent.
constexpr int kRecords = 10000;
// Every round runs all three ways of writing once, and the fastest time of each is kept.
constexpr int kRounds = 3;

// Builds the input all three ways of writing share. Records differ only in their order and waybill
// numbers; every other field repeats.
std::vector<std::unique_ptr<OrderRecord>> makeRecords()
{
    std::vector<std::unique_ptr<OrderRecord>> records;
    for (int i = 0; i < kRecords; ++i) {
        auto r = OrderRecord::createComplete();
        // Padded to eight digits, so i = 42 gives ORD00000042, and KX1000000042 as the waybill
        // number below.
        r->orderId = QStringLiteral("ORD%1").arg(i, 8, 10, QLatin1Char('0'));
        r->waybillNo = QStringLiteral("KX%1").arg(1000000000 + i);
        // Three numbers in all, agreeing with the parcel quantity of 3 set below; the last two are
        // the same in every record.
        r->allWaybillNo = r->waybillNo + QStringLiteral(",KX2000000001,KX2000000002");
        r->createTime = QStringLiteral("2024-05-06 10:11:12");
        r->payMethod = QStringLiteral("1");
        r->payCard = QStringLiteral("7551234567");
        r->itemName = QStringLiteral("文件,衣服");
        r->insureFee = QStringLiteral("10.00");
        r->standardPack = QStringLiteral("5");
        r->parcelQuantity = 3;
        r->nqpRemark = QStringLiteral("3:加收控制");
        r->sender->contact = QStringLiteral("张三");
        r->sender->tel = QStringLiteral("13800000000");
        r->sender->province = QStringLiteral("广东省");
        r->sender->city = QStringLiteral("深圳市");
        r->sender->district = QStringLiteral("南山区");
        r->sender->address = QStringLiteral("科技园一路1号");
        r->sender->fullAddress = r->sender->address;
        r->receiver->contact = QStringLiteral("李四");
        r->receiver->tel = QStringLiteral("13900000000");
        r->receiver->province = QStringLiteral("北京市");
        r->receiver->city = QStringLiteral("北京市");
        r->receiver->district = QStringLiteral("朝阳区");
        r->receiver->address = QStringLiteral("建国路88号");
        r->receiver->fullAddress = r->receiver->address;
        r->service->warmZone = QStringLiteral("1");
        records.push_back(std::move(r));
    }
    return records;
}

// Seconds taken to save all the records in one transaction, or -1 when it failed. It starts from
// the records themselves, whereas the two bare inserts are handed values made beforehand.
double writerRun(DatabaseOperator &db, std::vector<std::unique_ptr<OrderRecord>> &records)
{
    QElapsedTimer timer;
    timer.start();
    const QSqlDatabase conn = db.userDatabase();
    const bool ok = DatabaseOperator::inTransaction(conn, [&] {
        for (auto &record : records) {
            if (!db.orderOperator().saveOrderRecord(conn, record.get(),
                                                    QStringLiteral("order_waybill"), false))
                return false;
        }
        return true;
    });
    // Read after inTransaction has returned, so the transaction's own work is counted along with
    // the rows.
    const double seconds = timer.nsecsElapsed() / 1e9;
    return ok ? seconds : -1;
}

// The same INSERT bound through Qt's binding layer (for reference).
double bareRun(DatabaseOperator &db, const std::vector<QVariantList> &rows)
{
    // Started before the statement is prepared, so that single prepare is part of the measured
    // time.
    QElapsedTimer timer;
    timer.start();
    const QSqlDatabase conn = db.userDatabase();
    const bool ok = DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(OrderWaybillOperator::insertStatement(QStringLiteral("order_waybill"))))
            return false;
        for (const QVariantList &row : rows) {
            // Values are bound by position from 0, so the order rowValues gives them in must match
            // the placeholders of insertStatement.
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    return ok ? seconds : -1;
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

    // Records, row values and texts are made once, ahead of the rounds, so making them is in no
    // measured time.
    auto records = makeRecords();
    std::vector<QVariantList> rows;
    rows.reserve(records.size());
    for (auto &record : records)
        rows.push_back(OrderWaybillOperator::rowValues(record.get(), false));
    const BareTexts texts = bareTexts(rows);

    // Start values far above a real run, so the first round replaces them.
    double bestWriter = 1e9;
    double bestBare = 1e9;
    double bestQt = 1e9;
    // Each run writes into an empty table.
    const auto emptied = [&] {
        // Without this the third run of a round would insert beside 20,000 older rows with the
        // same order numbers. It is called between the runs, outside their clocks.
        if (db.exec(QStringLiteral("delete from order_waybill")))
            return true;
        out << "cannot empty order_waybill between the runs\n";
        return false;
    };
    for (int round = 0; round < kRounds; ++round) {
        if (!emptied())
            return 1;
        const double writer = writerRun(db, records);
        if (!emptied())
            return 1;
        const double bare = bareCInsert(db, rows, texts);
        if (!emptied())
            return 1;
        const double qt = bareRun(db, rows);
        // Must come before the minimums below: a -1 would win against every real time and be
        // printed as the best.
        if (writer < 0 || bare < 0 || qt < 0) {
            out << "a write failed\n";
            return 1;
        }
        // Each minimum is taken on its own, so the three may come from different rounds.
        bestWriter = std::min(bestWriter, writer);
        bestBare = std::min(bestBare, bare);
        bestQt = std::min(bestQt, qt);
    }
    // Optional breakdown of the writing cost, run after the rounds so that it can't disturb them.
    // The variable only has to exist; its value isn't read.
    if (qEnvironmentVariableIsSet("NQP_BENCH_PARTS")) {
        QElapsedTimer t;
        t.start();
        // The result is dropped, as only the cost of making the values of all records counts.
        for (auto &record : records)
            OrderWaybillOperator::rowValues(record.get(), false);
        out << "rowValues: " << t.nsecsElapsed() / 1e6 << " ms\n";
        t.restart();
        for (int i = 0; i < kRecords; ++i)
            OrderWaybillOperator::insertStatement(QStringLiteral("order_waybill"));
        out << "insertStatement: " << t.nsecsElapsed() / 1e6 << " ms\n";
        t.restart();
        const QString text = OrderWaybillOperator::insertStatement(QStringLiteral("order_waybill"));
        for (int i = 0; i < kRecords; ++i) {
            // A new query for each pass, never executed: this shows what preparing once per record
            // would cost, against the single prepare in bareRun.
            QSqlQuery q(db.userDatabase());
            q.prepare(text);
        }
        out << "prepare: " << t.nsecsElapsed() / 1e6 << " ms\n";
    }
    // For example, a best time of 0.25 s prints 40000 records/s and 250.0 ms.
    out << QStringLiteral("order row writer:   %1 records/s (%2 ms for %3)\n")
               .arg(kRecords / bestWriter, 0, 'f', 0)
               .arg(bestWriter * 1000, 0, 'f', 1)
               .arg(kRecords);
    out << QStringLiteral("bare C INSERT:      %1 records/s (%2 ms)\n")
               .arg(kRecords / bestBare, 0, 'f', 0)
               .arg(bestBare * 1000, 0, 'f', 1);
    out << QStringLiteral("for reference, the INSERT bound through Qt: %1 records/s (%2 ms)\n")
               .arg(kRecords / bestQt, 0, 'f', 0)
               .arg(bestQt * 1000, 0, 'f', 1);
    // The first figure compares speeds, the second times. With the writer at 0.25 s and the bare
    // insert at 0.20 s it prints 0.80 and 1.25x.
    out << QStringLiteral("ratio writer/bare: %1 (time %2x)\n")
               .arg(bestBare / bestWriter, 0, 'f', 2)
               .arg(bestWriter / bestBare, 0, 'f', 2);
    // The ratio doesn't affect the exit code; 1 is returned only when opening, emptying or writing
    // failed.
    return 0;
}
