#pragma once

#include <functional>

#include "BatchImportTypes.h"

class OrderRecord;
class QWidget;

// The checks of an imported international order (see checkDomesticOrder).
// notice shows the Taiwan notice; it is called at most once per order.
bool checkOverseasOrder(OrderRecord &order, const ImportLookups &lookups,
                        const std::function<void()> &notice = {});

// The check as the import worker runs it: the Taiwan notice is shown on the
// GUI thread, modal over parent, while the worker waits for it.
std::function<bool(OrderRecord &, const ImportLookups &)> overseasChecker(QWidget *parent);
