// A caller that leaves a store write's answer unread: must not build.
#include "DatabaseOperator.h"

void clearTicks(DatabaseOperator &db)
{
    db.exec(QStringLiteral("update tb_weight_volume set select_status = 0"));
}
