#include "support/DbTestSupport.h"

#include "DiskBudget.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

// A full disk in the middle of a write of the store: SQLite rolls the whole
// transaction back once its pages have spilled into the log, and what the
// write does after that is kept by nobody. The caller is told it failed, and
// why.

namespace {

QString body(int i)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha512).toHex())
        .repeated(8);
}

int count(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec("select count(*) from scratch") && query.next() ? query.value(0).toInt() : -1;
}

// Writes rows the way older code did: a failed row is noted and the next one
// goes on. Returns true, as such code did.
bool writeOnRegardless(const QSqlDatabase &db, int rows, int *failed)
{
    QSqlQuery query(db);
    query.prepare("insert into scratch (body) values (?)");
    for (int i = 0; i < rows; ++i) {
        query.bindValue(0, body(i));
        if (!query.exec())
            ++*failed;
    }
    return true;
}

} // namespace

class DiskFullTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DbFixture> m_fixture;
    QSqlDatabase m_db;

private slots:
    void initTestCase() { DiskBudget::install(); }

    void init()
    {
        m_fixture = std::make_unique<DbFixture>();
        QVERIFY(m_fixture->openSystemFiles());
        QVERIFY(m_fixture->openUser());
        m_db = m_fixture->db->userDatabase();
        QSqlQuery query(m_db);
        QVERIFY(query.exec("create table scratch (id integer primary key, body text)"));
        QVERIFY(query.exec("insert into scratch (body) values ('before')"));
    }

    void cleanup()
    {
        DiskBudget::lift();
        m_db = QSqlDatabase();
        m_fixture.reset();
    }

    void writeIsWholeOrNothing_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("transaction") << false;
        QTest::newRow("savepoint in a caller's transaction") << true;
    }

    // The rows after the failure are not written one by one and committed:
    // the write fails as a whole, and the failure names the full disk.
    void writeIsWholeOrNothing()
    {
        QFETCH(bool, nested);
        DatabaseOperator &store = *m_fixture->db;
        store.clearUserFileWriteError();
        int failed = 0;
        bool done = true;
        {
            DiskBudget::Guard full(256 * 1024);
            auto write = [&] { return writeOnRegardless(m_db, 6000, &failed); };
            if (nested) {
                done = DatabaseOperator::inTransaction(m_db, [&] {
                    const bool inner = DatabaseOperator::inTransaction(m_db, write);
                    QSqlQuery query(m_db);
                    query.exec("insert into scratch (body) values ('outer')");
                    Q_UNUSED(inner) // the caller goes on as if it had been kept
                    return true;
                });
            } else {
                done = DatabaseOperator::inTransaction(m_db, write);
            }
        }
        QVERIFY(failed > 0);
        QVERIFY(!done);
        QCOMPARE(count(m_db), 1);
        QVERIFY(store.userFileFull());
        QCOMPARE(store.writeFailureText(QStringLiteral("保存失败")), DatabaseOperator::diskFullText());
        QCOMPARE(QSqlQuery(m_db).exec("pragma integrity_check"), true);

        // Room again: the same connection writes.
        store.clearUserFileWriteError();
        QVERIFY(DatabaseOperator::inTransaction(m_db, [&] {
            int none = 0;
            return writeOnRegardless(m_db, 10, &none) && none == 0;
        }));
        QCOMPARE(count(m_db), 11);
        QVERIFY(!store.userFileFull());
        QCOMPARE(store.writeFailureText(QStringLiteral("保存失败")), QStringLiteral("保存失败"));
    }
};

NQP_TEST_MAIN(DiskFullTest)
#include "tst_diskfull.moc"
