#include "SmallDisk.h"
#include "TestSupport.h"

#include "platform/DiskSpace.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// A real disk that runs out (a small tmpfs): how much room is left, and the
// failures SQLite answers with other codes than SQLITE_FULL, told as a full
// disk only when the disk has no room left.

namespace {

const QString kKey = QStringLiteral("wq8kz3");
constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
constexpr int SqliteFull = 13;

struct Connection
{
    Connection(const QString &name, const QString &path) : name(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        opened = db.open();
        keyed = opened && sqlCipherSetKey(db, kKey);
    }
    ~Connection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    SqlCipherDriver *driver() const { return sqlCipherDriver(db); }

    QString name;
    QSqlDatabase db;
    bool opened = false;
    bool keyed = false;
};

// A keyed file in WAL mode with some rows, every connection to it closed
// (the -shm file goes with the last one).
bool makeWalFile(const QString &path)
{
    Connection c(QStringLiteral("maker"), path);
    if (!c.keyed)
        return false;
    QSqlQuery q(c.db);
    bool ok = q.exec(QStringLiteral("create table t (id integer primary key, body text)"));
    for (int i = 0; ok && i < 50; ++i)
        ok = q.exec(QStringLiteral("insert into t (body) values (hex(randomblob(200)))"));
    q.finish();
    // Encrypted as the program's files are, which turns them to WAL.
    ok = ok && sqlCipherRekey(c.db, kKey);
    QSqlQuery mode(c.db);
    return ok && mode.exec(QStringLiteral("pragma journal_mode")) && mode.next()
           && mode.value(0).toString() == QLatin1String("wal");
}

} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SqlCipherDriver::registerAsDefaultSqlite(); }

    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
    }

    void roomLeft_data()
    {
        QTest::addColumn<qint64>("left"); // -1: nothing taken
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("full");

        QTest::newRow("empty disk") << qint64(-1) << "a.db" << false;
        QTest::newRow("2 MiB left") << qint64(2 * 1024 * 1024) << "a.db" << false;
        QTest::newRow("256 KiB left") << qint64(256 * 1024) << "a.db" << true;
        QTest::newRow("nothing left") << qint64(0) << "a.db" << true;
        QTest::newRow("nothing left, the folder") << qint64(0) << "" << true;
        QTest::newRow("nothing left, a file not made yet")
            << qint64(0) << "data/later/b.db" << true;
        QTest::newRow("empty disk, a file not made yet") << qint64(-1) << "data/later/b.db" << false;
    }

    void roomLeft()
    {
        QFETCH(qint64, left);
        QFETCH(QString, path);
        QFETCH(bool, full);
        TestAppDir dir;
        SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        if (left >= 0)
            QVERIFY(disk.fill(left));
        const QString target = disk.folder() + QLatin1Char('/') + path;
        QCOMPARE(DiskSpace::isFull(target), full);
        const qint64 free = DiskSpace::freeBytes(target);
        if (left >= 0)
            QVERIFY2(qAbs(free - left) <= 8192, qPrintable(QString::number(free)));
        else
            QVERIFY(free > kDiskBytes / 2);
        // Another disk is judged by its own room.
        QVERIFY(!DiskSpace::isFull(dir.path()));
    }

    // A file in WAL mode opened again: SQLite makes its -shm file and grows
    // it to 32 KiB before it reads a page. Where that cannot be done for want
    // of room the failure is a full disk; the same failure for another cause
    // is not.
    void openOfAWalFile_data()
    {
        QTest::addColumn<qint64>("left"); // -1: nothing taken
        QTest::addColumn<bool>("shmBlocked");
        QTest::addColumn<bool>("full");

        QTest::newRow("-shm cannot grow, nothing left") << qint64(0) << false << true;
        QTest::newRow("-shm cannot grow, 16 KiB left") << qint64(16 * 1024) << false << true;
        QTest::newRow("-shm cannot be made, room left") << qint64(-1) << true << false;
    }

    void openOfAWalFile()
    {
        QFETCH(qint64, left);
        QFETCH(bool, shmBlocked);
        QFETCH(bool, full);
        TestAppDir dir;
        SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString path = disk.folder() + QStringLiteral("/user.db");
        QVERIFY(makeWalFile(path));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
        if (shmBlocked)
            QVERIFY(QDir().mkpath(path + QStringLiteral("-shm")));
        if (left >= 0)
            QVERIFY(disk.fill(left));

        Connection c(QStringLiteral("reader"), path);
        QVERIFY(c.opened);
        QVERIFY(!c.keyed);
        const QSqlError failure = c.driver()->lastFailure();
        QVERIFY(failure.isValid());
        QCOMPARE(isDiskFull(failure), full);
        QCOMPARE(isDiskFull(c.db.lastError()), full);
        // The text keeps SQLite's own message and code.
        QCOMPARE(failure.databaseText().contains(QStringLiteral("the disk has no room left")), full);
        if (full)
            QCOMPARE(failure.nativeErrorCode().toInt(), SqliteFull);
        else
            QVERIFY(failure.nativeErrorCode().toInt() != SqliteFull);

        // With room again the same file opens and holds its rows.
        disk.unfill();
        if (shmBlocked)
            QVERIFY(QDir(path + QStringLiteral("-shm")).removeRecursively());
        Connection again(QStringLiteral("again"), path);
        QVERIFY(again.keyed);
        QSqlQuery q(again.db);
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")) && q.next());
        QCOMPARE(q.value(0).toInt(), 50);
    }

    // A commit that the disk refuses: SQLITE_FULL as SQLite says it, the
    // connection's last write failure and its last failure alike.
    void writeOnAFullDisk()
    {
        TestAppDir dir;
        SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString path = disk.folder() + QStringLiteral("/user.db");
        QVERIFY(makeWalFile(path));
        Connection c(QStringLiteral("writer"), path);
        QVERIFY(c.keyed);
        QVERIFY(disk.fill());
        QSqlQuery q(c.db);
        QVERIFY(c.db.transaction());
        for (int i = 0; i < 50; ++i)
            q.exec(QStringLiteral("insert into t (body) values (hex(randomblob(2000)))"));
        QVERIFY(!c.db.commit());
        c.db.rollback();
        QVERIFY(isDiskFull(c.driver()->lastWriteError()));
        QVERIFY(isDiskFull(c.driver()->lastFailure()));
    }
};

NQP_SMALL_DISK_TEST_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
