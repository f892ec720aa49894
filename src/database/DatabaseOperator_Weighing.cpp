// Weighing business configurations, volume presets, weighing records for
// review and the orders that need identity-card pictures (the user's file).

#include "DatabaseOperator.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

namespace {

// Stores and reads the weighing tool's rows and the identity-picture uploads. Writes pair an SQL
// text with a value list in the order of its placeholders and go through runStatement on UserFile.
// Inserts pass the caller's list straight on, so its order is the column order, while updates by
// server id move the id from the front of the list to the end, where the where clause stands. The
// readers return rows with select_status = 1, a mark that no statement here sets. Deletes, clears
// and the updates of configurations and presets report a failure by their return value alone; the
// other writes also log it.
void logWriteFailure()
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMainWindow, QStringLiteral("数据库操作失败!"));
}

// Every element of the list, in order, as a text value.
QVariantList textValues(const QStringList &values, int first = 0, int count = -1)
{
    // The result has one entry per element taken and is never padded, so the caller's list has to
    // be as long as the statement has placeholders.
    QVariantList bound;
    // A negative count takes the rest of the list. Otherwise the range is cut at the list's end:
    // first 1 and count 21 give indexes 1 to 21 of a list of 22, but only 1 to 9 of a list of 10.
    const int end = count < 0 ? values.size() : qMin<int>(values.size(), first + count);
    for (int i = first; i < end; ++i)
        bound << values.at(i);
    return bound;
}

// Elements that stood between quotes in the statement: bound as text, never
// as NULL.
QVariant quotedText(const QStringList &values, int index)
{
    // value() gives an empty string for an index past the end, so a short list leads to an empty
    // field instead of an out-of-range access.
    return boundText(values.value(index));
}

} // namespace

// ---------------------------------------------------------------------------
// Business configurations

bool DatabaseOperator::insertWeightBusiness(const QStringList &values)
{
    // Takes six values in the order of the columns named in the statement, the server id first.
    const bool ok = inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile,
                            QStringLiteral("INSERT INTO tb_weight_bussiness(ser_seq_id,"
                                           "bussiness_name,customer_code,orignDeptCode,"
                                           "employeeCode,remark)VALUES(?,?,?,?,?,?);"),
                            textValues(values), false);
    });
    if (!ok)
        logWriteFailure();
    return ok;
}

// Expects the list insertWeightBusiness takes: id at 0, the five texts at 1 to 5. All five columns
// are rewritten, so a caller changing one field must pass the others as they are.
bool DatabaseOperator::updateWeightBusiness(const QStringList &values)
{
    // value(0) covers an empty list as well as an empty id.
    if (values.value(0).isEmpty())
        return false; // no id names no row
    return inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile,
                            QStringLiteral("update tb_weight_bussiness set bussiness_name = "
                                           "?,customer_code = ?,orignDeptCode = ?,employeeCode = "
                                           "?,remark = ? where ser_seq_id = ?;"),
                            {quotedText(values, 1), quotedText(values, 2), quotedText(values, 3),
                             quotedText(values, 4), quotedText(values, 5), quotedText(values, 0)},
                            false);
    });
}

bool DatabaseOperator::deleteWeightBusiness(const QString &serSeqId)
{
    if (serSeqId.isEmpty())
        return false; // no id names no row
    return runStatement(UserFile,
                        QStringLiteral("delete from tb_weight_bussiness where ser_seq_id = ?;"),
                        {boundText(serSeqId)}, false);
}

// Removes the rows by their seq_id, so a row stored without a server id goes too.
bool DatabaseOperator::clearWeightBusinesses()
{
    return runStatement(UserFile,
                        QStringLiteral("delete  from tb_weight_bussiness where seq_id is not null;"),
                        {}, false);
}

// Replaces what rows held before; nothing is appended.
void DatabaseOperator::selectedWeightBusinesses(Rows &rows)
{
    rows = query(QStringLiteral("select * from tb_weight_bussiness where select_status = 1;"),
                 false);
}

// ---------------------------------------------------------------------------
// Volume presets

bool DatabaseOperator::insertWeightVolume(const QStringList &values)
{
    // Five values here: the server id, the cargo name, then length, width and height.
    const bool ok = inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile,
                            QStringLiteral("INSERT INTO tb_weight_volume(ser_seq_id,cargo_name,"
                                           "cargo_length,cargo_width,cargo_height)VALUES(?,?,?,?,"
                                           "?);"),
                            textValues(values), false);
    });
    if (!ok)
        logWriteFailure();
    return ok;
}

// Same pattern as updateWeightBusiness with four fields: name, length, width and height at 1 to 4,
// bound before the id at 0.
bool DatabaseOperator::updateWeightVolume(const QStringList &values)
{
    if (values.value(0).isEmpty())
        return false; // no id names no row
    return inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile,
                            QStringLiteral("update tb_weight_volume set cargo_name = "
                                           "?,cargo_length = ?,cargo_width = ?,cargo_height = ? "
                                           "where ser_seq_id = ?;"),
                            {quotedText(values, 1), quotedText(values, 2), quotedText(values, 3),
                             quotedText(values, 4), quotedText(values, 0)},
                            false);
    });
}

bool DatabaseOperator::deleteWeightVolume(const QString &serSeqId)
{
    if (serSeqId.isEmpty())
        return false; // no id names no row
    return runStatement(UserFile,
                        QStringLiteral("delete from tb_weight_volume where ser_seq_id = ?;"),
                        {boundText(serSeqId)}, false);
}

// The test is on ser_seq_id here, so a preset whose server id is NULL stays in the table; one with
// an empty text as id is removed.
bool DatabaseOperator::clearWeightVolumes()
{
    return runStatement(UserFile,
                        QStringLiteral("delete from tb_weight_volume where ser_seq_id is not null;"),
                        {}, false);
}

void DatabaseOperator::selectedWeightVolumes(Rows &rows)
{
    rows = query(QStringLiteral("select * from tb_weight_volume where select_status = 1;"), false);
}

// ---------------------------------------------------------------------------
// Weighing records

namespace {

// The 21 columns both review updates write, without ser_seq_id. Their order is that of
// saveWeightReview's insert after its first column. A column added or moved here needs the same
// change in the index ranges of both updates, since values are matched to placeholders by position
// alone.
const QString kReviewColumns = QStringLiteral(
    "operation_msg = ?,submit_status = ?,waybill_no = ?,waybill_sub_no = ?,bussiness_name = "
    "?,customer_code = ?,orignDeptCode = ?,employeeCode = ?,submit_time = ?,parcel_quantity = "
    "?,actual_weight = ?,is_light_weight = ?,light_weight = ?,cargo_length = ?,cargo_width = "
    "?,cargo_height = ?,cargo_volume = ?,weight_time = ?,pay_method = ?,express_type = "
    "?,weight_type = ?");

} // namespace

// Takes 22 values, ser_seq_id at 0 and waybill_no at 3, and keeps one record per waybill by
// deleting before inserting.
bool DatabaseOperator::saveWeightReview(const QStringList &values)
{
    // The earlier record of the waybill goes only when the new one is stored.
    bool inserted = true;
    // Delete and insert share one transaction because a failure between them would otherwise leave
    // the waybill with no record.
    const bool ok = inTransaction(connection(UserFile), [&] {
        // A record without a number replaces no other record.
        if (!values.value(3).isEmpty()
            && !runStatement(UserFile,
                             QStringLiteral("delete from tb_weight_data_review where waybill_no = "
                                            "?;"),
                             {quotedText(values, 3)}, false))
            return false;
        inserted = runStatement(
            UserFile,
            QStringLiteral("INSERT INTO tb_weight_data_review(ser_seq_id,operation_msg,"
                           "submit_status,waybill_no,waybill_sub_no,bussiness_name,customer_code,"
                           "orignDeptCode,employeeCode,submit_time,parcel_quantity,actual_weight,"
                           "is_light_weight,light_weight,cargo_length,cargo_width,cargo_height,"
                           "cargo_volume,weight_time,pay_method,express_type,weight_type)VALUES(?,"
                           "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
            textValues(values), false);
        return inserted;
    });
    // inserted starts as true, so this line is logged for a failed insert only; a failed delete
    // shows in the return value.
    if (!inserted)
        logWriteFailure();
    return ok;
}

// Rewrites a record from a table row whose cell 1 is the local seq_id and whose cells 3 to 23 hold
// the columns of kReviewColumns. Cells 0 and 2 are not read, and the stored ser_seq_id stays as it
// is.
bool DatabaseOperator::updateWeightReview(const QList<QVariant> &row)
{
    QVariantList bound;
    // Cells 3 to 23 are 21 values, one for each placeholder of kReviewColumns: cell 3 goes to
    // operation_msg, cell 5 to waybill_no, cell 23 to weight_type.
    for (int i = 3; i <= 23; ++i)
        bound << row.value(i).toString();
    // The key is bound last, as a number. A missing or non-numeric cell becomes 0.
    bound << row.value(1).toLongLong();
    const bool ok = runStatement(
        UserFile,
        QStringLiteral("update tb_weight_data_review set ") + kReviewColumns
            + QStringLiteral(" where seq_id = ?;"),
        bound, false);
    if (!ok)
        logWriteFailure();
    return ok;
}

// Takes the same 22-value list as saveWeightReview, but changes the waybill's row in place, so its
// seq_id and select_status survive.
bool DatabaseOperator::updateWeightReviewByWaybill(const QStringList &values)
{
    // The gateway's id of the record is kept (one without an id keeps the
    // row's): the next submission of the waybill tells its own record from
    // this one by it.
    QVariantList bound{quotedText(values, 0)};
    // Indexes 1 to 21 fill kReviewColumns. With the id before them and the number after them, 23
    // values meet 23 placeholders.
    bound << textValues(values, 1, 21);
    // The waybill number is bound a second time for the where clause; the set part writes the same
    // number back.
    bound << quotedText(values, 3);
    // nullif turns an empty id into NULL and coalesce then falls back to the column: '' leaves a
    // stored 'A1' alone, 'B2' replaces it.
    const bool ok = runStatement(UserFile,
                                 QStringLiteral("update tb_weight_data_review set ser_seq_id = "
                                                "coalesce(nullif(?, ''), ser_seq_id),")
                                     + kReviewColumns + QStringLiteral(" where waybill_no = ?;"),
                                 bound, false);
    if (!ok)
        logWriteFailure();
    return ok;
}

// Takes the local seq_id, not the server id that the deletes of configurations and presets use.
bool DatabaseOperator::deleteWeightReview(const QString &seqId)
{
    return runStatement(UserFile,
                        QStringLiteral("delete from tb_weight_data_review where seq_id = ?;"),
                        {boundText(seqId)}, false);
}

// Reads the ticked records, narrowed by submit_status: 1 is submitted, 2 not submitted, 0 failed.
void DatabaseOperator::selectedWeightReviews(Rows &rows, WeightReviewFilter filter)
{
    QString condition;
    switch (filter) {
    // An empty condition means no narrowing. A filter value without a case of its own would end up
    // the same way and return every ticked record.
    case WeightReviewFilter::AllTicked:
        break;
    case WeightReviewFilter::Submitted:
        condition = QStringLiteral("submit_status = 1");
        break;
    case WeightReviewFilter::NotSubmittedOrFailed:
        // The parentheses are needed because "and" binds tighter than "or" in SQL: without them,
        // failed records that are not ticked would come back too.
        condition = QStringLiteral("(submit_status = 2 or submit_status = 0)");
        break;
    case WeightReviewFilter::SubmittedOrFailed:
        condition = QStringLiteral("(submit_status = 1 or submit_status = 0)");
        break;
    case WeightReviewFilter::NotSubmitted:
        condition = QStringLiteral("(submit_status = 2)");
        break;
    }
    // arg() belongs to the second text alone; the first has no %1 to fill.
    const QString sql =
        condition.isEmpty()
            ? QStringLiteral("select * from tb_weight_data_review where select_status = 1;")
            : QStringLiteral("select * from tb_weight_data_review where select_status = 1 and %1;")
                  .arg(condition);
    rows = query(sql, false);
}

// ---------------------------------------------------------------------------
// Identity pictures

bool DatabaseOperator::insertIdPictureUpload(const QList<QStringList> &lists)
{
    bool allStored = true;
    const bool committed = inTransaction(connection(UserFile), [&] {
        for (const QStringList &values : lists) {
            if (!runStatement(UserFile,
                              QStringLiteral("INSERT INTO tb_id_picture_upload(ser_seq_id,"
                                             "operation_msg,waybill_no,order_no,sender_address,"
                                             "receiver_address,submit_status,customer_code,id_type,"
                                             "id_code,receiver_name,receiver_tel,create_time,"
                                             "submit_time) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                              textValues(values), false)) {
                // The lists that were stored stay.
                CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
                           QStringLiteral("插入证件上传数据出错！"));
                allStored = false;
            }
        }
        // Returning true even after a failed list lets the transaction commit the others. Of three
        // lists with the second refused, the first and third stay and the method returns false, so
        // false does not mean that nothing was stored.
        return true;
    });
    return committed && allStored;
}

bool DatabaseOperator::updateIdPictureUpload(const QStringList &result)
{
    // No id names no row: a row without a server id is never matched.
    if (result.value(0).isEmpty())
        return false;
    // result holds the id, message, status and submit time in that order; the id moves to the end
    // for the where clause.
    const bool ok = runStatement(UserFile,
                                 QStringLiteral("update tb_id_picture_upload set operation_msg = "
                                                "?,submit_status = ?,submit_time = ?  where "
                                                "ser_seq_id = ?;"),
                                 {result.value(1), result.value(2), result.value(3),
                                  quotedText(result, 0)},
                                 false);
    if (!ok)
        logWriteFailure();
    return ok;
}
