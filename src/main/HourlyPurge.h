#pragma once

#include <QString>

#include <functional>

class DatabaseOperator;

// The hourly purge of the user's order tables: submitted orders that carry a
// waybill number, every routing-label row, every child-print row, and every
// order created before the day seven days ago (the client's working window),
// whatever its status. Each step is one statement; a failed step leaves its
// table as it was and the next steps still run.
namespace HourlyPurge {

// "yyyy-MM-dd" of Clock::now() minus seven days.
QString cutoffDate();

void run(DatabaseOperator *db);

// What the purge timer calls: run() at once, or, while a print run or a
// submission works on the orders, once the last of them has ended; then
// done (the lists that show orders read them again).
void request(DatabaseOperator *db, std::function<void()> done = {});

} // namespace HourlyPurge
