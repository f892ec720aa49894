#pragma once

#include "database/DatabaseOperator.h"

#include <QDateTime>
#include <QSqlDatabase>

// The gateway's time when an order was made, kept beside its create_time
// (order_waybill_gateway_time, by seq_id). create_time is this computer's
// clock, which may have been days off then; the gateway's time as the run
// carried it may have been days off too (a Date header nobody could
// contradict yet). An order is old only when every clock that stamped it
// says so: create_time, and the gateway's time where it was noted (orders of
// a file older than the table, or made before the run heard the gateway,
// have create_time alone). So a clock put right never makes an order older
// than it is. The row goes with its order (a trigger of the schema).
namespace OrderGatewayTime {

// The last seq_id of order_waybill (0 for none, -1 when it cannot be read).
// A transaction that makes orders reads it before it inserts them: the
// rows after it are its own.
qint64 lastSeqId(const QSqlDatabase &db);

// Notes gatewayNow beside every order after afterSeqId, in the caller's
// transaction. Nothing for an invalid gatewayNow (the gateway's time
// unknown) or an unread afterSeqId (below 0): those orders age by their
// create_time. False when the statement fails.
[[nodiscard]] bool note(const QSqlDatabase &db, qint64 afterSeqId, const QDateTime &gatewayNow);

// The orders made before cutoff (an instant) by both clocks: create_time, a
// text of this machine's zone compared with the cut-off's text of that zone
// (an empty one is before every cut-off, NULL before none), and the
// gateway's time where it was noted. A condition on order_waybill.
DatabaseOperator::ListCondition madeBefore(const QDateTime &cutoff);

} // namespace OrderGatewayTime
