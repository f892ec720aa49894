#include "support/DbTestSupport.h"

#include "ProcessLocks.h"
#include "database/SlicedWrite.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>

// A long write in slices of rowids, each in a transaction of its own: every
// row once, what a failed or stopped write leaves, a writer of another
// connection that gets in between two slices instead of waiting for all, and
// one that makes the slice it waits for commit after the piece it is in.

namespace {

// The first size bytes of the log's index (the -shm file) of the
// connection's file, as SQLite maps it for the connection (which has read
// the file in WAL mode): through the connection's own handle, as a
// descriptor of the test's own on the file, closed again, would drop the
// locks the process holds on it. Empty when it is not mapped.
QByteArray walIndexHead(const QSqlDatabase &db, int size)
{
    auto *handle = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
    sqlite3_file *file = nullptr;
    if (!handle
        || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return {};
    void volatile *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region)
        return {};
    return QByteArray(static_cast<const char *>(const_cast<void *>(region)), size);
}

// A table t of rows 1..count with v = 0, every gapEvery-th rowid missing
// (0: none).
bool fillTable(const QSqlDatabase &db, int count, int gapEvery)
{
    QSqlQuery query(db);
    if (!query.exec("create table t (id integer primary key, v int)"))
        return false;
    return DatabaseOperator::inTransaction(db, [&] {
        if (!query.prepare("insert into t (id, v) values (?, 0)"))
            return false;
        for (int id = 1; id <= count; ++id) {
            if (gapEvery > 0 && id % gapEvery == 0)
                continue;
            query.bindValue(0, id);
            if (!query.exec())
                return false;
        }
        return true;
    });
}

int count(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

// Adds 1 to v of the slice's rows.
bool addOne(const QSqlDatabase &db, qint64 from, qint64 to)
{
    SlicedWrite::RowSlices rows(db, {"t", "v = v + 1", {}, {}, {}});
    return rows(from, to);
}

// How SQLite runs a statement, one line per step.
QStringList plan(const QSqlDatabase &db, const QString &sql)
{
    QStringList steps;
    QSqlQuery query(db);
    if (!query.prepare("explain query plan " + sql))
        return {"no plan: " + query.lastError().text()};
    // The plan does not depend on the values: each "?" is bound NULL.
    for (int i = 0; i < sql.count('?'); ++i)
        query.bindValue(i, QVariant());
    if (!query.exec())
        return {"no plan: " + query.lastError().text()};
    while (query.next())
        steps << query.value(3).toString();
    return steps;
}

// A writer of its own connection (as a save on the GUI thread) inserts a row
// with v = -1 while the long write is held; once it waits for the lock (the
// driver counts it among the waits for the file), the long write is let go.
// True when both ended and the row went in.
bool writerComesWhileHeld(DatabaseOperator *db, QSemaphore &letGo, QThread *longWrite)
{
    const SqlCipherDriver *here = sqlCipherDriver(db->userDatabase());
    if (!here || here->othersWaitForLock())
        return false;
    bool inserted = false;
    std::unique_ptr<QThread> writer(QThread::create([&] {
        QSqlQuery query(db->userDatabase());
        inserted = query.exec("insert into t (v) values (-1)");
    }));
    writer->start();
    const bool waited = QTest::qWaitFor([&] { return here->othersWaitForLock(); }, 60000);
    letGo.release();
    const bool ended = writer->wait(60000) && longWrite->wait(60000);
    return waited && ended && inserted && !here->othersWaitForLock();
}

} // namespace

class TestSlicedWrite : public QObject
{
    Q_OBJECT

private slots:
    void everyRowOnce_data();
    void everyRowOnce();
    void failedSliceKeepsTheOnesBefore();
    void stopBetweenSlices();
    void waitingWriterGoesBetweenSlices_data();
    void waitingWriterGoesBetweenSlices();
    void waitingWriterEndsTheSliceAfterItsPiece();
    void sliceCommitsWhenItsTimeIsSpent_data();
    void sliceCommitsWhenItsTimeIsSpent();
    void pieceSpanFollowsItsCost_data();
    void pieceSpanFollowsItsCost();
    void logCopiedAndBegunAnewAtTheEnd_data();
    void logCopiedAndBegunAnewAtTheEnd();
    void statementKeepsToItsRange_data();
    void statementKeepsToItsRange();
};

void TestSlicedWrite::everyRowOnce_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("gapEvery");
    QTest::newRow("no rows") << 0 << 0;
    QTest::newRow("one row") << 1 << 0;
    QTest::newRow("many rows") << 30000 << 0;
    QTest::newRow("many rows with gaps") << 30000 << 3;
}

void TestSlicedWrite::everyRowOnce()
{
    QFETCH(int, rows);
    QFETCH(int, gapEvery);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QVERIFY(fillTable(db, rows, gapEvery));
    const int stored = count(db, "select count(*) from t");

    qint64 next = 1;
    int slices = 0;
    bool contiguous = true;
    QVERIFY(SlicedWrite::run(db, "t", [&](qint64 from, qint64 to) {
        contiguous = contiguous && from == next && to > from;
        next = to;
        ++slices;
        return addOne(db, from, to);
    }));
    QVERIFY(contiguous);
    QCOMPARE(count(db, "select count(*) from t where v = 1"), stored);
    QCOMPARE(count(db, "select count(*) from t where v != 1"), 0);
    if (rows == 0)
        QCOMPARE(slices, 0);
    else
        QCOMPARE(next, qint64(count(db, "select max(rowid) from t")) + 1);
    // Many rows take more than one slice.
    QVERIFY(rows < 10000 || slices > 1);
}

void TestSlicedWrite::failedSliceKeepsTheOnesBefore()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QVERIFY(fillTable(db, 10000, 0));
    qint64 firstEnd = 0;
    int calls = 0;
    QVERIFY(!SlicedWrite::run(db, "t", [&](qint64 from, qint64 to) {
        if (++calls == 1)
            firstEnd = to;
        // The second slice writes, then fails: its rows go back.
        return addOne(db, from, to) && calls == 1;
    }));
    QCOMPARE(calls, 2);
    QCOMPARE(count(db, "select count(*) from t where v = 1"), int(firstEnd - 1));
    QCOMPARE(count(db, "select count(*) from t where v = 0"), 10000 - int(firstEnd - 1));
    // Nothing stays open on the connection.
    QVERIFY(QSqlQuery(db).exec("begin immediate"));
    QVERIFY(QSqlQuery(db).exec("commit"));
}

void TestSlicedWrite::stopBetweenSlices()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QVERIFY(fillTable(db, 10000, 0));
    std::atomic<bool> stop{false};
    qint64 firstEnd = 0;
    int calls = 0;
    QVERIFY(!SlicedWrite::run(
        db, "t",
        [&](qint64 from, qint64 to) {
            ++calls;
            firstEnd = to;
            stop.store(true);
            return addOne(db, from, to);
        },
        &stop));
    QCOMPARE(calls, 1);
    QCOMPARE(count(db, "select count(*) from t where v = 1"), int(firstEnd - 1));
    QVERIFY(count(db, "select count(*) from t where v = 0") > 0);
}

void TestSlicedWrite::waitingWriterGoesBetweenSlices_data()
{
    QTest::addColumn<int>("heldPiece");
    QTest::newRow("in the first slice") << 1;
    QTest::newRow("in a later slice") << 4;
}

void TestSlicedWrite::waitingWriterGoesBetweenSlices()
{
    QFETCH(int, heldPiece);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    QVERIFY(fillTable(f.db->userDatabase(), 10000, 0));
    DatabaseOperator *db = f.db.get();

    // The long write holds the file in a piece until the test lets it go;
    // the piece after it, in the next slice, notes whether the other
    // writer's row is there.
    QSemaphore inHeldPiece;
    QSemaphore letGo;
    int pieces = 0;
    int writerRowAtNextPiece = -1;
    bool written = false;
    std::unique_ptr<QThread> longWrite(QThread::create([&] {
        const QSqlDatabase conn = db->userDatabase();
        written = SlicedWrite::run(conn, "t", [&](qint64 from, qint64 to) {
            ++pieces;
            if (pieces == heldPiece + 1)
                writerRowAtNextPiece = count(conn, "select count(*) from t where v = -1");
            if (!addOne(conn, from, to))
                return false;
            if (pieces == heldPiece) {
                inHeldPiece.release();
                letGo.acquire();
            }
            return true;
        });
    }));
    longWrite->start();
    QVERIFY(inHeldPiece.tryAcquire(1, 60000));

    // A writer comes while the piece holds the file: it waits for the lock.
    QVERIFY(writerComesWhileHeld(db, letGo, longWrite.get()));
    QVERIFY(written);
    QVERIFY(pieces > heldPiece);
    // It went in right after that piece's slice, not after the whole write.
    QCOMPARE(writerRowAtNextPiece, 1);
    // Its row came after the write began: the write leaves it alone.
    const QSqlDatabase conn = db->userDatabase();
    QCOMPARE(count(conn, "select count(*) from t where v = -1"), 1);
    QCOMPARE(count(conn, "select count(*) from t where v = 1"), 10000);
}

// A slice may run many pieces; a writer that comes while it runs waits for
// the piece it is in and the commit, not for the rest of the slice. The
// slices here have all the time in the world: only the waiting writer ends
// one early.
void TestSlicedWrite::waitingWriterEndsTheSliceAfterItsPiece()
{
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    QVERIFY(fillTable(f.db->userDatabase(), 10000, 0));
    DatabaseOperator *db = f.db.get();

    SlicedWrite::Pace pace;
    pace.firstSpan = pace.minSpan = pace.maxSpan = 1000;
    pace.sliceNs = 3600 * qint64(1000000000);
    QSemaphore inThirdPiece;
    QSemaphore letGo;
    int pieces = 0;
    int writerRowAtFourthPiece = -1;
    QList<qint64> committedAt;
    SlicedWrite::Outcome outcome = SlicedWrite::Outcome::Failed;
    std::unique_ptr<QThread> longWrite(QThread::create([&] {
        const QSqlDatabase conn = db->userDatabase();
        outcome = SlicedWrite::runRange(
            conn, 1, 10001,
            [&](qint64 from, qint64 to) {
                ++pieces;
                if (pieces == 4)
                    writerRowAtFourthPiece = count(conn, "select count(*) from t where v = -1");
                if (!addOne(conn, from, to))
                    return false;
                if (pieces == 3) {
                    inThirdPiece.release();
                    letGo.acquire();
                }
                return true;
            },
            [&](qint64 to) {
                committedAt << to;
                return true;
            },
            pace);
    }));
    longWrite->start();
    QVERIFY(inThirdPiece.tryAcquire(1, 60000));

    // A writer of its own connection comes while the third piece runs.
    QVERIFY(writerComesWhileHeld(db, letGo, longWrite.get()));
    QCOMPARE(outcome, SlicedWrite::Outcome::Done);
    QCOMPARE(pieces, 10);
    // The first piece alone, then the second and third until the writer
    // came, then the other seven in one slice.
    QCOMPARE(committedAt, (QList<qint64>{1001, 3001, 10001}));
    QCOMPARE(writerRowAtFourthPiece, 1);
    const QSqlDatabase conn = db->userDatabase();
    QCOMPARE(count(conn, "select count(*) from t where v = 1"), 10000);
    QCOMPARE(count(conn, "select count(*) from t where v = -1"), 1);
}

void TestSlicedWrite::sliceCommitsWhenItsTimeIsSpent_data()
{
    QTest::addColumn<qint64>("commitMs");
    QTest::addColumn<qint64>("heldMs");
    QTest::addColumn<bool>("writerWaits");
    QTest::addColumn<bool>("commits");
    // A slice of 10 ms, pieces of 2 ms: another piece and the commit must
    // still fit.
    QTest::newRow("early, nobody waits") << qint64(1) << qint64(2) << false << false;
    QTest::newRow("early, a writer waits") << qint64(1) << qint64(0) << true << true;
    QTest::newRow("the last piece that fits") << qint64(3) << qint64(5) << false << false;
    QTest::newRow("no room for another") << qint64(3) << qint64(6) << false << true;
    QTest::newRow("a slow commit leaves less room") << qint64(8) << qint64(1) << false << true;
}

// After the first slice (one piece, whatever it costs), a slice commits when
// a writer waits, or when another piece and its commit would not fit in its
// time.
void TestSlicedWrite::sliceCommitsWhenItsTimeIsSpent()
{
    QFETCH(qint64, commitMs);
    QFETCH(qint64, heldMs);
    QFETCH(bool, writerWaits);
    QFETCH(bool, commits);
    constexpr qint64 ms = 1000000;
    SlicedWrite::Pace pace;
    pace.sliceNs = 10 * ms;
    pace.pieceNs = 2 * ms;
    SlicedWrite::Pacer pacer(pace);
    QVERIFY(pacer.commitNow(0, false)); // the first slice: its first piece alone
    pacer.noteCommit(commitMs * ms);
    pacer.sliceDone();
    QCOMPARE(pacer.commitNow(heldMs * ms, writerWaits), commits);
}

void TestSlicedWrite::pieceSpanFollowsItsCost_data()
{
    // Pieces one after another: units, µs taken, rows written; then the
    // span the next piece gets (2 ms pieces, 8 to 1,048,576 units).
    QTest::addColumn<QVector<qint64>>("pieces");
    QTest::addColumn<QVector<qint64>>("spans");
    QTest::newRow("too slow: shrinks at once")
        << QVector<qint64>{256, 8000, 256} << QVector<qint64>{64};
    QTest::newRow("on time: stays") << QVector<qint64>{256, 2000, 256} << QVector<qint64>{256};
    QTest::newRow("fast: grows twofold at most")
        << QVector<qint64>{256, 200, 256, 512, 400, 512} << QVector<qint64>{512, 1024};
    QTest::newRow("rows read, none written: no more than 4,096 units")
        << QVector<qint64>{256, 20, 0, 512, 20, 0, 1024, 20, 0, 2048, 20, 0, 4096, 20, 0}
        << QVector<qint64>{512, 1024, 2048, 4096, 4096};
    // 256 rows written in 2 ms: 256 rows fit in a piece. Then rowids with
    // no rows, passed in no time: the span stays where every unit could be
    // a row written at that rate (a little below 256 as the rate ages).
    QTest::newRow("after rows written, a gap does not widen the pieces")
        << QVector<qint64>{256, 2000, 256, 256, 10, 0, 250, 10, 0}
        << QVector<qint64>{256, 250, 245};
    // A piece that wrote few of its rows does not lower the bound; one that
    // took long shrinks the next by its time.
    QTest::newRow("the densest piece sets the bound")
        << QVector<qint64>{256, 2000, 256, 256, 1000, 32, 250, 4000, 250}
        << QVector<qint64>{256, 250, 125};
    QTest::newRow("never under the smallest span")
        << QVector<qint64>{256, 100000, 256} << QVector<qint64>{8};
}

// The next piece's span: toward the piece time at the rate of the last, at
// most twice the last, and never more units than the densest rate of rows
// written allows in a piece.
void TestSlicedWrite::pieceSpanFollowsItsCost()
{
    QFETCH(QVector<qint64>, pieces);
    QFETCH(QVector<qint64>, spans);
    QCOMPARE(pieces.size(), spans.size() * 3);
    SlicedWrite::Pace pace;
    pace.pieceNs = 2000000;
    SlicedWrite::Pacer pacer(pace);
    QCOMPARE(pacer.span(), pace.firstSpan);
    QVector<qint64> got;
    for (int i = 0; i < pieces.size(); i += 3) {
        pacer.notePiece(pieces.at(i), pieces.at(i + 1) * 1000, pieces.at(i + 2));
        got << pacer.span();
    }
    QCOMPARE(got, spans);
}

void TestSlicedWrite::logCopiedAndBegunAnewAtTheEnd_data()
{
    QTest::addColumn<int>("failAt"); // the piece that fails, 0: none
    QTest::addColumn<bool>("stop");  // stopped after the first slice
    QTest::newRow("done") << 0 << false;
    QTest::newRow("failed") << 3 << false;
    QTest::newRow("stopped") << 0 << true;
}

// However the write ends, its thread copies the log into the file, so the
// next writer (the GUI thread's small write) does not copy it; a write that
// ran to its end also begins the log anew itself (the commit that does waits
// for the disk), so that writer finds a short log and does not begin it
// anew either. The file's user version stays as it was.
void TestSlicedWrite::logCopiedAndBegunAnewAtTheEnd()
{
    QFETCH(int, failAt);
    QFETCH(bool, stop);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QVERIFY(fillTable(db, 20000, 0));
    QVERIFY(QSqlQuery(db).exec("PRAGMA user_version = 7"));
    std::atomic<bool> stopped{false};
    int pieces = 0;
    bool whole = false;
    std::unique_ptr<QThread> longWrite(QThread::create([&] {
        const QSqlDatabase conn = f.db->userDatabase();
        whole = SlicedWrite::run(
            conn, "t",
            [&](qint64 from, qint64 to) {
                if (++pieces == failAt)
                    return false;
                // Rows of some size, so that the write leaves many frames.
                SlicedWrite::RowSlices rows(conn, {"t", "v = randomblob(600)", {}, {}, {}});
                if (stop)
                    stopped.store(true);
                return rows(from, to);
            },
            &stopped);
    }));
    longWrite->start();
    QVERIFY(longWrite->wait(60000));
    // The slices before a failure or the stop stay written.
    const bool done = failAt == 0 && !stop;
    QCOMPARE(whole, done);
    const int written = count(db, "select count(*) from t where typeof(v) = 'blob'");
    if (done)
        QCOMPARE(written, 20000);
    else
        QVERIFY2(written > 0 && written < 20000, qPrintable(QString::number(written)));
    // The frames in the log and those copied into the file, as the log's
    // index (the -shm file) has them: its header's mxFrame, and the nBackfill
    // after its two copies.
    const QByteArray index = walIndexHead(db, 100);
    QCOMPARE(index.size(), 100);
    quint32 frames = 0, copied = 0;
    memcpy(&frames, index.constData() + 16, 4);
    memcpy(&copied, index.constData() + 96, 4);
    // After the whole write, begun anew by one commit of a page or two;
    // else every frame copied.
    QVERIFY2(done ? frames >= 1 && frames <= 2 : frames > 2 && copied == frames,
             qPrintable(QStringLiteral("%1 frames, %2 copied").arg(frames).arg(copied)));
    QCOMPARE(count(db, "PRAGMA user_version"), 7);
    // Looking at the index left the process's locks on it.
    QCOMPARE(ProcessLocks::indexLockHolders({db.databaseName() + "-shm"}),
             QList<qint64>{QCoreApplication::applicationPid()});
}

void TestSlicedWrite::statementKeepsToItsRange_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QVariantList>("setValues");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("inside"); // the rows it writes, with the values in place
    const QVariantList one{1};
    QTest::newRow("update, every row") << "v = ?" << one << "" << QVariantList{} << "1 = 1";
    QTest::newRow("delete, every row") << "" << QVariantList{} << "" << QVariantList{} << "1 = 1";
    QTest::newRow("equality on an indexed column")
        << "v = ?" << one << "s = ?" << QVariantList{3} << "s = 3";
    QTest::newRow("delete by an indexed column")
        << "" << QVariantList{} << "s = ? and k > ?" << QVariantList{3, 10} << "s = 3 and k > 10";
    QTest::newRow("both indexes, and an or")
        << "v = ?" << one << "s = ? or k = ?" << QVariantList{1, 7} << "s = 1 or k = 7";
    QTest::newRow("an or at the top stays inside")
        << "v = ?" << one << "s = 2 or s = 4" << QVariantList{} << "s = 2 or s = 4";
    QTest::newRow("one row by its key")
        << "v = ?" << one << "id = ?" << QVariantList{78} << "id = 78";
    QTest::newRow("rows by their keys") << "" << QVariantList{} << "id in (?, ?, ?)"
                                        << QVariantList{5, 500, 5000} << "id in (5, 500, 5000)";
    QTest::newRow("keys below a bound and a null test")
        << "v = ?" << one << "id <= ? and ifnull(v, -1) != ?" << QVariantList{4000, 1}
        << "id <= 4000";
}

// Whatever the condition and the table's indexes, each slice searches its
// rowid range and reads no index, and the slices together write the rows
// the one statement would have written.
void TestSlicedWrite::statementKeepsToItsRange()
{
    QFETCH(QString, set);
    QFETCH(QVariantList, setValues);
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    QFETCH(QString, inside);
    DbFixture f;
    QVERIFY(f.openSystemFiles());
    QVERIFY(f.openUser());
    const QSqlDatabase db = f.db->userDatabase();
    QVERIFY(fillTable(db, 10000, 7));
    QSqlQuery query(db);
    QVERIFY(query.exec("alter table t add column s int"));
    QVERIFY(query.exec("alter table t add column k int"));
    QVERIFY(query.exec("update t set s = id % 5, k = id % 13"));
    QVERIFY(query.exec("create index t_s on t (s, k)"));
    QVERIFY(query.exec("create index t_k on t (k)"));
    const int expected = count(db, "select count(*) from t where " + inside);
    const int outside = count(db, "select count(*) from t where not (" + inside + ")");
    QVERIFY(expected > 0);

    SlicedWrite::RowSlices rows(db, {"t", set, setValues, condition, values});
    QVERIFY(rows.isPrepared());
    const QStringList steps = plan(db, rows.statement().text());
    // One step reads t, by the range (older SQLite says "SEARCH TABLE t");
    // an "in" list is built apart; no step reads an index.
    const QRegularExpression readsT(R"(^(SEARCH|SCAN) (TABLE )?t\b)");
    const QRegularExpression range(
        R"(^SEARCH (TABLE )?t USING INTEGER PRIMARY KEY \(rowid>\? AND rowid<\?\)$)");
    const QStringList readingT = steps.filter(readsT);
    QVERIFY2(readingT.size() == 1 && range.match(readingT.first()).hasMatch()
                 && steps.filter("INDEX").isEmpty(),
             qPrintable(rows.statement().text() + "\n  " + steps.join("\n  ")));

    QVERIFY(SlicedWrite::run(db, rows));
    QCOMPARE(rows.changed(), qint64(expected));
    if (set.isEmpty()) {
        QCOMPARE(count(db, "select count(*) from t where " + inside), 0);
        QCOMPARE(count(db, "select count(*) from t"), outside);
    } else {
        QCOMPARE(count(db, "select count(*) from t where v = 1"), expected);
        QCOMPARE(count(db, "select count(*) from t where v = 1 and not (" + inside + ")"), 0);
    }
}

NQP_TEST_MAIN(TestSlicedWrite)
#include "tst_slicedwrite.moc"
