// The upload of waiting address-book entries: the pages sent, the answers
// written back, and the entries whose page got no answer (user_address_sent)
// until a synchronisation run has shown whether the gateway holds them.

#include "DatabaseOperator.h"

#include "SqlStatement.h"
#include "TableRowWriter.h"

#include "common/ClientLog.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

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
    return QStringLiteral("insert or ignore into user_address_sent (seq_id, state) select seq_id, 1 "
                          "from user_address where seq_id in ")
           + marks(n)
           + QStringLiteral(" and operate_type = 1 and (user_id is null or user_id = '');");
}

// While it lives, commits on this connection do not wait for the disk
// (synchronous NORMAL): the frames are written to the file's log before the
// commit returns, so a killed program keeps them; a power cut may take them
// back. The connection's own setting comes back when it goes.
class UnsyncedCommits
{
public:
    explicit UnsyncedCommits(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery pragma(m_db);
        if (!pragma.exec(QStringLiteral("PRAGMA synchronous")) || !pragma.next())
            return;
        const QVariant usual = pragma.value(0);
        pragma.finish();
        if (usual.toInt() > 1 && pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            m_usual = usual;
    }
    ~UnsyncedCommits()
    {
        if (!m_usual.isValid())
            return;
        QSqlQuery pragma(m_db);
        pragma.exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_usual.toInt()));
    }
    UnsyncedCommits(const UnsyncedCommits &) = delete;
    UnsyncedCommits &operator=(const UnsyncedCommits &) = delete;

private:
    QSqlDatabase m_db;
    QVariant m_usual;
};

const QString kForget = QStringLiteral("delete from user_address_sent where seq_id = ?;");
// An entry of the page still without a server id stays noted, as unanswered.
const QString kUnanswered = QStringLiteral(
    "insert or replace into user_address_sent (seq_id, state) select seq_id, 2 from user_address "
    "where seq_id = ? and (user_id is null or user_id = '');");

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
    QVector<int> seqIds;
    for (const sAddressInfo &info : rows)
        seqIds << info.seq_id;
    QList<sAddressInfo> noted = rows;
    // The note must be in the file before the page goes, also when the
    // program is killed then; it need not wait for the disk: after a power
    // cut that took it back the page goes again, and the gateway's "地址已存在"
    // deletes nothing. The page's write-back, which waits, makes it last.
    const UnsyncedCommits unsynced(db);
    // The first statement writes, so the transaction waits for the file's
    // lock rather than failing on a view older than another writer's.
    const bool ok = inTransaction(db, [&] {
        QSqlQuery note(db);
        const QString sql = noteSentSql(seqIds.size());
        if (!runBound(note, sql, seqValues(seqIds))) {
            logUploadFailure(note, sql);
            return false;
        }
        if (note.numRowsAffected() == seqIds.size())
            return true;
        // Some changed since they were read (got an id, or another page
        // has them): the page is what this statement noted.
        QSqlQuery read(db);
        const QString readSql = QStringLiteral("select seq_id from user_address_sent where "
                                               "state = 1 and seq_id in ")
                                + marks(seqIds.size());
        if (!runBound(read, readSql, seqValues(seqIds))) {
            logUploadFailure(read, readSql);
            return false;
        }
        QSet<int> out;
        while (read.next())
            out.insert(read.value(0).toInt());
        noted.clear();
        for (const sAddressInfo &info : rows)
            if (out.contains(info.seq_id))
                noted << info;
        return true;
    });
    if (!ok)
        return false;
    page = noted;
    lastRead = rows.last().seq_id;
    return true;
}

bool DatabaseOperator::writeUploadAnswer(const QVector<int> &sent, const QMap<int, QString> &stored,
                                         const QVector<int> &removed, UploadWriteBack &result)
{
    result = UploadWriteBack();
    if (sent.isEmpty())
        return true;
    const QSqlDatabase db = userDatabase();
    QStringList duplicates;
    int unanswered = 0;
    const bool ok = inTransaction(db, [&] {
        QSet<int> settled;
        TableRowWriter write(db, QStringLiteral(
                                     "update user_address set operate_type = 0,user_id = ? where "
                                     "seq_id = ? and (user_id is null or user_id = '') and not "
                                     "exists (select 1 from user_address other where "
                                     "other.user_id = ? and other.seq_id <> ?);"));
        QSqlQuery read(db);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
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
                    CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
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
        TableRowWriter remove(db, QStringLiteral("delete from user_address where seq_id = ? and "
                                                 "(user_id is null or user_id = '');"));
        for (int seqId : removed) {
            if (remove.write({seqId}) != TableRowWriter::Written)
                return false;
            settled.insert(seqId);
        }
        // The notes of the page go; an entry the answer did not settle is
        // noted again as unanswered while it has no server id.
        QSqlQuery forgetPage(db);
        const QString forgetSql =
            QStringLiteral("delete from user_address_sent where seq_id in ") + marks(sent.size());
        if (!runBound(forgetPage, forgetSql, seqValues(sent))) {
            logUploadFailure(forgetPage, forgetSql);
            return false;
        }
        TableRowWriter unanswer(db, kUnanswered);
        for (int seqId : sent) {
            if (settled.contains(seqId))
                continue;
            if (unanswer.write({seqId}) != TableRowWriter::Written)
                return false;
            if (unanswer.rowsAffected() == 1)
                ++unanswered;
        }
        return true;
    });
    if (!ok)
        return false;
    result.duplicates = duplicates;
    result.unanswered = unanswered;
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
    return changeRows(userDatabase(),
                      QStringLiteral("update user_address_sent set state = 2 where state = 1;"));
}

bool DatabaseOperator::beginUploadCheck()
{
    return changeRows(userDatabase(),
                      QStringLiteral("update user_address_sent set state = 3 where state = 2;"))
           >= 0;
}

int DatabaseOperator::endUploadCheck()
{
    return changeRows(userDatabase(),
                      QStringLiteral("delete from user_address_sent where state = 3;"));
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
