// Loads the first print-history page (50 runs, numbered per user) with 10,000
// runs of the user and 100,000 of other users in SysConfig.db, against a bare
// select of the same 50 rows on the same connection, and prints the best of
// several rounds of each and their ratio.

#include "../support/BenchDatabase.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

// Fills the history table once, then times PrintRunPages::historyPage against a plain select that
// returns as many rows and columns. Both results go through readAll, so the reading costs the same
// on either side and the difference is the page's own work. Each round also checks the row counts
// and the first row number, and a wrong result ends the program before a ratio is printed. The
// user name set in main has to equal the one that the seed writes.
constexpr int kOwnRuns = 10000;
constexpr int kOtherRuns = 100000;
constexpr int kPageSize = 50;
constexpr int kRounds = 7;

// Inserts all 110,000 rows in one transaction on the system database, and stops at the first
// failure.
bool seed(DatabaseOperator &db)
{
    const QSqlDatabase system = db.systemDatabase();
    return DatabaseOperator::inTransaction(system, [&] {
        QSqlQuery insert(system);
        if (!insert.prepare(QStringLiteral("insert into print_history_table(print_time, user_name, "
                                           "waybill_counts) values(?, ?, ?)")))
            return false;
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        // Every eleventh second belongs to the user, the others to ten other users.
        for (int i = 0; i < kOwnRuns + kOtherRuns; ++i) {
            // Gives exactly 10,000 rows, as 110,000 divides evenly by 11; this holds while the two
            // constants keep their ratio of 1 to 10. The last row, 109,999, leaves remainder 10,
            // so the newest run is the user's.
            const bool own = i % 11 == 10;
            // One second apart, so no two runs share a time and the order by print_time has no
            // ties. The format also sorts correctly as text.
            insert.addBindValue(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            insert.addBindValue(own ? QStringLiteral("bench") : QStringLiteral("other%1").arg(i % 10));
            insert.addBindValue(i % 7);
            if (!insert.exec())
                return false;
        }
        return true;
    });
}

// Reads every value of the page, as the model does for the shown rows.
int readAll(QSqlQuery &query, QString &first)
{
    // Returns the number of rows and stores column 1 of the first one. On the history page that
    // column is the row number; in the bare select it is the constant 0. Without rows, first stays
    // as it was.
    int rows = 0;
    while (query.next()) {
        if (rows == 0)
            first = query.value(1).toString();
        for (int c = 0; c < 5; ++c)
            query.value(c);
        ++rows;
    }
    return rows;
}

// The clock covers building the query as well as reading it. Gives seconds, or -1 on failure.
double pageRun(DatabaseOperator &db, int &rows, QString &first)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query;
    if (!PrintRunPages::historyPage(&db, 0, kPageSize, query))
        return -1;
    rows = readAll(query, first);
    return timer.nsecsElapsed() / 1e9;
}

double bareRun(DatabaseOperator &db, int &rows)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(db.systemDatabase());
    // The constant 0 takes the place of the row number, so both statements return five columns and
    // readAll can treat them alike.
    if (!query.prepare(QStringLiteral("select invoice_waybill_counts, 0, print_time, waybill_counts, "
                                      "mother_child_counts from print_history_table where user_name "
                                      "= ? ORDER BY print_time DESC limit ? offset ?")))
        return -1;
    // The same name that seed gives to the user's rows and main sets in GlobalData.
    query.addBindValue(QStringLiteral("bench"));
    query.addBindValue(kPageSize);
    query.addBindValue(0);
    if (!query.exec())
        return -1;
    QString first;
    rows = readAll(query, first);
    return timer.nsecsElapsed() / 1e9;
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
    // historyPage is handed no user name, so this has to be set before the first page is asked
    // for.
    GlobalData::instance()->setUserName(QStringLiteral("bench"));
    if (!seed(db)) {
        out << "seeding print_history_table failed\n";
        return 1;
    }
    double bestPage = 1e9;
    double bestBare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        int pageRows = 0;
        int bareRows = 0;
        QString first;
        const double bare = bareRun(db, bareRows);
        const double page = pageRun(db, pageRows, first);
        // Both sides have to return a full page, and the page's newest run has to be numbered 1.
        // This keeps a fast but wrong query out of the figures.
        if (bare < 0 || page < 0 || pageRows != kPageSize || bareRows != kPageSize
            || first != QLatin1String("1")) {
            out << "a query failed or gave the wrong rows\n";
            return 1;
        }
        // Reached after the checks, so the best times come from correct rounds alone.
        bestBare = std::min(bestBare, bare);
        bestPage = std::min(bestPage, page);
    }
    out << QStringLiteral("first history page, %1 runs of the user and %2 of others, best of %3 rounds\n")
               .arg(kOwnRuns)
               .arg(kOtherRuns)
               .arg(kRounds);
    // The times are kept in seconds; the factor turns them into milliseconds.
    out << QStringLiteral("  page with rowNum: %1 ms, bare select of the 50 rows: %2 ms\n")
               .arg(bestPage * 1e3, 0, 'f', 3)
               .arg(bestBare * 1e3, 0, 'f', 3);
    out << QStringLiteral("  ratio page/bare: %1 (time)\n").arg(bestPage / bestBare, 0, 'f', 2);
    return 0;
}
