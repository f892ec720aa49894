#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

// The gateway's time when a weighing was made on this computer, kept beside
// its record (weighing_gateway_time, by waybill). A record's weight_time is
// this computer's clock as the weighing was sent (China time, the text the
// gateway is sent and sends back), which may have been days off then; the
// gateway's time as the run carried it may have been off too. A record is
// weighed before a day only when every clock that stamped it says so:
// weight_time, and the gateway's time where it was noted (records from the
// gateway's lists, and those of a file older than the table, have
// weight_time alone). So a clock put right never makes a weighing older
// than it is.
namespace WeighingGatewayTime {

// Notes gatewayNow beside the waybills' weighings (replacing an earlier
// note of each), in the caller's transaction. Nothing for an invalid
// gatewayNow (the gateway's time unknown): those weighings age by their
// weight_time. False when the statement fails.
bool note(const QSqlDatabase &db, const QStringList &waybills, const QDateTime &gatewayNow);

// The submitted records (states "0" and "1") weighed before cutoff (an
// instant) by both clocks, as a condition on tb_weight_data_review: its
// text and the values it binds, in order.
QString weighedBeforeCondition();
QVariantList weighedBeforeValues(const QDateTime &cutoff);

// Removes the notes of waybills that have no record any more.
bool dropOrphans(const QSqlDatabase &db);

} // namespace WeighingGatewayTime
