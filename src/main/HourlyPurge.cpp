#include "HourlyPurge.h"

#include "database/DatabaseOperator.h"
#include "platform/Clock.h"

namespace HourlyPurge {

QString cutoffDate()
{
    return Clock::now().addDays(-7).toString(QStringLiteral("yyyy-MM-dd"));
}

void run(DatabaseOperator *db)
{
    if (!db)
        return;
    db->deleteSubmittedOrders();
    db->exec(QStringLiteral("delete from order_waybill_route;"));
    db->exec(QStringLiteral("delete from tb_child_print;"));
    // A create_time that begins with the cut-off date or a later one sorts at
    // or after it and stays; NULL compares to nothing and stays too.
    db->exec(QStringLiteral("delete from order_waybill where create_time < ?;"), {cutoffDate()});
}

void request(DatabaseOperator *db, std::function<void()> done)
{
    if (!db)
        return;
    db->orderRuns().whenIdle(QStringLiteral("hourly purge"), [db, done = std::move(done)] {
        run(db);
        if (done)
            done();
    });
}

} // namespace HourlyPurge
