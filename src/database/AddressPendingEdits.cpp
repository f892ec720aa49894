// Changes of address-book entries that wait for the entry's server id
// (user_address_pending_edit): the entry dialog keeps the clerk's change of
// an entry whose upload has not been answered yet, and the page sends it as
// an edit once the entry has its id.

#include "AddressPendingEdits.h"

#include "DatabaseOperator.h"

#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Logs the statement with its placeholders and the driver's error text. The bound values stay out,
// as they hold the entry's names, phones and addresses.
void logPendingEditFailure(const QSqlQuery &query, const QString &sql)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("] ")
                   + query.lastError().text());
}

// The fields a change carries (the row's seq_id, type and server id are
// the row's own).
QString pendingEditText(const sAddressInfo &entry)
{
    // forget() compares this text with the stored one, so equal fields must give equal text:
    // QJsonObject keeps its keys sorted and the compact form adds no blanks. A field written here
    // must also be read in pendingEditEntry(); otherwise an entry read back gives a different text
    // once that field is filled, and forget() no longer finds its row.
    const QJsonObject object{
        {QStringLiteral("compant"), entry.compant},
        {QStringLiteral("addresser_name"), entry.addresser_name},
        {QStringLiteral("phone"), entry.phone},
        {QStringLiteral("mobile"), entry.mobile},
        {QStringLiteral("country_name"), entry.country_name},
        {QStringLiteral("province_name"), entry.province_name},
        {QStringLiteral("city_name"), entry.city_name},
        {QStringLiteral("district_name"), entry.district_name},
        {QStringLiteral("address"), entry.address},
        {QStringLiteral("street_info"), entry.street_info},
        {QStringLiteral("email"), entry.email},
        {QStringLiteral("post_code"), entry.post_code},
        {QStringLiteral("remark"), entry.remark},
        {QStringLiteral("is_default"), entry.is_default},
        {QStringLiteral("dept_relate_code"), entry.dept_relate_code},
        {QStringLiteral("order_user_id"), entry.order_user_id},
        {QStringLiteral("user_name"), entry.user_name},
        {QStringLiteral("serial_code"), entry.serial_code},
        {QStringLiteral("id_type"), entry.id_type},
        {QStringLiteral("id_number"), entry.id_number},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

sAddressInfo pendingEditEntry(int seqId, int addressType, const QString &text)
{
    // Text that is no JSON object gives an empty object. The fields then come out empty and
    // is_default false; country_name also loses its "CN" default, because a missing key is
    // assigned as an empty text.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const auto field = [&object](const char *name) {
        return object.value(QLatin1String(name)).toString();
    };
    sAddressInfo entry;
    entry.seq_id = seqId;
    entry.address_type = addressType;
    entry.compant = field("compant");
    entry.addresser_name = field("addresser_name");
    entry.phone = field("phone");
    entry.mobile = field("mobile");
    entry.country_name = field("country_name");
    entry.province_name = field("province_name");
    entry.city_name = field("city_name");
    entry.district_name = field("district_name");
    entry.address = field("address");
    entry.street_info = field("street_info");
    entry.email = field("email");
    entry.post_code = field("post_code");
    entry.remark = field("remark");
    entry.is_default = object.value(QStringLiteral("is_default")).toBool();
    entry.dept_relate_code = field("dept_relate_code");
    entry.order_user_id = field("order_user_id");
    entry.user_name = field("user_name");
    entry.serial_code = field("serial_code");
    entry.id_type = field("id_type");
    entry.id_number = field("id_number");
    // Not part of the stored text: a kept change is by definition an edit, so the mark is set
    // here.
    entry.operate_type = 2;
    return entry;
}

} // namespace

bool AddressPendingEdits::keep(DatabaseOperator &database, const sAddressInfo &entry)
{
    // 0 is the default seq_id of sAddressInfo, so an entry that was not given a row number is
    // refused; a change kept under it could not be matched to its row later.
    if (entry.seq_id <= 0)
        return false;
    QSqlQuery query(database.userDatabase());
    const QString sql = QStringLiteral(
        "insert or replace into user_address_pending_edit (seq_id, address_type, entry) "
        "values (?, ?, ?);");
    if (!runBound(query, sql, {entry.seq_id, entry.address_type, pendingEditText(entry)})) {
        logPendingEditFailure(query, sql);
        return false;
    }
    return true;
}

std::unique_ptr<sAddressInfo> AddressPendingEdits::find(DatabaseOperator &database, int seqId)
{
    QSqlQuery query(database.userDatabase());
    const QString sql = QStringLiteral(
        "select address_type, entry from user_address_pending_edit where seq_id = ?;");
    if (!runBound(query, sql, {seqId})) {
        logPendingEditFailure(query, sql);
        // A failed read looks like "no change waiting" to the caller; the log tells the two apart.
        return nullptr;
    }
    if (!query.next())
        return nullptr;
    return std::make_unique<sAddressInfo>(
        pendingEditEntry(seqId, query.value(0).toInt(), query.value(1).toString()));
}

QList<sAddressInfo> AddressPendingEdits::ready(DatabaseOperator &database, int addressType,
                                               int *waiting)
{
    // Set before anything can fail, so a failed count leaves 0 and not the caller's old value.
    if (waiting)
        *waiting = 0;
    QList<sAddressInfo> ready;
    const QSqlDatabase db = database.userDatabase();
    QSqlQuery query(db);
    // Runs before the count and the list. If it fails, the work goes on: the list's join drops
    // changes without a book row by itself, but the count would still include them.
    const QString forgetSql = QStringLiteral(
        "delete from user_address_pending_edit where address_type = ? and seq_id not in "
        "(select seq_id from user_address);");
    if (!runBound(query, forgetSql, {addressType}))
        logPendingEditFailure(query, forgetSql);
    if (waiting) {
        // Example: of three changes, one entry has a server id, one has none and is in state 1,
        // one has none and is in state 4. The count gives 2, the list below gives 1. ifnull makes
        // a NULL id and an empty one count alike as no id.
        const QString countSql = QStringLiteral(
            "select count(*) from user_address_pending_edit p where p.address_type = ? and not "
            "exists (select 1 from user_address_sent s join user_address a on a.seq_id = "
            "s.seq_id where s.seq_id = p.seq_id and s.state = 4 and ifnull(a.user_id, '') = "
            "'');");
        if (!runBound(query, countSql, {addressType}))
            logPendingEditFailure(query, countSql);
        else if (query.next())
            *waiting = query.value(0).toInt();
    }
    const QString sql = QStringLiteral(
        "select p.seq_id, p.entry, a.user_id from user_address_pending_edit p join user_address "
        "a on a.seq_id = p.seq_id where p.address_type = ? and ifnull(a.user_id, '') <> '' "
        "order by p.seq_id;");
    if (!runBound(query, sql, {addressType})) {
        logPendingEditFailure(query, sql);
        return ready;
    }
    while (query.next()) {
        sAddressInfo entry =
            pendingEditEntry(query.value(0).toInt(), addressType, query.value(1).toString());
        // The id comes from the book's row, since the kept text does not carry it: the change was
        // usually made before the id was known.
        entry.user_id = query.value(2).toString();
        ready.append(entry);
    }
    return ready;
}

// Takes the entries that the count in ready() leaves out: state 4 and no server id. Once such an
// entry gets an id it drops out here and appears in ready() instead.
QList<sAddressInfo> AddressPendingEdits::held(DatabaseOperator &database)
{
    QList<sAddressInfo> held;
    QSqlQuery query(database.userDatabase());
    const QString sql = QStringLiteral(
        "select p.seq_id, p.address_type, p.entry from user_address_pending_edit p join "
        "user_address_sent s on s.seq_id = p.seq_id join user_address a on a.seq_id = p.seq_id "
        "where s.state = 4 and ifnull(a.user_id, '') = '' order by p.seq_id;");
    if (!runBound(query, sql, {})) {
        logPendingEditFailure(query, sql);
        return held;
    }
    while (query.next())
        held << pendingEditEntry(query.value(0).toInt(), query.value(1).toInt(),
                                 query.value(2).toString());
    return held;
}

bool AddressPendingEdits::forget(DatabaseOperator &database, const sAddressInfo &sent)
{
    QSqlQuery query(database.userDatabase());
    // Example: change A is sent, the clerk keeps change B for the same seq_id, then A is answered.
    // The stored text is now B's, so nothing matches, B stays, and the result is still true, since
    // deleting no row is no failure. The user_id that ready() fills in does not disturb the match,
    // as the text leaves it out.
    const QString sql =
        QStringLiteral("delete from user_address_pending_edit where seq_id = ? and entry = ?;");
    if (!runBound(query, sql, {sent.seq_id, pendingEditText(sent)})) {
        logPendingEditFailure(query, sql);
        return false;
    }
    return true;
}
