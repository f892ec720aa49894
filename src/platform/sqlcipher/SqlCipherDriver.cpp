/*
 * Runs Qt's SQL classes on SQLCipher's SQLite. The driver owns the connection handle; a result
 * owns one prepared statement and registers itself with the driver, so that closing can finalize
 * the statements first. A query goes through prepare, exec and fetch, and its rows are copied into
 * QVariants as they are stepped. Both classes report to the driver's transaction state, which
 * remembers when SQLite has ended the caller's transaction by itself; later statements are then
 * refused until the caller ends it too. An unfinished read can be read into memory to let a
 * refused write go on.
 */
#include "platform/sqlcipher/SqlCipherDriver.h"

#include "platform/DiskSpace.h"
#include "platform/sqlcipher/SqlCipherKeys.h"
#include "platform/sqlcipher/SqlTransactionState.h"

// The header declares SQLCipher's key functions only under this macro, so it has to stand before
// the include.
#define SQLITE_HAS_CODEC 1
#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cstdio>

namespace {

// The text is that of the latest call on the handle, so it has to be read before another SQLite
// call replaces it.
QString errorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database handle");
}

// Column type from a declared SQLite type, after SQLite's affinity rules.
QVariant::Type typeFromDeclared(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.isEmpty())
        return QVariant::Invalid;
    // The order decides for a type that holds several of the words: CHARINT and FLOATING POINT
    // both become Int, since INT is looked for before CHAR and FLOA, as SQLite does. BOOL is no
    // part of SQLite's own rules and comes first.
    if (t.contains(QLatin1String("BOOL")))
        return QVariant::Bool;
    if (t.contains(QLatin1String("INT")))
        return QVariant::Int;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))
        || t.contains(QLatin1String("TEXT")))
        return QVariant::String;
    if (t.contains(QLatin1String("BLOB")))
        return QVariant::ByteArray;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("DOUB")))
        return QVariant::Double;
    // A declared type with none of the words, such as DATE or NUMERIC, is described as text. Only
    // a missing declaration is Invalid, so that the caller can choose another source for the type.
    return QVariant::String;
}

// For a result column without a declared type, such as count(*): the type comes from the value in
// the row just stepped to. Text and NULL both give String.
QVariant::Type typeFromStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return QVariant::LongLong;
    case SQLITE_FLOAT: return QVariant::Double;
    case SQLITE_BLOB: return QVariant::ByteArray;
    default: return QVariant::String;
    }
}

// An address that is not null, for values of length 0. SQLite stores NULL when a text or blob is
// bound with a null pointer, whatever the length.
const char kEmpty[] = "";

// How many handles of the process's connections each file has open now (by
// its full name as SQLite has it).
struct OpenFiles
{
    // Connections of several threads open and close files, so the map is read and changed only
    // under this mutex.
    QMutex mutex;
    QHash<QByteArray, int> handles;
};
// Built on first use, so that a connection opened early in the process finds the map ready.
OpenFiles &openFiles()
{
    static OpenFiles files;
    return files;
}

// Adds change (1 on open, -1 on close) and drops the entry at zero, so that closed files do not
// pile up in the map. In-memory and temporary databases have an empty name and are not counted,
// since two of them share no file.
void countHandle(const QByteArray &file, int change)
{
    if (file.isEmpty())
        return;
    OpenFiles &files = openFiles();
    QMutexLocker lock(&files.mutex);
    const int count = files.handles.value(file) + change;
    if (count > 0)
        files.handles.insert(file, count);
    else
        files.handles.remove(file);
}

} // namespace

// One statement of a connection. Rows are read into QVariants as they are
// stepped; a scrollable result keeps them so it can move back and forth.
class SqlCipherResult : public QSqlResult
{
public:
    // Qt creates results from a const method of the driver, while a result has to enter itself in
    // the driver's list and note failures there, hence the cast.
    explicit SqlCipherResult(const SqlCipherDriver *driver)
        : QSqlResult(driver), m_driver(const_cast<SqlCipherDriver *>(driver))
    {
        m_driver->m_results.append(this);
    }

    ~SqlCipherResult() override
    {
        finalize();
        if (m_driver)
            m_driver->m_results.removeOne(this);
    }

    // Ends the statement and forgets what was worked out for it. The parameter matches belong to
    // this one statement: -1 is a count of values that cannot occur, so the next bindAll() matches
    // anew. A second call does no harm, which the driver's close followed by the destructor relies
    // on.
    void finalize()
    {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        m_parameterValue.clear();
        m_parameterValuesFor = -1;
        m_pendingRow = false;
        m_done = true;
    }

    QVariant handle() const override { return QVariant::fromValue(static_cast<void *>(m_stmt)); }

    // An unfinished read (a model that fetches its rows as they are shown, a
    // query left after its first row) keeps the file's state of when it
    // began; a write of the same connection after another connection's
    // commit is then refused at once. This reads the rest of its rows into
    // memory and ends the read; the rows still come in the same order.
    bool park()
    {
        const SqlCipherDriver::EndsLockWait endsWait{m_driver};
        // Only a read that has begun and not ended holds an old state of the file. A statement
        // that writes is left alone, since stepping it ahead would do its work before the caller
        // asks for it.
        if (!m_stmt || !sqlite3_stmt_busy(m_stmt) || !sqlite3_stmt_readonly(m_stmt))
            return false;
        QVector<QVariant> row;
        // exec() has stepped to this row already and it exists only in the statement. It is copied
        // first, or the next step would replace it and the caller would miss the first row.
        if (m_pendingRow) {
            readRow(&row);
            m_parked.append(row);
            m_pendingRow = false;
        }
        while (!m_done) {
            const int rc = sqlite3_step(m_stmt);
            if (rc != SQLITE_ROW) {
                // A read that fails part way keeps the rows it got so far in m_parked. The error
                // is set now, though the caller may still be fetching those rows.
                if (rc != SQLITE_DONE) {
                    setError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError,
                             connection(), rc);
                    m_driver->noteFailure({}, rc, lastError(), false);
                }
                break;
            }
            readRow(&row);
            m_parked.append(row);
        }
        // The reset is what ends the read. The connection sees newer commits once none of its
        // other reads is open and it is in no transaction.
        sqlite3_reset(m_stmt);
        m_done = true;
        return true;
    }

protected:
    bool reset(const QString &query) override
    {
        return prepare(query) && exec();
    }

    bool prepare(const QString &query) override
    {
        const SqlCipherDriver::EndsLockWait endsWait{m_driver};
        clearRows();
        finalize();
        m_record = QSqlRecord();
        setSelect(false);
        sqlite3 *db = connection();
        if (!db) {
            setLastError(QSqlError(QStringLiteral("Driver not loaded"), QString(),
                                   QSqlError::ConnectionError));
            return false;
        }
        m_driver->m_used = true;
        const QByteArray sql = query.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.constData(), sql.size(), &m_stmt, &tail);
        if (rc != SQLITE_OK) {
            setError(QStringLiteral("Unable to execute statement"), QSqlError::StatementError, db, rc);
            finalize();
            return false;
        }
        // SQLite accepts a text of nothing but spaces or comments: it returns SQLITE_OK and leaves
        // the statement null.
        if (!m_stmt) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("the statement is empty"),
                                   QSqlError::StatementError));
            return false;
        }
        // Text after the first statement is not yet a second one. For "SELECT 1; -- note" the rest
        // compiles to nothing and the query is accepted; for "SELECT 1; SELECT 2" it gives a
        // statement, and the query is refused rather than run by half.
        if (tail && *tail) {
            sqlite3_stmt *next = nullptr;
            const int tailLength = int(sql.constData() + sql.size() - tail);
            sqlite3_prepare_v2(db, tail, tailLength, &next, nullptr);
            if (next) {
                sqlite3_finalize(next);
                finalize();
                setLastError(QSqlError(QStringLiteral("Unable to execute multiple statements at a time"),
                                       QString(), QSqlError::StatementError));
                return false;
            }
        }
        // Worked out once from the text, so that every exec() can tell the driver's transaction
        // state what kind of statement succeeded or failed.
        m_txStatement = SqlTransactionState::classify(sql);
        setSelect(sqlite3_column_count(m_stmt) > 0);
        return true;
    }

    // Binds the values and takes the first step. A row stays in the statement for stepRow() to
    // read, the end resets the statement, and an error goes to the driver. Since the step is taken
    // here and not in fetch(), a write without rows is done and a read that fails at its start is
    // reported by the time this returns.
    bool exec() override
    {
        const SqlCipherDriver::EndsLockWait endsWait{m_driver};
        // Comes before the isLost() test below, because it is what marks a transaction as lost
        // when SQLite ended it without a failure seen here.
        if (m_driver)
            m_driver->noticeSilentLoss();
        sqlite3 *db = connection();
        if (!m_stmt || !db) {
            // prepare() may have left a more exact error, which is kept.
            if (!lastError().isValid())
                setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                       QStringLiteral("no prepared statement"),
                                       QSqlError::StatementError));
            return false;
        }
        clearRows();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        setLastError(QSqlError());
        if (m_driver->m_tx.isLost()) {
            // SQLite has ended the caller's transaction after an earlier
            // failure: nothing runs in autocommit in its place.
            if (m_driver->m_tx.whileLost(m_txStatement) != SqlTransactionState::Answer::Succeed) {
                setLastError(m_driver->lostError(QStringLiteral("Unable to execute statement"),
                                                 QSqlError::StatementError));
                m_driver->m_lastWriteError = lastError();
                return false;
            }
            // The statement is answered without being run, since SQLite has no transaction left
            // for it to act on. It counts as done, with no result rows and no changed rows.
            setSelect(false);
            m_changes = 0;
            setActive(true);
            return true;
        }
        // SQLite binds only to a statement that has been reset and answers SQLITE_MISUSE
        // otherwise. A reset keeps the old bindings, so they are cleared separately.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (!bindAll(db))
            return false;

        const bool writes = !sqlite3_stmt_readonly(m_stmt);
        if (writes)
            m_driver->followSyncRelax();
        const sqlite3_int64 rowidBefore = sqlite3_last_insert_rowid(db);
        // Made only for a statement that writes. It lives until exec() returns, so it also covers
        // the second step after parked reads.
        std::optional<SqlCipherDriver::WriteStep> writeStep;
        if (writes)
            writeStep.emplace(m_driver);
        int rc = sqlite3_step(m_stmt);
        // SQLITE_BUSY_SNAPSHOT means that this connection reads a state older than another
        // connection's commit. Waiting cannot help, since the state stays old until the read ends.
        // The step is tried once more, and only when at least one read was really ended.
        if (rc == SQLITE_BUSY && sqlite3_extended_errcode(db) == SQLITE_BUSY_SNAPSHOT
            && !sqlite3_stmt_readonly(m_stmt) && m_driver->parkOpenReads(this)) {
            // Refused at once for an unfinished read of this connection: it
            // is parked, and the write goes as it would have without it.
            sqlite3_reset(m_stmt);
            rc = sqlite3_step(m_stmt);
        }
        if (rc == SQLITE_ROW) {
            m_pendingRow = true;
            m_done = false;
        } else if (rc == SQLITE_DONE) {
            m_done = true;
            sqlite3_reset(m_stmt);
        } else {
            setError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError, db, rc);
            m_driver->noteFailure(m_txStatement, rc, lastError(), !sqlite3_stmt_readonly(m_stmt));
            sqlite3_reset(m_stmt);
            m_done = true;
            return false;
        }
        // A BEGIN or COMMIT can also come as the text of a query, not through beginTransaction()
        // and its like. It is reported here so that both ways keep one account of the transaction.
        if (m_txStatement.kind != SqlTransactionState::Kind::Other)
            m_driver->m_tx.succeeded(m_txStatement, sqlite3_get_autocommit(db));
        if (!sqlite3_stmt_readonly(m_stmt)) {
            m_changes = sqlite3_changes(db);
            const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db);
            // An insert may leave the last rowid as it was: after a row 1 in one table, the first
            // row of another table is 1 again. The comparison alone would miss it, so an insert
            // that changed rows counts as well. An UPDATE meets neither test and leaves m_insertId
            // invalid.
            if (rowid != rowidBefore || (m_changes > 0 && rowid != 0 && isInsert()))
                m_insertId = QVariant(qlonglong(rowid));
        }
        setSelect(sqlite3_column_count(m_stmt) > 0);
        if (isSelect())
            buildRecord();
        setActive(true);
        return true;
    }

    QVariant data(int i) override
    {
        if (i < 0 || i >= m_current.size())
            return QVariant();
        return m_current.at(i);
    }

    bool isNull(int i) override
    {
        return i < 0 || i >= m_current.size() || m_current.at(i).isNull();
    }

    // Moves to row i. A forward-only result holds just the current row and steps until it is
    // there, so earlier rows are out of its reach. A scrollable one fills m_rows up to i: with one
    // row held, fetch(3) steps three more times and then takes the row at index 3.
    bool fetch(int i) override
    {
        if (i < 0 || !isActive() || !isSelect())
            return false;
        if (isForwardOnly()) {
            if (i < at())
                return false;
            if (i == at())
                return true;
            // Qt's marks for before the first and after the last row are both negative. Counting
            // starts from -1 for them, so that the first step lands on row 0.
            int position = at() < 0 ? -1 : at();
            while (position < i) {
                QVector<QVariant> row;
                if (!stepRow(&row))
                    return false;
                m_current = row;
                ++position;
                setAt(position);
            }
            return true;
        }
        while (m_rows.size() <= i) {
            QVector<QVariant> row;
            if (!stepRow(&row))
                return false;
            m_rows.append(row);
        }
        m_current = m_rows.at(i);
        setAt(i);
        return true;
    }

    bool fetchNext() override
    {
        // AfterLastRow is negative too, so without this test a scrollable result past its end
        // would start again at row 0.
        if (at() == QSql::AfterLastRow)
            return false;
        return fetch(at() < 0 ? 0 : at() + 1);
    }

    bool fetchPrevious() override
    {
        if (isForwardOnly() || at() <= 0)
            return false;
        return fetch(at() - 1);
    }

    bool fetchFirst() override { return fetch(0); }

    // SQLite does not tell the number of rows beforehand, so the last row is found only by reading
    // all the rows up to it.
    bool fetchLast() override
    {
        if (!isActive() || !isSelect())
            return false;
        if (isForwardOnly()) {
            int position = at() < 0 ? -1 : at();
            bool moved = false;
            QVector<QVariant> row;
            while (stepRow(&row)) {
                m_current = row;
                ++position;
                moved = true;
            }
            if (moved)
                setAt(position);
            // A forward-only result that is on its last row already cannot move, but it is where
            // the caller wants it, so this counts as success.
            return moved || at() >= 0;
        }
        QVector<QVariant> row;
        while (stepRow(&row))
            m_rows.append(row);
        if (m_rows.isEmpty())
            return false;
        return fetch(m_rows.size() - 1);
    }

    // -1 tells Qt that the size is not known, in line with hasFeature(), which denies QuerySize.
    int size() override { return -1; }

    int numRowsAffected() override { return m_changes; }

    QSqlRecord record() const override
    {
        if (!isActive() || !isSelect())
            return QSqlRecord();
        return m_record;
    }

    QVariant lastInsertId() const override { return m_insertId; }

    // QSqlQuery::finish() ends here. The statement is reset, which ends its read, but stays
    // prepared for another exec(). Parked rows that were not fetched are dropped.
    void detachFromResultSet() override
    {
        m_parked.clear();
        if (m_stmt)
            sqlite3_reset(m_stmt);
        m_pendingRow = false;
        m_done = true;
    }

private:
    sqlite3 *connection() const { return m_driver ? m_driver->m_db : nullptr; }

    void setError(const QString &driverText, QSqlError::ErrorType type, sqlite3 *db, int rc)
    {
        // Without the driver there is no file to check for free space, so the code is reported as
        // it came. Otherwise failure() may turn it into a full disk.
        if (!m_driver) {
            setLastError(QSqlError(driverText, errorText(db), type, QString::number(rc)));
            return;
        }
        setLastError(m_driver->failure(driverText, errorText(db), type, rc));
        m_driver->m_lastFailure = lastError();
    }

    // Brings the result to the state before an execution. m_done is true so that a fetch cannot
    // step the statement until exec() has run it, and -1 is Qt's value for an unknown number of
    // changed rows.
    void clearRows()
    {
        m_rows.clear();
        m_parked.clear();
        m_current.clear();
        m_pendingRow = false;
        m_done = true;
        m_changes = -1;
        m_insertId = QVariant();
    }

    bool isInsert() const
    {
        const QString sql = QString::fromUtf8(sqlite3_sql(m_stmt)).trimmed();
        return sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
            || sql.startsWith(QLatin1String("replace"), Qt::CaseInsensitive);
    }

    // Binds the values Qt collected. Named placeholders are matched by name
    // (a name used twice in the text is one SQLite parameter); "?" by position.
    // The match depends only on the statement and on how many values Qt
    // holds, so it is worked out once and kept for the executions that
    // follow: a statement prepared once and run for thousands of rows does
    // not look names up for every row.
    bool bindAll(sqlite3 *db)
    {
        const QVector<QVariant> &values = boundValues();
        if (m_parameterValuesFor != values.size())
            matchParameters(values.size());
        for (int p = 1; p <= m_parameterValue.size(); ++p) {
            const int index = m_parameterValue.at(p - 1);
            // With three "?" and two values, parameter 3 asks for index 2 and is refused here, so
            // the statement is not stepped with a value missing.
            if (index >= values.size()) {
                setLastError(QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                                       QSqlError::StatementError));
                return false;
            }
            if (const QString why = unstorableText(values.at(index)); !why.isEmpty()) {
                setLastError(QSqlError(QStringLiteral("Unable to bind parameters"),
                                       QStringLiteral("parameter %1: %2").arg(p).arg(why),
                                       QSqlError::StatementError));
                return false;
            }
            const int rc = bindOne(p, values.at(index));
            if (rc != SQLITE_OK) {
                setError(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError, db, rc);
                return false;
            }
        }
        return true;
    }

    // For each SQLite parameter of the statement, the index of the value Qt
    // holds for it.
    void matchParameters(int valueCount)
    {
        // Qt counts each use of a name as a place of its own, SQLite counts the name once. For
        // ":a, :b, :a" Qt has the indexes 0, 1 and 2, while SQLite has two parameters; they get 0
        // and 1, the first place of each name.
        QHash<QString, int> firstIndexOfName;
        for (int i = 0; i < valueCount; ++i) {
            const QString name = boundValueName(i);
            if (!name.isEmpty() && !firstIndexOfName.contains(name))
                firstIndexOfName.insert(name, i);
        }
        const int count = sqlite3_bind_parameter_count(m_stmt);
        m_parameterValue.resize(count);
        for (int p = 1; p <= count; ++p) {
            // SQLite numbers parameters from 1 and Qt its values from 0. A plain "?" has no name
            // and goes by its position, and so does a name that Qt does not list.
            int index = p - 1;
            if (const char *name = sqlite3_bind_parameter_name(m_stmt, p))
                index = firstIndexOfName.value(QString::fromUtf8(name), index);
            m_parameterValue[p - 1] = index;
        }
        m_parameterValuesFor = valueCount;
    }

    // Why a text value cannot be stored as written, or nothing. Texts are
    // stored as UTF-8, which has no form for half of a UTF-16 surrogate pair:
    // the conversion would put "?" in its place without a word, so such a
    // text is refused instead.
    static QString unstorableText(const QVariant &value)
    {
        if (value.isNull() || int(value.type()) != QVariant::String)
            return {};
        const QString text = value.toString();
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A high half followed by a low half is one character and both are passed over: U+D83D
            // U+DE00 is accepted. Either of them alone falls through to the refusal below.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate())
                return QStringLiteral("the text holds an unpaired surrogate U+%1 at character %2, "
                                      "which cannot be stored as written")
                    .arg(QString::number(c.unicode(), 16).toUpper())
                    .arg(i + 1);
        }
        return {};
    }

    int bindOne(int p, const QVariant &value)
    {
        // In a QVariant a null QString or QByteArray counts as null as well and is stored as NULL.
        // One that is empty but not null is stored as a text or blob of length 0.
        if (value.isNull())
            return sqlite3_bind_null(m_stmt, p);
        switch (int(value.type())) {
        case QVariant::ByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The local byte array is gone
            // by the time the statement is stepped.
            return sqlite3_bind_blob(m_stmt, p, bytes.isEmpty() ? kEmpty : bytes.constData(),
                                     bytes.size(), SQLITE_TRANSIENT);
        }
        case QVariant::Bool:
            return sqlite3_bind_int(m_stmt, p, value.toBool() ? 1 : 0);
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return sqlite3_bind_int64(m_stmt, p, value.toLongLong());
        case QVariant::ULongLong:
        case QMetaType::ULong:
            // SQLite's integers are signed with 64 bits. A value above 2^63 - 1 is stored as a
            // negative number, 2^64 - 1 as -1, and toULongLong() on the value read back gives the
            // first number again. In SQL it compares as negative.
            return sqlite3_bind_int64(m_stmt, p, sqlite3_int64(value.toULongLong()));
        case QVariant::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(m_stmt, p, value.toDouble());
        // SQLite has no type for dates or times, so they are stored as text, written with
        // milliseconds so that those are not lost.
        case QVariant::DateTime: {
            const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            return sqlite3_bind_text(m_stmt, p, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
        case QVariant::Time: {
            const QByteArray text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
            return sqlite3_bind_text(m_stmt, p, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            return sqlite3_bind_text(m_stmt, p, text.isEmpty() ? kEmpty : text.constData(),
                                     text.size(), SQLITE_TRANSIENT);
        }
        }
    }

    // The next row: the one exec() already stepped to, or a new step.
    bool stepRow(QVector<QVariant> *row)
    {
        const SqlCipherDriver::EndsLockWait endsWait{m_driver};
        if (!m_stmt)
            return false;
        // The order of the three sources keeps the order of the rows: the row waiting in the
        // statement, then the rows park() read ahead, then a new step. m_done has to be tested
        // before the step, since SQLite would run a finished statement again from its first row.
        if (m_pendingRow) {
            m_pendingRow = false;
            readRow(row);
            return true;
        }
        if (!m_parked.isEmpty()) {
            *row = m_parked.takeFirst();
            return true;
        }
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            readRow(row);
            return true;
        }
        if (rc != SQLITE_DONE) {
            setError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError, connection(), rc);
            // An empty statement and false stand for a plain read: its failure becomes the last
            // write error only if it cost the caller the transaction.
            m_driver->noteFailure({}, rc, lastError(), false);
        }
        sqlite3_reset(m_stmt);
        m_done = true;
        return false;
    }

    // Copies the row out of the statement, whose own memory for it lasts only until the next step,
    // reset or finalize.
    void readRow(QVector<QVariant> *row)
    {
        const int columns = sqlite3_column_count(m_stmt);
        row->resize(columns);
        const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                // Integers stay integers; the policy only narrows them.
                if (policy == QSql::LowPrecisionInt32)
                    (*row)[c] = int(sqlite3_column_int64(m_stmt, c));
                else
                    (*row)[c] = qlonglong(sqlite3_column_int64(m_stmt, c));
                break;
            case SQLITE_FLOAT:
                // The two integer policies cut the fraction off, so 2.9 becomes 2. The other
                // policies give the double itself.
                if (policy == QSql::LowPrecisionInt32)
                    (*row)[c] = int(sqlite3_column_double(m_stmt, c));
                else if (policy == QSql::LowPrecisionInt64)
                    (*row)[c] = qlonglong(sqlite3_column_double(m_stmt, c));
                else
                    (*row)[c] = sqlite3_column_double(m_stmt, c);
                break;
            case SQLITE_BLOB: {
                // SQLite returns a null pointer for a blob of length 0. Taking kEmpty for it gives
                // an empty QByteArray and not a null one, so the value stays distinct from NULL.
                const void *data = sqlite3_column_blob(m_stmt, c);
                const int bytes = sqlite3_column_bytes(m_stmt, c);
                (*row)[c] = QByteArray(data ? static_cast<const char *>(data) : kEmpty, bytes);
                break;
            }
            // NULL comes back as a null string, whatever type the column declares.
            case SQLITE_NULL:
                (*row)[c] = QVariant(QVariant::String);
                break;
            default: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
                // The length is asked for after the text, because the call for the text may
                // convert it to UTF-8 and change its length. Passing the length also keeps a text
                // with a zero character in it whole.
                const int bytes = sqlite3_column_bytes(m_stmt, c);
                (*row)[c] = QString::fromUtf8(text ? text : kEmpty, bytes);
                break;
            }
            }
        }
    }

    // Describes the columns for record(). A column that is an expression has no table and no
    // declared type; its type is then taken from the first row, which must still be waiting in the
    // statement, and is String if there is no row. The types only describe: values keep the type
    // readRow() gave them.
    void buildRecord()
    {
        m_record = QSqlRecord();
        const int columns = sqlite3_column_count(m_stmt);
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
            const char *table = sqlite3_column_table_name(m_stmt, c);
            QVariant::Type type = typeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(m_stmt, c)));
            if (type == QVariant::Invalid)
                type = m_pendingRow ? typeFromStorage(sqlite3_column_type(m_stmt, c)) : QVariant::String;
            QSqlField field(name, type, table ? QString::fromUtf8(table) : QString());
            m_record.append(field);
        }
    }

    // Becomes null by itself when the driver is deleted, which can happen before its results are,
    // so it is tested before use in what can run after that.
    QPointer<SqlCipherDriver> m_driver;
    sqlite3_stmt *m_stmt = nullptr;
    SqlTransactionState::Statement m_txStatement;
    QSqlRecord m_record;
    // The rows read so far of a scrollable result, from row 0 on. A forward-only result leaves it
    // empty and keeps only m_current.
    QVector<QVector<QVariant>> m_rows;
    QList<QVector<QVariant>> m_parked; // see park()
    QVector<QVariant> m_current;
    // Item p - 1 is the index of Qt's value for SQLite's parameter p. It holds for as many values
    // as m_parameterValuesFor says.
    QVector<int> m_parameterValue;
    int m_parameterValuesFor = -1;
    // True while the row exec() stepped to is in the statement and has not been read.
    bool m_pendingRow = false;
    // True when the statement must not be stepped before the next exec().
    bool m_done = true;
    int m_changes = -1;
    QVariant m_insertId;
};

SqlCipherDriver::SqlCipherDriver(QObject *parent)
    : QSqlDriver(parent), m_tx()
{
}

// Results may outlive the driver. Their statements are finalized here, while the list still names
// them, and later they find their pointer to the driver null.
SqlCipherDriver::~SqlCipherDriver()
{
    close();
    for (SqlCipherResult *result : qAsConst(m_results))
        result->finalize();
}

// Qt looks among registered drivers before it loads a plugin, so connections added as QSQLITE
// after this call get this driver. One added earlier keeps the driver it has. Qt takes ownership
// of the creator.
void SqlCipherDriver::registerAsDefaultSqlite()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QSqlDatabase::registerSqlDriver(QStringLiteral("QSQLITE"),
                                    new QSqlDriverCreator<SqlCipherDriver>);
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    // With this feature Qt passes the names in the text on unchanged, which matchParameters()
    // needs in order to find them in the statement.
    case NamedPlaceholders:
    case PositionalPlaceholders:
    case LastInsertId:
    case LowPrecisionNumbers:
    case SimpleLocking:
    case FinishQuery:
        return true;
    case QuerySize:
    case BatchOperations:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &, const QString &,
                           int, const QString &connOpts)
{
    if (isOpen())
        close();

    // The settings start from their defaults at every open, so that options of an earlier open do
    // not carry over.
    m_busyTimeoutMs = 5000;
    const QCoreApplication *app = QCoreApplication::instance();
    // Only the thread of the application object gets the GUI limit. Other threads, and a process
    // without an application object, get -1.
    m_otherProgramWaitMs =
        app && QThread::currentThread() == app->thread() ? kGuiOtherProgramWaitMs : -1;
    m_readOnly = false;
    m_immutable = false;
    const QStringList options = connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &raw : options) {
        const QString option = raw.trimmed();
        if (option.startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT"))) {
            // QSQLITE_BUSY_TIMEOUT=200 sets 200. A missing, negative or unreadable number leaves
            // the 5000 from above. 0 is accepted, and openHandle() then installs no busy handler.
            const int eq = option.indexOf(QLatin1Char('='));
            bool ok = false;
            const int ms = eq < 0 ? 0 : option.mid(eq + 1).trimmed().toInt(&ok);
            if (ok && ms >= 0)
                m_busyTimeoutMs = ms;
        } else if (option == QLatin1String("QSQLITE_OPEN_READONLY")) {
            m_readOnly = true;
        } else if (option == QLatin1String("QSQLITE_OPEN_IMMUTABLE")) {
            m_readOnly = true;
            m_immutable = true;
        }
    }

    m_path = db;
    m_lastFailure = QSqlError();
    // A key belongs to one opening of the file: the connection starts without one, and nothing of
    // an earlier key is kept.
    m_keyed = false;
    m_keyReadable = false;
    m_key.clear();
    QSqlError error;
    if (!openHandle(&error)) {
        setLastError(error);
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

bool SqlCipherDriver::openHandle(QSqlError *error)
{
    int flags = m_readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QByteArray path = QFile::encodeName(m_path);
    if (m_immutable) {
        // SQLite takes immutable=1 only in a URI, so the path is percent-encoded except for its
        // slashes: "/a b?.db" becomes "file:/a%20b%3F.db?immutable=1". SQLite then neither locks
        // the file nor looks for changes, so nothing may write to it while it is open.
        flags |= SQLITE_OPEN_URI;
        path = QByteArrayLiteral("file:") + path.toPercentEncoding("/")
               + QByteArrayLiteral("?immutable=1");
    }
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *error = failure(QStringLiteral("Error opening database"), errorText(m_db),
                         QSqlError::ConnectionError, rc);
        // A failed open usually still gives a handle, which has to be closed. The error text comes
        // from that handle, so it is read first.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Without a handler SQLite answers SQLITE_BUSY at once when it meets a lock.
    if (m_busyTimeoutMs > 0)
        sqlite3_busy_handler(m_db, &SqlCipherDriver::waitForLock, this);
    // SQLite's automatic checkpoint is a WAL hook itself and a connection has only one, so this
    // call replaces it. Setting wal_autocheckpoint later on the connection would in turn remove
    // afterCommit.
    sqlite3_wal_hook(m_db, &SqlCipherDriver::afterCommit, this);
    // Kept as a copy, because SQLite's own string goes with the handle and closeHandle() still
    // needs the name after closing it.
    m_file = sqlite3_db_filename(m_db, "main");
    countHandle(m_file, 1);
    m_inWriteTransaction = false;
    listAsHolder(true);
    m_tx.reset();
    m_walFrames = 0;
    m_used = false;
    return true;
}

void SqlCipherDriver::closeHandle()
{
    endLockWait();
    // sqlite3_close refuses while a statement of the connection is left, so the results give up
    // theirs first.
    for (SqlCipherResult *result : qAsConst(m_results))
        result->finalize();
    if (m_db) {
        listAsHolder(false);
        m_inWriteTransaction = false;
        // A statement that belongs to no result, like those handed to stepStatement(), may still
        // exist. sqlite3_close_v2 then keeps the handle alive inside SQLite until the last of them
        // is finalized.
        if (sqlite3_close(m_db) != SQLITE_OK)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        countHandle(m_file, -1);
    }
}

bool SqlCipherDriver::othersHaveTheFileOpen() const
{
    if (m_file.isEmpty())
        return false;
    OpenFiles &files = openFiles();
    QMutexLocker lock(&files.mutex);
    // This connection's own handle is taken off: with it open, a count of 2 means one other. Only
    // connections of this process are counted.
    return files.handles.value(m_file) > (m_db ? 1 : 0);
}

// Gives the driver a new handle on the same path with the settings of the last open(). Queries
// made before have lost their statements and must be prepared again, and openHandle() sets no key.
// On failure Qt's open flag stays set while m_db is null, which is why other methods test m_db as
// well as isOpen().
bool SqlCipherDriver::reopenHandle()
{
    closeHandle();
    QSqlError error;
    if (!openHandle(&error)) {
        setLastError(error);
        return false;
    }
    return true;
}

void SqlCipherDriver::close()
{
    if (!isOpen() && !m_db)
        return;
    closeHandle();
    m_keyed = false;
    m_keyReadable = false;
    m_key.clear();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

QSqlError SqlCipherDriver::makeError(const QString &driverText, QSqlError::ErrorType type) const
{
    if (!m_db)
        return QSqlError(driverText, errorText(m_db), type, QString());
    return failure(driverText, errorText(m_db), type, sqlite3_errcode(m_db));
}

// SQLite can report a full disk as an I/O error, a file it cannot open or a lack of memory. For
// these codes the disk of the database is asked, and SQLITE_FULL is returned if it has no room.
// The mask cuts an extended code to its primary one: SQLITE_IOERR_WRITE is 778, or 3 * 256 + 10,
// and gives 10, SQLITE_IOERR.
int SqlCipherDriver::causeCode(int code) const
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
        if (m_path.isEmpty() || m_path == QLatin1String(":memory:"))
            return code;
        return DiskSpace::isFull(m_path) ? SQLITE_FULL : code;
    default:
        return code;
    }
}

QSqlError SqlCipherDriver::failure(const QString &driverText, const QString &databaseText,
                                   QSqlError::ErrorType type, int code) const
{
    const int cause = causeCode(code);
    if (cause == code)
        return QSqlError(driverText, databaseText, type, QString::number(code));
    // The native code carries the cause, so that isDiskFull() recognizes it, and the text keeps
    // the code SQLite gave.
    return QSqlError(driverText,
                     databaseText + QStringLiteral(" (code %1; the disk has no room left)").arg(code),
                     type, QString::number(cause));
}

// Clearing the error does not clear m_lastFailure, so the cause can still be read after the last
// error has been reset.
void SqlCipherDriver::setLastError(const QSqlError &error)
{
    QSqlDriver::setLastError(error);
    if (error.isValid())
        m_lastFailure = error;
}

// Runs a statement of the driver's own, outside QSqlQuery. The texts go to the parameters 1, 2 and
// so on, and the first column of the first row is kept if firstValue is given. Without a handle it
// returns false and leaves the output arguments untouched.
bool SqlCipherDriver::runInternal(const char *sql, const QList<QByteArray> &textArgs,
                                  QVariant *firstValue, QString *message, int *code)
{
    const EndsLockWait endsWait{this};
    if (!m_db)
        return false;
    m_used = true;
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK && stmt) {
        for (int i = 0; i < textArgs.size(); ++i) {
            const QByteArray &arg = textArgs.at(i);
            sqlite3_bind_text(stmt, i + 1, arg.isEmpty() ? kEmpty : arg.constData(), arg.size(),
                              SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && firstValue) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER)
                *firstValue = qlonglong(sqlite3_column_int64(stmt, 0));
            else
                *firstValue = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        // Further rows are read and dropped, because a statement has done all its work only when
        // it reaches SQLITE_DONE.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
    }
    if (message)
        *message = errorText(m_db);
    if (code)
        *code = rc;
    // The extended code is kept because beginTransaction() has to tell SQLITE_BUSY_SNAPSHOT from
    // an ordinary SQLITE_BUSY, which the primary code cannot do.
    m_lastExtendedCode = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(m_db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool SqlCipherDriver::runTransactionStatement(const char *sql, const QString &what)
{
    if (!isOpen() || !m_db)
        return false;
    QString message;
    int code = 0;
    // BEGIN IMMEDIATE holds the write lock from its step on.
    std::optional<WriteStep> writeStep;
    if (std::strcmp(sql, "BEGIN IMMEDIATE") == 0)
        writeStep.emplace(this);
    if (!runInternal(sql, {}, nullptr, &message, &code)) {
        setLastError(failure(what, message, QSqlError::TransactionError, code));
        return false;
    }
    return true;
}

// A lost transaction still counts, although SQLite is back in autocommit: the caller has not ended
// it yet and is expected to.
bool SqlCipherDriver::isInTransaction() const
{
    return m_db && (!sqlite3_get_autocommit(m_db) || m_tx.isLost());
}

bool SqlCipherDriver::transactionLost() const
{
    return m_tx.isLost();
}

// Carries the text and code of the failure that cost the transaction, not of the statement now
// refused.
QSqlError SqlCipherDriver::lostError(const QString &driverText, QSqlError::ErrorType type) const
{
    return QSqlError(driverText,
                     QStringLiteral("the transaction was rolled back after an earlier failure: ")
                         + m_tx.lostMessage(),
                     type, QString::number(m_tx.lostCode()));
}

// Finds a transaction that ended unseen: the state says the caller has one open, yet the
// connection is in autocommit. It is marked lost with the connection's latest error, or with
// SQLITE_ABORT if that holds none, so that later statements do not commit one by one.
void SqlCipherDriver::noticeSilentLoss()
{
    if (!m_db || m_tx.isLost() || !m_tx.callerHasOpen() || !sqlite3_get_autocommit(m_db))
        return;
    const int code = causeCode(sqlite3_errcode(m_db));
    m_tx.failed({}, true, code != SQLITE_OK ? code : SQLITE_ABORT, errorText(m_db));
}

// Steps a statement that was prepared outside SqlCipherResult under the rules of exec(): nothing
// runs while the transaction is lost, a WriteStep spans a write, and a failure is noted. The
// caller gets SQLite's code, or the code of the loss if nothing was stepped, and has to reset or
// finalize the statement itself.
int SqlCipherDriver::stepStatement(sqlite3_stmt *statement)
{
    const EndsLockWait endsWait{this};
    noticeSilentLoss();
    if (m_tx.isLost()) {
        m_lastWriteError = lostError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError);
        return m_tx.lostCode();
    }
    const bool writes = !sqlite3_stmt_readonly(statement);
    if (writes)
        followSyncRelax();
    std::optional<WriteStep> writeStep;
    if (writes)
        writeStep.emplace(this);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        noteFailure({}, rc,
                    failure(QStringLiteral("Unable to fetch row"), errorText(m_db),
                            QSqlError::StatementError, rc),
                    !sqlite3_stmt_readonly(statement));
    return rc;
}

// Must be called before another statement runs on the connection, since it reads the autocommit
// flag and the message the failure left. A failed read becomes the last write error only when it
// lost the transaction; a failed write or transaction statement does so in any case.
void SqlCipherDriver::noteFailure(const SqlTransactionState::Statement &statement, int code,
                                  const QSqlError &error, bool write)
{
    if (!m_db)
        return;
    m_lastFailure = error;
    const bool lost =
        m_tx.failed(statement, sqlite3_get_autocommit(m_db), causeCode(code), errorText(m_db));
    if (write || lost || statement.kind != SqlTransactionState::Kind::Other)
        m_lastWriteError = error;
}

// Asks the connection and not m_results, so statements that belong to no result are counted too.
// parkOpenReads() cannot end those.
int SqlCipherDriver::unfinishedReads() const
{
    int reads = 0;
    for (sqlite3_stmt *stmt = m_db ? sqlite3_next_stmt(m_db, nullptr) : nullptr; stmt;
         stmt = sqlite3_next_stmt(m_db, stmt)) {
        if (sqlite3_stmt_busy(stmt) && sqlite3_stmt_readonly(stmt))
            ++reads;
    }
    return reads;
}

quint32 SqlCipherDriver::totalChanges() const
{
    return m_db ? quint32(sqlite3_total_changes(m_db)) : 0;
}

bool SqlCipherDriver::beginTransaction()
{
    noticeSilentLoss();
    const QString what = QStringLiteral("Unable to begin transaction");
    if (m_tx.isLost()) {
        // Not a new transaction in the lost one's place.
        setLastError(lostError(what, QSqlError::TransactionError));
        m_lastWriteError = lastError();
        return false;
    }
    followSyncRelax();
    // BEGIN IMMEDIATE takes the write lock now, so a busy file shows here and not at a write in
    // the middle of the transaction. A read-only connection has nothing to write and uses a plain
    // BEGIN, which takes no lock until the first read.
    const char *sql = m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE";
    bool begun = runTransactionStatement(sql, what);
    // Refused at once for an unfinished read of this connection (its state
    // of the file is older than another connection's commit): the read is
    // parked and the transaction begins as it would have without it.
    if (!begun && m_lastExtendedCode == SQLITE_BUSY_SNAPSHOT && parkOpenReads(nullptr))
        begun = runTransactionStatement(sql, what);
    if (begun)
        m_tx.succeeded({SqlTransactionState::Kind::Begin, {}}, sqlite3_get_autocommit(m_db));
    else if (m_db)
        m_lastWriteError = lastError();
    return begun;
}

// True when at least one read was ended, the one case in which a second try can turn out
// differently. The result passed as except is the one being executed and is not touched.
bool SqlCipherDriver::parkOpenReads(const SqlCipherResult *except)
{
    bool parked = false;
    for (SqlCipherResult *result : qAsConst(m_results)) {
        if (result != except && result->park())
            parked = true;
    }
    return parked;
}

bool SqlCipherDriver::commitTransaction()
{
    const QString what = QStringLiteral("Unable to commit transaction");
    const SqlTransactionState::Statement commit{SqlTransactionState::Kind::Commit, {}};
    noticeSilentLoss();
    if (m_tx.isLost()) {
        // Nothing of the transaction is left to keep: the commit fails and
        // ends it.
        setLastError(lostError(what, QSqlError::TransactionError));
        m_lastWriteError = lastError();
        m_tx.whileLost(commit);
        return false;
    }
    if (runTransactionStatement("COMMIT", what)) {
        m_tx.succeeded(commit, sqlite3_get_autocommit(m_db));
        return true;
    }
    if (m_db) {
        // A COMMIT can fail and leave the transaction open, for instance with SQLITE_BUSY, or fail
        // after SQLite has rolled it back. The autocommit flag tells the two apart.
        m_tx.failed(commit, sqlite3_get_autocommit(m_db), causeCode(m_lastExtendedCode & 0xff),
                    errorText(m_db));
        m_lastWriteError = lastError();
    }
    return false;
}

bool SqlCipherDriver::rollbackTransaction()
{
    const SqlTransactionState::Statement rollback{SqlTransactionState::Kind::Rollback, {}};
    noticeSilentLoss();
    if (m_tx.isLost()) {
        // SQLite has rolled it back already.
        m_tx.whileLost(rollback);
        return true;
    }
    // A rollback refused after the failure that ended the work (SQLite has
    // rolled the transaction back already) is no failure of its own.
    const QSqlError failureBefore = m_lastFailure;
    if (runTransactionStatement("ROLLBACK", QStringLiteral("Unable to rollback transaction"))) {
        m_tx.succeeded(rollback, true);
        return true;
    }
    // runTransactionStatement() has put the rollback's own error into m_lastFailure by way of
    // setLastError(). The earlier failure is the real cause and is put back.
    if (failureBefore.isValid())
        m_lastFailure = failureBefore;
    if (m_db)
        m_tx.failed(rollback, sqlite3_get_autocommit(m_db), causeCode(m_lastExtendedCode & 0xff),
                    errorText(m_db));
    return false;
}

QSqlError SqlCipherDriver::lastWriteError() const
{
    return m_lastWriteError;
}

// Statements that succeed leave the error standing, so a caller interested in one piece of work
// clears it beforehand.
void SqlCipherDriver::clearLastWriteError()
{
    m_lastWriteError = QSqlError();
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QStringList kinds;
    // In LIKE an underscore stands for any character, so it is escaped. Otherwise a user's table
    // named sqliteXnotes would be taken for one of SQLite's own.
    if (type & QSql::Tables)
        kinds << QStringLiteral("type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (type & QSql::Views)
        kinds << QStringLiteral("type = 'view'");
    if (type & QSql::SystemTables)
        kinds << QStringLiteral("type = 'table' AND name LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!kinds.isEmpty()) {
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        const QString where = QLatin1Char('(') + kinds.join(QLatin1String(") OR (")) + QLatin1Char(')');
        if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE %1 ORDER BY rowid").arg(where))) {
            while (query.next())
                names << query.value(0).toString();
        }
    }
    // sqlite_master does not list itself, so it is added by hand.
    if ((type & QSql::SystemTables) && !names.contains(QLatin1String("sqlite_master")))
        names.prepend(QStringLiteral("sqlite_master"));
    return names;
}

namespace {

struct ColumnInfo
{
    QSqlField field;
    // The column's place in the primary key, counted from 1, or 0 outside the key.
    int pkOrder = 0;
};

QList<ColumnInfo> tableColumns(const QSqlDriver *driver, QSqlResult *result, const QString &tableName)
{
    QString schema;
    QString table = tableName;
    const int dot = tableName.indexOf(QLatin1Char('.'));
    // A name like main.people is split at its first dot into schema and table. A name that begins
    // with a quote is taken whole, dots included.
    if (dot > 0 && !tableName.startsWith(QLatin1Char('"'))) {
        schema = driver->escapeIdentifier(tableName.left(dot), QSqlDriver::TableName) + QLatin1Char('.');
        table = tableName.mid(dot + 1);
    }
    const QString plainTable = driver->stripDelimiters(table, QSqlDriver::TableName);
    QSqlQuery query(result);
    query.setForwardOnly(true);
    QList<ColumnInfo> columns;
    if (!query.exec(QStringLiteral("PRAGMA %1table_info(%2)")
                        .arg(schema, driver->escapeIdentifier(plainTable, QSqlDriver::TableName))))
        return columns;
    while (query.next()) {
        ColumnInfo info;
        const QString declared = query.value(2).toString();
        QVariant::Type type = typeFromDeclared(declared);
        if (type == QVariant::Invalid)
            type = QVariant::String;
        QSqlField field(query.value(1).toString(), type, plainTable);
        field.setRequired(query.value(3).toInt() != 0);
        QString defaultValue = query.value(4).toString();
        // SQLite gives the default as it stands in the SQL: 'it''s' has to become it's. A number
        // or a word such as CURRENT_TIMESTAMP stays as written.
        if (defaultValue.size() >= 2 && defaultValue.startsWith(QLatin1Char('\''))
            && defaultValue.endsWith(QLatin1Char('\'')))
            defaultValue = defaultValue.mid(1, defaultValue.size() - 2).replace(QLatin1String("''"),
                                                                                 QLatin1String("'"));
        if (!query.isNull(4))
            field.setDefaultValue(defaultValue);
        info.pkOrder = query.value(5).toInt();
        // Only the exact type INTEGER, in any case of letters, qualifies. A key declared INT is an
        // ordinary column to SQLite.
        if (info.pkOrder > 0 && declared.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
            field.setAutoValue(true); // INTEGER PRIMARY KEY is the rowid
        info.field = field;
        columns << info;
    }
    return columns;
}

} // namespace

QSqlIndex SqlCipherDriver::primaryIndex(const QString &tableName) const
{
    QSqlIndex index(tableName);
    if (!isOpen())
        return index;
    QList<ColumnInfo> columns = tableColumns(this, createResult(), tableName);
    // The columns come in table order, which may differ from the order of the key. For a table (a,
    // b) with PRIMARY KEY (b, a), a has 2 and b has 1, so b is put first. Columns with 0 sort to
    // the front and are passed over below.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnInfo &a, const ColumnInfo &b) { return a.pkOrder < b.pkOrder; });
    for (const ColumnInfo &column : qAsConst(columns)) {
        if (column.pkOrder > 0)
            index.append(column.field);
    }
    return index;
}

QSqlRecord SqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!isOpen())
        return rec;
    const QList<ColumnInfo> columns = tableColumns(this, createResult(), tableName);
    for (const ColumnInfo &column : columns)
        rec.append(column.field);
    return rec;
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType type) const
{
    // A name already in quotes is returned as it is, so escaping it twice adds nothing.
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    escaped = QLatin1Char('"') + escaped + QLatin1Char('"');
    // A dot in a table name divides schema and table, so main.people becomes "main"."people". In a
    // field name the dot stays inside the one pair of quotes.
    if (type == TableName)
        escaped.replace(QLatin1Char('.'), QLatin1String("\".\""));
    return escaped;
}

// The pointer goes stale when the connection is closed or reopened, so it is to be asked for again
// after that.
QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void *>(m_db));
}

// Null for a connection that runs on another driver.
SqlCipherDriver *sqlCipherDriver(const QSqlDatabase &db)
{
    return qobject_cast<SqlCipherDriver *>(db.driver());
}

bool sqlCipherSetKey(const QSqlDatabase &db, const QString &key)
{
    auto *driver = qobject_cast<SqlCipherDriver *>(db.driver());
    return driver && driver->setKey(key);
}

bool sqlCipherRekey(const QSqlDatabase &db, const QString &key)
{
    auto *driver = qobject_cast<SqlCipherDriver *>(db.driver());
    return driver && driver->rekey(key);
}

QSqlError SqlCipherDriver::lastFailure() const
{
    return m_lastFailure;
}

// The mask makes extended codes count as well. toInt() gives 0 for a text that is not a number, so
// ok has to be tested too.
bool isDiskFull(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_FULL;
}

// SQLITE_BUSY_SNAPSHOT is 517, or 2 * 256 + 5, and the mask leaves 5, SQLITE_BUSY. It therefore
// counts as a lock, though waiting does not clear it.
bool isLockBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}
