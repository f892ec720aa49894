#pragma once

#include <QSqlDatabase>

// The time a write waits at most for a file's lock another program holds
// before it is refused: no window waits for a file another program holds.
// What the write was for is then owed, held or left as its caller says (a
// run's part kept in the user's file, a booking held). A lock of the
// program's own it waits for as long as its busy time-out (a long write of
// this process lets a waiting writer in within a slice of about 2 ms,
// SlicedWrite). The same as SqlCipherDriver::kGuiOtherProgramWaitMs, the
// wait every connection of the GUI thread has.
constexpr int kShortLockWaitMs = 50;

// While it lives, the connection waits at most kShortLockWaitMs for a lock
// no connection of this process holds (SqlCipherDriver::otherProgramWaitMs),
// and as before after. For a write that runs on a worker's thread too,
// where the window waits for the worker's work (a print run's booking, the
// job watch's look): a connection of the GUI thread has that wait already.
class ShortLockWait
{
public:
    explicit ShortLockWait(const QSqlDatabase &db);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;

private:
    QSqlDatabase m_db;
    bool m_set = false;
    int m_before = -1;
};
