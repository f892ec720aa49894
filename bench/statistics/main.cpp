// Counts 10,000 usage events through statistical_recorder::addCount into a
// user file, against bare bound updates of the same counter on the same
// connection, and prints the best of several rounds of each and their ratio.

#include "common/statistical_recorder.h"
#include "../support/BenchDatabase.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kEvents = 10000;
constexpr int kRounds = 5;

double recorderRun()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i)
        statistical_recorder::instance()->addCount(0);
    return timer.nsecsElapsed() / 1e9;
}

// The same work without the recorder: one prepared update of the day's
// counter, bound and run per event.
double bareRun(const QSqlDatabase &db, const QString &day)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "update tb_statistical set create_order_save = create_order_save + ? where create_time = ?;")))
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i) {
        query.addBindValue(1);
        query.addBindValue(day);
        if (!query.exec())
            return -1;
    }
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
    db.attachStatisticalRecorder();
    const QSqlDatabase userDb = QSqlDatabase::database(QLatin1String(DatabaseOperator::userConnectionName()));
    const QString day = Clock::now().toString(QStringLiteral("yyyy-MM-dd"));

    statistical_recorder::instance()->addCount(0); // the day's row exists from here on
    double bestRecorder = 1e9;
    double bestBare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double bare = bareRun(userDb, day);
        const double recorder = recorderRun();
        if (bare < 0) {
            out << "the bare update failed\n";
            return 1;
        }
        bestBare = std::min(bestBare, bare);
        bestRecorder = std::min(bestRecorder, recorder);
    }
    QSqlQuery check(userDb);
    check.prepare(QStringLiteral("select create_order_save from tb_statistical where create_time = ?"));
    check.addBindValue(day);
    const qint64 expected = 1 + 2LL * kRounds * kEvents;
    if (!check.exec() || !check.next() || check.value(0).toLongLong() != expected) {
        out << "the counter holds " << (check.isValid() ? check.value(0).toString() : QStringLiteral("nothing"))
            << ", expected " << expected << "\n";
        return 1;
    }
    out << QStringLiteral("%1 addCount calls, best of %2 rounds\n").arg(kEvents).arg(kRounds);
    out << QStringLiteral("  recorder: %1 s, bare bound update: %2 s\n")
               .arg(bestRecorder, 0, 'f', 3)
               .arg(bestBare, 0, 'f', 3);
    out << QStringLiteral("  ratio recorder/bare: %1 (time)\n").arg(bestRecorder / bestBare, 0, 'f', 2);
    return 0;
}
