#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the caller of one connection has open (a transaction, savepoints), and
// whether SQLite has ended it by itself.
//
// A statement that fails inside a transaction usually leaves the transaction
// open and undoes only itself. Some failures end the whole transaction:
// SQLITE_FULL, SQLITE_IOERR or SQLITE_NOMEM once the transaction's pages have
// spilled out of the page cache into the log, a trigger's RAISE(ROLLBACK).
// SQLite is then back in autocommit, and every statement the caller runs next
// would be written and committed on its own, as if the transaction were still
// there. From that failure on the transaction is "lost": the connection
// refuses every statement with the original cause until the caller ends what
// it opened. A COMMIT (or the RELEASE of an outermost savepoint that keeps its
// work) fails and ends it; a ROLLBACK ends it; ROLLBACK TO a savepoint the
// caller opened succeeds, and RELEASE of a savepoint rolled back to after the
// loss succeeds and closes it (the whole lost state ends when nothing the
// caller opened is left).
class SqlTransactionState
{
public:
    enum class Kind { Other, Begin, Commit, Rollback, Savepoint, RollbackTo, Release };
    struct Statement
    {
        Kind kind = Kind::Other;
        QByteArray name; // the savepoint's, in upper case
    };
    // The statement's kind from its text (leading blanks and comments aside).
    static Statement classify(const char *sql);
    static Statement classify(const QByteArray &sql) { return classify(sql.constData()); }

    // A statement ran; autocommit is SQLite's state after it. A statement of
    // kind Other need not be told.
    void succeeded(const Statement &statement, bool autocommit);
    // A statement failed; autocommit: SQLite's state after it. True when this
    // failure lost what the caller had open.
    bool failed(const Statement &statement, bool autocommit, int code, const QString &message);

    bool isLost() const { return m_lost; }
    // The failure that lost the transaction: its result code and message.
    int lostCode() const { return m_lostCode; }
    QString lostMessage() const { return m_lostMessage; }
    // Something the caller opened has not ended (as far as the connection
    // knows: a lost transaction counts as open).
    bool callerHasOpen() const { return !m_open.isEmpty(); }

    enum class Answer {
        Refuse,     // fails with the original cause; the state stays
        Succeed,    // succeeds without running
        FailAndEnd, // fails with the original cause; the caller's transaction has ended
    };
    // What a statement meets while the transaction is lost, and the state
    // after it.
    Answer whileLost(const Statement &statement);

    // The connection's handle was closed or reopened.
    void reset();

private:
    void endAll();
    int openIndex(const QByteArray &name) const;

    // What the caller opened, outermost first: an empty name for a
    // transaction, the savepoint's name for a savepoint.
    QList<QByteArray> m_open;
    // Savepoints rolled back to since the loss.
    QList<QByteArray> m_rolledBack;
    bool m_lost = false;
    int m_lostCode = 0;
    QString m_lostMessage;
};
