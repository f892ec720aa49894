// The file of 200,000 orders and the copies of it that the long writes run
// on: each round opens a fresh copy, as a user file of a user of its own.
#include "DeliveryBench.h"

#include "database/UserInfo.h"
#include "print/DeliveryTabs.h"

#include <QFile>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThreadPool>

#include <unistd.h>

namespace deliverybench {

namespace {

const QString kCopyUser = QStringLiteral("bench-copy");

// Each copy has a new name: a pool thread's connection to an earlier copy
// (which is kept while the thread lives) never stands for a later one.
QString g_copyUser;

void removeFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// Every page of the write-ahead log in the file itself: the file alone is
// then a whole copy.
bool checkpointed(DatabaseOperator &db)
{
    db.waitForCheckpoint();
    QSqlQuery query(db.userDatabase());
    return query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next()
           && query.value(0).toInt() == 0;
}

// The copy's pages written to the disk before a round begins: left to the
// kernel, the flush of the copy (some 300 MB) ran in the middle of the next
// round and held up the file's writes there (the bench's, not the client's).
bool onDisk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// Each thread of the pool takes its connection to the file now open, closing
// the one to the file before. Left to the round, a pool thread closed its
// connection to the copy before when it next ran or ended (half a minute
// idle), in the middle of the round: as that copy's last connection it
// copied the copy's log into it, and the disk's work held up the round's
// writes (the bench's own, not the client's: the client does not delete
// the file it has open).
bool movePoolConnections(DatabaseOperator &db)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore arrived, leave;
    for (int i = 0; i < threads; ++i) {
        pool->start([&db, &arrived, &leave] {
            db.userDatabase();
            arrived.release();
            // All threads at once: each task runs on a thread of its own.
            leave.acquire();
        });
    }
    const bool all = arrived.tryAcquire(threads, 60000);
    leave.release(threads);
    pool->waitForDone();
    return all;
}

} // namespace

int checkAllRounds(int usual)
{
    const int n = qEnvironmentVariableIntValue("NQP_BENCH_ROUNDS");
    return n > 0 ? n : usual;
}

int firstInt(DatabaseOperator &db, const QString &sql)
{
    const auto rows = db.query(sql, false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

int orderCount(DatabaseOperator &db)
{
    return firstInt(db, QStringLiteral("select count(*) from order_waybill"));
}

bool execBare(DatabaseOperator &db, const QString &sql, int *changed)
{
    QSqlQuery query(db.userDatabase());
    if (!query.exec(sql))
        return false;
    if (changed)
        *changed = query.numRowsAffected();
    return true;
}

bool openCopy(DatabaseOperator &db, const QString &source)
{
    static int copies = 0;
    if (!db.openUserDatabase(kBaseUser) || !movePoolConnections(db))
        return false;
    if (!g_copyUser.isEmpty())
        removeFile(DatabaseOperator::userDatabasePath(g_copyUser));
    g_copyUser = kCopyUser + QString::number(++copies);
    sUserInfo copyUser;
    copyUser.name = g_copyUser;
    sUserInfo baseUser;
    baseUser.name = kBaseUser;
    baseUser.curr_user = 1;
    const QString target = DatabaseOperator::userDatabasePath(g_copyUser);
    removeFile(target);
    return db.saveUser(copyUser) && db.saveUser(baseUser) && QFile::copy(source, target)
           && onDisk(target) && db.openUserDatabase(g_copyUser) && movePoolConnections(db);
}

void closeCopies(DatabaseOperator &db)
{
    db.openUserDatabase(kBaseUser);
    movePoolConnections(db);
    if (!g_copyUser.isEmpty())
        removeFile(DatabaseOperator::userDatabasePath(g_copyUser));
}

bool makeTemplate(DatabaseOperator &db, const QString &path, const std::function<bool()> &prepare)
{
    if (QFile::exists(path))
        return true;
    if (!db.openUserDatabase(kBaseUser) || !checkpointed(db)
        || !openCopy(db, DatabaseOperator::userDatabasePath(kBaseUser)) || !prepare()
        || !checkpointed(db) || !db.openUserDatabase(kBaseUser))
        return false;
    return QFile::copy(DatabaseOperator::userDatabasePath(g_copyUser), path);
}

QString deleteTemplate(DatabaseOperator &db, const QString &folder)
{
    const QString path = folder + QStringLiteral("/delete-all-v%1.db").arg(kFillVersion);
    const bool made = makeTemplate(db, path, [&] {
        return execBare(db, QStringLiteral("update order_waybill set order_status = 0, "
                                           "select_status = 1"));
    });
    return made ? path : QString();
}

QString purgeTemplate(DatabaseOperator &db, const QString &folder)
{
    const QString path = folder + QStringLiteral("/after-search-v%1.db").arg(kFillVersion);
    // The routing-label row a search stores beside each submitted order.
    const bool made = makeTemplate(db, path, [&] {
        return execBare(
            db, QStringLiteral(
                    "insert or replace into order_waybill_route (waybillNo, proCode, "
                    "destRouteLabel, destTeamCode, sourceCityCode, destCityCode, proName, "
                    "twoDimensionCode) select waybill_no, 'T4', '010W-A', '010W', '755', '010', "
                    "'凌途标快', 'MMM=' || waybill_no || '~0201~02~K1~' || order_id || "
                    "'~010WA~T4~~~~~~~~~~~~~~~~~~' from order_waybill where waybill_no is not null"));
    });
    return made ? path : QString();
}

const TileCase kTileCases[4] = {
    {1, "未提交", "update order_waybill set order_status = 0, select_status = 0"},
    {2, "未打印", "update order_waybill set order_status = 1, print_status = 0, select_status = 0"},
    {3, "已打印", "update order_waybill set print_status = 1, select_status = 0"},
    {4, "已撤销", "update order_waybill set order_status = 7, select_status = 0"},
};

QString tileTemplate(DatabaseOperator &db, const QString &folder, const TileCase &tile)
{
    const QString path = folder + QStringLiteral("/tile%1-v%2.db").arg(tile.tile).arg(kFillVersion);
    const bool made = makeTemplate(db, path, [&] {
        return execBare(db, QString::fromLatin1(tile.everyOrder));
    });
    return made ? path : QString();
}

} // namespace deliverybench
