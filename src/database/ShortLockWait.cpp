/*
 * Caps a connection's lock wait in the constructor and puts the earlier value back in the
 * destructor.
 */
#include "ShortLockWait.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QtGlobal>

static_assert(kShortLockWaitMs == SqlCipherDriver::kGuiOtherProgramWaitMs,
              "a worker's short wait is the GUI thread's");

ShortLockWait::ShortLockWait(const QSqlDatabase &db) : m_db(db)
{
    if (SqlCipherDriver *driver = sqlCipherDriver(m_db)) {
        m_before = driver->otherProgramWaitMs();
        // An earlier wait of 5000 becomes 50 and one of 20 stays 20; a negative one, which qMin
        // would keep, becomes 50.
        driver->setOtherProgramWaitMs(m_before >= 0 ? qMin(m_before, kShortLockWaitMs)
                                                    : kShortLockWaitMs);
        m_set = true;
    }
}

ShortLockWait::~ShortLockWait()
{
    if (SqlCipherDriver *driver = sqlCipherDriver(m_db); driver && m_set)
        driver->setOtherProgramWaitMs(m_before);
}
