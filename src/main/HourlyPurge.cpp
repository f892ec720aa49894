#include "HourlyPurge.h"

#include "database/DatabaseOperator.h"
#include "database/HeldPrintState.h"
#include "database/OrderGatewayTime.h"
#include "database/OrderJobRunner.h"
#include "database/SlicedDelete.h"
#include "common/ClientLog.h"
#include "communication/GatewayClock.h"

#include <QPointer>

namespace HourlyPurge {

namespace {

constexpr int kWorkingDays = 7;

} // namespace

QString cutoffDate()
{
    const QDateTime cutoff = GatewayClock::purgeCutoff(kWorkingDays);
    if (!cutoff.isValid())
        return QString();
    return cutoff.date().toString(QStringLiteral("yyyy-MM-dd"));
}

SlicedDelete plan()
{
    SlicedDelete purge;
    const QString orders = QStringLiteral("order_waybill");
    // A row that holds the print state of an order the gateway does not
    // know printed yet stays, in every step, until its jobs ended and its
    // count went (HeldPrintState).
    const DatabaseOperator::ListCondition orderNotHeld{
        QStringLiteral("not ") + HeldPrintState::orderHeld(orders), {}};
    // The rows deleteSubmittedOrders() takes.
    purge.addRows(orders,
                  DatabaseOperator::ListCondition{
                      QStringLiteral("waybill_no is not null and order_status > 0"), {}}
                      & orderNotHeld);
    purge.addRows(QStringLiteral("order_waybill_route"));
    purge.addRows(QStringLiteral("tb_child_print"),
                  {QStringLiteral("not ") + HeldPrintState::childHeld(), {}});
    const QDateTime cutoff = GatewayClock::purgeCutoff(kWorkingDays);
    if (!cutoff.isValid()) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
                   QStringLiteral("尚未收到服务器的时间，七天前订单的清理留待下次"));
        return purge;
    }
    purge.addRows(orders, OrderGatewayTime::madeBefore(cutoff) & orderNotHeld);
    return purge;
}

void run(DatabaseOperator *db)
{
    SlicedDelete purge = plan();
    // The purge of old rows runs again every hour: what a refused slice left is taken the next
    // time, and nothing the clerk keeps depends on it.
    refusalChangesNothing(purge.run(db));
}

void request(DatabaseOperator *db, OrderJobRunner *runner, std::function<void()> done)
{
    if (!db || !runner)
        return;
    QPointer<OrderJobRunner> guard(runner);
    db->orderRuns().whenIdle(QStringLiteral("hourly purge"), [db, guard, done = std::move(done)] {
        if (!guard)
            return;
        // The cut-off is the one of the hour the purge was asked for.
        auto purge = std::make_shared<SlicedDelete>(plan());
        guard->start([db, purge](const OrderJobRunner::Progress &progress) {
            // The purge of old rows runs again every hour: what a refused slice left is taken the
            // next time, and nothing the clerk keeps depends on it.
            refusalChangesNothing(purge->run(db, progress));
        }, done);
    });
}

} // namespace HourlyPurge
