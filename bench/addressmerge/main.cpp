// Merges a page of synchronised addresses into an address book that already
// holds as many entries (half of the page updates entries, half adds new ones)
// and compares it with a bare bound INSERT OR REPLACE (conflict on user_id) of
// the same rows into a copy of the table, in the same run, on a real encrypted
// user file. Run at two sizes to show how the merge grows.
#include "common/Pinyin.h"
#include "../support/BenchDatabase.h"
#include "database/DatabaseOperator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

// Each round empties and refills both tables, so the rounds start from equal contents and the
// lowest time can stand for the run.
constexpr int kRounds = 3;

// Builds a record from the id alone, so the same id gives the same user_id wherever it is used: id
// 42 is SRV00000042 in the book and in the page, which is what makes a page row meet an existing
// entry. Members not set here keep their defaults.
SyncAddressRecord makeRecord(int id)
{
    SyncAddressRecord r;
    r.user_id = QStringLiteral("SRV%1").arg(id, 8, 10, QLatin1Char('0'));
    r.country_name = QStringLiteral("中国");
    r.province_name = QStringLiteral("广东省");
    r.country_code = QStringLiteral("CN");
    r.district_name = QStringLiteral("南山区");
    r.street_info = QStringLiteral("科技园一路%1号").arg(id);
    r.addresser_name = QStringLiteral("张三丰%1").arg(id);
    r.phone = QStringLiteral("0755-%1").arg(id);
    r.mobile = QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0'));
    r.compant = QStringLiteral("凌途科技");
    r.remark = QStringLiteral("备注");
    r.address_type = id % 2;
    r.dept_relate_code = QStringLiteral("D01");
    r.order_user_id = QStringLiteral("U01");
    r.user_name = QStringLiteral("bench");
    r.email = QStringLiteral("a@b.cn");
    r.post_code = QStringLiteral("518000");
    return r;
}

// The order is shared by three places: this list, the values of rowOf() and the 24 placeholders in
// insertRows(). A column added or moved here must change in the others too, or values land in the
// wrong columns.
const QString kColumns = QStringLiteral(
    "user_id, country_name, province_name, country_code, district_name, is_default, street_info, "
    "addresser_name, phone, mobile, compant, remark, operate_type, address_type, is_enable, "
    "dept_relate_code, order_user_id, user_name, email, post_code, serial_code, id_type, "
    "id_number, pinyin");

QVariantList rowOf(const SyncAddressRecord &r)
{
    // The literal 0 and 1 fill operate_type and is_enable. The pinyin initials are computed here
    // for each row, so the baseline's time includes that work.
    return {r.user_id, r.country_name, r.province_name, r.country_code, r.district_name,
            r.is_default ? 1 : 0, r.street_info, r.addresser_name, r.phone, r.mobile, r.compant,
            r.remark, 0, r.address_type, 1, r.dept_relate_code, r.order_user_id, r.user_name,
            r.email, r.post_code, r.serial_code, r.id_type, r.id_number,
            getPinyinInitials(r.addresser_name)};
}

// Fills a table with plain inserts, or upserts into it when upsert is set. All rows share one
// transaction and one prepared statement, and the first row that fails ends the loop with false.
bool insertRows(const QSqlDatabase &db, const QString &table, const QList<SyncAddressRecord> &records,
                bool upsert)
{
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        // SQLCipher 3.4 is SQLite 3.15, which has no UPSERT clause: the bare
        // form of "insert or update by user_id" there is INSERT OR REPLACE
        // over the unique user_id index.
        const QString sql = QStringLiteral("insert %1 into %2(%3) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(upsert ? QStringLiteral("or replace") : QString(), table, kColumns);
        if (!query.prepare(sql)) {
            QTextStream(stdout) << query.lastError().text() << "\n";
            return false;
        }
        for (const SyncAddressRecord &r : records) {
            const QVariantList row = rowOf(r);
            // Binding by position overwrites the values of the row before, so the statement needs
            // no new prepare.
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

// Best times in seconds. They start at 1e9 so that the first round's time replaces them in
// std::min.
struct Result
{
    double merge = 1e9;
    double bare = 1e9;
};

// Book: ids 0..n-1; page: ids n/2..n/2+n-1.
bool measure(DatabaseOperator &db, int n, Result &result)
{
    QList<SyncAddressRecord> book;
    QList<SyncAddressRecord> page;
    for (int i = 0; i < n; ++i)
        book << makeRecord(i);
    // With n = 5000 the book holds ids 0 to 4999 and the page 2500 to 7499: 2500 rows update an
    // entry and 2500 are new.
    for (int i = n / 2; i < n / 2 + n; ++i) {
        SyncAddressRecord r = makeRecord(i);
        // The changed remark makes the overlapping rows differ from what the book stores.
        r.remark = QStringLiteral("merged");
        page << r;
    }
    const QSqlDatabase conn = db.userDatabase();
    for (int round = 0; round < kRounds; ++round) {
        // The refill is not timed. Without it the second round would find every page id already
        // stored and measure updates only.
        if (!db.exec(QStringLiteral("delete from user_address"))
            || !insertRows(conn, QStringLiteral("user_address"), book, false)) {
            QTextStream(stdout) << "cannot fill the address book\n";
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        if (!db.mergeSyncedAddresses(page)) {
            QTextStream(stdout) << "the merge failed\n";
            return false;
        }
        result.merge = std::min(result.merge, timer.nsecsElapsed() / 1e9);

        if (!db.exec(QStringLiteral("delete from bench_address"))
            || !insertRows(conn, QStringLiteral("bench_address"), book, false)) {
            QTextStream(stdout) << "cannot fill the baseline table\n";
            return false;
        }
        // Restarted after the baseline table is filled, so only the upsert counts.
        timer.restart();
        if (!insertRows(conn, QStringLiteral("bench_address"), page, true)) {
            QTextStream(stdout) << "the baseline upsert failed\n";
            return false;
        }
        result.bare = std::min(result.bare, timer.nsecsElapsed() / 1e9);
    }
    // After the last round the book must hold the union of both id ranges: 7500 rows for n = 5000.
    // A merge that added the overlapping entries again would leave 10000.
    const auto count = db.query(QStringLiteral("select count(*) from user_address"), false);
    return !count.isEmpty() && count.first().value(0).toInt() == n + n / 2;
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
    // The baseline's table: the same columns, user_id as its unique key, no
    // triggers.
    if (!db.exec(QStringLiteral("create table bench_address as select * from user_address where 0"))
        || !db.exec(QStringLiteral("create unique index bench_address_user on bench_address(user_id)"))) {
        out << "cannot create the baseline table\n";
        return 1;
    }

    Result small;
    Result large;
    // Both sizes use the same two tables; measure() empties them first, so the rows of the small
    // run don't weigh on the large one.
    if (!measure(db, 5000, small) || !measure(db, 20000, large)) {
        out << "a merge failed\n";
        return 1;
    }
    out << QStringLiteral("merge 5,000 into 5,000:   %1 ms (bare insert or replace %2 ms)\n")
               .arg(small.merge * 1000, 0, 'f', 1)
               .arg(small.bare * 1000, 0, 'f', 1);
    out << QStringLiteral("merge 20,000 into 20,000: %1 ms (bare insert or replace %2 ms)\n")
               .arg(large.merge * 1000, 0, 'f', 1)
               .arg(large.bare * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio merge/bare at 20,000: %1\n").arg(large.merge / large.bare, 0, 'f', 2);
    // The row count grows fourfold, so a factor near 4 means time in proportion to the rows, and a
    // clearly larger one means the cost per row rises with the book.
    out << QStringLiteral("growth 5,000 -> 20,000 (4x rows): merge %1x, bare %2x\n")
               .arg(large.merge / small.merge, 0, 'f', 2)
               .arg(large.bare / small.bare, 0, 'f', 2);
    return 0;
}
