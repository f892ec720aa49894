// The sender and receiver address-book pages: paged lists, counts, check
// marks, deletions and the upload write-back on user_address.

#include "DatabaseOperator.h"

#include "ReadLimit.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kPageColumns = QStringLiteral(
    "is_select,addresser_name,compant,mobile,street_info,country_name, email, post_code, serial_code, "
    "id_type, id_number, remark,seq_id,is_default");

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
    QString sql = QStringLiteral(" where is_enable = 1 and address_type = ? and operate_type<3");
    values << filter.addressType;
    if (!filter.keyword.isEmpty()) {
        QStringList terms;
        for (const QString &column : searchColumns(filter.field)) {
            terms << column + QStringLiteral(" like ? escape '\\'");
            values << likePattern(filter.keyword);
        }
        if (!terms.isEmpty())
            sql += QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    switch (filter.account) {
    case DatabaseOperator::AddressBookFilter::AnyAccount:
        break;
    case DatabaseOperator::AddressBookFilter::OwnRows:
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
    if (!DatabaseOperator::addressBookColumns().contains(order.column))
        return QString();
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
    if (checkedFirst)
        return QStringLiteral(" order by is_select DESC, seq_id");
    const QString clause = orderClause(order);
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
    result = Result();
    if (guard.reached())
        return DatabaseOperator::BookRead::Stopped;
    logAddressBookFailure(query, sql);
    return DatabaseOperator::BookRead::Failed;
}

} // namespace

const QStringList &DatabaseOperator::addressBookColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const QString &column : kPageColumns.split(QLatin1Char(',')))
            list << column.trimmed();
        return list;
    }();
    return columns;
}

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
    values << 20 << std::max(0, page) * 20;
    const QSqlDatabase db = userDatabase();
    ReadLimit guard(db, limit.maxSteps, limit.stop);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = runBound(query, sql, values);
    while (ok && query.next())
        ids.append(query.value(0).toInt());
    ok = ok && !query.lastError().isValid();
    if (limit.steps)
        *limit.steps = guard.steps();
    return readOutcome(ok, guard, query, sql, ids);
}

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
        counts.anyDefault = defaultInPass && query.value(2).toInt() == 1;
    }
    BookRead outcome = readOutcome(ok, guard, query, sql, counts);
    if (outcome == BookRead::Done && withDefault && !defaultInPass) {
        const QString first = QStringLiteral(
            "select 1 from user_address where address_type = ? and is_default = 1 and "
            "is_enable = 1 and operate_type<3 limit 1;");
        QSqlQuery lookup(db);
        lookup.setForwardOnly(true);
        ok = runBound(lookup, first, {filter.addressType});
        counts.anyDefault = ok && lookup.next();
        ok = ok && !lookup.lastError().isValid();
        outcome = readOutcome(ok, guard, lookup, first, counts);
    }
    if (limit.steps)
        *limit.steps = guard.steps();
    return outcome;
}

int DatabaseOperator::defaultAddressPosition(int addressType, const AddressBookOrder &order)
{
    QVariantList values;
    AddressBookFilter all;
    all.addressType = addressType;
    const QString sql = QStringLiteral("select is_default from user_address")
                        + addressBookWhere(all, values) + orderClause(order) + QLatin1Char(';');
    QSqlQuery query(userDatabase());
    query.setForwardOnly(true);
    if (!runBound(query, sql, values)) {
        logAddressBookFailure(query, sql);
        return 0;
    }
    int count = 0;
    while (query.next()) {
        ++count;
        if (query.value(0).toBool())
            break;
    }
    return count;
}

bool DatabaseOperator::setAddressSelected(int seqId, bool selected)
{
    return execLogged(QStringLiteral("update user_address set is_select = ? where seq_id = ?;"),
                      {selected ? 1 : 0, seqId});
}

bool DatabaseOperator::setAddressBookSelected(const AddressBookFilter &filter, bool selected)
{
    // Only the rows whose mark changes are written. Taking the ticks off (each
    // page does when it opens and closes) goes along the index of the ticked
    // entries, so a large book with a few ticks costs those rows only.
    QVariantList values{selected ? 1 : 0};
    const QString sql =
        selected ? QStringLiteral("update user_address set is_select = ?")
                       + addressBookWhere(filter, values)
                       + QStringLiteral(" and ifnull(is_select, 0) <> 1")
                 : QStringLiteral("update user_address indexed by address_book_select_index "
                                  "set is_select = ?")
                       + addressBookWhere(filter, values) + QStringLiteral(" and is_select = 1");
    return execLogged(sql, values);
}

QVector<int> DatabaseOperator::checkedAddressIds(const AddressBookFilter &filter)
{
    QVariantList values;
    const QString sql = QStringLiteral("select seq_id from user_address")
                        + addressBookWhere(filter, values)
                        + QStringLiteral(" and is_select = 1 order by seq_id;");
    QVector<int> ids;
    for (const QList<QVariant> &row : query(sql, values, false))
        ids.append(row.value(0).toInt());
    return ids;
}

bool DatabaseOperator::addressOwner(int seqId, QString &userId, QString &orderUserId)
{
    const Rows rows =
        query(QStringLiteral("select user_id,order_user_id from user_address where seq_id = ?;"),
              {seqId}, false);
    if (rows.isEmpty())
        return false;
    userId = rows.first().value(0).toString();
    orderUserId = rows.first().value(1).toString();
    return true;
}

bool DatabaseOperator::deleteCheckedUnsyncedAddresses(const AddressBookFilter &filter)
{
    QVariantList values;
    const QString sql =
        QStringLiteral("delete from user_address") + addressBookWhere(filter, values)
        + QStringLiteral(" and is_select = 1 and (user_id is null or user_id = '');");
    return execLogged(sql, values);
}

bool DatabaseOperator::deleteAddressesBySeqIds(const QVector<int> &seqIds)
{
    if (seqIds.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        const QString sql = QStringLiteral("delete from user_address where seq_id = ?;");
        if (!query.prepare(sql))
            return false;
        for (int seqId : seqIds) {
            query.addBindValue(seqId);
            if (!query.exec()) {
                logAddressBookFailure(query, sql);
                return false;
            }
        }
        return true;
    });
}

bool DatabaseOperator::requeueUnsentAddressEdits()
{
    return execLogged(
        QStringLiteral("update user_address set operate_type = 1 where operate_type = 2 and "
                       "(user_id is null or user_id = '');"));
}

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
    const QString sql = QStringLiteral(
        "select count(*) from user_address where address_type = ? and seq_id > ? and "
        "operate_type = 1 and (user_id is null or user_id = '') and "
        "seq_id not in (select seq_id from user_address_sent);");
    if (!runBound(query, sql, {addressType, afterSeqId}) || !query.next()) {
        logAddressBookFailure(query, sql);
        return -1;
    }
    return query.value(0).toInt();
}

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
    if (!runBound(query, sql, {addressType, afterSeqId, limit > 0 ? limit : -1})) {
        logAddressBookFailure(query, sql);
        return out;
    }
    while (query.next()) {
        sAddressInfo info;
        info.seq_id = query.value(0).toInt();
        info.user_id = query.value(1).toString();
        info.addresser_name = query.value(2).toString();
        info.compant = query.value(3).toString();
        info.phone = query.value(4).toString();
        info.mobile = query.value(5).toString();
        info.street_info = query.value(6).toString();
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
        info.province_name.clear();
        info.city_name.clear();
        info.district_name.clear();
        out.append(info);
    }
    return out;
}

bool DatabaseOperator::writeBackServerIds(const QMap<QString, QString> &stored,
                                          const QMap<QString, QString> &refused,
                                          QStringList &duplicates)
{
    if (stored.isEmpty() && refused.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    QStringList found;
    const bool ok = inTransaction(db, [&] {
        QSqlQuery read(db);
        QSqlQuery write(db);
        // Written in one statement while the row waits; only a row that did
        // not take the id is read again.
        const QString sql = QStringLiteral(
            "update user_address set operate_type = 0,user_id = ? where seq_id = ? and "
            "(user_id is null or user_id = '');");
        if (!write.prepare(sql))
            return false;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it.value().isEmpty())
                continue; // no server id: the row stays pending
            write.bindValue(0, it.value());
            write.bindValue(1, it.key().toInt());
            if (!write.exec())
                return false;
            if (write.numRowsAffected() == 1)
                continue;
            if (!runBound(read,
                          QStringLiteral("select user_id from user_address where seq_id = ?;"),
                          {it.key().toInt()}))
                return false;
            const QString present = read.next() ? read.value(0).toString() : QString();
            read.finish();
            if (present.isEmpty()) {
                CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                           QStringLiteral("更新本地数据失败! [") + sql + QLatin1Char(']'));
                found << it.value();
            } else if (present != it.value()) {
                found << it.value();
            } else {
                // The synchronisation brought this entry's copy first: the
                // same id is no second copy.
                QSqlQuery settle(db);
                if (!runBound(settle,
                              QStringLiteral("update user_address set operate_type = 0 "
                                             "where seq_id = ? and operate_type = 1;"),
                              {it.key().toInt()}))
                    return false;
            }
        }
        QSqlQuery remove(db);
        for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
            if (!runBound(remove,
                          QStringLiteral("delete from user_address where seq_id = ? and "
                                         "(user_id is null or user_id = '');"),
                          {it.key().toInt()}))
                return false;
        }
        return true;
    });
    if (ok)
        duplicates << found;
    return ok;
}
