#pragma once

#include "database/DatabaseOperator.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlError>

// The calling thread's last failed write to the system file (SysConfig.db),
// an invalid error when none: the refusal DatabaseOperator::refusalText
// tells in the clerk's words (a full disk, a busy or read-only file).
inline QSqlError systemFileWriteError(DatabaseOperator *db)
{
    const SqlCipherDriver *driver = db ? sqlCipherDriver(db->systemDatabase()) : nullptr;
    return driver ? driver->lastWriteError() : QSqlError();
}
