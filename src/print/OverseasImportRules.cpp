#include "OverseasImportRules.h"

#include "database/OrderRecord.h"

bool checkOverseasOrder(OrderRecord &, const ImportLookups &, const std::function<void()> &)
{
    return true;
}

std::function<bool(OrderRecord &, const ImportLookups &)> overseasChecker(QWidget *)
{
    return [](OrderRecord &order, const ImportLookups &lookups) {
        return checkOverseasOrder(order, lookups);
    };
}
