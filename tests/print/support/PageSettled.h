#pragma once

#include "communication/HttpThread.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryListReader.h"
#include "print/PrintTheDelivery.h"

// The delivery page has nothing of a search or a filter left running: its
// requests answered, the orders found stored, the marks after them written
// and its list read. A test waits for it before it reads what the page shows
// or starts the clerk's next step.
inline bool pageSettled(PrintTheDelivery &page)
{
    return !page.requestThread()->isRunning() && !page.storingSearch()
           && page.checkAllRunner()->isSettled() && page.listReader()->pending() == 0;
}
