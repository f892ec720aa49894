/*
 * Follows what the caller of a connection has open, from the text of its statements and SQLite's
 * autocommit flag. classify() turns the text into a kind and a savepoint name; succeeded() and
 * failed() then keep the m_open stack in step with SQLite. When failed() returns true the stack is
 * kept as it was, and whileLost() answers further statements from it without running any SQL,
 * until endAll() clears the state.
 */
#include "platform/sqlcipher/SqlTransactionState.h"

namespace {

// The next word of a statement from p on, in upper case (a quoted name
// loses its quotes), with p past it; empty at the statement's end.
QByteArray nextWord(const char *&p)
{
    while (*p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
            ++p;
        } else if (c == '-' && p[1] == '-') {
            // The newline is left for the next pass, which skips it as a blank; a comment without
            // one ends at the terminating zero.
            while (*p && *p != '\n')
                ++p;
        } else if (c == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            // An unclosed comment ends at the terminating zero, and p must not step past it.
            if (*p)
                p += 2;
        } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            QByteArray word;
            for (++p; *p; ++p) {
                if (*p == close) {
                    // A doubled quote stands for one quote in the name: "a""b" gives A"B. Brackets
                    // have no such escape, so the first ] closes the name.
                    if (close != ']' && p[1] == close) {
                        word += close;
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                word += *p;
            }
            return word.toUpper();
        } else {
            QByteArray word;
            while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';'
                   && *p != '"' && *p != '\'' && *p != '`' && *p != '[')
                word += *p++;
            return word.toUpper();
        }
    }
    return QByteArray();
}

} // namespace

SqlTransactionState::Statement SqlTransactionState::classify(const char *sql)
{
    Statement statement;
    if (!sql)
        return statement;
    // Cheap refusal of the usual statements: only these words begin a
    // transaction statement.
    const char *p = sql;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: 'b' (0x62) becomes 'B'
    // (0x42). It would also change '-' and '/', so those comment starts are tested on *p itself.
    const char first = char(*p & ~0x20);
    if (first != 'B' && first != 'C' && first != 'E' && first != 'R' && first != 'S' && *p != '-'
        && *p != '/')
        return statement;

    // The words after the first are read only for the statements that name
    // a savepoint.
    const QByteArray verb = nextWord(p);
    QByteArray word;
    auto next = [&p, &word] { word = nextWord(p); };
    if (verb == "BEGIN") {
        statement.kind = Kind::Begin;
    } else if (verb == "COMMIT" || verb == "END") {
        statement.kind = Kind::Commit;
    } else if (verb == "ROLLBACK") {
        // ROLLBACK TRANSACTION TO SAVEPOINT a skips both optional words and gives RollbackTo with
        // the name A; without TO it is a full rollback.
        next();
        if (word == "TRANSACTION")
            next();
        if (word == "TO") {
            next();
            if (word == "SAVEPOINT")
                next();
            if (!word.isEmpty()) {
                statement.kind = Kind::RollbackTo;
                statement.name = word;
            }
        } else {
            statement.kind = Kind::Rollback;
        }
    } else if (verb == "SAVEPOINT") {
        next();
        if (!word.isEmpty()) {
            statement.kind = Kind::Savepoint;
            statement.name = word;
        }
    } else if (verb == "RELEASE") {
        next();
        if (word == "SAVEPOINT")
            next();
        if (!word.isEmpty()) {
            statement.kind = Kind::Release;
            statement.name = word;
        }
    }
    return statement;
}

int SqlTransactionState::openIndex(const QByteArray &name) const
{
    // SQLite lets savepoints share a name and acts on the newest, hence the search from the end.
    // An empty name is refused because it marks the transaction of a BEGIN.
    for (int i = m_open.size() - 1; i >= 0; --i) {
        if (!name.isEmpty() && m_open.at(i) == name)
            return i;
    }
    return -1;
}

void SqlTransactionState::succeeded(const Statement &statement, bool autocommit)
{
    switch (statement.kind) {
    case Kind::Begin:
        m_open = {QByteArray()};
        break;
    case Kind::Commit:
    case Kind::Rollback:
        m_open.clear();
        break;
    case Kind::Savepoint:
        m_open << statement.name;
        break;
    case Kind::Release:
        if (const int i = openIndex(statement.name); i >= 0)
            m_open.erase(m_open.begin() + i, m_open.end());
        break;
    case Kind::RollbackTo:
        // The savepoints opened after it are gone; it stays.
        if (const int i = openIndex(statement.name); i >= 0)
            m_open.erase(m_open.begin() + i + 1, m_open.end());
        break;
    case Kind::Other:
        break;
    }
    // Autocommit means nothing is open, whatever the list says: releasing an outermost savepoint
    // commits, for example.
    if (autocommit)
        m_open.clear();
}

bool SqlTransactionState::failed(const Statement &statement, bool autocommit, int code,
                                 const QString &message)
{
    if (!autocommit)
        return false;
    // A failed COMMIT or ROLLBACK that left SQLite in autocommit ended what
    // the caller opened, as it asked.
    if (statement.kind == Kind::Commit || statement.kind == Kind::Rollback) {
        m_open.clear();
        return false;
    }
    // A statement that failed outside any transaction had nothing to lose.
    if (m_open.isEmpty())
        return false;
    m_lost = true;
    m_lostCode = code;
    m_lostMessage = message;
    m_rolledBack.clear();
    return true;
}

SqlTransactionState::Answer SqlTransactionState::whileLost(const Statement &statement)
{
    switch (statement.kind) {
    case Kind::Rollback:
        endAll();
        return Answer::Succeed;
    case Kind::Commit:
        endAll();
        return Answer::FailAndEnd;
    case Kind::RollbackTo: {
        const int i = openIndex(statement.name);
        if (i < 0)
            return Answer::Refuse;
        m_open.erase(m_open.begin() + i + 1, m_open.end());
        m_rolledBack << statement.name;
        return Answer::Succeed;
    }
    case Kind::Release: {
        // Releasing keeps a savepoint's work, which is gone: only a savepoint
        // the caller rolled back to since the loss closes without a word.
        const int i = openIndex(statement.name);
        if (i < 0)
            return Answer::Refuse;
        // With A and B open and neither rolled back to, RELEASE B is refused and the loss goes on;
        // RELEASE A, at index 0, would have committed, so it fails and ends everything.
        if (!m_rolledBack.contains(statement.name)) {
            if (i > 0)
                return Answer::Refuse;
            endAll();
            return Answer::FailAndEnd;
        }
        m_open.erase(m_open.begin() + i, m_open.end());
        m_rolledBack.removeAll(statement.name);
        // After BEGIN, SAVEPOINT A, a loss, ROLLBACK TO A and RELEASE A, the BEGIN's empty name is
        // still in the list, so the state stays lost until COMMIT or ROLLBACK.
        if (m_open.isEmpty())
            endAll();
        return Answer::Succeed;
    }
    case Kind::Begin:
    case Kind::Savepoint:
    case Kind::Other:
        break;
    }
    return Answer::Refuse;
}

void SqlTransactionState::endAll()
{
    m_open.clear();
    m_rolledBack.clear();
    m_lost = false;
    m_lostCode = 0;
    m_lostMessage.clear();
}

void SqlTransactionState::reset()
{
    endAll();
}
