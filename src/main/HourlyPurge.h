#pragma once

#include <QString>

#include <functional>

class DatabaseOperator;
class OrderJobRunner;
class SlicedDelete;

// The hourly purge of the user's order tables: submitted orders that carry a
// waybill number, every routing-label row, every child-print row, and every
// order made before China's day seven days ago (the client's working
// window), whatever its status. An order is that old when its create_time
// and the gateway's time when it was made (where that was noted) both say so
// (OrderGatewayTime). A row that holds the print state of an order whose
// jobs are still followed or whose print count waits stays in every step
// until both are done (HeldPrintState).
// After a search of several months that is most of a large file, so each
// step deletes in short slices (SlicedDelete): other writers get the file
// between them. A failed slice leaves the rest of its
// step as it was and the next steps still run.
namespace HourlyPurge {

// China's date seven days before China's today, as "yyyy-MM-dd": orders
// made before its start go. Today is taken by the earlier of this
// computer's clock and the gateway's (GatewayClock::purgeCutoff), so that a
// clock set forward deletes nothing the gateway's day still keeps. Null
// while the gateway's time is unknown in this run (no answer of the gateway
// yet).
QString cutoffDate();

// The four steps, with the cut-off of now; the age step is left out (for
// the next hour) while the cut-off is unknown.
SlicedDelete plan();

// The purge on the calling thread.
void run(DatabaseOperator *db);

// What the purge timer calls: the purge on runner's pool thread (the GUI
// thread goes on painting under the busy overlay runner's signals show), at
// once, or, while a print run or a submission works on the orders, once the
// last of them has ended; then done on the GUI thread (the lists that show
// orders read them again).
void request(DatabaseOperator *db, OrderJobRunner *runner, std::function<void()> done = {});

} // namespace HourlyPurge
