// Address book: user_address and user_address_sync_time of the user's file.

#include "DatabaseOperator.h"

#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/Pinyin.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlcipher/sqlite3.h>

#include <memory>

namespace {

const QString kListColumns = QStringLiteral(
    "seq_id,user_id,addresser_name,compant,phone,mobile,street_info,remark,is_default,"
    "operate_type,address_type,country_name, email, post_code, serial_code, id_type, id_number");

const QString kInsertAddress = QStringLiteral(
    "insert into user_address(user_id, country_code, country_name, province_code, province_name, "
    "city_code,city_name, district_code, district_name, dist_code, street_info, "
    "is_default,addresser_name, address_type, phone, mobile, "
    "is_enable,compant,remark,operate_type,dept_relate_code,order_user_id,user_name, email, "
    "post_code, serial_code, id_type, id_number, pinyin) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,  ?, ?);");

// The merge's update (by server id) and insert, after their verb.
const QString kMergeUpdate = QStringLiteral(
    " user_address set country_name = ?, province_name = ?, country_code = ?, "
    "district_name = ?, is_default = ?, addresser_name = ?, phone = ?, mobile = ?, "
    "compant = ?, remark = ?, street_info = ?, address_type = ?, operate_type = 0, "
    "is_enable = 1,dept_relate_code=?,order_user_id=?,user_name=?, email = ?, "
    "post_code = ?, serial_code = ?, id_type = ?, id_number = ? ,pinyin = ?  where "
    "user_id = ?;");
const QString kMergeInsert = QStringLiteral(
    " into user_address( user_id, country_name, province_name, country_code, "
    "district_name,is_default, street_info, addresser_name, phone, mobile, "
    "compant,remark,operate_type,address_type, "
    "is_enable,dept_relate_code,order_user_id,user_name, email, post_code, serial_code, "
    "id_type, id_number , pinyin)  values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?);");

// A local row that the server's entry equals (the unique key: street,
// name, phone and type) takes the server's id and values.
const QString kMergeAdopt = QStringLiteral(
    "update user_address set user_id = ?, country_name = ?, province_name = ?, "
    "country_code = ?, district_name = ?, is_default = ?, addresser_name = ?, phone = ?, "
    "mobile = ?, compant = ?, remark = ?, street_info = ?, address_type = ?, operate_type = 0, "
    "is_enable = 1,dept_relate_code=?,order_user_id=?,user_name=?, email = ?, "
    "post_code = ?, serial_code = ?, id_type = ?, id_number = ? ,pinyin = ?  where "
    "seq_id = ?;");

// The 17 columns of the list and default readers.
void readListColumns(const QSqlQuery &query, sAddressInfo &info)
{
    info.seq_id = query.value(QStringLiteral("seq_id")).toInt();
    info.user_id = query.value(QStringLiteral("user_id")).toString();
    info.addresser_name = query.value(QStringLiteral("addresser_name")).toString();
    info.compant = query.value(QStringLiteral("compant")).toString();
    info.phone = query.value(QStringLiteral("phone")).toString();
    info.mobile = query.value(QStringLiteral("mobile")).toString();
    info.street_info = query.value(QStringLiteral("street_info")).toString();
    info.remark = query.value(QStringLiteral("remark")).toString();
    info.is_default = query.value(QStringLiteral("is_default")).toBool();
    info.operate_type = query.value(QStringLiteral("operate_type")).toInt();
    info.address_type = query.value(QStringLiteral("address_type")).toInt();
    info.country_name = query.value(QStringLiteral("country_name")).toString();
    info.email = query.value(QStringLiteral("email")).toString();
    info.post_code = query.value(QStringLiteral("post_code")).toString();
    info.serial_code = query.value(QStringLiteral("serial_code")).toString();
    info.id_type = query.value(QStringLiteral("id_type")).toString();
    info.id_number = query.value(QStringLiteral("id_number")).toString();
}

// The list columns of the first entry that the condition (one bound value)
// finds; false when there is none or the statement fails.
bool readFirstListedAddress(const QSqlDatabase &db, const QString &condition, int value,
                            sAddressInfo &out)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select ") + kListColumns
                  + QStringLiteral(" from user_address where ") + condition);
    query.addBindValue(value);
    if (!query.exec() || !query.next())
        return false;
    readListColumns(query, out);
    return true;
}

// The 29 values of kInsertAddress.
QVariantList insertValues(const sAddressInfo &info, int addressType)
{
    const QString empty = QStringLiteral("");
    return {info.user_id,
            empty,
            info.country_name,
            info.province_name, // province_code
            info.province_name,
            empty,
            info.city_name,
            empty,
            info.district_name,
            empty,
            info.address, // street_info
            info.is_default ? 1 : 0,
            info.addresser_name,
            addressType ? 1 : 0,
            info.phone,
            info.mobile,
            1, // is_enable
            info.compant,
            info.remark,
            info.operate_type,
            info.dept_relate_code,
            info.order_user_id,
            info.user_name,
            info.email,
            info.post_code,
            info.serial_code,
            info.id_type,
            info.id_number,
            getPinyinInitials(info.addresser_name)};
}

// The prepared statement behind a query of our store's driver, which hands
// it out as a plain pointer; null for another driver.
sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    return handle.userType() == QMetaType::VoidStar
               ? static_cast<sqlite3_stmt *>(handle.value<void *>())
               : nullptr;
}

// The values of insertValues() bound straight to kInsertAddress's statement,
// as the driver binds them (a null text as NULL, a text as UTF-8, the flags as
// integers) without building a list of QVariants and copying it into the
// query for every row. A text with half a surrogate pair has no stored form:
// the row fails, as the driver refuses it.
class AddressRow
{
public:
    AddressRow() { m_bytes.reserve(1024); } // kept from row to row

    // Stepped through driver, which refuses the row once SQLite has rolled
    // the caller's transaction back.
    TableRowWriter::Result write(SqlCipherDriver &driver, sqlite3_stmt *statement,
                                 const sAddressInfo &info)
    {
        m_bytes.resize(0);
        m_slots.clear();
        m_error.clear();
        const QString empty = QStringLiteral("");
        text(info.user_id);
        text(empty);
        text(info.country_name);
        text(info.province_name); // province_code
        text(info.province_name);
        text(empty);
        text(info.city_name);
        text(empty);
        text(info.district_name);
        text(empty);
        text(info.address); // street_info
        number(info.is_default ? 1 : 0);
        text(info.addresser_name);
        number(info.address_type ? 1 : 0);
        text(info.phone);
        text(info.mobile);
        number(1); // is_enable
        text(info.compant);
        text(info.remark);
        number(info.operate_type);
        text(info.dept_relate_code);
        text(info.order_user_id);
        text(info.user_name);
        text(info.email);
        text(info.post_code);
        text(info.serial_code);
        text(info.id_type);
        text(info.id_number);
        text(getPinyinInitials(info.addresser_name));
        if (!m_error.isEmpty())
            return TableRowWriter::Failed;
        // Every parameter NULL until bound (the statement is reset after each
        // row).
        sqlite3_clear_bindings(statement);
        const char *bytes = m_bytes.constData();
        for (int i = 0; i < m_slots.size(); ++i) {
            const Slot &slot = m_slots.at(i);
            const int rc = slot.kind == Null     ? SQLITE_OK
                           : slot.kind == Number ? sqlite3_bind_int(statement, i + 1, slot.value)
                                                 : sqlite3_bind_text(statement, i + 1,
                                                                     bytes + slot.offset,
                                                                     slot.value, SQLITE_STATIC);
            if (rc != SQLITE_OK)
                return fail(statement);
        }
        const int rc = driver.stepStatement(statement);
        TableRowWriter::Result result = TableRowWriter::Written;
        if (rc != SQLITE_DONE) {
            result = fail(statement);
            // A row the driver refused in a lost transaction has no message
            // of SQLite's: the driver's names the cause.
            if (driver.transactionLost())
                m_error = driver.lastWriteError().databaseText();
        }
        sqlite3_reset(statement);
        return result;
    }

    // Why the last row was not written.
    QString error() const { return m_error; }

private:
    enum Kind : char { Null, Number, Text };
    struct Slot
    {
        Kind kind;
        int offset; // of a text in m_bytes
        int value;  // a number, or a text's length in bytes
    };

    // A text's UTF-8, written straight into the row's buffer; half of a
    // surrogate pair notes the error.
    void text(const QString &value)
    {
        if (value.isNull()) {
            m_slots.append({Null, 0, 0});
            return;
        }
        const int offset = m_bytes.size();
        const int size = value.size();
        m_bytes.resize(offset + 3 * size); // UTF-8 takes at most 3 bytes a UTF-16 unit
        char *out = m_bytes.data() + offset;
        const ushort *in = reinterpret_cast<const ushort *>(value.constData());
        for (int i = 0; i < size; ++i) {
            const uint c = in[i];
            if (c < 0x80) {
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < size
                       && QChar::isLowSurrogate(in[i + 1])) {
                const uint u = QChar::surrogateToUcs4(ushort(c), in[++i]);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                if (m_error.isEmpty())
                    m_error = QStringLiteral("parameter %1 holds an unpaired surrogate, which "
                                             "cannot be stored as written")
                                  .arg(m_slots.size() + 1);
            } else {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        const int length = int(out - (m_bytes.data() + offset));
        m_bytes.resize(offset + length);
        m_slots.append({Text, offset, length});
    }

    void number(int value) { m_slots.append({Number, 0, value}); }

    TableRowWriter::Result fail(sqlite3_stmt *statement)
    {
        sqlite3 *db = sqlite3_db_handle(statement);
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        return (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CONSTRAINT
                   ? TableRowWriter::Refused
                   : TableRowWriter::Failed;
    }

    QByteArray m_bytes;
    QVector<Slot> m_slots;
    QString m_error;
};

// The first non-empty of two texts, else NULL.
QVariant firstFilled(const QString &first, const QString &second)
{
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    return boundNull();
}

// The statements of the merge, each prepared when first needed.
//
// Every statement on user_address may fire one of its triggers, so SQLite
// keeps a statement journal for each of them (encrypted, page by page) so as
// to undo the statement when a constraint refuses a row half-way. Where
// nothing can have changed before that check, "or fail" undoes exactly as
// much (nothing) without the journal: an update or insert of one row whose
// default flag is not set, since the triggers that run before the row is
// written act only on rows that become the default, and the one that runs
// after it only on rows edited locally (operate_type 2, never written here).
// A default entry, or an id held by several rows, takes the plain statement.
class MergeStatements
{
public:
    explicit MergeStatements(const QSqlDatabase &db) : m_db(db) {}

    TableRowWriter &update(bool plain) { return writer(plain ? 0 : 1); }
    TableRowWriter &insert(bool plain) { return writer(plain ? 2 : 3); }

private:
    TableRowWriter &writer(int which)
    {
        static const QString texts[] = {QStringLiteral("update") + kMergeUpdate,
                                        QStringLiteral("update or fail") + kMergeUpdate,
                                        QStringLiteral("insert") + kMergeInsert,
                                        QStringLiteral("insert or fail") + kMergeInsert};
        if (!m_writers[which])
            m_writers[which] = std::make_unique<TableRowWriter>(m_db, texts[which]);
        return *m_writers[which];
    }

    QSqlDatabase m_db;
    std::unique_ptr<TableRowWriter> m_writers[4];
};

// The local row seqId (without a server id) takes the synced entry's id and
// values (kMergeAdopt); its upload note goes, settled. Refused: the key
// index turned the values down (another row has them), nothing written.
TableRowWriter::Result adoptSyncedEntry(const QSqlDatabase &db, const SyncAddressRecord &record,
                                        qint64 seqId)
{
    const QVariant phone = firstFilled(record.phone, record.mobile);
    const QVariant mobile = firstFilled(record.mobile, record.phone);
    TableRowWriter adopt(db, kMergeAdopt);
    const TableRowWriter::Result result = adopt.write(
        {boundText(record.user_id), record.country_name, record.province_name,
         record.country_code, record.district_name, record.is_default ? 1 : 0,
         record.addresser_name, phone, mobile, record.compant, record.remark, record.street_info,
         record.address_type, record.dept_relate_code, record.order_user_id, record.user_name,
         record.email, record.post_code, record.serial_code, record.id_type, record.id_number,
         getPinyinInitials(record.addresser_name), seqId});
    if (result != TableRowWriter::Written)
        return result;
    // An upload page may have sent it without an answer: settled now, with
    // the key it was held by, if any.
    QSqlQuery settled(db);
    if (!runBound(settled, QStringLiteral("delete from user_address_sent where seq_id = ?;"),
                  {seqId})
        || !runBound(settled,
                     QStringLiteral("delete from user_address_held_key where seq_id = ?;"),
                     {seqId}))
        return TableRowWriter::Failed;
    return TableRowWriter::Written;
}

// Whether any entry held as at the gateway has taken a change of its key
// (false on failure too).
bool hasHeldKeys(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select 1 from user_address_held_key limit 1;"))
           && query.next();
}

// The entry held as at the gateway, its row changed since, that the synced
// entry is the copy of: the key it was refused with equals the entry's.
// 0 when none; -1 on failure.
qint64 heldEntryOf(const QSqlDatabase &db, const SyncAddressRecord &record, const QVariant &phone)
{
    QSqlQuery find(db);
    const QString sql = QStringLiteral(
        "select a.seq_id from user_address_held_key h join user_address a on a.seq_id = "
        "h.seq_id join user_address_sent s on s.seq_id = h.seq_id where s.state = 4 and "
        "ifnull(a.user_id, '') = '' and a.address_type = ? and h.street_info = ? and "
        "h.addresser_name = ? and h.phone = ? order by a.seq_id limit 1;");
    if (!runBound(find, sql,
                  {record.address_type, record.street_info, record.addresser_name, phone}))
        return -1;
    return find.next() ? find.value(0).toLongLong() : 0;
}

// How many rows of user_address hold each id of the records (ids without a
// row are left out), a few hundred ids per query.
bool countAddressesByUserId(const QSqlDatabase &db, const QList<SyncAddressRecord> &records,
                            QHash<QString, int> &counts)
{
    constexpr int kIdsPerQuery = 500;
    for (int first = 0; first < records.size(); first += kIdsPerQuery) {
        const int n = qMin(kIdsPerQuery, records.size() - first);
        QString marks = QStringLiteral("?");
        for (int i = 1; i < n; ++i)
            marks += QStringLiteral(",?");
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("select user_id, count(*) from user_address where "
                                          "user_id in (")
                           + marks + QStringLiteral(") group by user_id")))
            return false;
        for (int i = 0; i < n; ++i)
            query.bindValue(i, records.at(first + i).user_id);
        if (!query.exec())
            return false;
        while (query.next())
            counts.insert(query.value(0).toString(), query.value(1).toInt());
    }
    return true;
}

} // namespace

std::unique_ptr<sAddressInfo> DatabaseOperator::loadAddress(int seqId)
{
    QSqlQuery query(userDatabase());
    query.prepare(QStringLiteral(
        "select seq_id, user_id,addresser_name,compant,phone,mobile,street_info,remark,is_default,"
        "operate_type,address_type,dept_relate_code,order_user_id,user_name,country_name, email, "
        "post_code, serial_code, id_type, id_number  from user_address where seq_id = ? ;"));
    query.addBindValue(seqId);
    if (!query.exec() || !query.next())
        return nullptr;
    auto info = std::make_unique<sAddressInfo>();
    readListColumns(query, *info);
    info->address = info->street_info;
    info->dept_relate_code = query.value(QStringLiteral("dept_relate_code")).toString();
    info->order_user_id = query.value(QStringLiteral("order_user_id")).toString();
    info->user_name = query.value(QStringLiteral("user_name")).toString();
    return info;
}

void DatabaseOperator::loadAddresses(QList<sAddressInfo> &out, bool addressType, int maxOperateType)
{
    QSqlQuery query(userDatabase());
    query.prepare(QStringLiteral("select ") + kListColumns
                  + QStringLiteral(" from user_address where address_type = ? and operate_type<?;"));
    query.addBindValue(addressType ? 1 : 0);
    query.addBindValue(maxOperateType);
    if (!query.exec())
        return;
    while (query.next()) {
        sAddressInfo info;
        readListColumns(query, info);
        out << info;
    }
}

bool DatabaseOperator::loadDefaultAddress(sAddressInfo &out, int addressType)
{
    return readFirstListedAddress(
        userDatabase(), QStringLiteral("address_type = ? and is_enable = 1 and is_default = 1"),
        addressType, out);
}

bool DatabaseOperator::loadDefaultSender(sAddressInfo &out)
{
    return readFirstListedAddress(userDatabase(),
                                  QStringLiteral("is_default = 1 and address_type = ?"), 0, out);
}

bool DatabaseOperator::insertAddress(const sAddressInfo &info, bool addressType)
{
    QSqlQuery query(userDatabase());
    if (runBound(query, kInsertAddress, insertValues(info, addressType ? 1 : 0)))
        return true;
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败，") + query.lastError().text());
    return false;
}

bool DatabaseOperator::insertAddresses(const QVector<sAddressInfo> &records, QVector<bool> &written)
{
    written.fill(false, records.size());
    // An entry that is not the default changes no other row, and a row the
    // unique key refuses is refused before anything is written: "or fail"
    // undoes as much as the plain statement (nothing), without the statement
    // journal SQLite keeps for a statement on a table with triggers (see
    // MergeStatements), which was two thirds of a large import's work. A
    // default entry takes the plain statement.
    static const QString orFail =
        QString(kInsertAddress).replace(0, 6, QStringLiteral("insert or fail"));
    const QSqlDatabase db = userDatabase();
    SqlCipherDriver *const driver = sqlCipherDriver(db);
    std::unique_ptr<TableRowWriter> writers[2];
    AddressRow row;
    for (int i = 0; i < records.size(); ++i) {
        const sAddressInfo &info = records.at(i);
        std::unique_ptr<TableRowWriter> &writer = writers[info.is_default ? 0 : 1];
        if (!writer) {
            writer = std::make_unique<TableRowWriter>(db, info.is_default ? kInsertAddress : orFail);
            if (!writer->isPrepared())
                return false;
        }
        // Inside a transaction, bound straight to the SQLite statement of our
        // store's driver; through the query otherwise.
        sqlite3_stmt *statement = sqliteStatement(writer->query());
        if (statement && (!driver || !driver->isInTransaction()))
            statement = nullptr;
        TableRowWriter::Result result;
        if (statement)
            result = row.write(*driver, statement, info);
        else
            result = writer->write(insertValues(info, info.address_type));
        written[i] = result == TableRowWriter::Written;
        if (written[i])
            continue;
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败，")
                       + (statement ? row.error() : writer->query().lastError().text()));
        // SQLite has rolled the caller's transaction back: every row after
        // this one would be refused.
        if (driver && driver->transactionLost())
            return false;
    }
    return true;
}

bool DatabaseOperator::updateAddress(int seqId, const sAddressInfo &info)
{
    const QString empty = QStringLiteral("");
    return runStatement(
        UserFile,
        QStringLiteral(
            "update user_address set country_code = ?,country_name = ?,province_code = "
            "?,province_name = ?,city_code = ?,city_name = ?,district_code = ?, district_name = ?, "
            "dist_code = ?, street_info = ?,is_default = ?,addresser_name = ?,phone = ?,mobile = "
            "?,is_enable = ?,compant = ?, remark = ? ,operate_type = ?, email = ?,post_code = ?, "
            "serial_code = ?, id_type = ?, id_number = ?, pinyin = ? where seq_id = ?;"),
        {empty, info.country_name, info.province_name, info.province_name, empty, info.city_name,
         empty, info.district_name, empty, info.address, info.is_default ? 1 : 0,
         info.addresser_name, info.phone, info.mobile, 1, info.compant, info.remark,
         info.operate_type, info.email, info.post_code, info.serial_code, info.id_type,
         info.id_number, getPinyinInitials(info.addresser_name), seqId},
        false);
}

bool DatabaseOperator::setAddressDefault(int seqId, bool isDefault)
{
    const QString sql = QStringLiteral("update user_address set is_default = ? where seq_id = ?;");
    QSqlQuery query(userDatabase());
    if (runBound(query, sql, {isDefault ? 1 : 0, seqId}))
        return true;
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败，SQL[") + sql + QLatin1Char(']'));
    return false;
}

bool DatabaseOperator::saveReceiverAddresses(const QList<sAddressInfo> &addresses)
{
    if (addresses.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter writer(db, kInsertAddress);
        for (const sAddressInfo &info : addresses) {
            // An entry that is present already (unique index) stays as it is.
            if (writer.write(insertValues(info, info.address_type)) == TableRowWriter::Failed)
                return false;
        }
        return true;
    });
}

bool DatabaseOperator::mergeSyncedAddresses(const QList<SyncAddressRecord> &records)
{
    if (records.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        // Rows per server id of the page, kept up to date as entries are added.
        QHash<QString, int> stored;
        if (!countAddressesByUserId(db, records, stored))
            return false;
        MergeStatements statements(db);
        // Entries the clerk deleted while the gateway might hold them.
        const bool anyDropped = hasDroppedAddresses(db);
        // Entries held as at the gateway whose rows took a change of their key.
        const bool anyHeldKeys = hasHeldKeys(db);
        for (const SyncAddressRecord &record : records) {
            const QVariant phone = firstFilled(record.phone, record.mobile);
            const QVariant mobile = firstFilled(record.mobile, record.phone);
            const QString pinyin = getPinyinInitials(record.addresser_name);
            // A null id matches no row, and an entry added with it neither.
            const int rows = record.user_id.isNull() ? 0 : stored.value(record.user_id);
            if (rows == 0 && anyDropped && !record.user_id.isEmpty()) {
                // The gateway's copy of such an entry is deleted there, not stored.
                bool dropped = false;
                if (!takeDroppedCopy(db, record.user_id, phone, record.addresser_name,
                                     record.street_info, record.address_type, dropped))
                    return false;
                if (dropped)
                    continue;
            }
            if (rows == 0 && anyHeldKeys && !record.user_id.isEmpty()) {
                // The copy of such an entry, by the key it was refused with:
                // the entry takes it, and the clerk's change kept for it goes
                // as an edit of the copy (AddressPendingEdits). A copy whose
                // values another row has already is stored as any other.
                const qint64 held = heldEntryOf(db, record, phone);
                if (held < 0)
                    return false;
                if (held > 0) {
                    const TableRowWriter::Result adopted = adoptSyncedEntry(db, record, held);
                    if (adopted == TableRowWriter::Failed)
                        return false;
                    if (adopted == TableRowWriter::Written) {
                        stored.insert(record.user_id, 1);
                        CLIENT_LOG(LogLevel::kRun, LogModule::kAddressBook,
                                   QStringLiteral("同步到服务器提示已存在的数据，已合并：本地ID "
                                                  "%1，服务器ID %2")
                                       .arg(held)
                                       .arg(record.user_id));
                        continue;
                    }
                }
            }
            // See MergeStatements: one row and no default flag allow "or fail".
            const bool plain = record.is_default || rows > 1;

            // An entry the table holds already (by server id) is updated in
            // place; otherwise it is added.
            TableRowWriter::Result result;
            if (rows > 0) {
                result = statements.update(plain).write(
                    {record.country_name, record.province_name, record.country_code,
                     record.district_name, record.is_default ? 1 : 0, record.addresser_name, phone,
                     mobile, record.compant, record.remark, record.street_info, record.address_type,
                     record.dept_relate_code, record.order_user_id, record.user_name,
                     record.email, record.post_code, record.serial_code, record.id_type,
                     record.id_number, pinyin, record.user_id});
            } else {
                result = statements.insert(plain).write(
                    {record.user_id, record.country_name, record.province_name, record.country_code,
                     record.district_name, record.is_default ? 1 : 0, record.street_info,
                     record.addresser_name, phone, mobile, record.compant, record.remark, 0,
                     record.address_type, 1, record.dept_relate_code, record.order_user_id,
                     record.user_name, record.email, record.post_code, record.serial_code,
                     record.id_type, record.id_number, pinyin});
                if (result == TableRowWriter::Written && !record.user_id.isNull())
                    stored.insert(record.user_id, 1);
            }
            if (result == TableRowWriter::Failed)
                return false;
            if (result != TableRowWriter::Refused)
                continue;
            if (rows > 0) {
                // The row of this server id would take the key of another row.
                CLIENT_LOG(LogLevel::kRun, LogModule::kAddressBook,
                           QStringLiteral("同步的通讯录数据与本地另一条数据相同，未更新，服务器ID：%1")
                               .arg(record.user_id));
                continue;
            }
            // The entry equals a local row (same street address, name, phone
            // and type). A row the clerk made that has not reached the gateway
            // yet, or whose upload got no answer, is that entry: it takes the
            // server's id and values and is not uploaded again. A row of
            // another server id stays as it is.
            QSqlQuery find(db);
            if (!find.prepare(QStringLiteral(
                    "select seq_id, user_id from user_address where street_info = ? and "
                    "addresser_name = ? and phone = ? and address_type = ? limit 1"))) {
                return false;
            }
            find.addBindValue(record.street_info);
            find.addBindValue(record.addresser_name);
            find.addBindValue(phone);
            find.addBindValue(record.address_type);
            if (!find.exec())
                return false;
            if (!find.next()) {
                CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                           QStringLiteral("同步的通讯录数据未能保存，服务器ID：%1")
                               .arg(record.user_id));
                continue;
            }
            const qint64 seqId = find.value(0).toLongLong();
            const QString localId = find.value(1).toString();
            find.finish();
            if (!localId.isEmpty()) {
                CLIENT_LOG(LogLevel::kRun, LogModule::kAddressBook,
                           QStringLiteral("同步的通讯录数据与本地数据（服务器ID：%1）相同，未另存，服务器ID：%2")
                               .arg(localId, record.user_id));
                continue;
            }
            if (adoptSyncedEntry(db, record, seqId) != TableRowWriter::Written)
                return false;
            if (!record.user_id.isNull())
                stored.insert(record.user_id, 1);
            CLIENT_LOG(LogLevel::kRun, LogModule::kAddressBook,
                       QStringLiteral("同步的通讯录数据与本地未上传的数据相同，已合并：本地ID %1，服务器ID %2")
                           .arg(seqId)
                           .arg(record.user_id));
        }
        return true;
    });
}

bool DatabaseOperator::deleteAddressesByUserIds(const QStringList &userIds)
{
    if (userIds.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter remove(db, QStringLiteral("delete from user_address where user_id = ?"));
        for (const QString &id : userIds) {
            if (remove.write({boundText(id)}) != TableRowWriter::Written)
                return false;
        }
        // Deleted at the gateway: a deletion of its own no longer waits.
        if (hasDroppedAddresses(db) && !forgetDroppedAddresses(userIds))
            return false;
        return true;
    });
}

bool DatabaseOperator::deleteSyncedAddresses(int addressType)
{
    return runStatement(UserFile,
                        QStringLiteral("delete from user_address where address_type = ? and ( "
                                       "user_id <>'');"),
                        {addressType}, false);
}

bool DatabaseOperator::addressUserIds(QStringList &out)
{
    const QString sql = QStringLiteral("select user_id from user_address;");
    QSqlQuery query(userDatabase());
    if (!query.exec(sql)) {
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
        return false;
    }
    while (query.next())
        out << query.value(0).toString();
    return true;
}

bool DatabaseOperator::markReceiversSelected(const QVector<QVector<QString>> &receivers)
{
    if (receivers.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter mark(db, QStringLiteral("update user_address set is_select = 1 where "
                                               "addresser_name = ? and mobile = ? and street_info "
                                               "= ? and address_type = 1 and is_enable = 1"));
        for (const QVector<QString> &triple : receivers) {
            if (mark.write({triple.value(0), triple.value(1), triple.value(2)})
                != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

bool DatabaseOperator::clearAddressSelection(const QVector<int> &seqIds)
{
    if (seqIds.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter clear(db, QStringLiteral("update user_address set is_select = 0 where seq_id = ?"));
        for (int id : seqIds) {
            if (clear.write({id}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

QString DatabaseOperator::addressSyncTime()
{
    QSqlQuery query(userDatabase());
    if (!query.exec(QStringLiteral("select * from user_address_sync_time;")) || !query.next())
        return QStringLiteral("");
    return query.value(0).toString();
}

bool DatabaseOperator::setAddressSyncTime(const QString &time)
{
    return runStatement(UserFile, QStringLiteral("update user_address_sync_time set last_time = ?"),
                        {boundText(time)}, false);
}
