/*
 * Compares the PBKDF2 code of SqlCipherKeys with fixed vectors and with Crypto++, then checks
 * which files and keys yield no raw key, and last that a connection can still be keyed when the
 * derived key does not fit the file. The last test changes state of the whole process: the
 * library's default rounds, which it puts back, and SqlCipherKeys::available(), which is false
 * from then on. It therefore has to stay behind tests that need derived keys; Qt Test runs the
 * slots in the order they are declared.
 */
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlCipherKeys.h"

// The SQLCipher header declares its key functions only under this macro, so it must be defined
// before the include.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kKey = QStringLiteral("tqz947");

// Sets the library's default key derivation rounds for new connections and
// returns the value before.
int setLibraryRounds(int rounds)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    int before = 0;
    sqlite3_stmt *stmt = nullptr;
    // The column text belongs to the statement, so it is parsed before sqlite3_finalize releases
    // it.
    if (sqlite3_prepare_v2(db, "PRAGMA cipher_default_kdf_iter", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        before = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toInt();
    sqlite3_finalize(stmt);
    const QByteArray set = "PRAGMA cipher_default_kdf_iter = " + QByteArray::number(rounds);
    sqlite3_exec(db, set.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return before;
}

} // namespace

// The derived keys of encrypted files.
class SqlCipherKeysTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SqlCipherDriver::registerAsDefaultSqlite();
    }

    // RFC 6070, and keys longer than an HMAC block, which are hashed first.
    void pbkdf2HmacSha1_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1 round") << QByteArray("password") << QByteArray("salt") << 1
                                 << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("2 rounds") << QByteArray("password") << QByteArray("salt") << 2
                                  << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096
                                     << QByteArray("4b007901b765489abead49d926f721d065a429c1");
        // 25 bytes are wanted and SHA-1 gives 20, so the last 5 come from a second PBKDF2 block.
        QTest::newRow("two blocks")
            << QByteArray("passwordPASSWORDpassword")
            << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
            << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
        // The explicit sizes keep the zero byte and what follows it; from the literal alone
        // QByteArray would stop at "pass" and "sa".
        QTest::newRow("zero bytes") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5)
                                    << 4096 << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
    }

    void pbkdf2HmacSha1()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, rounds);
        QFETCH(QByteArray, expected);
        // The expected value is hex, two digits a byte, so its length also sets the key length: 40
        // digits ask for 20 bytes.
        QCOMPARE(SqlCipherKeys::pbkdf2HmacSha1(password, salt, rounds, expected.size() / 2).toHex(),
                 expected);
    }

    // The sizes lie around the 64-byte block of HMAC-SHA1: a 64-byte password is used as it is, 65
    // and 200 bytes are hashed first. A 56-byte salt makes 60 with the 4-byte block index, which
    // leaves no room for SHA-1's padding in that block; 70 bytes run into the next one.
    void pbkdf2HmacSha1LongPasswordsAndSalts_data()
    {
        QTest::addColumn<int>("passwordSize");
        QTest::addColumn<int>("saltSize");
        QTest::newRow("password of a block") << 64 << 16;
        QTest::newRow("password over a block") << 65 << 16;
        QTest::newRow("long password") << 200 << 16;
        QTest::newRow("salt filling the first block") << 8 << 56;
        QTest::newRow("salt over a block") << 8 << 70;
    }

    void pbkdf2HmacSha1LongPasswordsAndSalts()
    {
        QFETCH(int, passwordSize);
        QFETCH(int, saltSize);
        QByteArray password;
        for (int i = 0; i < passwordSize; ++i)
            password.append(char('a' + i % 26));
        QByteArray salt;
        // The salt starts with a zero byte and has values above 127 from i = 19 on (133), so
        // signed or zero-terminated handling would show.
        for (int i = 0; i < saltSize; ++i)
            salt.append(char(i * 7));
        QByteArray expected(40, '\0');
        // The 0 is Crypto++'s purpose byte, which PBKDF2 does not use.
        CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA1>().DeriveKey(
            reinterpret_cast<CryptoPP::byte *>(expected.data()), size_t(expected.size()), 0,
            reinterpret_cast<const CryptoPP::byte *>(password.constData()), size_t(password.size()),
            reinterpret_cast<const CryptoPP::byte *>(salt.constData()), size_t(salt.size()), 100);
        QCOMPARE(SqlCipherKeys::pbkdf2HmacSha1(password, salt, 100, 40).toHex(), expected.toHex());
    }

    // What has no raw key: files without a salt, keys that are raw keys already.
    void filesAndKeysWithoutRawKey()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
        QCOMPARE(SqlCipherKeys::fileSalt(missing), QByteArray());
        // Ten bytes are fewer than the 16 of a salt.
        QCOMPARE(SqlCipherKeys::fileSalt(writeFile(QStringLiteral("short.db"), "0123456789")),
                 QByteArray());
        // An unencrypted file starts with this 16-byte header, its closing zero included, where an
        // encrypted one has its salt.
        QCOMPARE(SqlCipherKeys::fileSalt(writeFile(QStringLiteral("plain.db"),
                                                   QByteArray("SQLite format 3\0rest", 20))),
                 QByteArray());
        QCOMPARE(
            SqlCipherKeys::fileSalt(writeFile(QStringLiteral("salted.db"), "0123456789abcdefrest")),
            QByteArray("0123456789abcdef"));
        QCOMPARE(SqlCipherKeys::rawKeyText(kKey.toUtf8(), "short"), QByteArray());
        QCOMPARE(SqlCipherKeys::rawKeyText(QByteArray(), "0123456789abcdef"), QByteArray());
        // SQLCipher's notation for a raw key: 64 hex digits, that is 32 bytes, between x' and '.
        const QByteArray rawKeyText = "x'" + QByteArray(64, 'a') + "'";
        QCOMPARE(SqlCipherKeys::rawKeyText(rawKeyText, "0123456789abcdef"), QByteArray());
        QCOMPARE(SqlCipherKeys::rawKeyText(rawKeyText.toUpper(), "0123456789abcdef"), QByteArray());
    }

    // When the library derives otherwise than the cache (here: other rounds
    // than the ones it reported), the key text still opens the file, and the
    // process keys every later connection with the text.
    void keyTextDecidesWhenTheRawKeyCannotRead()
    {
        QVERIFY(SqlCipherKeys::available());
        const int rounds = setLibraryRounds(4000);
        QVERIFY(rounds > 0);
        const QString file = m_dir.filePath(QStringLiteral("otherRounds.db"));
        {
            // The handle and the query must be gone before removeDatabase(), hence the inner
            // block.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(sqlCipherSetKey(db, kKey));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t(name) VALUES('甲')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("made"));
        QVERIFY(SqlCipherKeys::available()); // a new file takes the text

        // The first pass meets the raw key that does not fit; the second starts with available()
        // already false.
        for (const char *name : {"first", "second"}) {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(name));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QVERIFY2(sqlCipherSetKey(db, kKey), qPrintable(db.lastError().text()));
                QSqlQuery q(db);
                // Reading a row proves that the key really decrypts the file.
                QVERIFY(q.exec(QStringLiteral("SELECT name FROM t")));
                QVERIFY(q.next());
                QCOMPARE(q.value(0).toString(), QStringLiteral("甲"));
            }
            QSqlDatabase::removeDatabase(QLatin1String(name));
            QVERIFY(!SqlCipherKeys::available());
        }
        QCOMPARE(SqlCipherKeys::rawKeyText(kKey.toUtf8(), SqlCipherKeys::fileSalt(file)),
                 QByteArray());
        setLibraryRounds(rounds);
    }

private:
    // Returns the path so that a call can stand inside a check, or a null string if the file
    // cannot be opened or written in full. The QFile closes on return, so the caller finds the
    // bytes in the file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
};

NQP_TEST_MAIN(SqlCipherKeysTest)
#include "tst_sqlcipherkeys.moc"
