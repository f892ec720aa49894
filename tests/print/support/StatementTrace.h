#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

// Records what one connection runs while the trace lives: each statement's
// text with its bound values (as SQLite expands it) and the virtual-machine
// steps it took, so a test can tell how much work an action does and ask
// SQLite how it plans each statement.
class StatementTrace
{
public:
    explicit StatementTrace(const QSqlDatabase &db);
    ~StatementTrace();
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    struct Run
    {
        QString sql;
        int steps = 0;
    };
    const QList<Run> &runs() const { return m_runs; }
    int totalSteps() const;
    void clear() { m_runs.clear(); }

    // The query plan of a statement on db, one detail line per step.
    static QStringList plan(const QSqlDatabase &db, const QString &sql);

private:
    static int record(unsigned type, void *context, void *statement, void *);

    sqlite3 *m_handle = nullptr;
    QList<Run> m_runs;
};
