#pragma once

#include "database/PrintHistoryRecord.h"

#include <QList>
#include <QVariant>

class DatabaseOperator;

// The record of a print run of this process (PrintJobWatch's run key) as it
// stands: what SysConfig.db took of it, and the parts it still owes (kept
// in the user's file, OwedRunParts, or held in the process, UnbookedPrints),
// told apart by their tokens. While parts are owed the newest run
// SysConfig.db holds is another run: the window after a run reads its own
// run here. Reads only: no file is written and no lock waited for.
struct OwnRunRecord
{
    // Its counts: SysConfig.db's and the owed parts', added up.
    PrintHistoryRecord counts;
    // Its labels, those SysConfig.db holds first (in stored order), then the
    // owed ones in the order they were owed; the columns of
    // PrintRunPages::checkPage.
    QList<QVariantList> labels;
    qint64 runId = 0;  // its row in SysConfig.db; 0: none yet
    int owedParts = 0; // parts SysConfig.db has not taken yet

    // False when a file could not be read (nothing told of the run then).
    static bool read(DatabaseOperator *db, int runKey, OwnRunRecord *record);
    // Its labels as an export writes them: the nine values of
    // DatabaseOperator::loadPrintChecks, in print order.
    QList<QVariantList> exportRows() const;
};
