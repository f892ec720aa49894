// The sender and receiver address-book pages: paged lists, counts, check
// marks, deletions and the upload write-back on user_address.

#include "DatabaseOperator.h"

#include "ReadLimit.h"
#include "SlicedWrite.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Used in two ways: spliced into the select of addressBookRows and cut at its commas by
// addressBookColumns. Every entry therefore has to stay a bare column name, since an expression
// with a comma inside would fall apart there. Readers that fetch by position depend on the order
// too.
const QString kPageColumns = QStringLiteral(
    "is_select,addresser_name,compant,mobile,street_info,country_name, email, post_code, serial_code, "
    "id_type, id_number, remark,seq_id,is_default");

// The names returned here go into the SQL text unbound, so they must remain literals. A field
// outside the known ones gives an empty list, and addressBookWhere then adds no search condition.
QStringList searchColumns(int field)
{
    switch (field) {
    case DatabaseOperator::AddressBookFilter::AllFields:
        return {QStringLiteral("addresser_name"), QStringLiteral("phone"),
                QStringLiteral("compant"),        QStringLiteral("street_info"),
                QStringLiteral("remark"),         QStringLiteral("post_code"),
                QStringLiteral("serial_code"),    QStringLiteral("id_number")};
    case DatabaseOperator::AddressBookFilter::NameField:
        return {QStringLiteral("addresser_name")};
    case DatabaseOperator::AddressBookFilter::CompanyField:
        return {QStringLiteral("compant")};
    case DatabaseOperator::AddressBookFilter::PhoneField:
        return {QStringLiteral("phone")};
    case DatabaseOperator::AddressBookFilter::StreetField:
        return {QStringLiteral("street_info")};
    default:
        return {};
    }
}

// The condition of the rows a filter shows, with its values appended.
QString addressBookWhere(const DatabaseOperator::AddressBookFilter &filter, QVariantList &values)
{
    // Placeholders are positional, so each piece of text that adds a question mark must append its
    // value at the same moment. A null is_enable or operate_type makes its comparison null, which
    // leaves the row out.
    QString sql = QStringLiteral(" where is_enable = 1 and address_type = ? and operate_type<3");
    values << filter.addressType;
    if (!filter.keyword.isEmpty()) {
        QStringList terms;
        for (const QString &column : searchColumns(filter.field)) {
            terms << column + QStringLiteral(" like ? escape '\\'");
            // One value per column: a search over AllFields binds the same pattern eight times, a
            // search by name once.
            values << likePattern(filter.keyword);
        }
        // An unknown field leaves no terms, and an empty pair of brackets would be a syntax error.
        // The brackets are needed because "and" binds tighter than "or"; without them a match in a
        // later column would bypass the address type and the conditions around it.
        if (!terms.isEmpty())
            sql += QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    // Whatever is added here narrows the search further. An account value without a case of its
    // own adds nothing, just as AnyAccount does.
    switch (filter.account) {
    case DatabaseOperator::AddressBookFilter::AnyAccount:
        break;
    case DatabaseOperator::AddressBookFilter::OwnRows:
        // Null and the empty text both count as unset, and both columns must be unset for the row
        // to match.
        sql += QStringLiteral(" and (order_user_id is null or order_user_id = '')"
                              " and (dept_relate_code is null or dept_relate_code = '')");
        break;
    case DatabaseOperator::AddressBookFilter::OrderUser:
        sql += QStringLiteral(" and order_user_id = ?");
        values << boundText(filter.accountValue);
        break;
    case DatabaseOperator::AddressBookFilter::Department:
        sql += QStringLiteral(" and dept_relate_code = ?");
        values << boundText(filter.accountValue);
        break;
    }
    return sql;
}

QString orderClause(const DatabaseOperator::AddressBookOrder &order)
{
    // A column name cannot be bound as a value, so only an exact entry of addressBookColumns gets
    // into the text. Anything else gives an empty clause, and the caller decides what that means.
    if (!DatabaseOperator::addressBookColumns().contains(order.column))
        return QString();
    // The trailing seq_id settles ties: column "mobile" descending becomes "order by mobile DESC,
    // seq_id". Without it, rows with equal values could change places between two reads and show
    // up on two pages or on none.
    return QStringLiteral(" order by ") + order.column
           + (order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))
           + QStringLiteral(", seq_id");
}

void logAddressBookFailure(const QSqlQuery &query, const QString &sql)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("] ")
                   + query.lastError().text());
}

// The order of a list's rows: the checked first, or the column of a header
// click; the entries' own order (seq_id) within.
QString listOrder(const DatabaseOperator::AddressBookOrder &order, bool checkedFirst)
{
    // This takes precedence over a header click, whose column is then ignored. Descending order
    // puts 1 before 0, and SQLite places null marks last.
    if (checkedFirst)
        return QStringLiteral(" order by is_select DESC, seq_id");
    const QString clause = orderClause(order);
    // A list always gets an order, even for an unknown column, because limit and offset only cut
    // stable pages from ordered rows.
    return clause.isEmpty() ? QStringLiteral(" order by seq_id") : clause;
}

// How a read under a ReadLimit ended; a failure that the limit did not cause
// is logged, and what the read gave is dropped unless it is done.
template <typename Result>
DatabaseOperator::BookRead readOutcome(bool ok, const ReadLimit &guard, const QSqlQuery &query,
                                       const QString &sql, Result &result)
{
    if (ok)
        return DatabaseOperator::BookRead::Done;
    // Clearing comes before the cause is examined, so a stopped read and a failed one both leave
    // an empty result rather than a part that looks complete.
    result = Result();
    // A statement ended by the limit also comes back as a query error, so the guard has to be
    // asked before anything is logged as a failure.
    if (guard.reached())
        return DatabaseOperator::BookRead::Stopped;
    logAddressBookFailure(query, sql);
    return DatabaseOperator::BookRead::Failed;
}

// The statement that sets the marks of the rows a filter shows; with
// sliced, for the rowids [?, ?) only (bound after values). Ticking writes the
// rows not yet ticked; unticking goes along the index of the ticked entries,
// so a large book with a few ticks costs those rows only.
QString markStatement(const DatabaseOperator::AddressBookFilter &filter, bool selected,
                      bool sliced, QVariantList &values)
{
    // The new mark is the first placeholder of the statement, ahead of those in the where clause,
    // so it must be appended before addressBookWhere adds its own values.
    values << (selected ? 1 : 0);
    // With "indexed by" SQLite refuses the statement if the index does not exist or cannot be used
    // for it, instead of quietly scanning the table. The index name and the is_select condition
    // added below must therefore be changed together with the schema.
    QString sql = selected ? QStringLiteral("update user_address set is_select = ?")
                           : QStringLiteral("update user_address indexed by "
                                            "address_book_select_index set is_select = ?");
    sql += addressBookWhere(filter, values);
    // A null mark counts as not ticked. Compared directly with 1 it would yield null, and ticking
    // would skip the row. Leaving out rows already in the wanted state also makes a repeated run
    // cheap.
    sql += selected ? QStringLiteral(" and ifnull(is_select, 0) <> 1")
                    : QStringLiteral(" and is_select = 1");
    if (sliced)
        sql += QStringLiteral(" and rowid >= ? and rowid < ?");
    return sql;
}

// Bound values of one "in (...)" list of seq_ids.
constexpr int kIdsPerStatement = 500;

// Builds one placeholder per id; n ids take n marks and n - 1 commas, so the reserved 2n
// characters suffice.
QString deleteStatement(int ids, bool checkedUnsynced)
{
    QString marks;
    marks.reserve(ids * 2);
    for (int i = 0; i < ids; ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    // The extra condition is tested by the delete itself, not when the ids were gathered. A row
    // that has since been unticked or has received a user_id is thus left in place.
    return QStringLiteral("delete from user_address where seq_id in (") + marks + QLatin1Char(')')
           + (checkedUnsynced
                  ? QStringLiteral(" and is_select = 1 and (user_id is null or user_id = '')")
                  : QString());
}

// Deletes the rows of ids [from, to); false (with *failed the statement) when
// a statement fails.
bool deleteIdRange(const QSqlDatabase &db, const QVector<int> &ids, qint64 from, qint64 to,
                   bool checkedUnsynced, QString *failed)
{
    // Kept across the loop so that full batches share one prepared statement. With 1200 ids the
    // batches are 500, 500 and 200: this query is prepared once and run twice, and the last batch
    // gets a statement of its own size.
    QSqlQuery full(db);
    const QString fullSql = deleteStatement(kIdsPerStatement, checkedUnsynced);
    bool prepared = false;
    // No transaction is opened here. Earlier batches are undone after a failure only if the caller
    // has wrapped the call in one.
    for (qint64 at = from; at < to; at += kIdsPerStatement) {
        const int n = int(std::min<qint64>(kIdsPerStatement, to - at));
        QSqlQuery rest(db);
        QSqlQuery &query = n == kIdsPerStatement ? full : rest;
        const QString sql = n == kIdsPerStatement ? fullSql : deleteStatement(n, checkedUnsynced);
        // A shorter batch always needs preparing, as its number of placeholders differs; a full
        // one only the first time.
        const bool needsPrepare = n != kIdsPerStatement || !prepared;
        if (needsPrepare && !query.prepare(sql)) {
            *failed = sql;
            return false;
        }
        prepared = prepared || n == kIdsPerStatement;
        // Positional binding starts again at the first placeholder after each exec, so a reused
        // statement takes the new ids in place of the old ones.
        for (qint64 i = at; i < at + n; ++i)
            query.addBindValue(ids.at(int(i)));
        if (!query.exec()) {
            *failed = sql;
            return false;
        }
        // Resets the statement so that it is not left active when the next batch binds or the
        // surrounding transaction ends.
        query.finish();
    }
    return true;
}

} // namespace

// Doubles as the list of columns that may be sorted by: orderClause accepts nothing that is not in
// it.
const QStringList &DatabaseOperator::addressBookColumns()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList columns = [] {
        QStringList list;
        // Some commas in the constant are followed by a space; untrimmed, " email" would never
        // equal the column "email".
        for (const QString &column : kPageColumns.split(QLatin1Char(',')))
            list << column.trimmed();
        return list;
    }();
    return columns;
}

// Fetches just the seq_ids of one page under the limit; addressBookRows then loads the contents
// for those ids. Both need the same order and checkedFirst, or the rows will not appear in the
// sequence the ids were chosen in.
DatabaseOperator::BookRead DatabaseOperator::addressBookPageIds(const AddressBookFilter &filter,
                                                                const AddressBookOrder &order,
                                                                int page, bool checkedFirst,
                                                                QVector<int> &ids,
                                                                const BookReadLimit &limit)
{
    ids.clear();
    QVariantList values;
    QString sql = QStringLiteral("select seq_id from user_address") + addressBookWhere(filter, values);
    sql += listOrder(order, checkedFirst) + QStringLiteral(" limit ? offset ?;");
    // Pages count from 0 and hold 20 rows: page 3 skips 60. A negative page is read as the first.
    values << 20 << std::max(0, page) * 20;
    const QSqlDatabase db = userDatabase();
    // Must exist before the statement runs, and is declared before the query so that the query is
    // destroyed first.
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = runBound(query, sql, values);
    while (ok && query.next())
        ids.append(query.value(0).toInt());
    // next() returns false at the end of the rows and on an error alike. Without this check a read
    // cut off halfway would pass for a short last page.
    ok = ok && !query.lastError().isValid();
    // Written whatever the outcome, so the caller can also learn what a stopped read cost. The
    // pointer may be null.
    if (limit.steps)
        *limit.steps = guard.steps();
    return readOutcome(ok, guard, query, sql, ids);
}

// Repeats the ordering because "in (...)" does not return rows in the sequence of its list. The
// filter is not applied again: a row changed since the ids were read still appears, while a
// deleted one is simply absent.
QSqlQuery DatabaseOperator::addressBookRows(const QVector<int> &ids, const AddressBookOrder &order,
                                            bool checkedFirst)
{
    QVariantList values;
    QStringList marks;
    for (int id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    const QString sql = QStringLiteral("select ") + kPageColumns
                        + QStringLiteral(" from user_address where seq_id in (")
                        + marks.join(QLatin1Char(',')) + QLatin1Char(')')
                        + listOrder(order, checkedFirst) + QLatin1Char(';');
    QSqlQuery query(userDatabase());
    // The caller receives the open query and may move backwards in it, which a forward-only result
    // does not allow.
    query.setForwardOnly(false);
    if (!runBound(query, sql, values))
        logAddressBookFailure(query, sql);
    return query;
}

DatabaseOperator::BookRead DatabaseOperator::addressBookCounts(const AddressBookFilter &filter,
                                                               bool withDefault,
                                                               AddressBookCounts &counts,
                                                               const BookReadLimit &limit)
{
    counts = AddressBookCounts();
    // Without a search the counted rows are the whole book, default included.
    const bool defaultInPass = withDefault && !filter.isActive();
    QVariantList values;
    // The comparisons yield 1, 0 or null, so total() counts the ticks: marks 1, 0, null, 1 give 2.
    // Unlike sum(), total() returns 0 rather than null when no row matches.
    const QString sql =
        QStringLiteral("select count(*), total(is_select = 1), max(is_default = 1) from user_address")
        + addressBookWhere(filter, values);
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = runBound(query, sql, values) && query.next();
    if (ok) {
        counts.total = query.value(0).toInt();
        counts.selected = query.value(1).toInt();
        // Under a search the maximum covers only the matching rows, so it is ignored here and the
        // lookup below supplies the answer.
        counts.anyDefault = defaultInPass && query.value(2).toInt() == 1;
    }
    BookRead outcome = readOutcome(ok, guard, query, sql, counts);
    if (outcome == BookRead::Done && withDefault && !defaultInPass) {
        // Asks about the whole book of this address type, without keyword or account, and stops at
        // the first hit. It runs under the same guard, so both statements draw on one allowance of
        // steps; if the lookup is stopped, the totals already read are dropped as well.
        const QString first = QStringLiteral(
            "select 1 from user_address where address_type = ? and is_default = 1 and "
            "is_enable = 1 and operate_type<3 limit 1;");
        QSqlQuery lookup(db);
        lookup.setForwardOnly(true);
        ok = runBound(lookup, first, {filter.addressType});
        // No row found is a valid answer meaning no default, which is why the error is checked
        // separately.
        counts.anyDefault = ok && lookup.next();
        ok = ok && !lookup.lastError().isValid();
        outcome = readOutcome(ok, guard, lookup, first, counts);
    }
    if (limit.steps)
        *limit.steps = guard.steps();
    return outcome;
}

// Walks the list in display order and counts up to the default entry, so the position starts at 1:
// a default in the third row gives 3. If no row is marked, the result is the number of rows, which
// is 0 for an empty book.
DatabaseOperator::BookRead DatabaseOperator::defaultAddressPosition(int addressType,
                                                                    const AddressBookOrder &order,
                                                                    int *position,
                                                                    const BookReadLimit &limit)
{
    *position = 0;
    QVariantList values;
    AddressBookFilter all;
    all.addressType = addressType;
    const QString sql = QStringLiteral("select is_default from user_address")
                        + addressBookWhere(all, values) + orderClause(order) + QLatin1Char(';');
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = runBound(query, sql, values);
    int count = 0;
    while (ok && query.next()) {
        ++count;
        if (query.value(0).toBool())
            break;
    }
    ok = ok && !query.lastError().isValid();
    if (limit.steps)
        *limit.steps = guard.steps();
    // A stopped or failed walk resets the count, so the position is assigned only after this call
    // and is then 0.
    const BookRead outcome = readOutcome(ok, guard, query, sql, count);
    *position = count;
    return outcome;
}

bool DatabaseOperator::setAddressSelected(int seqId, bool selected)
{
    return execLogged(QStringLiteral("update user_address set is_select = ? where seq_id = ?;"),
                      {selected ? 1 : 0, seqId});
}

// Reports a stop and a failure alike as false; the overload with a limit tells them apart.
bool DatabaseOperator::setAddressBookSelected(const AddressBookFilter &filter, bool selected)
{
    return setAddressBookSelected(filter, selected, BookReadLimit()) == BookRead::Done;
}

DatabaseOperator::BookRead DatabaseOperator::setAddressBookSelected(const AddressBookFilter &filter,
                                                                    bool selected,
                                                                    const BookReadLimit &limit)
{
    QVariantList values;
    const QString sql = markStatement(filter, selected, false, values);
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    // A statement the limit ends is rolled back whole.
    const bool ok = runBound(query, sql, values);
    if (limit.steps)
        *limit.steps = guard.steps();
    // An update returns no rows, but readOutcome needs something to clear.
    bool none = false;
    return readOutcome(ok, guard, query, sql, none);
}

// Works through the rowids in ranges that are committed one by one. Marks from finished slices
// therefore remain after a stop or failure, unlike in setAddressBookSelected. Running it again is
// harmless, since rows already in the wanted state are skipped.
bool DatabaseOperator::setAddressBookSelectedInSlices(const AddressBookFilter &filter,
                                                      bool selected,
                                                      const BookProgress &progress)
{
    QVariantList values;
    const QString sql = markStatement(filter, selected, true, values);
    const QSqlDatabase db = userDatabase();
    // The rows stored now; those added meanwhile lie beyond the last rowid.
    qint64 first = 0;
    qint64 end = 0;
    {
        // Confined to its own block so that this read is closed before the slices start writing.
        QSqlQuery bounds(db);
        bounds.setForwardOnly(true);
        const QString span = QStringLiteral("select min(rowid), max(rowid) from user_address");
        if (!bounds.exec(span) || !bounds.next()) {
            logAddressBookFailure(bounds, span);
            return false;
        }
        // min and max over an empty table still return one row, holding nulls, so next() alone
        // does not reveal that there is nothing to do.
        if (bounds.value(0).isNull())
            return true; // no rows
        first = bounds.value(0).toLongLong();
        // The end is exclusive: rowids 5 to 9 give first 5 and end 10.
        end = bounds.value(1).toLongLong() + 1;
    }
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        logAddressBookFailure(query, sql);
        return false;
    }
    // Has to stay in scope until runRange has returned.
    const SlicedWrite::RelaxedSync relaxed(db);
    // Progress is reported relative to the first rowid: for the range 5 to 10, a slice ending at 8
    // reports 3 of 5. Gaps between rowids count too, so these are not numbers of rows.
    const SlicedWrite::Outcome outcome = SlicedWrite::runRange(
        db, first, end,
        [&](qint64 from, qint64 to) {
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            // The two bounds follow the values of the filter. With just the mark and the address
            // type bound at 0 and 1, they go to 2 and 3.
            query.bindValue(values.size(), from);
            query.bindValue(values.size() + 1, to);
            if (!query.exec()) {
                logAddressBookFailure(query, sql);
                return false;
            }
            query.finish();
            return true;
        },
        // Told once the slice is committed.
        [&](qint64 to) { return !progress || progress(to - first, end - first); });
    return outcome == SlicedWrite::Outcome::Done;
}

QVector<int> DatabaseOperator::checkedAddressIds(const AddressBookFilter &filter)
{
    QVariantList values;
    // The tick condition can simply be appended because addressBookWhere brackets its
    // alternatives.
    const QString sql = QStringLiteral("select seq_id from user_address")
                        + addressBookWhere(filter, values)
                        + QStringLiteral(" and is_select = 1 order by seq_id;");
    QVector<int> ids;
    for (const QList<QVariant> &row : query(sql, values, false))
        ids.append(row.value(0).toInt());
    return ids;
}

DatabaseOperator::BookRead DatabaseOperator::checkedAddresses(const AddressBookFilter &filter,
                                                              QVector<CheckedAddress> &rows,
                                                              const BookReadLimit &limit)
{
    rows.clear();
    QVariantList values;
    const QString sql = QStringLiteral("select seq_id, user_id, order_user_id from user_address")
                        + addressBookWhere(filter, values)
                        + QStringLiteral(" and is_select = 1 order by seq_id;");
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = runBound(query, sql, values);
    // Null owners become empty strings, so callers need to test only for empty.
    while (ok && query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    ok = ok && !query.lastError().isValid();
    if (limit.steps)
        *limit.steps = guard.steps();
    return readOutcome(ok, guard, query, sql, rows);
}

bool DatabaseOperator::addressOwner(int seqId, QString &userId, QString &orderUserId)
{
    const Rows rows =
        query(QStringLiteral("select user_id,order_user_id from user_address where seq_id = ?;"),
              {seqId}, false);
    // The output strings keep their previous contents when the entry does not exist.
    if (rows.isEmpty())
        return false;
    userId = rows.first().value(0).toString();
    orderUserId = rows.first().value(1).toString();
    return true;
}

// All batches share one transaction, so either every matching id is gone or none is.
// deleteAddressesInSlices gives that up in exchange for progress between slices.
DatabaseOperator::BookRead DatabaseOperator::deleteAddresses(const QVector<int> &seqIds,
                                                             bool checkedUnsynced,
                                                             const BookReadLimit &limit)
{
    // Returns before a guard exists, so the step count of the limit is left as it was.
    if (seqIds.isEmpty())
        return BookRead::Done;
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QString failed;
    // A statement the limit ends rolls the whole transaction back.
    const bool ok = inTransaction(
        db, [&] { return deleteIdRange(db, seqIds, 0, seqIds.size(), checkedUnsynced, &failed); });
    if (limit.steps)
        *limit.steps = guard.steps();
    if (ok)
        return BookRead::Done;
    if (guard.reached())
        return BookRead::Stopped;
    // The statement text is filled in by deleteIdRange, so it is empty if the failure lay outside
    // the deletes.
    CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
               QStringLiteral("数据库操作失败，SQL[") + failed + QStringLiteral("]"));
    return BookRead::Failed;
}

bool DatabaseOperator::deleteAddressesInSlices(const QVector<int> &seqIds, bool checkedUnsynced,
                                               const BookProgress &progress)
{
    if (seqIds.isEmpty())
        return true;
    // A copy, because sorting must not disturb the caller's list.
    QVector<int> ids = seqIds;
    // In rowid order: neighbours share their pages.
    std::sort(ids.begin(), ids.end());
    // unique() removes only neighbours that are equal, so the sort has to come first. The ids 7,
    // 3, 7 become 3, 7, and progress is then counted out of 2.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const QSqlDatabase db = userDatabase();
    const SlicedWrite::RelaxedSync relaxed(db);
    QString failed;
    const SlicedWrite::Outcome outcome = SlicedWrite::runRange(
        db, 0, ids.size(),
        [&](qint64 from, qint64 to) {
            return deleteIdRange(db, ids, from, to, checkedUnsynced, &failed);
        },
        [&](qint64 to) { return !progress || progress(to, ids.size()); }, 256, 1, 4096);
    // A run that ended without failing is not logged, though it still returns false unless it is
    // done.
    if (outcome == SlicedWrite::Outcome::Failed)
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                   QStringLiteral("数据库操作失败，SQL[") + failed + QStringLiteral("]"));
    return outcome == SlicedWrite::Outcome::Done;
}

DatabaseOperator::BookRead DatabaseOperator::addressExportRows(const AddressBookFilter &filter,
                                                               QList<QVariantList> &rows,
                                                               const BookReadLimit &limit)
{
    rows.clear();
    const QString columns = QStringLiteral(
        "select addresser_name,compant,mobile,country_name,street_info,remark,phone,email,"
        "post_code,serial_code,id_type,id_number from user_address");
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The checked rows of the list; none checked: the whole book.
    QVariantList values;
    // The first pass takes the ticked rows within the filter. The statement is kept in a variable
    // because the second pass replaces it, and a failure must be logged with the one that ran.
    QString sql = columns + addressBookWhere(filter, values)
                  + QStringLiteral(" and is_select = 1 order by seq_id;");
    bool ok = runBound(query, sql, values);
    for (int pass = 0; pass < 2 && ok; ++pass) {
        while (query.next()) {
            QVariantList row;
            // The 12 matches the columns selected above, and callers receive them in that order; a
            // new column means changing both numbers here as well.
            row.reserve(12);
            for (int i = 0; i < 12; ++i)
                row << query.value(i);
            rows << row;
        }
        ok = !query.lastError().isValid();
        // Three ticked rows end the loop after the first pass. With none, the second pass runs
        // with the address type as its sole condition. An error never leads to the second pass, so
        // a broken read is not mistaken for an empty selection.
        if (!ok || pass == 1 || !rows.isEmpty())
            break;
        // Closes the first result before the same query object is given another statement.
        query.finish();
        sql = columns + QStringLiteral(" where address_type = ? order by seq_id;");
        ok = runBound(query, sql, {filter.addressType});
    }
    if (limit.steps)
        *limit.steps = guard.steps();
    return readOutcome(ok, guard, query, sql, rows);
}

bool DatabaseOperator::requeueUnsentAddressEdits()
{
    return requeueUnsentAddressEdits(BookReadLimit()) == BookRead::Done;
}

// Turns operate_type 2 into 1 for entries without a user_id, which brings them under the condition
// that pendingUploadCount and pendingUploadAddresses select by. Entries with a user_id keep their
// 2.
DatabaseOperator::BookRead DatabaseOperator::requeueUnsentAddressEdits(const BookReadLimit &limit)
{
    const QString sql = QStringLiteral(
        "update user_address set operate_type = 1 where operate_type = 2 and "
        "(user_id is null or user_id = '');");
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    const bool ok = query.exec(sql);
    if (limit.steps)
        *limit.steps = guard.steps();
    bool none = false;
    return readOutcome(ok, guard, query, sql, none);
}

// All four values must match exactly. is_enable and operate_type are not tested, so the result can
// include entries that the pages do not show.
QVector<int> DatabaseOperator::findAddressDuplicates(const QString &name, const QString &phone,
                                                     const QString &street, int addressType)
{
    QVector<int> ids;
    const Rows rows = query(
        QStringLiteral("select seq_id from user_address where addresser_name = ? and phone = ? "
                       "and street_info = ? and address_type = ?;"),
        {boundText(name), boundText(phone), boundText(street), addressType}, false);
    for (const QList<QVariant> &row : rows)
        ids.append(row.value(0).toInt());
    return ids;
}

int DatabaseOperator::pendingUploadCount(int addressType, int afterSeqId)
{
    QSqlQuery query(userDatabase());
    query.setForwardOnly(true);
    // These conditions must stay equal to those of pendingUploadAddresses, or the count will
    // disagree with the entries handed out.
    const QString sql = QStringLiteral(
        "select count(*) from user_address where address_type = ? and seq_id > ? and "
        "operate_type = 1 and (user_id is null or user_id = '') and "
        "seq_id not in (select seq_id from user_address_sent);");
    if (!runBound(query, sql, {addressType, afterSeqId}) || !query.next()) {
        logAddressBookFailure(query, sql);
        // Sets a failed count apart from 0, which means that nothing is waiting.
        return -1;
    }
    return query.value(0).toInt();
}

// Reads in portions by key instead of offset: the caller passes the last seq_id it received. With
// entries 4, 7 and 9 and a limit of 2, starting after 0 gives 4 and 7, and starting after 7 gives
// 9. Entries that leave the queue in between do not shift the next portion.
QList<sAddressInfo> DatabaseOperator::pendingUploadAddresses(int addressType, int afterSeqId,
                                                             int limit)
{
    QList<sAddressInfo> out;
    QSqlQuery query(userDatabase());
    query.setForwardOnly(true);
    // Along address_book_upload_index (its condition repeated word for word)
    // from afterSeqId on: the walk stops at the limit. An entry a page took
    // without an answer (user_address_sent) waits for the synchronisation.
    const QString sql = QStringLiteral(
        "select seq_id,user_id,addresser_name,compant,phone,mobile,street_info,remark,is_default,operate_type,"
        "address_type, country_name, email, post_code,serial_code,id_type,id_number from user_address "
        "indexed by address_book_upload_index where address_type = ? and seq_id > ? and "
        "operate_type = 1 AND (user_id IS NULL OR user_id = '') and "
        "seq_id not in (select seq_id from user_address_sent) order by seq_id limit ?;");
    // SQLite takes a negative limit as none, so 0 or less asks for all remaining entries.
    if (!runBound(query, sql, {addressType, afterSeqId, limit > 0 ? limit : -1})) {
        logAddressBookFailure(query, sql);
        return out;
    }
    while (query.next()) {
        sAddressInfo info;
        // Fields are read by position, so this block must follow the column order of the select
        // above.
        info.seq_id = query.value(0).toInt();
        info.user_id = query.value(1).toString();
        info.addresser_name = query.value(2).toString();
        info.compant = query.value(3).toString();
        info.phone = query.value(4).toString();
        info.mobile = query.value(5).toString();
        info.street_info = query.value(6).toString();
        // The same text fills both fields; the select has no separate address column.
        info.address = info.street_info;
        info.remark = query.value(7).toString();
        info.is_default = query.value(8).toBool();
        info.operate_type = query.value(9).toInt();
        info.address_type = query.value(10).toInt();
        info.country_name = query.value(11).toString();
        info.email = query.value(12).toString();
        info.post_code = query.value(13).toString();
        info.serial_code = query.value(14).toString();
        info.id_type = query.value(15).toString();
        info.id_number = query.value(16).toString();
        // The select supplies no values for these three, so they are handed on empty.
        info.province_name.clear();
        info.city_name.clear();
        info.district_name.clear();
        out.append(info);
    }
    return out;
}

