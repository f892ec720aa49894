// The delivery page's checked rows and the rail next-morning check.
#include "PrintTheDelivery.h"

#include "RailCheck.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"

// ---- checked rows ----

void PrintTheDelivery::selectedSeqIds(QList<int> &out, bool all)
{
    out.clear();
    settleMarks();
    if (m_db)
        out = m_db->selectedOrderSeqIds(all ? DatabaseOperator::ListCondition{} : m_listCondition);
}

bool PrintTheDelivery::hasCancelledOrder(const QList<int> &seqIds)
{
    return m_db && m_db->orderStatuses(seqIds).contains(QStringLiteral("7"));
}

// ---- rail next-morning ----

bool PrintTheDelivery::checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error)
{
    return ::checkHsrNextMorning(records, error, hsrAuthorizations, hsrDeadlinesByCity,
                                 Clock::now().time());
}
