#pragma once

#include "PrintCountRecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Takes what the gateway accepted off tb_job_print_counts of the user's file
// at filePath, as DatabaseOperator::deletePrintCounts does, on a connection
// of the calling thread's own that is closed again: the file a batch was read
// from, open now or not. A reply that comes after the session ended settles
// its own user's file, never the next one's. It takes printCountsMutex
// around the write only (not while the file opens).
// False when the file is missing or cannot be opened with the key, or
// refused the write (the rows then stay); *failure then holds the store's
// answer (for DatabaseOperator::refusalReason: a full disk, a busy or
// read-only file).
[[nodiscard]] bool deletePrintCountsIn(const QString &filePath, const QString &key,
                         const QList<PrintCountRecord> &sent, QSqlError *failure = nullptr);

// DatabaseOperator::incrementPrintCount on db (a connection of the calling
// thread's own to a user's file): one print of waybillNo (the order's server
// id) of the kind counted, at printTime (China time, sent as it stands). The
// caller holds printCountsMutex.
bool countPrintIn(const QSqlDatabase &db, const QString &waybillNo, const QString &printTime,
                  const QString &waybillType, const QString &clientCode,
                  const QString &customerNo);
