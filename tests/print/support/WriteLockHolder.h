#pragma once

#include "database/DatabaseOperator.h"

#include <QAtomicInt>
#include <QSqlQuery>
#include <QThread>

// Holds the user file's write lock on a thread of its own, from start() until
// release(): a write started meanwhile waits for it (and is refused once its
// busy time-out passes).
class WriteLockHolder : public QThread
{
public:
    explicit WriteLockHolder(DatabaseOperator *db) : m_db(db) {}
    ~WriteLockHolder() override
    {
        release();
        wait();
    }
    bool holding() const { return m_holding.loadAcquire(); }
    void release() { m_release.storeRelease(1); }

protected:
    void run() override
    {
        QSqlQuery query(m_db->userDatabase());
        if (!query.exec("begin immediate"))
            return;
        m_holding.storeRelease(1);
        while (!m_release.loadAcquire())
            msleep(5);
        query.exec("commit");
    }

private:
    DatabaseOperator *m_db;
    QAtomicInt m_holding;
    QAtomicInt m_release;
};
