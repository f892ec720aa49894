#include "DiskBudget.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

const QString kKey = QStringLiteral("rvq318");

struct Connection
{
    Connection(const QString &name, const QString &path, bool keyed = true) : name(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open() && (!keyed || sqlCipherSetKey(db, kKey));
    }
    ~Connection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QString name;
    QSqlDatabase db;
    bool ok = false;
};

// Every row of t as one digest, to tell "exactly as before".
QByteArray rowsDigest(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, body FROM t ORDER BY id")))
        return "error";
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (q.next())
        hash.addData(q.value(0).toString().toUtf8() + '\t' + q.value(1).toString().toUtf8() + '\n');
    return hash.result().toHex();
}

QString integrity(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString()
                                                                         : QStringLiteral("error");
}

// A row of about a kilobyte that does not compress into less.
QString body(int i)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha512).toHex())
        .repeated(8);
}

} // namespace

class DiskBudgetTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        SqlCipherDriver::registerAsDefaultSqlite();
        DiskBudget::install();
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        DiskBudget::lift();
        m_dir.reset();
    }

    // Larger than the page cache (2 MB): the transaction's pages spill into
    // the log before its end, the disk refuses them, and SQLite rolls the
    // whole transaction back by itself. The file is left as it was.
    void largeTransactionLeavesTheFileAsBefore()
    {
        const QString path = m_dir->filePath(QStringLiteral("user.db"));
        QByteArray before;
        {
            Connection c(QStringLiteral("fill"), path);
            QVERIFY(c.ok);
            QSqlQuery q(c.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)")));
            QVERIFY(c.db.transaction());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(body) VALUES(?)")));
            for (int i = 0; i < 200; ++i) {
                q.addBindValue(body(i));
                QVERIFY(q.exec());
            }
            QVERIFY(c.db.commit());
            before = rowsDigest(c.db);
        }

        Connection c(QStringLiteral("large"), path);
        QVERIFY(c.ok);
        {
            DiskBudget::Guard full(512 * 1024);
            QVERIFY(c.db.transaction());
            QSqlQuery q(c.db);
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(body) VALUES(?)")));
            int written = 0;
            QSqlError failure;
            for (int i = 1000; i < 9000; ++i) {
                q.addBindValue(body(i));
                if (!q.exec()) {
                    failure = q.lastError();
                    break;
                }
                ++written;
            }
            QVERIFY2(isDiskFull(failure), qPrintable(failure.text()));
            // Refused half-way, when the pages spilled, not at the first row.
            QVERIFY2(written > 200, qPrintable(QString::number(written)));
            QVERIFY(DiskBudget::refusedWrites() > 0);
            // SQLite itself ended the transaction.
            QVERIFY(sqlCipherDriver(c.db)->transactionLost());
            QVERIFY(c.db.rollback());
        }
        QCOMPARE(rowsDigest(c.db), before);
        QCOMPARE(integrity(c.db), QStringLiteral("ok"));

        // Room again: the file opens anew and takes writes.
        Connection again(QStringLiteral("again"), path);
        QVERIFY(again.ok);
        QCOMPARE(rowsDigest(again.db), before);
        QSqlQuery q(again.db);
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('after')")),
                 qPrintable(q.lastError().text()));
        QCOMPARE(integrity(again.db), QStringLiteral("ok"));
    }

    // Growth is counted in every file SQLite writes; deleting a file (the
    // rollback journal at the commit) gives its room back, and a write
    // inside a file's present size needs none.
    void growthIsCountedAndDeletedFilesGiveRoomBack()
    {
        const QString path = m_dir->filePath(QStringLiteral("plain.db"));
        Connection c(QStringLiteral("plain"), path, false);
        QVERIFY(c.ok);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)")));
        const qint64 start = QFileInfo(path).size();

        const qint64 budget = 1024 * 1024;
        DiskBudget::Guard room(budget);
        QVERIFY(c.db.transaction());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(body) VALUES(?)")));
        for (int i = 0; i < 100; ++i) {
            q.addBindValue(body(i));
            QVERIFY(q.exec());
        }
        QVERIFY(c.db.commit());
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        const qint64 grown = QFileInfo(path).size() - start;
        QVERIFY(grown > 100 * 1000);
        QCOMPARE(DiskBudget::freeBytes(), budget - grown);

        // Rewriting the rows in place takes no room beyond the journal,
        // which is given back when it goes.
        QVERIFY(q.exec(QStringLiteral("UPDATE t SET body = upper(body)")));
        QCOMPARE(DiskBudget::freeBytes(), budget - grown);

        // A write that needs more than is left fails and writes nothing.
        DiskBudget::limitTo(0);
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(body) VALUES('x')")));
        QVERIFY(isDiskFull(q.lastError()));
        QCOMPARE(QFileInfo(path).size() - start, grown);
        DiskBudget::lift();
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('x')")));
        QCOMPARE(DiskBudget::freeBytes(), qint64(-1));
    }
};

NQP_TEST_MAIN(DiskBudgetTest)
#include "tst_diskbudget.moc"
