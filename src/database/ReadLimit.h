#pragma once

#include <QSqlDatabase>

#include <functional>

struct sqlite3;

// While it lives, the statements of one connection end once they have taken
// more than maxSteps steps of SQLite's virtual machine between them, or once
// stop (asked every kBlock steps, on the connection's thread) says so: the
// statement in hand fails as interrupted, and reached() tells the caller that
// this was the reason. A bounded number of steps is a bounded amount of work,
// whatever the table holds, so a read on the GUI thread that may pass over a
// large table can give up in time and be read again elsewhere; and it ends
// the same way on every machine, however loaded. Used on the connection's own
// thread; without our driver (no handle) nothing is limited.
class ReadLimit
{
public:
    static constexpr int kBlock = 1000;

    // maxSteps < 0: no limit of steps.
    ReadLimit(const QSqlDatabase &db, qint64 maxSteps, std::function<bool()> stop = {});
    ~ReadLimit();
    ReadLimit(const ReadLimit &) = delete;
    ReadLimit &operator=(const ReadLimit &) = delete;

    // A statement was ended by the limit or by stop.
    bool reached() const { return m_reached; }
    // Steps taken so far (in whole blocks).
    qint64 steps() const { return m_blocks * kBlock; }

private:
    static int onBlock(void *self);

    sqlite3 *m_handle = nullptr;
    qint64 m_maxBlocks = -1;
    qint64 m_blocks = 0;
    bool m_reached = false;
    std::function<bool()> m_stop;
};
