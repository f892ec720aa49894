// What the label print data and the route-label fetch read and write: order
// rows of the four order tables, the business row of an express type and the
// rows of order_waybill_route. Values are bound; a table name is taken only
// from the fixed list of order tables.

#include "DatabaseOperator.h"

#include "StatementCache.h"

#include "common/ClientLog.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Reads the order row, business row and route label behind a printed label, and replaces route
// labels in bulk. The reads go through runRows(), which takes its statements from one shared
// StatementCache, so a run over many labels does not prepare the same text again for each. A table
// or column name cannot be bound, so names given by callers are checked by isPrintOrderTable() and
// isColumnList() before they enter the SQL. replaceRouteLabels() works with its own query and
// transaction, and needs its rows in the order of routeLabelColumns().
void logPrintDataFailure(const QString &sql, const QSqlError &error)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
               QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("], 错误信息：")
                   + error.text());
}

// A print run reads the same few statements for every label: they are
// prepared once per connection.
StatementCache &statements()
{
    static StatementCache cache;
    return cache;
}

// Every row of a prepared statement with bound values, or false on failure.
bool runRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
             DatabaseOperator::Rows &rows, QSqlRecord *record = nullptr)
{
    // The SQL text is its own cache key, so statements that differ in table or column list are
    // kept apart.
    QSqlQuery *query = statements().find(db, sql);
    if (!query)
        query = statements().prepare(db, sql, sql);
    // The cache gave no query, so the statement is prepared again on a throwaway one, just to get
    // an error text for the log.
    if (!query) {
        QSqlQuery failed(db);
        failed.prepare(sql);
        logPrintDataFailure(sql, failed.lastError());
        return false;
    }
    // Binding by position overwrites the values that the last use of this cached statement left
    // behind.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        logPrintDataFailure(sql, query->lastError());
        query->finish();
        return false;
    }
    // Read before the rows, so the caller gets the column names even for an empty result.
    const QSqlRecord columns = query->record();
    if (record)
        *record = columns;
    const int count = columns.count();
    while (query->next()) {
        QList<QVariant> row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << query->value(i);
        // Rows are appended and the list is not cleared first, so callers pass an empty one.
        rows << row;
    }
    // The query lives on in the cache: finish() lets go of its result and leaves it prepared for
    // the next label.
    query->finish();
    return true;
}

// A column list of plain names separated by commas, nothing else.
bool isColumnList(const QString &columns)
{
    // "seq_id,waybill_no" passes; "seq_id, waybill_no" fails on the blank, and an empty list, a
    // star or a function call fails as well.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(,[A-Za-z_][A-Za-z0-9_]*)*$"));
    return pattern.match(columns).hasMatch();
}

} // namespace

// An exact, case-sensitive match. The order reads below rely on it before they put the name into
// SQL, so a table added here needs the columns seq_id and waybill_no.
bool DatabaseOperator::isPrintOrderTable(const QString &table)
{
    return table == QLatin1String("order_waybill") || table == QLatin1String("scan_order_waybill")
           || table == QLatin1String("grab_order_waybill")
           || table == QLatin1String("tb_child_print");
}

// Needs exactly one row. For no row, several rows, an unknown table or a failed query the result
// is false and row stays as it was.
bool DatabaseOperator::loadPrintOrder(const QString &table, int seqId, PrintOrderRow &row)
{
    if (!isPrintOrderTable(table))
        return false;
    Rows rows;
    QSqlRecord record;
    if (!runRows(userDatabase(), QStringLiteral("select * from %1 where seq_id = ?").arg(table),
                 {seqId}, rows, &record)
        || rows.size() != 1)
        return false;
    // Maps a column name to its index in row.values, so cells can be found by name although select
    // * fixes no order: if seq_id is the first column, its name maps to 0.
    auto columns = QSharedPointer<QHash<QString, int>>::create();
    columns->reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        columns->insert(record.fieldName(i), i);
    row.values = rows.first();
    row.columns = columns;
    return true;
}

// The result says whether the query ran, and found says whether the type has a row. An unknown
// type therefore gives true, with found set to false and both texts empty.
bool DatabaseOperator::loadPrintBusiness(int expressType, QString &businessName, QString &printText,
                                         bool *found)
{
    businessName.clear();
    printText.clear();
    if (found)
        *found = false;
    Rows rows;
    // prd_id is compared with the number as text, so type 1 is bound as "1".
    if (!runRows(systemDatabase(),
                 QStringLiteral(
                     "SELECT business_name,print_txt FROM express_business_table WHERE prd_id = ?"),
                 {QString::number(expressType)}, rows))
        return false;
    if (!rows.isEmpty()) {
        if (found)
            *found = true;
        businessName = rows.first().value(0).toString();
        printText = rows.first().value(1).toString();
    }
    return true;
}

// Gives the cells in the table's own column order. An empty list covers a failed query, no row and
// more than one row.
QVariantList DatabaseOperator::loadRouteLabel(const QString &waybillNo)
{
    Rows rows;
    if (!runRows(userDatabase(),
                 QStringLiteral("select * from order_waybill_route where waybillNo = ?"),
                 {waybillNo}, rows)
        || rows.size() != 1)
        return {};
    return rows.first();
}

// A refused name, a failed query and an order that does not exist all give an empty list.
DatabaseOperator::Rows DatabaseOperator::printOrderColumns(const QString &table,
                                                           const QString &columns, int seqId)
{
    Rows rows;
    if (isPrintOrderTable(table) && isColumnList(columns))
        runRows(userDatabase(),
                QStringLiteral("select %1 from %2 where seq_id = ?").arg(columns, table), {seqId},
                rows);
    return rows;
}

// Nothing here limits the result to one row: a waybill number shared by two orders gives both.
DatabaseOperator::Rows DatabaseOperator::printOrderColumns(const QString &table,
                                                           const QString &columns,
                                                           const QString &waybillNo)
{
    Rows rows;
    if (isPrintOrderTable(table) && isColumnList(columns))
        runRows(userDatabase(),
                QStringLiteral("select %1 from %2 where waybill_no = ?").arg(columns, table),
                {waybillNo}, rows);
    return rows;
}

// Returns -1 for a failed query, a case that loadRouteLabel() does not tell apart from no label.
// count() without an argument counts rows in SQLite, as count(*) does.
int DatabaseOperator::countRouteLabels(const QString &waybillNo)
{
    Rows rows;
    if (!runRows(userDatabase(),
                 QStringLiteral("select count() from order_waybill_route where waybillNo = ?"),
                 {waybillNo}, rows)
        || rows.isEmpty())
        return -1;
    return rows.first().value(0).toInt();
}

// The order is a contract: replaceRouteLabels() binds the cells of a row by position against this
// list, so moving or adding a name changes what callers must supply.
QStringList DatabaseOperator::routeLabelColumns()
{
    static const QStringList columns = {QStringLiteral("waybillNo"),
                                        QStringLiteral("sourceTransferCode"),
                                        QStringLiteral("sourceCityCode"),
                                        QStringLiteral("sourceDeptCode"),
                                        QStringLiteral("sourceTeamCode"),
                                        QStringLiteral("destCityCode"),
                                        QStringLiteral("destDeptCode"),
                                        QStringLiteral("destDeptCodeMapping"),
                                        QStringLiteral("destTeamCode"),
                                        QStringLiteral("destTeamCodeMapping"),
                                        QStringLiteral("destTransferCode"),
                                        QStringLiteral("destRouteLabel"),
                                        QStringLiteral("proName"),
                                        QStringLiteral("cargoTypeCode"),
                                        QStringLiteral("limitTypeCode"),
                                        QStringLiteral("expressTypeCode"),
                                        QStringLiteral("codingMapping"),
                                        QStringLiteral("codingMappingOut"),
                                        QStringLiteral("xbFlag"),
                                        QStringLiteral("printFlag"),
                                        QStringLiteral("twoDimensionCode"),
                                        QStringLiteral("proCode"),
                                        QStringLiteral("printIcon"),
                                        QStringLiteral("abFlag"),
                                        QStringLiteral("destRawTeamCode"),
                                        QStringLiteral("sendAreaCode"),
                                        QStringLiteral("destinationStationCode"),
                                        QStringLiteral("checkCode"),
                                        QStringLiteral("proIcon"),
                                        QStringLiteral("fileIcon"),
                                        QStringLiteral("fbaIcon"),
                                        QStringLiteral("icsmIcon"),
                                        QStringLiteral("destDeptVirtualCode")};
    return columns;
}

// All rows go in one transaction, and an empty list succeeds without opening one.
bool DatabaseOperator::replaceRouteLabels(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return true;
    const QStringList columns = routeLabelColumns();
    QStringList marks;
    // One mark per column keeps names and marks equal in number when the list grows.
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("replace into order_waybill_route (%1) values (%2)")
                            .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(sql)) {
            logPrintDataFailure(sql, query.lastError());
            return false;
        }
        for (const QStringList &row : rows) {
            // The list has 33 columns, so a row of 32 cells would leave the last mark without a
            // value of its own. Such a row fails the whole batch.
            if (row.size() != columns.size())
                return false;
            // Qt binds a null QString as SQL NULL, so a null cell is turned into empty text first.
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i).isNull() ? QString(QLatin1String("")) : row.at(i));
            if (!query.exec()) {
                logPrintDataFailure(sql, query.lastError());
                return false;
            }
        }
        return true;
    });
}
