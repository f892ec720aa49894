#pragma once

#include <QString>

#include <memory>

class OrderRecord;
class SqlTableModel;

// Turning a row of an order list into an order record and back. The rows are
// rows of the order table model (column layout of order_waybill); no widget
// is needed, the table view only picks the row.
namespace OrderRowConversion {

// Writes the record into the row's cells in the model's edit buffer
// (EditRole); nothing is stored until the caller submits. Needs the
// record's sender, receiver and service parts.
void writeRecordToRow(SqlTableModel *model, int row, const OrderRecord &record);

// A new record with sender, receiver, service and goods lines filled from
// the row, mixing shown texts and stored values. Not selected, status and
// source "0" whatever the row held.
std::unique_ptr<OrderRecord> recordFromRow(const SqlTableModel *model, int row);

// The row whose seq_id is given; -1 when the model does not show it.
int rowOfSeqId(const SqlTableModel *model, int seqId);
// The first row from the top whose select_status is set; -1 without one.
int firstCheckedRow(const SqlTableModel *model);

// Writes the record into the row and stores the edit buffer in one
// transaction. A refused store logs "本地数据更新失败: " with the database error
// and rolls back. Either way the model selects again what it showed (a
// paged model its page). Returns whether the row was stored; when not, error (if
// given) receives the database's reason.
bool storeRecordInRow(SqlTableModel *model, int row, const OrderRecord &record,
                      QString *error = nullptr);

} // namespace OrderRowConversion
