// The locks the connections of the process hold on a file stay while the
// driver reads the file beside them (keying a connection, preparing a raw
// key, an immutable read), as another process sees them; and rekey() does
// not swap a file another connection of the process has open.
#include "ProcessLocks.h"
#include "NamedConnection.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlCipherKeys.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>

#include <memory>

namespace {

const QString kKey = QStringLiteral("lk5120");

using Connection = NamedConnection;

qlonglong countRows(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM t")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

qint64 ownPid()
{
    return QCoreApplication::applicationPid();
}

} // namespace

class SqlCipherOwnLocksTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase() { SqlCipherDriver::registerAsDefaultSqlite(); }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void readsBesideOpenConnectionsKeepTheirLocks_data()
    {
        QTest::addColumn<QString>("read");
        for (const char *read : {"a connection keyed", "a key prepared", "the salt read",
                                 "an immutable read"})
            QTest::newRow(read) << QString::fromLatin1(read);
    }

    // Two connections of the process have the encrypted file open in WAL
    // mode, each with its shared lock. Whatever else of the process reads
    // the file meanwhile leaves both locks where they are.
    void readsBesideOpenConnectionsKeepTheirLocks()
    {
        QFETCH(QString, read);
        const QString file = path(QStringLiteral("locks.db"));
        Connection writer(QStringLiteral("writer"), file, kKey);
        QVERIFY(writer.keyed);
        QSqlQuery write(writer.db);
        QVERIFY(write.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)")));
        QVERIFY(write.exec(QStringLiteral("INSERT INTO t(v) VALUES('甲'),('乙')")));
        Connection reader(QStringLiteral("reader"), file, kKey);
        QVERIFY(reader.keyed);
        QCOMPARE(countRows(reader.db), 2);
        QCOMPARE(ProcessLocks::sharedLockHolders({file}), QList<qint64>{ownPid()});

        if (read == QLatin1String("a connection keyed")) {
            Connection third(QStringLiteral("third"), file, kKey);
            QVERIFY(third.keyed);
            QCOMPARE(countRows(third.db), 2);
        } else if (read == QLatin1String("a key prepared")) {
            SqlCipherKeys::prepare(file, kKey);
            QThreadPool::globalInstance()->waitForDone();
        } else if (read == QLatin1String("the salt read")) {
            QCOMPARE(SqlCipherKeys::fileSalt(file).size(), 16);
        } else {
            Connection immutable(QStringLiteral("immutable"), file, kKey,
                                 QStringLiteral("QSQLITE_OPEN_IMMUTABLE"));
            QVERIFY(immutable.keyed);
        }

        QCOMPARE(ProcessLocks::sharedLockHolders({file}), QList<qint64>{ownPid()});
        // Both connections still work on the file.
        QVERIFY(write.exec(QStringLiteral("INSERT INTO t(v) VALUES('丙')")));
        QCOMPARE(countRows(reader.db), 3);
    }

    // rekey() puts a copy in the file's place and removes its -wal and -shm
    // files: not while another connection of the process reads it.
    void rekeyLeavesAFileAnotherConnectionHasOpen()
    {
        const QString file = path(QStringLiteral("plain.db"));
        auto writer = std::make_unique<Connection>(QStringLiteral("writer"), file);
        QVERIFY(writer->opened);
        {
            QSqlQuery q(writer->db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t(v) VALUES('甲'),('乙')")));
        }
        {
            Connection other(QStringLiteral("other"), file);
            QCOMPARE(countRows(other.db), 2);
            QVERIFY(!writer->driver()->rekey(kKey));
            QVERIFY2(writer->db.lastError().text().contains(QLatin1String("another connection")),
                     qPrintable(writer->db.lastError().text()));
            // Nothing moved: both still read the plain file.
            QCOMPARE(SqlCipherKeys::fileSalt(file), QByteArray());
            QCOMPARE(countRows(other.db), 2);
            QCOMPARE(countRows(writer->db), 2);
        }
        // Alone with the file, it encrypts it.
        QVERIFY2(writer->driver()->rekey(kKey), qPrintable(writer->db.lastError().text()));
        QCOMPARE(countRows(writer->db), 2);
        writer.reset();
        QCOMPARE(SqlCipherKeys::fileSalt(file).size(), 16);
        Connection keyed(QStringLiteral("keyed"), file, kKey);
        QVERIFY(keyed.keyed);
        QCOMPARE(countRows(keyed.db), 2);
    }
};

NQP_TEST_MAIN(SqlCipherOwnLocksTest)
#include "tst_sqlcipherownlocks.moc"
