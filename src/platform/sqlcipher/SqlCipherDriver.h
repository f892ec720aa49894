#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>

#include "platform/sqlcipher/SqlTransactionState.h"

#include <atomic>

class QThread;
struct sqlite3;
struct sqlite3_stmt;
class SqlCipherResult;

// Our Qt SQL driver over SQLCipher. It is registered in code under the driver
// name "QSQLITE", so QSqlDatabase::addDatabase("QSQLITE") creates it and no
// plugin is loaded from disk.
//
// Opening and keying:
// - open() only opens the file handle and applies the busy time-out; it reads
//   and writes nothing, because SQLCipher needs the key to be the first thing a
//   connection does with the file. Connect options (separated by ';'):
//     QSQLITE_BUSY_TIMEOUT=<ms>   busy time-out, 5000 ms when not given
//     QSQLITE_OPEN_READONLY       open the file read-only
//     QSQLITE_OPEN_IMMUTABLE      read the file as it lies on the disk, writing
//                                 nothing at all: read-only, no locks, no -wal
//                                 or -shm (what only a -wal file holds is not
//                                 seen). For a read that must work on a full
//                                 disk; nobody may write the file meanwhile.
// - setKey() keys the connection and checks that the file can be read with the
//   key (false and lastError() "file is encrypted or is not a database" when
//   not). Calling it again with the same key only checks again. A connection
//   that was already used (or keyed with another key) is reopened first, so the
//   key is always the first operation on the handle. An existing encrypted
//   file is keyed with its raw key from SqlCipherKeys, derived once per
//   process from the key text and the file's salt, so the library does not
//   derive it again for every connection; the key text is used when no raw
//   key is offered or the raw key cannot read the file. Files are the same
//   either way.
// - Journal mode: setKey() and rekey() switch the file to WAL once it holds
//   data, so that the connections of several threads can share it. A new,
//   empty file is left untouched by setKey() (no header is written), so it can
//   still be filled without a key and encrypted afterwards by rekey().
//   Unkeyed connections never change the journal mode. foreign_keys stays off
//   (SQLite's default).
// - rekey() on a connection keyed with the same key and readable with it does
//   nothing. Otherwise it copies the file into an encrypted copy with
//   sqlcipher_export (from the plain file when the connection has no key, or
//   when its key cannot read a file that is still plain), closes the handle,
//   puts the copy in place of the file and reopens it keyed with the new key.
//   Queries of the connection are finished by that. No other connection may
//   have the file open while it runs: it removes the file's -wal and -shm
//   files and puts another file in its place. It refuses while another
//   connection of the process has the file open. (The program keys each
//   file when it opens it, so the rekey() after it fills a new file finds
//   the key in place and swaps nothing.)
//
// Nothing here opens a database file beside SQLite: the first bytes of a
// file (its salt, whether it is plain) are read through SQLite's handle on it
// (SqlCipherFileHead), since closing a descriptor of our own would drop the
// locks every connection of the process holds on the file.
//
// A write (a transaction's begin, a statement outside one) that SQLite
// refuses at once because a query of the same connection still reads an older
// state of the file (a model that fetches its rows as they are shown) parks
// that read (its remaining rows read into memory, its statement reset) and
// goes again: no read stays open across a write of its connection.
//
// Transactions start with BEGIN IMMEDIATE (BEGIN on read-only connections), so
// a writer waits for another writer within the busy time-out instead of failing
// half-way. A connection that waits for a lock tries again every half
// millisecond (not at SQLite's growing steps of up to 100 ms). While it waits
// it is known process-wide (othersWaitForLock()): a long write in short
// transactions ends its transaction after the piece in which another
// connection began to wait and waits until that connection has taken the
// lock (awaitOthersLockWaits()) before it begins the next.
//
// A transaction is whole or nothing. When a statement fails inside one and
// SQLite has rolled the whole transaction back by itself (SQLITE_FULL,
// SQLITE_IOERR, SQLITE_NOMEM once its pages have spilled into the log), the
// connection refuses every further statement with an error that keeps the
// original cause (its native code) until the caller ends the transaction:
// commit() fails, rollback() succeeds, and of the caller's savepoints ROLLBACK
// TO succeeds and RELEASE after it; RELEASE that would keep the work fails
// (see SqlTransactionState). No statement after the failure is written and
// committed on its own.
//
// A full disk does not always answer SQLITE_FULL: a -shm file that cannot
// grow answers SQLITE_IOERR_SHMSIZE, a file that cannot be created or read
// SQLITE_CANTOPEN or another I/O error. A failure with SQLITE_IOERR (any of
// its extended codes), SQLITE_CANTOPEN or SQLITE_NOMEM while the disk holding
// the file has no room left (DiskSpace::isFull) is reported with the native
// code SQLITE_FULL; its database text keeps SQLite's message and code.
//
// A connection, its driver and its queries are used only by the thread that
// opened the connection.
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT

public:
    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    // Keys an open connection (PRAGMA key). Harmless when called twice with
    // the same key.
    bool setKey(const QString &key);
    // Changes the key of an open connection; on a file that has no key yet,
    // encrypts it: export into an encrypted copy (sqlcipher_export), swap
    // files, reopen keyed. Rows intact.
    bool rekey(const QString &key);
    // Registers the driver as "QSQLITE" (idempotent). Call before the first
    // addDatabase.
    static void registerAsDefaultSqlite();

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString &tableName) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    // The sqlite3* of the connection as a void*.
    QVariant handle() const override;
    // A transaction (or savepoint) of the connection is open, or was lost
    // and not yet ended by its caller.
    bool isInTransaction() const;
    // SQLite has ended the caller's transaction after a failure; the
    // connection refuses statements until the caller ends it.
    bool transactionLost() const;
    // The last failure of a write on the connection (a statement that
    // writes, a transaction's begin or commit, a statement refused in a lost
    // transaction), or an invalid error.
    QSqlError lastWriteError() const;
    void clearLastWriteError();
    // The busy time-out of the connection from now on (a write that must not
    // wait long for a lock held elsewhere sets a short one and puts it back).
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }
    // How long the connection waits at most, within its busy time-out, for a
    // lock that no connection of the process holds (another program's): a
    // lock of the process's own is waited for as long as the busy time-out
    // lets it (a long write of another thread lets it in between two short
    // transactions). A connection opened on the application's main thread
    // (the GUI thread, where no window may wait on another program) waits
    // kGuiOtherProgramWaitMs; any other none but its busy time-out (-1).
    static constexpr int kGuiOtherProgramWaitMs = 50;
    int otherProgramWaitMs() const { return m_otherProgramWaitMs; }
    void setOtherProgramWaitMs(int ms) { m_otherProgramWaitMs = ms; }
    // The last failure of anything on the connection since it was opened:
    // the open, its key, a statement that reads or writes, a transaction's
    // begin or commit (a rollback refused after an earlier failure is none).
    // An invalid error when there was none.
    QSqlError lastFailure() const;
    // Steps a statement of this connection that the caller bound itself (a
    // row writer's fast path past QSqlQuery) under the same rules as the
    // driver's own: refused with the original cause while the transaction
    // is lost, and a failure that loses it is noted. SQLite's result code.
    int stepStatement(sqlite3_stmt *statement);
    // Queries of the connection that have read some of their rows and not
    // reached their end: each holds a read of the file open.
    int unfinishedReads() const;
    // Rows the connection's statements have inserted, changed or deleted
    // since it opened (the difference of two calls counts a write's rows).
    quint32 totalChanges() const;

    // Another connection of the process waits now for a lock of this
    // connection's file (a long write holding it then lets it in first). A
    // connection waits from the first try of its busy handler until the
    // statement that waited returns: with the lock, or refused after its
    // busy time-out.
    bool othersWaitForLock() const;
    // How many waits for a lock this connection has begun since it opened
    // (a test tells by it which thread waited).
    quint64 lockWaitsBegun() const { return m_lockWaitsBegun.load(); }
    // Of them, those given up after otherProgramWaitMs(): no connection of
    // the process held the lock.
    quint64 otherProgramRefusals() const { return m_otherProgramRefusals.load(); }
    // The time a thread of the process spent waiting for a file's lock (any
    // connection of it, any file): the waits that ended since the process
    // began, and the one going on up to now. A wait lasts from the first try
    // of the busy handler until its statement returns (with the lock, or
    // refused). A thread's account lasts as long as the thread (the GUI
    // thread's the whole process); lockWaitNsOfProcess() keeps those of the
    // threads that ended too. lockWaitsOfThread() counts the waits begun;
    // takeLongestLockWaitNs() answers the longest wait of the thread that
    // ended since the last call. What a window waits for, directly or
    // through another thread, is told by them (a test of "the window does
    // not wait").
    static qint64 lockWaitNsOfThread(const QThread *thread);
    static quint64 lockWaitsOfThread(const QThread *thread);
    static qint64 takeLongestLockWaitNs(const QThread *thread);
    static qint64 lockWaitNsOfProcess();
    // lockWaitNsOfThread() of the calling thread, read without the lock of
    // the accounts (only the thread itself writes its own).
    static qint64 lockWaitNsOfCurrentThread();
    // Waits until every other connection that waits now for a lock of this
    // connection's file has ended that wait, longestNs at most: a long write
    // between two of its transactions lets the writers that wait for it take
    // the lock before it begins the next. False when one still waits then.
    bool awaitOthersLockWaits(qint64 longestNs) const;
    // A monotonic clock in nanoseconds.
    static qint64 steadyNs();

    // A commit that leaves checkpointFrames() or more frames in the
    // write-ahead log copies the log into the file (SQLite's automatic
    // checkpoint), unless the connection defers it: then someone else copies
    // it (DatabaseOperator::checkpointUserFileLater()).
    void setCheckpointsDeferred(bool deferred) { m_checkpointsDeferred = deferred; }
    bool checkpointsDeferred() const { return m_checkpointsDeferred; }
    // Frames in the write-ahead log after the connection's last commit.
    int walFrames() const { return m_walFrames; }
    static int checkpointFrames();
    // While one lives, no connection of the process copies the log at its
    // commits: a long write in short transactions holds one and copies the
    // log on its own thread when it ends, where the copy holds up no writer
    // (at a commit it would hold the write lock, or stall the GUI thread's
    // small write that happened to fill the log).
    class CheckpointHold
    {
    public:
        CheckpointHold();
        ~CheckpointHold();
        CheckpointHold(const CheckpointHold &) = delete;
        CheckpointHold &operator=(const CheckpointHold &) = delete;
    };

    // While one lives, no connection of the process waits for the disk at
    // its commits (synchronous NORMAL, taken before each connection's next
    // write; its own setting comes back at its first write after the last
    // one goes). A long write in short transactions holds one: with it, a
    // small write of another connection (the GUI thread's) would make the
    // disk take every page the slices wrote to the log before it returns.
    // The log is still synced at each copy into the file; a power cut may
    // take the last commits back, never leave one half-written.
    class SyncRelax
    {
    public:
        SyncRelax();
        ~SyncRelax();
        SyncRelax(const SyncRelax &) = delete;
        SyncRelax &operator=(const SyncRelax &) = delete;
    };

protected:
    void setLastError(const QSqlError &error) override;

private:
    friend class SqlCipherResult;

    // The code a failure is reported with: SQLITE_FULL for an I/O failure on
    // a disk with no room left, otherwise code itself.
    int causeCode(int code) const;
    QSqlError failure(const QString &driverText, const QString &databaseText,
                      QSqlError::ErrorType type, int code) const;

    // Takes the connection to or from the relaxed sync of SyncRelax, outside
    // a transaction (where SQLite lets the setting change).
    void followSyncRelax();

    static int waitForLock(void *driver, int tries);
    // The connection's wait for a lock ends when the statement that waited
    // returns: each call into SQLite that may wait ends it.
    void endLockWait()
    {
        if (m_lockWait != 0)
            forgetLockWait();
    }
    void forgetLockWait();
    // After each call into SQLite that may take a lock: whether the
    // connection holds its file's write lock now (an open transaction of a
    // connection that writes: they begin IMMEDIATE).
    void noteHeldLock();
    // The lock the connection holds now is noted before its wait ends (and
    // before a write step's mark goes): a wait of another connection never
    // sees it held by none of the process, however long this thread is
    // kept off its processor in between.
    struct EndsLockWait
    {
        SqlCipherDriver *driver;
        ~EndsLockWait()
        {
            if (driver) {
                driver->noteHeldLock();
                driver->endLockWait();
            }
        }
    };
    // While a statement that writes steps outside a transaction (or begins
    // one that writes), the connection may hold the write lock.
    struct WriteStep
    {
        explicit WriteStep(SqlCipherDriver *driver) : driver(driver) { driver->m_writeStep = true; }
        ~WriteStep()
        {
            driver->noteHeldLock();
            driver->m_writeStep = false;
        }
        SqlCipherDriver *driver;
    };
    // Another connection of the process may hold the lock of this
    // connection's file: one in a transaction or stepping a write, and not
    // itself waiting for a lock (one whose statement waited and runs on past
    // its busy handler has the lock).
    bool processMayHoldLock() const;
    void listAsHolder(bool listed);
    static int afterCommit(void *driver, sqlite3 *db, const char *name, int frames);

    bool openHandle(QSqlError *error);
    void closeHandle();
    bool reopenHandle();
    bool applyKey(const QByteArray &key);
    void switchToWalIfFilled();
    bool runInternal(const char *sql, const QList<QByteArray> &textArgs = {},
                     QVariant *firstValue = nullptr, QString *message = nullptr,
                     int *code = nullptr);
    bool runTransactionStatement(const char *sql, const QString &what);
    // Parks the unfinished reads of the connection's queries (all but
    // except): true when there was one.
    bool parkOpenReads(const SqlCipherResult *except);
    bool diskFileLooksPlain() const;
    // Another connection of the process has this connection's file open.
    bool othersHaveTheFileOpen() const;
    QSqlError makeError(const QString &driverText, QSqlError::ErrorType type) const;
    // The error of a statement refused in a lost transaction: the original
    // cause's message and code.
    QSqlError lostError(const QString &driverText, QSqlError::ErrorType type) const;
    // After a failed statement: notes a lost transaction and the last write
    // failure.
    void noteFailure(const SqlTransactionState::Statement &statement, int code,
                     const QSqlError &error, bool write);
    // A transaction the caller opened that SQLite ended out of the driver's
    // sight (a statement stepped past it): lost from now on.
    void noticeSilentLoss();

    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_busyTimeoutMs = 5000;
    qint64 m_waitingSinceNs = 0; // the first try of the current wait for a lock
    quint64 m_lockWait = 0;      // the number of that wait while it lasts, else 0
    std::atomic<quint64> m_lockWaitsBegun{0}; // see lockWaitsBegun()
    std::atomic<quint64> m_otherProgramRefusals{0}; // see otherProgramRefusals()
    int m_otherProgramWaitMs = -1;  // see otherProgramWaitMs()
    qint64 m_otherProgramNs = 0;    // of the current wait, while no connection of the process held the lock
    qint64 m_lastTryNs = 0;         // the current wait's last try
    bool m_lastTryOwnHolder = false; // a connection of the process held the lock then
    // Read by the waits of other connections (processMayHoldLock()).
    std::atomic<bool> m_inWriteTransaction{false};
    std::atomic<bool> m_writeStep{false};
    std::atomic<bool> m_waiting{false};
    // The connection's busy handler runs now; else when it last returned.
    // A statement that waited and then took the lock runs on with its wait
    // not yet ended: out of the busy handler for longer than a retry takes,
    // it holds the lock (processMayHoldLock()).
    std::atomic<bool> m_inBusyHandler{false};
    std::atomic<qint64> m_leftBusyHandlerNs{0};
    QByteArray m_file;           // the file's full name as SQLite has it
    int m_walFrames = 0;         // see walFrames()
    int m_lastExtendedCode = 0;  // of the last runInternal() statement
    bool m_syncRelaxed = false;  // see followSyncRelax()
    int m_usualSync = 0;         // the setting before it
    bool m_checkpointsDeferred = false;
    bool m_readOnly = false;
    bool m_immutable = false;
    bool m_used = false;        // the handle did something since it was opened
    bool m_keyed = false;
    bool m_keyReadable = false; // the last key could read the file
    QByteArray m_key;
    SqlTransactionState m_tx;
    QSqlError m_lastWriteError;
    QSqlError m_lastFailure; // see lastFailure()
    mutable QList<SqlCipherResult *> m_results;
};

// The error is SQLite's "database or disk is full" (SQLITE_FULL), an I/O
// failure on a disk with no room left (the driver reports it so), or a
// statement refused after a transaction was lost to either.
bool isDiskFull(const QSqlError &error);
// The error is SQLite's "database is locked" or "database table is locked"
// (SQLITE_BUSY, SQLITE_LOCKED): another connection held the file past the
// busy time-out.
bool isLockBusy(const QSqlError &error);

// The connection's driver, or nullptr when it is not ours.
SqlCipherDriver *sqlCipherDriver(const QSqlDatabase &db);

// Convenience for code that only holds the connection: false when the
// connection's driver is not ours.
bool sqlCipherSetKey(const QSqlDatabase &db, const QString &key);
bool sqlCipherRekey(const QSqlDatabase &db, const QString &key);
