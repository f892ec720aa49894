// The upload of waiting address-book entries: the pages sent (and the entry
// dialog's own add, a page of one), the answers written back, and the
// entries whose page got no answer (user_address_sent) until a
// synchronisation run has shown whether the gateway holds them; the copies
// the gateway holds that the book does not want (user_address_dropped)
// until their deletion there is confirmed.

#include "DatabaseOperator.h"

#include "AddressPendingEdits.h"
#include "SlicedWrite.h"
#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"
#include "common/Pinyin.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace {

void logUploadFailure(const QSqlQuery &query, const QString &sql)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("] ")
                   + query.lastError().text());
}

// Runs a statement without values; the rows it changed, -1 on failure.
int changeRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        logUploadFailure(query, sql);
        return -1;
    }
    return std::max(0, query.numRowsAffected());
}

// "(?,?,...)" for n values.
QString marks(int n)
{
    QString text = QStringLiteral("(");
    for (int i = 0; i < n; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text + QLatin1Char(')');
}

QVariantList seqValues(const QVector<int> &seqIds)
{
    QVariantList values;
    values.reserve(seqIds.size());
    for (int seqId : seqIds)
        values << seqId;
    return values;
}

// Notes the entries that still wait (no server id, not noted) as out.
QString noteSentSql(int n)
{
    return QStringLiteral(
               "insert or ignore into user_address_sent (seq_id, state) select seq_id, 1 "
               "from user_address where seq_id in ")
           + marks(n)
           + QStringLiteral(" and operate_type = 1 and (user_id is null or user_id = '');");
}

const QString kForget = QStringLiteral("delete from user_address_sent where seq_id = ?;");
// Keys of deleted entries whose note went without the gateway's copy being
// found: nothing to delete there.
const QString kForgetOrphanKeys = QStringLiteral(
    "delete from user_address_dropped where user_id = '' and seq_id not in (select seq_id "
    "from user_address_sent);");
// An entry of the page still without a server id stays noted, as unanswered.
const QString kUnanswered = QStringLiteral(
    "insert or replace into user_address_sent (seq_id, state) select seq_id, 2 from user_address "
    "where seq_id = ? and (user_id is null or user_id = '');");

// Inside a transaction: notes the rows read as out, noted gets those the
// statement noted (a row that changed since it was read is left out).
bool noteRows(const QSqlDatabase &db, const QList<sAddressInfo> &rows, QList<sAddressInfo> &noted)
{
    noted.clear();
    if (rows.isEmpty())
        return true;
    QVector<int> seqIds;
    seqIds.reserve(rows.size());
    for (const sAddressInfo &info : rows)
        seqIds << info.seq_id;
    QSqlQuery note(db);
    const QString sql = noteSentSql(seqIds.size());
    if (!runBound(note, sql, seqValues(seqIds))) {
        logUploadFailure(note, sql);
        return false;
    }
    if (note.numRowsAffected() == seqIds.size()) {
        noted = rows;
        return true;
    }
    // Some changed since they were read (got an id, or another page has
    // them): the page is what this statement noted.
    QSqlQuery read(db);
    const QString readSql =
        QStringLiteral("select seq_id from user_address_sent where state = 1 and seq_id in ")
        + marks(seqIds.size());
    if (!runBound(read, readSql, seqValues(seqIds))) {
        logUploadFailure(read, readSql);
        return false;
    }
    QSet<int> out;
    while (read.next())
        out.insert(read.value(0).toInt());
    for (const sAddressInfo &info : rows)
        if (out.contains(info.seq_id))
            noted << info;
    return true;
}

// Notes of entries a complete run checked whose entry has its server id
// now, or is gone: no longer wanted.
const QString kForgetSettledChecks = QStringLiteral(
    "delete from user_address_checked where not exists (select 1 from user_address a where "
    "a.seq_id = user_address_checked.seq_id and ifnull(a.user_id, '') = '');");

// Inside a transaction: the rows of entries held as at the gateway take the
// changes kept for them (defined with the entry dialog's writes below).
bool showHeldChanges(DatabaseOperator &database, const QSqlDatabase &db);

// Entries held as at the gateway that are gone since (a run gave them their
// copy, or the clerk deleted them): their notes go (the keys they left go
// with them), but for those of deleted entries whose key waits for the
// gateway's copy, which a run that brings it deletes there.
const QString kForgetGoneAtGateway = QStringLiteral(
    "delete from user_address_sent where state = 4 and not exists (select 1 from user_address "
    "a where a.seq_id = user_address_sent.seq_id and ifnull(a.user_id, '') = '') and not "
    "exists (select 1 from user_address_dropped d where d.seq_id = user_address_sent.seq_id "
    "and d.user_id = '');");

// The key an entry held as at the gateway was refused with, kept before its
// row first takes a change (a later change keeps the first key).
const QString kKeepHeldKey = QStringLiteral(
    "insert or ignore into user_address_held_key (seq_id, addresser_name, phone, street_info) "
    "select seq_id, addresser_name, phone, street_info from user_address where seq_id = ? and "
    "ifnull(user_id, '') = '';");

// Keys of entries no longer held as at the gateway go.
const QString kForgetHeldKeys = QStringLiteral(
    "delete from user_address_held_key where not exists (select 1 from user_address a join "
    "user_address_sent s on s.seq_id = a.seq_id where a.seq_id = user_address_held_key.seq_id "
    "and s.state = 4 and ifnull(a.user_id, '') = '');");

} // namespace

bool DatabaseOperator::takeUploadPage(int addressType, int afterSeqId, int limit,
                                      QList<sAddressInfo> &page, int &lastRead)
{
    page.clear();
    lastRead = afterSeqId;
    const QList<sAddressInfo> rows = pendingUploadAddresses(addressType, afterSeqId, limit);
    if (rows.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    QList<sAddressInfo> noted;
    // The note must be in the file before the page goes, also when the
    // program is killed then; it need not wait for the disk: after a power
    // cut that took it back the page goes again, and the gateway's "地址已存在"
    // deletes nothing. The page's write-back, which waits, makes it last.
    const SlicedWrite::RelaxedOwnSync unsynced(db);
    // The first statement writes, so the transaction waits for the file's
    // lock rather than failing on a view older than another writer's.
    if (!inTransaction(db, [&] { return noteRows(db, rows, noted); }))
        return false;
    page = noted;
    lastRead = rows.last().seq_id;
    return true;
}

bool DatabaseOperator::writeUploadAnswer(int addressType, const QVector<int> &sent,
                                         const QMap<int, QString> &stored,
                                         const QVector<int> &removed, UploadWriteBack &result)
{
    return writeUploadAnswer(addressType, sent, stored, removed, {}, result);
}

bool DatabaseOperator::writeUploadAnswer(int addressType, const QVector<int> &sent,
                                         const QMap<int, QString> &stored,
                                         const QVector<int> &removed, const QVector<int> &present,
                                         UploadWriteBack &result, UploadPageRead *next)
{
    result = UploadWriteBack();
    UploadAnswerPage page;
    page.addressType = addressType;
    page.sent = sent;
    page.stored = stored;
    page.removed = removed;
    page.present = present;
    QVector<UploadWriteBack> results;
    if (!writeUploadAnswers({page}, results, next))
        return false;
    if (!results.isEmpty())
        result = results.first();
    return true;
}

bool DatabaseOperator::writeUploadAnswers(const QVector<UploadAnswerPage> &pages,
                                          QVector<UploadWriteBack> &results, UploadPageRead *next,
                                          int nextPages)
{
    results.clear();
    if (!next)
        nextPages = 0;
    for (int n = 0; n < nextPages; ++n) {
        next[n].rows.clear();
        next[n].lastRead = next[n].afterSeqId;
    }
    const bool anySent =
        std::any_of(pages.cbegin(), pages.cend(),
                    [](const UploadAnswerPage &page) { return !page.sent.isEmpty(); });
    if (!anySent) {
        results.resize(pages.size());
        return true;
    }
    const QSqlDatabase db = userDatabase();
    QVector<UploadWriteBack> written(pages.size());
    QVector<QList<sAddressInfo>> nextNoted(nextPages);
    QVector<int> nextLast(nextPages);
    const bool ok = inTransaction(db, [&] {
        for (int i = 0; i < pages.size(); ++i) {
            if (!pages.at(i).sent.isEmpty() && !writeUploadPageAnswer(db, pages.at(i), written[i]))
                return false;
        }
        // The next pages go noted in the commit that ends these.
        for (int n = 0; n < nextPages; ++n) {
            const int after = n == 0 ? next[0].afterSeqId : nextLast.at(n - 1);
            const QList<sAddressInfo> rows =
                pendingUploadAddresses(next[n].addressType, after, next[n].limit);
            nextLast[n] = rows.isEmpty() ? after : rows.last().seq_id;
            if (!noteRows(db, rows, nextNoted[n]))
                return false;
        }
        return true;
    });
    if (!ok)
        return false;
    results = written;
    for (int n = 0; n < nextPages; ++n) {
        if (n > 0)
            next[n].afterSeqId = nextLast.at(n - 1);
        next[n].rows = nextNoted.at(n);
        next[n].lastRead = nextLast.at(n);
    }
    return true;
}

bool DatabaseOperator::writeUploadPageAnswer(const QSqlDatabase &db, const UploadAnswerPage &page,
                                             UploadWriteBack &result)
{
    result = UploadWriteBack();
    QStringList duplicates;
    int unanswered = 0;
    int atGateway = 0;
    QSet<int> settled;
    TableRowWriter write(
        db, QStringLiteral("update user_address set operate_type = 0,user_id = ? where "
                           "seq_id = ? and (user_id is null or user_id = '') and not "
                           "exists (select 1 from user_address other where "
                           "other.user_id = ? and other.seq_id <> ?);"));
    QSqlQuery read(db);
    for (auto it = page.stored.cbegin(); it != page.stored.cend(); ++it) {
        const int seqId = it.key();
        const QString &serverId = it.value();
        if (write.write({serverId, seqId, serverId, seqId}) != TableRowWriter::Written)
            return false;
        if (write.rowsAffected() != 1) {
            if (!runBound(read,
                          QStringLiteral("select user_id, (select count(*) from user_address "
                                         "where user_id = ? and seq_id <> ?) from "
                                         "user_address where seq_id = ?;"),
                          {serverId, seqId, seqId}))
                return false;
            const bool present = read.next();
            const QString carried = present ? read.value(0).toString() : QString();
            const int others = present ? read.value(1).toInt() : 0;
            read.finish();
            if (!present) {
                // Deleted while its page was out: the gateway's copy goes too.
                CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                           QStringLiteral("更新本地数据失败! 本地序号%1不存在").arg(seqId));
                duplicates << serverId;
            } else if (carried.isEmpty() && others > 0) {
                // Another entry carries that id: this one is not answered.
                CLIENT_LOG(
                    LogLevel::kError, LogModule::kAddressBook,
                    QStringLiteral("服务器ID %1 已属于本地另一条数据，本地序号%2 等待同步确认")
                        .arg(serverId)
                        .arg(seqId));
                continue;
            } else if (carried.isEmpty()) {
                CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                           QStringLiteral("更新本地数据失败! 本地序号%1").arg(seqId));
                continue;
            } else if (carried != serverId) {
                // Known to the gateway under another id already.
                duplicates << serverId;
            } else {
                // The synchronisation brought this entry's copy first:
                // the same id is no second copy.
                QSqlQuery settle(db);
                if (!runBound(settle,
                              QStringLiteral("update user_address set operate_type = 0 "
                                             "where seq_id = ? and operate_type = 1;"),
                              {seqId}))
                    return false;
            }
        }
        settled.insert(seqId);
    }
    if (!page.removed.isEmpty()) {
        TableRowWriter remove(db, QStringLiteral("delete from user_address where seq_id = ? and "
                                                 "(user_id is null or user_id = '');"));
        for (int seqId : page.removed) {
            if (remove.write({seqId}) != TableRowWriter::Written)
                return false;
            settled.insert(seqId);
        }
    }
    // The notes of the page go; an entry the answer did not settle is
    // noted again as unanswered while it has no server id.
    QSqlQuery forgetPage(db);
    const QString forgetSql =
        QStringLiteral("delete from user_address_sent where seq_id in ") + marks(page.sent.size());
    if (!runBound(forgetPage, forgetSql, seqValues(page.sent))) {
        logUploadFailure(forgetPage, forgetSql);
        return false;
    }
    // Prepared only when the answer left an entry of the page unsettled.
    std::unique_ptr<TableRowWriter> unanswer;
    for (int seqId : page.sent) {
        if (settled.contains(seqId))
            continue;
        if (!unanswer)
            unanswer = std::make_unique<TableRowWriter>(db, kUnanswered);
        if (unanswer->write({seqId}) != TableRowWriter::Written)
            return false;
        if (unanswer->rowsAffected() == 1)
            ++unanswered;
    }
    // Refused as present: what a complete run found of it decides.
    if (!page.present.isEmpty()) {
        TableRowWriter hold(
            db, QStringLiteral("update user_address_sent set state = (select case "
                               "c.full when 0 then 5 else 4 end from user_address_checked c "
                               "where c.seq_id = user_address_sent.seq_id) where seq_id = ? "
                               "and state = 2 and exists (select 1 from user_address_checked "
                               "c where c.seq_id = user_address_sent.seq_id);"));
        QSqlQuery state(db);
        for (int seqId : page.present) {
            if (settled.contains(seqId))
                continue;
            if (hold.write({seqId}) != TableRowWriter::Written)
                return false;
            if (hold.rowsAffected() != 1)
                continue;
            if (!runBound(state,
                          QStringLiteral("select state from user_address_sent where seq_id = ?;"),
                          {seqId}))
                return false;
            if (state.next() && state.value(0).toInt() == UploadAtGateway) {
                --unanswered;
                ++atGateway;
            }
            state.finish();
        }
    }
    if (atGateway > 0 && !showHeldChanges(*this, db))
        return false;
    // The second copies stay wanted deleted until the gateway confirms it.
    if (!noteGatewayDeletes(db, page.addressType, duplicates))
        return false;
    result.duplicates = duplicates;
    result.unanswered = unanswered;
    result.atGateway = atGateway;
    return true;
}

int DatabaseOperator::markUploadUnanswered(const QVector<int> &sent)
{
    if (sent.isEmpty())
        return 0;
    const QSqlDatabase db = userDatabase();
    int unanswered = 0;
    const bool ok = inTransaction(db, [&] {
        TableRowWriter unanswer(db, kUnanswered);
        TableRowWriter forget(db, kForget);
        for (int seqId : sent) {
            if (unanswer.write({seqId}) != TableRowWriter::Written)
                return false;
            if (unanswer.rowsAffected() == 1)
                ++unanswered;
            else if (forget.write({seqId}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
    return ok ? unanswered : -1;
}

bool DatabaseOperator::clearUploadSent(const QVector<int> &sent)
{
    if (sent.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter forget(db, kForget);
        for (int seqId : sent) {
            if (forget.write({seqId}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

int DatabaseOperator::settleUploadsOut()
{
    const QSqlDatabase db = userDatabase();
    const int rows =
        changeRows(db, QStringLiteral("update user_address_sent set state = 2 where state = 1;"));
    if (rows >= 0 && changeRows(db, kForgetOrphanKeys) < 0)
        return -1;
    return rows;
}

bool DatabaseOperator::beginUploadCheck()
{
    return beginUploadCheck(false);
}

bool DatabaseOperator::beginUploadCheck(bool fullRun)
{
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        if (changeRows(db,
                       QStringLiteral("update user_address_sent set state = 3 where state = 2;"))
            < 0)
            return false;
        return !fullRun
               || changeRows(
                      db, QStringLiteral("update user_address_sent set state = 6 where state = 5;"))
                      >= 0;
    });
}

bool DatabaseOperator::uploadCheckWantsFullRun()
{
    QSqlQuery query(userDatabase());
    const QString sql =
        QStringLiteral("select 1 from user_address_sent where state in (5, 6) limit 1;");
    if (!runBound(query, sql, {})) {
        logUploadFailure(query, sql);
        return false;
    }
    return query.next();
}

int DatabaseOperator::endUploadCheck()
{
    return endUploadCheck(false, nullptr);
}

int DatabaseOperator::endUploadCheck(bool fullRun, int *atGateway)
{
    const QSqlDatabase db = userDatabase();
    int rows = -1;
    int held = 0;
    // The keys of deleted entries whose notes go with these go too: the
    // gateway does not hold those entries.
    const bool ok = inTransaction(db, [&] {
        // What the run checked stays known: a refusal as present later asks
        // for a run over every entry, and after that one, for nothing more.
        QSqlQuery checked(db);
        const QString checkedSql = QStringLiteral(
            "insert or replace into user_address_checked (seq_id, full) select s.seq_id, max(?, "
            "ifnull((select c.full from user_address_checked c where c.seq_id = s.seq_id), 0)) "
            "from user_address_sent s where s.state = 3;");
        if (!runBound(checked, checkedSql, {fullRun ? 1 : 0})) {
            logUploadFailure(checked, checkedSql);
            return false;
        }
        rows = changeRows(db, QStringLiteral("delete from user_address_sent where state = 3;"));
        if (rows < 0 || changeRows(db, kForgetGoneAtGateway) < 0
            || changeRows(db, kForgetOrphanKeys) < 0 || changeRows(db, kForgetSettledChecks) < 0
            || changeRows(db, kForgetHeldKeys) < 0)
            return false;
        if (!fullRun)
            return true;
        held = changeRows(db, QStringLiteral("update user_address_sent set state = 4 where "
                                             "state = 6;"));
        return held == 0 || (held > 0 && showHeldChanges(*this, db));
    });
    if (atGateway)
        *atGateway = ok ? held : 0;
    return ok ? rows : -1;
}

int DatabaseOperator::uploadsAtGateway(int addressType)
{
    QSqlQuery query(userDatabase());
    const QString sql = QStringLiteral("select count(*) from user_address_sent s join "
                                       "user_address a on a.seq_id = s.seq_id where s.state = 4 "
                                       "and a.address_type = ? and ifnull(a.user_id, '') = '';");
    if (!runBound(query, sql, {addressType}) || !query.next()) {
        logUploadFailure(query, sql);
        return -1;
    }
    return query.value(0).toInt();
}

int DatabaseOperator::uploadSentState(int seqId)
{
    QSqlQuery query(userDatabase());
    const QString sql = QStringLiteral("select state from user_address_sent where seq_id = ?;");
    if (!runBound(query, sql, {seqId})) {
        logUploadFailure(query, sql);
        return UploadNotSent;
    }
    return query.next() ? query.value(0).toInt() : UploadNotSent;
}

// ---- the entry dialog's own add ----

namespace {

// The columns the entry dialog writes into a row without a server id (its
// own new row, or one waiting for the upload), bound by entryValues().
const QString kEntryColumns = QStringLiteral(
    "country_code = '', country_name = ?, province_code = ?, province_name = ?, city_code = '', "
    "city_name = ?, district_code = '', district_name = ?, dist_code = '', street_info = ?, "
    "is_default = ?, addresser_name = ?, phone = ?, mobile = ?, is_enable = 1, compant = ?, "
    "remark = ?, operate_type = ?, email = ?, post_code = ?, serial_code = ?, id_type = ?, "
    "id_number = ?, pinyin = ?, dept_relate_code = ?, order_user_id = ?, user_name = ?");

QString entryStreet(const sAddressInfo &info)
{
    return info.address.isEmpty() ? info.street_info : info.address;
}

QVariantList entryValues(const sAddressInfo &info)
{
    return {boundText(info.country_name),
            boundText(info.province_name),
            boundText(info.province_name),
            boundText(info.city_name),
            boundText(info.district_name),
            boundText(entryStreet(info)),
            info.is_default ? 1 : 0,
            boundText(info.addresser_name),
            boundText(info.phone),
            boundText(info.mobile),
            boundText(info.compant),
            boundText(info.remark),
            info.operate_type,
            boundText(info.email),
            boundText(info.post_code),
            boundText(info.serial_code),
            boundText(info.id_type),
            boundText(info.id_number),
            getPinyinInitials(info.addresser_name),
            boundText(info.dept_relate_code),
            boundText(info.order_user_id),
            boundText(info.user_name)};
}

// The row's values, while it has no server id.
bool writeEntry(const QSqlDatabase &db, int seqId, const sAddressInfo &info, bool &written)
{
    QSqlQuery query(db);
    const QString sql = QStringLiteral("update user_address set ") + kEntryColumns
                        + QStringLiteral(" where seq_id = ? and ifnull(user_id, '') = '';");
    QVariantList values = entryValues(info);
    values << seqId;
    if (!runBound(query, sql, values)) {
        logUploadFailure(query, sql);
        return false;
    }
    written = query.numRowsAffected() == 1;
    return true;
}

bool showHeldChanges(DatabaseOperator &database, const QSqlDatabase &db)
{
    for (sAddressInfo change : AddressPendingEdits::held(database)) {
        // A change the key index refuses (another row took its name, phone
        // and street meanwhile) is left kept; the row stays as it is.
        QSqlQuery query(db);
        if (!runBound(query, kKeepHeldKey, {change.seq_id})) {
            logUploadFailure(query, kKeepHeldKey);
            return false;
        }
        const QString sql = QStringLiteral("update or ignore user_address set ") + kEntryColumns
                            + QStringLiteral(" where seq_id = ? and ifnull(user_id, '') = '';");
        change.operate_type = 1;
        QVariantList values = entryValues(change);
        values << change.seq_id;
        if (!runBound(query, sql, values)) {
            logUploadFailure(query, sql);
            return false;
        }
        if (query.numRowsAffected() != 1)
            CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                       QStringLiteral("地址服务器提示已存在，本地序号%1的修改未能写入本地数据")
                           .arg(change.seq_id));
    }
    return true;
}

} // namespace

bool DatabaseOperator::writeHeldAddressEdit(const sAddressInfo &entry, bool *held)
{
    if (held)
        *held = false;
    if (entry.seq_id <= 0)
        return false;
    const QSqlDatabase db = userDatabase();
    bool isHeld = false;
    const bool ok = inTransaction(db, [&] {
        QSqlQuery query(db);
        const QString sql = QStringLiteral(
            "select 1 from user_address a join user_address_sent s on s.seq_id = a.seq_id where "
            "a.seq_id = ? and s.state = ? and ifnull(a.user_id, '') = '';");
        if (!runBound(query, sql, {entry.seq_id, int(UploadAtGateway)})) {
            logUploadFailure(query, sql);
            return false;
        }
        isHeld = query.next();
        query.finish();
        if (!isHeld)
            return false;
        if (!runBound(query, kKeepHeldKey, {entry.seq_id})) {
            logUploadFailure(query, kKeepHeldKey);
            return false;
        }
        sAddressInfo change = entry;
        change.operate_type = 1;
        change.user_id.clear();
        bool written = false;
        return writeEntry(db, change.seq_id, change, written) && written
               && AddressPendingEdits::keep(*this, change);
    });
    if (held)
        *held = isHeld;
    return ok;
}

bool DatabaseOperator::takeAddressAdd(sAddressInfo &entry, AddressAddUndo &undo)
{
    undo = AddressAddUndo();
    const QSqlDatabase db = userDatabase();
    AddressAddUndo taken;
    // As an upload page's note: in the file before the add goes.
    const SlicedWrite::RelaxedOwnSync unsynced(db);
    const bool ok = inTransaction(db, [&] {
        std::unique_ptr<sAddressInfo> before;
        if (entry.seq_id > 0)
            before = loadAddress(entry.seq_id);
        if (before
            && (!before->user_id.isEmpty() || uploadSentState(entry.seq_id) != UploadNotSent))
            return false;
        QSqlQuery query(db);
        if (entry.is_default) {
            const QString sql = QStringLiteral(
                "select seq_id from user_address where address_type = ? and is_default = 1 and "
                "seq_id <> ? limit 1;");
            if (!runBound(query, sql, {entry.address_type, entry.seq_id})) {
                logUploadFailure(query, sql);
                return false;
            }
            if (query.next())
                taken.formerDefault = query.value(0).toInt();
            query.finish();
        }
        // The clerk makes this entry again: a key a deletion kept of it goes.
        const QString forgetSql = QStringLiteral(
            "delete from user_address_dropped where user_id = '' and address_type = ? and "
            "addresser_name = ? and phone = ? and street_info = ?;");
        if (!runBound(query, forgetSql,
                      {entry.address_type, boundText(entry.addresser_name), boundText(entry.phone),
                       boundText(entryStreet(entry))})) {
            logUploadFailure(query, forgetSql);
            return false;
        }
        entry.operate_type = 1;
        entry.user_id.clear();
        if (before) {
            bool written = false;
            if (!writeEntry(db, entry.seq_id, entry, written) || !written)
                return false;
            taken.before = *before;
        } else {
            const QString sql =
                QStringLiteral("insert into user_address (user_id, address_type) values ('', ?);");
            if (!runBound(query, sql, {entry.address_type})) {
                logUploadFailure(query, sql);
                return false;
            }
            entry.seq_id = query.lastInsertId().toInt();
            bool written = false;
            if (entry.seq_id <= 0 || !writeEntry(db, entry.seq_id, entry, written) || !written)
                return false;
            taken.inserted = true;
        }
        const QString noteSql =
            QStringLiteral("insert into user_address_sent (seq_id, state) values (?, 1);");
        if (!runBound(query, noteSql, {entry.seq_id})) {
            logUploadFailure(query, noteSql);
            return false;
        }
        taken.seqId = entry.seq_id;
        return true;
    });
    if (!ok)
        return false;
    undo = taken;
    return true;
}

bool DatabaseOperator::undoAddressAdd(const AddressAddUndo &undo)
{
    if (undo.seqId <= 0)
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!runBound(query, kForget, {undo.seqId})) {
            logUploadFailure(query, kForget);
            return false;
        }
        if (undo.inserted) {
            const QString sql = QStringLiteral(
                "delete from user_address where seq_id = ? and ifnull(user_id, '') = '';");
            if (!runBound(query, sql, {undo.seqId})) {
                logUploadFailure(query, sql);
                return false;
            }
        } else {
            bool written = false;
            if (!writeEntry(db, undo.seqId, undo.before, written))
                return false;
        }
        if (undo.formerDefault <= 0)
            return true;
        // The entry's flag took the mark off the former default: it comes back
        // unless the book has one again.
        const QString sql = QStringLiteral(
            "update user_address set is_default = 1 where seq_id = ? and not exists (select 1 "
            "from user_address other where other.address_type = user_address.address_type and "
            "other.is_default = 1);");
        if (!runBound(query, sql, {undo.formerDefault})) {
            logUploadFailure(query, sql);
            return false;
        }
        return true;
    });
}

// ---- entries deleted while noted as sent ----

bool DatabaseOperator::keepDroppedAddressKeys(const QVector<int> &seqIds)
{
    if (seqIds.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        const QString notedSql = QStringLiteral("select seq_id from user_address_sent;");
        if (!runBound(query, notedSql, {})) {
            logUploadFailure(query, notedSql);
            return false;
        }
        QSet<int> noted;
        while (query.next())
            noted.insert(query.value(0).toInt());
        query.finish();
        if (noted.isEmpty())
            return true;
        // An entry held as at the gateway whose row took a change leaves the
        // key the gateway's copy carries, not the changed one.
        TableRowWriter keep(
            db, QStringLiteral("insert or replace into user_address_dropped (seq_id, "
                               "address_type, addresser_name, phone, street_info, user_id) "
                               "select a.seq_id, a.address_type, case when h.seq_id is null "
                               "then a.addresser_name else h.addresser_name end, case when "
                               "h.seq_id is null then a.phone else h.phone end, case when "
                               "h.seq_id is null then a.street_info else h.street_info end, '' "
                               "from user_address a left join user_address_held_key h on "
                               "h.seq_id = a.seq_id where a.seq_id = ? and a.is_select = 1 and "
                               "ifnull(a.user_id, '') = '';"));
        for (int seqId : seqIds) {
            if (noted.contains(seqId) && keep.write({seqId}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

QList<QPair<int, QString>> DatabaseOperator::droppedAddressIds()
{
    QList<QPair<int, QString>> ids;
    QSqlQuery query(userDatabase());
    const QString sql = QStringLiteral(
        "select address_type, user_id from user_address_dropped where user_id <> '' order by "
        "seq_id;");
    if (!runBound(query, sql, {})) {
        logUploadFailure(query, sql);
        return ids;
    }
    while (query.next())
        ids.append({query.value(0).toInt(), query.value(1).toString()});
    return ids;
}

bool DatabaseOperator::forgetDroppedAddresses(const QStringList &userIds)
{
    if (userIds.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    return inTransaction(db, [&] {
        TableRowWriter forget(
            db, QStringLiteral("delete from user_address_dropped where user_id = ?;"));
        for (const QString &id : userIds) {
            if (!id.isEmpty() && forget.write({id}) != TableRowWriter::Written)
                return false;
        }
        return true;
    });
}

bool DatabaseOperator::noteGatewayDeletes(const QSqlDatabase &db, int addressType,
                                          const QStringList &userIds)
{
    if (userIds.isEmpty())
        return true;
    TableRowWriter note(
        db, QStringLiteral("insert into user_address_dropped (address_type, user_id) select "
                           "?, ? where not exists (select 1 from user_address_dropped where "
                           "user_id = ?);"));
    for (const QString &id : userIds) {
        if (!id.isEmpty() && note.write({addressType, id, id}) != TableRowWriter::Written) {
            logUploadFailure(note.query(), QStringLiteral("user_address_dropped"));
            return false;
        }
    }
    return true;
}

bool DatabaseOperator::hasDroppedAddresses(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select 1 from user_address_dropped limit 1;"))
           && query.next();
}

bool DatabaseOperator::takeDroppedCopy(const QSqlDatabase &db, const QString &userId,
                                       const QVariant &phone, const QString &name,
                                       const QString &street, int addressType, bool &taken)
{
    taken = false;
    QSqlQuery query(db);
    // Its deletion at the gateway is on its way already.
    const QString pendingSql =
        QStringLiteral("select 1 from user_address_dropped where user_id = ? limit 1;");
    if (!runBound(query, pendingSql, {boundText(userId)})) {
        logUploadFailure(query, pendingSql);
        return false;
    }
    if (query.next()) {
        taken = true;
        return true;
    }
    query.finish();
    // The key of an entry deleted while its note lasts.
    const QString keySql = QStringLiteral(
        "select d.seq_id from user_address_dropped d join user_address_sent s on s.seq_id = "
        "d.seq_id where d.user_id = '' and d.street_info = ? and d.addresser_name = ? and "
        "d.phone = ? and d.address_type = ? order by d.seq_id limit 1;");
    if (!runBound(query, keySql, {boundText(street), boundText(name), phone, addressType})) {
        logUploadFailure(query, keySql);
        return false;
    }
    if (!query.next())
        return true;
    const int seqId = query.value(0).toInt();
    query.finish();
    if (!runBound(query,
                  QStringLiteral("update user_address_dropped set user_id = ? where seq_id = ?;"),
                  {boundText(userId), seqId})
        || !runBound(query, kForget, {seqId})) {
        logUploadFailure(query, QStringLiteral("user_address_dropped"));
        return false;
    }
    CLIENT_LOG(
        LogLevel::kRun, LogModule::kAddressBook,
        QStringLiteral("同步的通讯录数据已在本地删除，将在服务器删除：本地ID %1，服务器ID %2")
            .arg(seqId)
            .arg(userId));
    taken = true;
    return true;
}
