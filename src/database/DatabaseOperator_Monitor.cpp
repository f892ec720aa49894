// Monitor result (logistics_monitor) and change records
// (order_waybill_change_recode) of the user's file.

#include "DatabaseOperator.h"

#include "BusinessTypes.h"
#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// An empty text becomes a bound null. Of a monitor row's values only the id goes through here; the
// other fields are bound as they stand, so an empty one of them is not turned into null by this
// code.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? boundNull() : QVariant(text);
}

// The export passes the stored value through toInt(), so a null or a text that is no number
// arrives as 0 and, like every code outside 1 to 4, leaves the cell blank.
QString payMethodName(int code)
{
    switch (code) {
    case 1:
        return QCoreApplication::translate("DatabaseOperator", "寄付月结");
    case 2:
        return QCoreApplication::translate("DatabaseOperator", "寄付现结");
    case 3:
        return QCoreApplication::translate("DatabaseOperator", "到付现结");
    case 4:
        return QCoreApplication::translate("DatabaseOperator", "第三方月结");
    default:
        return QString();
    }
}

// Same rule as payMethodName(): a code outside 1 to 3, including the 0 that a null column turns
// into, gives an empty cell and not an error.
QString taxPayTypeName(int code)
{
    switch (code) {
    case 1:
        return QCoreApplication::translate("DatabaseOperator", "寄付");
    case 2:
        return QCoreApplication::translate("DatabaseOperator", "到付");
    case 3:
        return QCoreApplication::translate("DatabaseOperator", "第三方");
    default:
        return QString();
    }
}

// There is no "unknown" case here: 1 gives the first name and every other code gives the second,
// even the 0 read from a null column.
QString changeTypeName(int code)
{
    return code == 1 ? QCoreApplication::translate("DatabaseOperator", "转寄")
                     : QCoreApplication::translate("DatabaseOperator", "退回");
}

// The codes go in steps of ten. A null column reads as 0 and so shows as the first status, while a
// code between the steps, such as 15, gets the text for an unknown status instead of a blank.
QString dealStatusName(int code)
{
    switch (code) {
    case 0:
        return QCoreApplication::translate("DatabaseOperator", "未发起");
    case 10:
        return QCoreApplication::translate("DatabaseOperator", "待处理");
    case 20:
        return QCoreApplication::translate("DatabaseOperator", "处理中");
    case 30:
        return QCoreApplication::translate("DatabaseOperator", "处理完成");
    case 40:
        return QCoreApplication::translate("DatabaseOperator", "撤销");
    default:
        return QCoreApplication::translate("DatabaseOperator", "未知状态");
    }
}

// A stored flag: a non-zero number, or a text other than "", "0" and "false".
bool isSet(const QVariant &value)
{
    // The variant's type decides the test: numbers are compared by value, and everything else is
    // compared as text. A null column ends up as not set either way, since it converts to 0 or to
    // an empty text.
    switch (value.type()) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
        return value.toDouble() != 0.0;
    default: {
        const QString text = value.toString();
        return !text.isEmpty() && text != QLatin1String("0") && text != QLatin1String("false");
    }
    }
}

// Returns a copy made while the mutex is held. Callers look names up in their own copy row after
// row, without holding the lock or seeing the map change halfway through a result.
QMap<int, QString> orderBusinessNames()
{
    QMutexLocker lock(&businessTypesMutex);
    return orderBusinessTypes;
}

// The order of these 50 columns is the order of the export's cells, and the position constants
// below count along it from 0. A column added, removed or moved here shifts them: one inserted
// before express_type_code would move that code from 15 to 16. The text ends without a semicolon
// so that monitorExportRows() can append a filter.
const QString kMonitorColumns = QStringLiteral(
    "select waybill_no, waybillType, deContact, de_tel, de_address,reContact, reTel, reCompany, "
    "reAddress, commit_time, waybill_status, current_location, "
    "update_time,current_monitor,item_name,express_type_code,pay_method,actual_weight,parcel_"
    "quantity,chargeable_weight,print_freight_fee,is_insure,insure_fee,is_cod,cod_fee,cod_card_no,"
    "standard_pack,individuality_pack,fragile_fee,other_fee,is_self_pickup,is_return_receipt,"
    "return_tracking_no,is_policy,photo_type,is_photo_verification,is_fragile,is_bill,is_"
    "overweight,is_merge,overweight_fee,is_timing_delivery,delivery_date,delivery_time,is_msg,is_"
    "sms,is_word_sigin,is_installation,installation_type,tax_pay_type  from logistics_monitor");

// Positions of the export row.
constexpr int kExpressTypePos = 15;
constexpr int kPayMethodPos = 16;
constexpr int kTaxPayTypePos = 49;
// The is_ columns of kMonitorColumns, which are exported as yes or no. For example, 21 is
// is_insure and 23 is is_cod, while 22 between them is insure_fee and must keep its amount.
constexpr int kFlagPositions[] = {21, 23, 30, 31, 33, 35, 36, 37, 38, 39, 41, 44, 45, 46, 47};

} // namespace

// Writes all records through one prepared statement inside one transaction. An empty list counts
// as success and starts no transaction.
bool DatabaseOperator::insertMonitorRecords(const QList<MonitorRecord> &records)
{
    if (records.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter insert(
            db,
            QStringLiteral(
                "insert into logistics_monitor(id, waybill_no, commit_time, waybill_status, "
                "current_location, "
                "update_time,current_monitor,waybillType,deContact,reCompany,reContact,reAddress,"
                "reTel, "
                "item_name,express_type_code,tax_pay_type,actual_weight,parcel_quantity,"
                "chargeable_weight,print_freight_fee,is_insure,insure_fee,is_cod,cod_fee,cod_card_"
                "no,standard_pack,individuality_pack,fragile_fee,other_fee,is_self_pickup,is_"
                "return_receipt,return_tracking_no,is_policy,photo_type,is_photo_verification,is_"
                "fragile,is_bill,is_overweight,is_merge,overweight_fee,is_timing_delivery,delivery_"
                "date,delivery_time,is_msg,is_sms,is_word_sigin,is_installation,installation_type,"
                "pay_method, de_tel, de_address, barOptCode) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?,?, ?, ?, ?, ?, ?, ?,?, ?, ?, ?, ?, ?, ?,?, ?, ?, ?, ?, ?, ?,?, ?, ?, ?, ?, "
                "?, ?,?, ?, ?, ?, ?, ?, ?,?, ?, ?, ?);"));
        // Values are matched to columns by position alone, and several names differ: inputTime
        // goes to commit_time, opCode to waybill_status, distName to current_location, barScanTm
        // to update_time and owsRemark to current_monitor. A new field needs its column, its
        // question mark and its value at the same place in all three lists.
        for (const MonitorRecord &r : records) {
            // A waybill number that the result holds twice keeps its first row.
            const TableRowWriter::Result result = insert.write({
                textOrNull(r.id), r.waybillNo, r.inputTime, r.opCode, r.distName, r.barScanTm,
                r.owsRemark, r.waybillType, r.deContact, r.reCompany, r.reContact, r.reAddress,
                r.reTel, r.itemName, r.expressType, r.taxPayType, r.actualWeight,
                r.parcelQuantity, r.chargeableWeight, r.printFreightFee, r.isInsure, r.insureFee,
                r.isCod, r.codFee, r.codCardNo, r.standardPack, r.individualityPack, r.fragileFee,
                r.otherFee, r.isSelfPickup, r.isReturnReceipt, r.returnTrackingNo, r.isPolicy,
                r.photoType, r.isPhotoVerification, r.isFragile, r.isBill, r.isOverweight,
                r.isMerge, r.overweightFee, r.isTimingDelivery, r.deliveryDate, r.deliveryTime,
                r.isMsg, r.isSms, r.isWordSigin, r.isInstallation, r.installationType,
                r.payMethod, r.deTel, r.deAddress, r.barOptCode});
            // Only Failed ends the loop; the records after it are not tried, and the false tells
            // inTransaction() that the work did not succeed.
            if (result == TableRowWriter::Failed)
                return false;
        }
        return true;
    });
}

bool DatabaseOperator::clearLogisticsMonitor()
{
    if (runStatement(UserFile, QStringLiteral("delete from logistics_monitor;"), {}, false))
        return true;
    CLIENT_LOG(LogLevel::kRun, LogModule::kMonitor, QStringLiteral("删除路由监控数据出错"));
    return false;
}

// Builds the rows ready for the sheet: raw values first, then codes and flags replaced in place by
// their texts. An empty status takes the whole table. A failed statement gives an empty list just
// as a result without rows does; only the log tells them apart.
QList<QList<QVariant>> DatabaseOperator::monitorExportRows(const QString &status)
{
    // Read forward only, column by column: an export may hold the whole
    // result of a 30-day query.
    QSqlQuery query(userDatabase());
    // Qt needs this set before the statement is prepared or run.
    query.setForwardOnly(true);
    const QString sql = status.isEmpty()
                            ? kMonitorColumns + QLatin1Char(';')
                            : kMonitorColumns + QStringLiteral(" where waybill_status = ?;");
    QList<QList<QVariant>> rows;
    if (!query.prepare(sql)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
        return rows;
    }
    // Only the filtered form of the statement has a placeholder, so this condition has to stay the
    // same as the one that chose the text.
    if (!status.isEmpty())
        query.addBindValue(status);
    if (!query.exec()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
        return rows;
    }
    const int columns = query.record().count();
    const QMap<int, QString> names = orderBusinessNames();
    const QMap<int, QString> &otherNames = GlobalData::instance()->internationalBusinessTypes;
    const QString yes = QCoreApplication::translate("DatabaseOperator", "是");
    const QString no = QCoreApplication::translate("DatabaseOperator", "否");
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        // The code is read before its cell is overwritten. The order business names are tried
        // first and the international ones second; a code found in neither leaves the cell blank.
        const int code = row.value(kExpressTypePos).toInt();
        QString name = names.value(code);
        if (name.isEmpty())
            name = otherNames.value(code);
        row[kExpressTypePos] = name;
        row[kPayMethodPos] = payMethodName(row.value(kPayMethodPos).toInt());
        row[kTaxPayTypePos] = taxPayTypeName(row.value(kTaxPayTypePos).toInt());
        // A stored 1 at position 23 becomes the yes text, and a 0 or a null becomes the no text.
        // None of these positions is 15, 16 or 49, so the names set above are not touched.
        for (int position : kFlagPositions)
            row[position] = isSet(row.value(position)) ? yes : no;
        rows << row;
    }
    return rows;
}

// True means that no write ended as Failed, not that each record now has a row, because refused
// records are passed over.
bool DatabaseOperator::insertChangeRecords(const QList<ChangeLogRecord> &records)
{
    if (records.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter insert(
            db, QStringLiteral("insert into order_waybill_change_recode(waybill_no, express_type, "
                               "serveice_code, source_re_contact, source_re_tel, "
                               "source_re_address,new_re_contact,new_re_tel,new_re_address,"
                               "standard_address,fee,deal_status,create_time,update_time,cusid) "
                               "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
        for (const ChangeLogRecord &r : records) {
            // A record without one of the required texts is refused by the
            // table and skipped.
            const TableRowWriter::Result result = insert.write(
                {r.waybillNo, r.expressType, r.serviceCode, r.sourceReContact, r.sourceReTel,
                 r.sourceReAddress, r.newReContact, r.newReTel, r.newReAddress, r.standardAddress,
                 r.fee, r.dealStatus, r.createTime, r.updateTime, r.cusId});
            if (result == TableRowWriter::Failed)
                return false;
        }
        return true;
    });
}

// Empties the table and restarts its numbering in one transaction, so both steps report through a
// single result.
bool DatabaseOperator::clearChangeRecords()
{
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("delete from order_waybill_change_recode;"))) {
            CLIENT_LOG(LogLevel::kRun, LogModule::kMonitor, QStringLiteral("删除变更记录表失败"));
            return false;
        }
        // SQLite keeps the highest id given out per autoincrement table in sqlite_sequence. With
        // the rows gone and seq at 0, the next record gets id 1. The delete has to come first,
        // since SQLite also goes by the largest id still in the table.
        if (!query.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 0 WHERE name = "
                                       "'order_waybill_change_recode';"))) {
            CLIENT_LOG(LogLevel::kRun, LogModule::kMonitor, QStringLiteral("id自增为1失败"));
            return false;
        }
        return true;
    });
}

// Fills rows with display texts in the order of the select. A row with fee 12, serveice_code 1 and
// deal_status 20 shows "¥12", "转寄" and "处理中".
bool DatabaseOperator::loadChangeRecords(QList<QList<QVariant>> &rows)
{
    const QString sql = QStringLiteral(
        "select waybill_no, fee,express_type, serveice_code, deal_status, create_time, "
        "new_re_contact, new_re_tel, new_re_address, source_re_contact, source_re_tel, "
        "source_re_address from order_waybill_change_recode ");
    QSqlQuery query(userDatabase());
    if (!query.exec(sql)) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("窗口主体"),
                   QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
        return false;
    }
    // Cleared only once the statement has run, so a failed query leaves the caller's earlier rows
    // in place.
    rows.clear();
    // Only the order business names are consulted here, unlike in monitorExportRows(); a code
    // missing from them shows as blank.
    const QMap<int, QString> names = orderBusinessNames();
    while (query.next()) {
        rows << QList<QVariant>{query.value(0),
                                QStringLiteral("¥") + query.value(1).toString(),
                                names.value(query.value(2).toInt()),
                                changeTypeName(query.value(3).toInt()),
                                dealStatusName(query.value(4).toInt()),
                                query.value(5),
                                query.value(6),
                                query.value(7),
                                query.value(8),
                                query.value(9),
                                query.value(10),
                                query.value(11)};
    }
    // An empty table is reported as false too, but by then the caller's list has been emptied.
    if (rows.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("窗口主体"), QStringLiteral("查询数据为空"));
        return false;
    }
    return true;
}
