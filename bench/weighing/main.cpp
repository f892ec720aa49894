// Stores a weighing reply of 1,000 elements the way the weighing page does
// (each element mapped to its record and written by saveWeightReview: the
// waybill's earlier row deleted, the new one inserted)
// into tb_weight_data_review holding 0, 5,000 and 20,000 records, and
// compares it with a bare bound INSERT of the same rows in one transaction,
// in the same run, on a real encrypted user file. Best of several rounds. A
// ratio that grows with the table means the per-waybill delete scans it.
#include "../support/BenchDatabase.h"
#include "database/DatabaseOperator.h"
#include "tool/WeighingLogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

// Both timed stores and the expected row count use this number, so it can change without touching
// the checks.
constexpr int kElements = 1000;
constexpr int kRounds = 3;

// The waybill number is i padded to nine digits, so element 7 is KX9000000007 and no two elements
// of a reply share one. The two times are doubles, which hold whole numbers of this size exactly.
QJsonObject element(int i)
{
    return QJsonObject{{"seqId", QString::number(700000 + i)},
                       {"opResult", 1},
                       {"opRemark", "0000"},
                       {"waybillNo", QStringLiteral("KX9%1").arg(i, 9, 10, QLatin1Char('0'))},
                       {"allChildWbNo", ""},
                       {"custCode", "7551234567"},
                       {"sourceZoneCode", "755A"},
                       {"employee", "01234567"},
                       {"actualWeight", "1.250"},
                       {"volumnWeight", ""},
                       {"payMethod", "1"},
                       {"expressType", "1"},
                       {"parcelQuantity", 1},
                       {"isVolumnWeight", 0},
                       {"weightType", 0},
                       {"cargoLength", 0},
                       {"cargoWidth", 0},
                       {"cargoHeight", 0},
                       {"cargoVolume", 0},
                       {"opDate", 1765432109876.0 + i},
                       {"clientOpDate", 1765432109876.0 + i}};
}

// There are twenty-two columns and twenty-two placeholders. Values are bound by position, so the
// column order here must stay that of the list Weighing::replyValues returns. The table name goes
// in as %1 because a placeholder can stand for a value but not for a table.
const char kInsert[] =
    "INSERT INTO %1(ser_seq_id,operation_msg,submit_status,waybill_no,waybill_sub_no,"
    "bussiness_name,customer_code,orignDeptCode,employeeCode,submit_time,parcel_quantity,"
    "actual_weight,is_light_weight,light_weight,cargo_length,cargo_width,cargo_height,"
    "cargo_volume,weight_time,pay_method,express_type,weight_type)VALUES(?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?)";

// Writes the rows in one transaction with one prepared statement, so a failed row rolls back those
// before it. An empty list still commits and returns true, which the run with 0 earlier records
// relies on.
bool insertRows(QSqlDatabase db, const QString &table, const QList<QStringList> &rows)
{
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(kInsert).arg(table));
    for (const QStringList &values : rows) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// Records of earlier weighings (other waybills) to fill the table.
QList<QStringList> earlierRecords(int n)
{
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i) {
        QJsonObject e = element(i);
        // The prefix KX1 keeps these apart from the reply's KX9 numbers. Record 7 becomes
        // KX1000000007 but keeps seqId 700007, the same as element 7, so the two differ by waybill
        // number and not by seqId.
        e["waybillNo"] = QStringLiteral("KX1%1").arg(i, 9, 10, QLatin1Char('0'));
        rows << Weighing::replyValues(e, true);
    }
    return rows;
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
    QSqlDatabase user = db.userDatabase();
    QSqlQuery q(user);
    q.exec("DROP TABLE IF EXISTS bare_review");
    // WHERE 0 takes over the columns without a row. A table made by CREATE TABLE AS gets no index
    // or key of its source, so the baseline has none to maintain.
    if (!q.exec("CREATE TABLE bare_review AS SELECT * FROM tb_weight_data_review WHERE 0")) {
        out << "cannot make the baseline table\n";
        return 1;
    }
    QList<Weighing::ReplyElement> elements;
    QList<QStringList> rows;
    for (int i = 0; i < kElements; ++i) {
        elements.append({element(i), true});
        rows << Weighing::replyValues(element(i), true);
    }

    for (int tableSize : {0, 5000, 20000}) {
        double best = 1e18;
        double bestBare = 1e18;
        for (int round = 0; round < kRounds; ++round) {
            // Each round empties and refills both tables before the clock starts. Otherwise the
            // second round would meet the 1,000 waybills stored by the first and no longer start
            // from tableSize records.
            q.exec("DELETE FROM tb_weight_data_review");
            q.exec("DELETE FROM bare_review");
            const QList<QStringList> earlier = earlierRecords(tableSize);
            if (!insertRows(user, "tb_weight_data_review", earlier)
                || !insertRows(user, "bare_review", earlier)) {
                out << "cannot fill the tables\n";
                return 1;
            }
            QElapsedTimer timer;
            timer.start();
            if (!insertRows(user, "bare_review", rows)) {
                out << "the baseline insert failed\n";
                return 1;
            }
            // This time includes preparing the statement and the commit, not just the row writes.
            bestBare = std::min(bestBare, double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            Weighing::storeReplyElements(&db, elements);
            best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
            q.exec("SELECT count(*) FROM tb_weight_data_review");
            // No KX9 number matches an earlier KX1 record, so the deletes must remove nothing:
            // 5,000 earlier records have to end as 6,000. Any other count stops the run, since its
            // time would not stand for the full work.
            if (!q.next() || q.value(0).toInt() != tableSize + kElements) {
                out << "the reply did not store every element\n";
                return 1;
            }
        }
        out << QStringLiteral("%1 elements into %2 records: %3 ms (bare bound insert %4 ms)\n")
                   .arg(kElements)
                   .arg(tableSize)
                   .arg(best, 0, 'f', 1)
                   .arg(bestBare, 0, 'f', 1);
        out << QStringLiteral("ratio weighing reply/bare at %1: %2\n")
                   .arg(tableSize)
                   .arg(best / bestBare, 0, 'f', 2);
        out.flush();
    }
    return 0;
}
