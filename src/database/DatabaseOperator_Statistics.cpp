// Usage statistics: tb_statistical (one row of counters per day) and
// tb_statistical_export_order (one row per export) of the user's file.

#include "DatabaseOperator.h"

#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/statistical_recorder.h"
#include "platform/Clock.h"

#include <QPointer>

#include <algorithm>
#include <QSqlQuery>

namespace {

// The counter column of each type, by type number.
const char *const kCounterColumns[] = {
    "create_order_save",   "create_order_cancel", "batch_import_order",   "model_download",
    "create_import_model", "hk_tip_window_save",  "hk_tip_window_cancel", "hk_tip_window_help",
    "grap_order_times",    "grap_order_total",    "grap_print_times",
};
constexpr int kLastCountedType = 8; // 0..8 count events, 9 and 10 add amounts
// Also the last index of kCounterColumns, which has eleven entries. A new type needs its column
// there and both limits checked, because addToCounter indexes the array without a test of its own.
constexpr int kLastType = 10;

QString today()
{
    // Year first and zero-padded, so comparing two of these texts as strings compares the days.
    // The "create_time < ?" conditions and the sort in loadPendingStatistics rely on that.
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
}

void logUnknownType(int type)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("更新埋点信息错误, 未知类型: %1").arg(type));
}

// Changes today's row with `update` (its last value the day); when the day
// has no row yet, inserts one with `column` set to `value` and the machine's
// addresses.
bool writeDayRow(const QSqlDatabase &db, const QString &update, const QVariantList &updateValues,
                 const QString &column, const QVariant &value)
{
    // Read once, so the update and the insert mean the same day even if midnight passes between
    // them.
    const QString day = today();
    QSqlQuery query(db);
    // The day is appended as the last value, so the update text must end with its create_time
    // placeholder.
    if (!runBound(query, update, updateValues + QVariantList{day}))
        return false;
    // No row affected means the day has no row yet, and only then does the insert below run.
    if (query.numRowsAffected() > 0)
        return true;
    const QString insert = QStringLiteral("insert into tb_statistical(") + column
                           + QStringLiteral(", ip_addr, mac_addr, create_time) values(?, ?, ?, ?)");
    if (runBound(query, insert, {value, localIPv4Address(), localMacAddress(), day}))
        return true;
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败, SQ\tL[") + insert + QLatin1Char(']'));
    return false;
}

// A placeholder cannot stand for a column name, so the name is put into the text; it comes from
// the fixed array, never from input. Type 9 with amount 12 runs "set grap_order_total =
// grap_order_total + ?" with 12, and if the day has no row, inserts one with grap_order_total at
// 12. The type must already be checked against 0..10.
bool addToCounter(const QSqlDatabase &db, int type, int amount)
{
    const QString column = QString::fromLatin1(kCounterColumns[type]);
    return writeDayRow(db,
                QStringLiteral("update tb_statistical set %1 = %1 + ? where create_time = ?;")
                    .arg(column),
                {amount}, column, amount);
}

} // namespace

bool DatabaseOperator::incrementStatistic(int type)
{
    // Takes 0..8 only. Types 9 and 10 carry an amount and are refused here, just as addStatistic
    // refuses 8.
    if (type < 0 || type > kLastCountedType) {
        logUnknownType(type);
        return false;
    }
    return addToCounter(userDatabase(), type, 1);
}

bool DatabaseOperator::addStatistic(int type, int amount)
{
    // The lower limit turns away negative numbers along with the event types, leaving 9 and 10.
    if (type <= kLastCountedType || type > kLastType) {
        logUnknownType(type);
        return false;
    }
    return addToCounter(userDatabase(), type, amount);
}

bool DatabaseOperator::recordPrintBillType(const QString &name)
{
    // No name is not an error: nothing is written and the caller gets true.
    if (name.isEmpty())
        return true;
    // The column holds one name per day, so a later name on the same day overwrites the earlier
    // one.
    return writeDayRow(userDatabase(),
                QStringLiteral("update tb_statistical set print_bill_type = ? where create_time = ?;"),
                {name}, QStringLiteral("print_bill_type"), name);
}

bool DatabaseOperator::insertExportStatistic(const OrderExportInfo &info)
{
    // An export without orders leaves no row and still counts as success.
    if (info.orderRecords < 1)
        return true;
    // No column list, so the five values have to follow the table's column order, with the day
    // first.
    return runStatement(UserFile, QStringLiteral("insert into tb_statistical_export_order values(?, ?, ?, ?, ?);"),
                 {today(), boundText(info.exportConditions), info.orderRecords,
                  boundText(info.exportTime), info.exportType},
                 false);
}

// Appends one entry per finished day to out, in three steps: days with counters, days with exports
// only, then the export rows of each. Today is left out because its counters can still change. If
// the first query fails, out stays as it came.
void DatabaseOperator::loadPendingStatistics(QList<StatisticalDayInfo> &out)
{
    const QSqlDatabase db = userDatabase();
    QSqlQuery query(db);
    if (!runBound(query, QStringLiteral("select * from tb_statistical where create_time < ?"),
                  {today()}))
        return;
    // Marks where this call's entries begin; the sort and the export loop leave entries the caller
    // already had alone.
    const int firstNew = out.size();
    while (query.next()) {
        StatisticalDayInfo day;
        // Reads a counter by column name; a NULL counter comes out as 0.
        const auto number = [&query](const char *name) {
            return query.value(QString::fromLatin1(name)).toInt();
        };
        day.create_order_save = number("create_order_save");
        day.create_order_cancel = number("create_order_cancel");
        day.batch_import_order = number("batch_import_order");
        day.model_download = number("model_download");
        day.create_import_model = number("create_import_model");
        day.hk_tip_window_save = number("hk_tip_window_save");
        day.hk_tip_window_cancel = number("hk_tip_window_cancel");
        day.hk_tip_window_help = number("hk_tip_window_help");
        day.grap_order_times = number("grap_order_times");
        day.grap_order_total = number("grap_order_total");
        day.grap_print_times = number("grap_print_times");
        day.create_time = query.value(QStringLiteral("create_time")).toString();
        day.print_bill_type = query.value(QStringLiteral("print_bill_type")).toString();
        day.ip_addr = query.value(QStringLiteral("ip_addr")).toString();
        day.mac_addr = query.value(QStringLiteral("mac_addr")).toString();
        out << day;
    }
    query.finish();

    // A finished day with exports but no counters goes up too, with zero
    // counters and this machine's addresses: its exports are not kept back.
    if (runBound(query,
                 QStringLiteral("select distinct create_time from tb_statistical_export_order where "
                                "create_time < ? and create_time not in (select create_time from "
                                "tb_statistical where create_time is not null)"),
                 {today()})) {
        while (query.next()) {
            StatisticalDayInfo day;
            day.create_time = query.value(0).toString();
            day.ip_addr = localIPv4Address();
            day.mac_addr = localMacAddress();
            out << day;
        }
        query.finish();
    }
    // Merges the two batches into day order. Counter rows for the 1st and 3rd followed by an
    // export-only 2nd become 1st, 2nd, 3rd.
    std::stable_sort(out.begin() + firstNew, out.end(),
                     [](const StatisticalDayInfo &a, const StatisticalDayInfo &b) {
                         return a.create_time < b.create_time;
                     });

    // Prepared once and run again per day with a new binding.
    QSqlQuery exports(db);
    exports.prepare(QStringLiteral("select * from tb_statistical_export_order where create_time = ?"));
    for (int i = firstNew; i < out.size(); ++i) {
        StatisticalDayInfo &day = out[i];
        exports.bindValue(0, day.create_time);
        if (!exports.exec())
            continue;
        while (exports.next()) {
            OrderExportInfo info;
            info.exportTime = exports.value(QStringLiteral("export_time")).toString();
            info.exportConditions = exports.value(QStringLiteral("export_conditions")).toString();
            info.orderRecords = exports.value(QStringLiteral("order_records")).toInt();
            info.exportType = exports.value(QStringLiteral("export_type")).toInt();
            day.orderExportInfo << info;
        }
    }
}

bool DatabaseOperator::deleteStatistics(const QStringList &days)
{
    // With nothing to delete, no transaction is opened.
    if (days.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    // One transaction spans both tables and the whole list, so a day's counters and its exports go
    // together.
    return inTransaction(db, [&] {
        // Both writers live inside the lambda, so they are destroyed before inTransaction gets its
        // result and ends the transaction.
        TableRowWriter counters(db, QStringLiteral("delete from tb_statistical where create_time = ?"));
        TableRowWriter exports(
            db, QStringLiteral("delete from tb_statistical_export_order where create_time = ?"));
        for (const QString &day : days) {
            if (counters.write({boundText(day)}) != TableRowWriter::Written
                || exports.write({boundText(day)}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

void DatabaseOperator::attachStatisticalRecorder()
{
    // The recorder keeps the closures and may outlive this object. Each one holds a copy of this
    // QPointer, which turns null when the object is destroyed, and then does nothing.
    const QPointer<DatabaseOperator> self(this);
    statistical_recorder::Store store;
    // Usage counts for the gateway's statistics: a count the file refuses is
    // one event less in them, and nothing the clerk works with depends on it
    // (a full disk is told by the writes the clerk made).
    store.incrementStatistic = [self](int type) {
        if (self)
            refusalChangesNothing(self->incrementStatistic(type));
    };
    store.addStatistic = [self](int type, int amount) {
        if (self)
            refusalChangesNothing(self->addStatistic(type, amount));
    };
    store.recordPrintBillType = [self](const QString &name) {
        if (self)
            refusalChangesNothing(self->recordPrintBillType(name));
    };
    store.insertExportStatistic = [self](const OrderExportInfo &info) {
        if (self)
            refusalChangesNothing(self->insertExportStatistic(info));
    };
    // Handed over only once its four functions are set.
    statistical_recorder::instance()->setStore(std::move(store));
}
