// Address-book pickers: paged and searched lists of user_address and the
// receivers' is_select flags.

#include "DatabaseOperator.h"

#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Builds and runs the SQL behind the address pickers: a page of user_address rows, the count that
// goes with it, and the writes that set is_select on receivers. A typed filter passes through
// searchCondition() and pickerWhere(), and the page, the count and the bulk update share that
// where text, so they act on the same rows. Column names come from fixed lists, while keywords and
// flags are bound in the order of their ? marks.
const QString kSenderColumns = QStringLiteral(
    "addresser_name,compant,mobile,street_info,country_name,email,post_code,remark,serial_code");
const QString kReceiverColumns = QStringLiteral(
    "is_select, seq_id, addresser_name,compant,mobile,street_info,country_name,email,post_code,"
    "remark,serial_code,id_type,id_number");

// The columns of the all-columns search, in the order they are tried. It
// covers phone (not mobile, which the table shows) and id_number, which the
// table does not show.
const QStringList kAllFieldColumns = {
    QStringLiteral("pinyin"),      QStringLiteral("addresser_name"), QStringLiteral("phone"),
    QStringLiteral("compant"),     QStringLiteral("street_info"),    QStringLiteral("email"),
    QStringLiteral("post_code"),   QStringLiteral("country_name"),   QStringLiteral("remark"),
    QStringLiteral("serial_code"), QStringLiteral("id_number")};

// One search condition with its values: "(a like ? escape '\' or ...)".
struct Condition
{
    // Empty means no search, "0" means no row matches, and otherwise it is a bare chain of or
    // terms that pickerWhere() has to wrap.
    QString text;
    // Holds one value for each ? in text, in the same order; callers put their own values before
    // or after them.
    QVariantList values;
};

// Empty text without a search. A field that no picker offers matches nothing
// (its name is never pasted into the statement).
Condition searchCondition(int addressType, const DatabaseOperator::AddressPickFilter &filter)
{
    Condition condition;
    if (!filter.isSearch())
        return condition;
    QStringList columns;
    if (filter.field.isEmpty())
        columns = kAllFieldColumns;
    else if (filter.field == QLatin1String("addresser_name"))
        columns = QStringList{QStringLiteral("pinyin"), QStringLiteral("addresser_name")};
    else if (DatabaseOperator::addressPickFields(addressType).contains(filter.field))
        columns = QStringList{filter.field};
    // columns is still empty when the field is not offered for this address type, such as
    // id_number for senders. The 0 is false in SQL, so the bulk update then changes no row either.
    if (columns.isEmpty()) {
        condition.text = QStringLiteral("0");
        return condition;
    }
    const QString pattern = likePattern(filter.keyword);
    QStringList parts;
    for (const QString &column : columns) {
        // SQLite's like has no escape character unless one is named, so the clause is repeated for
        // each column. The doubled backslash is a single one in the SQL, as escape takes exactly
        // one character.
        parts << column + QStringLiteral(" like ? escape '\\'");
        // The same pattern is bound once per column: eleven times for an all-columns search, twice
        // for a name.
        condition.values << pattern;
    }
    condition.text = parts.join(QStringLiteral(" or "));
    return condition;
}

// The brackets matter because and binds tighter than or: without them, a match in the first column
// would bring in disabled rows and rows of the other address type. A non-zero addressType counts
// as 1.
QString pickerWhere(int addressType, const Condition &condition)
{
    const QString base =
        QStringLiteral("is_enable = 1 and address_type = %1").arg(addressType ? 1 : 0);
    if (condition.text.isEmpty())
        return base;
    return QLatin1Char('(') + condition.text + QStringLiteral(") and ") + base;
}

// Values go to the ? marks by position. A failed prepare and a failed exec both give false, and
// the reason stays in query for lastError().
bool bindAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

void logPickerFailure(const QString &sql, const QSqlQuery &query)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("], 错误信息：")
                   + query.lastError().text());
}

} // namespace

// Runs of blanks inside the typed text shrink to one and outer blanks go, so "  Li   Wei " is
// searched as "Li Wei".
DatabaseOperator::AddressPickFilter DatabaseOperator::addressPickFilter(const QString &field,
                                                                        const QString &typed)
{
    AddressPickFilter filter;
    filter.field = field;
    filter.keyword = typed.trimmed().simplified();
    return filter;
}

// Also serves searchCondition() as the list of names that may enter the SQL, so a name added here
// must be a real column of user_address.
QStringList DatabaseOperator::addressPickFields(int addressType)
{
    QStringList fields{QStringLiteral("addresser_name"), QStringLiteral("compant"),
                       QStringLiteral("mobile"),         QStringLiteral("street_info"),
                       QStringLiteral("country_name"),   QStringLiteral("email"),
                       QStringLiteral("post_code"),      QStringLiteral("remark"),
                       QStringLiteral("serial_code")};
    if (addressType)
        fields << QStringLiteral("id_type") << QStringLiteral("id_number");
    return fields;
}

// A failed query is logged and still returned, so the caller gets a query without rows and no
// separate error value.
QSqlQuery DatabaseOperator::addressPickPage(int addressType, const AddressPickFilter &filter,
                                            int pageIndex)
{
    const Condition condition = searchCondition(addressType, filter);
    const QString sql = QStringLiteral("select %1 from user_address where %2 limit ? offset ?;")
                            .arg(addressType ? kReceiverColumns : kSenderColumns,
                                 pickerWhere(addressType, condition));
    QVariantList values = condition.values;
    // The limit is bound before the offset, after the search values. A negative page index is read
    // as 0; index 2 skips two full pages.
    values << kAddressPickPageSize << qMax(0, pageIndex) * kAddressPickPageSize;
    QSqlQuery query(userDatabase());
    if (!bindAndRun(query, sql, values))
        logPickerFailure(sql, query);
    return query;
}

// Returns -1 when the query fails, which keeps a failure apart from 0 matching rows.
int DatabaseOperator::addressPickCount(int addressType, const AddressPickFilter &filter)
{
    const Condition condition = searchCondition(addressType, filter);
    const QString sql = QStringLiteral("select count(*) from user_address where %1;")
                            .arg(pickerWhere(addressType, condition));
    const Rows rows = runQuery(UserFile, sql, condition.values, true);
    if (rows.isEmpty() || rows.first().isEmpty())
        return -1;
    return rows.first().first().toInt();
}

// Rounds up, so one row more than a full page gives 2 pages. An empty list and the -1 of a failed
// count both give 1.
int DatabaseOperator::addressPickPages(int count)
{
    if (count <= kAddressPickPageSize)
        return 1;
    return (count + kAddressPickPageSize - 1) / kAddressPickPageSize;
}

// A failed query gives 0 here, unlike in addressPickCount(), so the caller cannot tell it from no
// selection.
int DatabaseOperator::selectedReceiverCount()
{
    const Rows rows =
        runQuery(UserFile,
                 QStringLiteral("select count(*) from user_address where is_enable = 1 "
                                "and address_type = 1 and is_select = 1;"),
                 {}, true);
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toInt();
}

// True means that the statements ran, not that a row has this seqId.
bool DatabaseOperator::setReceiverSelected(int seqId, bool selected, bool single)
{
    const QSqlDatabase db = userDatabase();
    const bool ok = inTransaction(db, [&] {
        QSqlQuery query(db);
        // The old choice is cleared before the new one is set; the other way round would clear the
        // new flag too.
        if (single
            && !query.exec(
                QStringLiteral("update user_address set is_select = 0 where is_enable = 1 "
                               "and address_type = 1 and is_select = 1;")))
            return false;
        return bindAndRun(query,
                          QStringLiteral("update user_address set is_select = ? where seq_id = ?"),
                          {selected ? 1 : 0, seqId});
    });
    if (!ok)
        CLIENT_LOG(
            LogLevel::kError, LogModule::kMainWindow,
            QStringLiteral("数据库操作失败， SQL[update user_address set is_select = ? where "
                           "seq_id = ?]"));
    return ok;
}

// Rows outside the filter keep their flags; without a search all enabled receivers change.
bool DatabaseOperator::setReceiversSelected(bool selected, const AddressPickFilter &filter)
{
    const Condition condition = searchCondition(1, filter);
    const QString sql = QStringLiteral("update user_address set is_select = ? where %1")
                            .arg(pickerWhere(1, condition));
    // The flag comes first because its ? stands in the set clause, before those of the search.
    QVariantList values{selected ? 1 : 0};
    values << condition.values;
    const QSqlDatabase db = userDatabase();
    const bool ok = inTransaction(db, [&] {
        QSqlQuery query(db);
        return bindAndRun(query, sql, values);
    });
    if (!ok)
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("]"));
    return ok;
}
