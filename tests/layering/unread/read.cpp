// Callers that read a store write's answer, or pass it on with the reason
// why a refusal changes nothing: they build.
#include "DatabaseOperator.h"

bool clearTicks(DatabaseOperator &db)
{
    if (!db.exec(QStringLiteral("update tb_weight_volume set select_status = 0")))
        return false;
    // A mark the next page takes off again.
    refusalChangesNothing(db.setAddressSyncTime(QStringLiteral("2026-12-01 08:00:00")));
    return true;
}
