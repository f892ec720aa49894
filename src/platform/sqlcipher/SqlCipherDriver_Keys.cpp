#include "platform/sqlcipher/SqlCipherDriver.h"

#include "platform/sqlcipher/SqlCipherFileHead.h"
#include "platform/sqlcipher/SqlCipherKeys.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QVariant>

#include <cstdio>

// Keying a connection, switching a filled file to WAL, and rekey().

bool SqlCipherDriver::applyKey(const QByteArray &key)
{
    m_keyed = true;
    m_key = key;
    m_keyReadable = false;
    m_used = true;
    // A file that exists opens with its raw key when the process knows it
    // (or derives it faster than the library): the library then skips the
    // key derivation for this connection. The salt comes through the
    // connection's own handle on the file: a descriptor of our own, closed
    // again, would drop the locks of every connection of the process on it.
    const QByteArray rawKey = SqlCipherKeys::rawKeyText(key, SqlCipherKeys::fileSalt(m_db));
    if (!rawKey.isEmpty()) {
        if (sqlite3_key_v2(m_db, "main", rawKey.constData(), rawKey.size()) == SQLITE_OK
            && runInternal("SELECT count(*) FROM sqlite_master")) {
            m_keyReadable = true;
            switchToWalIfFilled();
            return true;
        }
        // The key text decides, on a fresh handle.
        if (!reopenHandle())
            return false;
        m_used = true;
    }
    const int rc = sqlite3_key_v2(m_db, "main", key.constData(), key.size());
    if (rc != SQLITE_OK) {
        setLastError(makeError(QStringLiteral("Unable to set the key"), QSqlError::ConnectionError));
        return false;
    }
    QString message;
    int code = 0;
    if (!runInternal("SELECT count(*) FROM sqlite_master", {}, nullptr, &message, &code)) {
        setLastError(failure(QStringLiteral("The key does not open the database"), message,
                             QSqlError::ConnectionError, code));
        return false;
    }
    // The text opened what its raw key could not: the library derives keys
    // otherwise than the cache does.
    if (!rawKey.isEmpty())
        SqlCipherKeys::disable();
    m_keyReadable = true;
    switchToWalIfFilled();
    return true;
}

void SqlCipherDriver::switchToWalIfFilled()
{
    if (m_readOnly || !m_db)
        return;
    QVariant pages;
    if (!runInternal("PRAGMA page_count", {}, &pages) || pages.toLongLong() <= 0)
        return;
    QVariant mode;
    runInternal("PRAGMA journal_mode", {}, &mode);
    if (mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        runInternal("PRAGMA journal_mode=WAL");
}

bool SqlCipherDriver::setKey(const QString &key)
{
    if (!isOpen() || !m_db) {
        setLastError(QSqlError(QStringLiteral("Unable to set the key"),
                               QStringLiteral("the database is not open"),
                               QSqlError::ConnectionError));
        return false;
    }
    const QByteArray bytes = key.toUtf8();
    if (bytes.isEmpty()) {
        setLastError(QSqlError(QStringLiteral("Unable to set the key"),
                               QStringLiteral("the key is empty"), QSqlError::ConnectionError));
        return false;
    }
    if (m_keyed && bytes == m_key) {
        QString message;
        int code = 0;
        if (!runInternal("SELECT count(*) FROM sqlite_master", {}, nullptr, &message, &code)) {
            m_keyReadable = false;
            setLastError(failure(QStringLiteral("The key does not open the database"), message,
                                 QSqlError::ConnectionError, code));
            return false;
        }
        m_keyReadable = true;
        switchToWalIfFilled();
        return true;
    }
    if ((m_used || m_keyed) && !reopenHandle())
        return false;
    return applyKey(bytes);
}

bool SqlCipherDriver::diskFileLooksPlain() const
{
    QByteArray head;
    if (!SqlCipherFileHead::read(m_db, 16, &head))
        return false;
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

bool SqlCipherDriver::rekey(const QString &key)
{
    auto fail = [this](const QString &what, const QString &detail) {
        setLastError(QSqlError(QStringLiteral("Unable to rekey: ") + what, detail,
                               QSqlError::ConnectionError));
        return false;
    };
    if (!isOpen() || !m_db)
        return fail(QStringLiteral("the database is not open"), QString());
    if (m_readOnly)
        return fail(QStringLiteral("the database is open read-only"), QString());
    const QByteArray bytes = key.toUtf8();
    if (bytes.isEmpty())
        return fail(QStringLiteral("the key is empty"), QString());
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:"))
        return fail(QStringLiteral("the database has no file"), QString());
    if (!sqlite3_get_autocommit(m_db))
        return fail(QStringLiteral("a transaction is open"), QString());

    if (m_keyed && m_keyReadable && bytes == m_key) {
        switchToWalIfFilled();
        return true;
    }
    // The copy takes the file's place and its -wal and -shm files go: never
    // under another connection of the process (out of sight of SQLite's own
    // bookkeeping, which keeps those files for as long as one has it open).
    if (othersHaveTheFileOpen())
        return fail(QStringLiteral("another connection has the file open"), m_path);

    // The source of the copy: as the connection reads the file now, or the
    // plain file when the connection's key cannot read a file that has none.
    const bool sourceKeyed = m_keyed && (m_keyReadable || !diskFileLooksPlain());
    const QByteArray oldKey = sourceKeyed ? m_key : QByteArray();
    if (m_keyed && !sourceKeyed) {
        if (!reopenHandle())
            return false;
        m_keyed = false;
        m_keyReadable = false;
        m_key.clear();
    }

    const QString copyPath = m_path + QStringLiteral(".rekey");
    QFile::remove(copyPath);
    QFile::remove(copyPath + QStringLiteral("-journal"));

    QString message;
    int code = 0;
    if (!runInternal("ATTACH DATABASE ? AS nqp_rekey KEY ?",
                     {QFile::encodeName(copyPath), bytes}, nullptr, &message, &code)) {
        QFile::remove(copyPath);
        return fail(QStringLiteral("cannot create the encrypted copy"), message);
    }
    const bool exported = runInternal("SELECT sqlcipher_export('nqp_rekey')", {}, nullptr, &message, &code);
    QString detachMessage;
    runInternal("DETACH DATABASE nqp_rekey", {}, nullptr, &detachMessage);
    if (!exported) {
        QFile::remove(copyPath);
        return fail(QStringLiteral("cannot copy the rows"), message);
    }

    closeHandle();
    QFile::remove(m_path + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    const bool swapped = std::rename(QFile::encodeName(copyPath).constData(),
                                     QFile::encodeName(m_path).constData()) == 0;
    QSqlError error;
    if (!openHandle(&error)) {
        setLastError(error);
        setOpen(false);
        return false;
    }
    if (!swapped) {
        QFile::remove(copyPath);
        // The old file is still in place: key the connection as before.
        if (sourceKeyed)
            applyKey(oldKey);
        else
            m_keyed = m_keyReadable = false;
        return fail(QStringLiteral("cannot replace the file"), m_path);
    }
    return applyKey(bytes);
}

