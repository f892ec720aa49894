#include "PrintCountBatch.h"

#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace PrintCountBatch {

namespace {

QString listText(const QStringList &numbers)
{
    QString text;
    for (const QString &n : numbers)
        text += n + QLatin1Char(',');
    return text;
}

// The claimed rows by kind and number, with their owners; guarded by
// printCountsMutex.
QHash<QString, const void *> &claimed()
{
    static QHash<QString, const void *> keys;
    return keys;
}

// The sent key that a refused key of "params" names: a text equal to it, or
// a whole number whose digits are that key (the gateway may name a key of
// digits as a number; "0123" sent and 123 named is not the same key). Empty
// when the value names none of them.
QString sentKey(const QJsonValue &value, const QStringList &sent)
{
    QString key;
    if (value.isString()) {
        key = value.toString();
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        if (d >= 0 && d < 9007199254740992.0 && std::floor(d) == d)
            key = QString::number(qint64(d));
    }
    return !key.isEmpty() && sent.contains(key) ? key : QString();
}

// Whether the counts of a refusal add up to the keys it names: as many
// refused as named and accepted as not, counted by keys or by rows (a key
// sent with two kinds is two rows). A refusal that counts more refused rows
// than it names, or fewer accepted ones than it leaves unnamed, leaves the
// fate of the unnamed rows unknown.
bool countsAddUp(const Answer &answer, const QList<PrintCountRecord> &batch,
                 const QStringList &sent)
{
    int namedRows = 0;
    for (const PrintCountRecord &r : batch)
        namedRows += answer.refused.contains(r.waybillNo) ? 1 : 0;
    const int namedKeys = answer.refused.size();
    const bool byKeys = answer.failed == namedKeys && answer.accepted == sent.size() - namedKeys;
    const bool byRows = answer.failed == namedRows && answer.accepted == batch.size() - namedRows;
    return byKeys || byRows;
}

QString claimKey(const QString &waybillNo, const QString &waybillType)
{
    return waybillType + QLatin1Char('\x1f') + waybillNo;
}

} // namespace

QList<PrintCountRecord> claim(DatabaseOperator *db, const QList<int> &kinds, const void *owner)
{
    QList<PrintCountRecord> out;
    if (!db)
        return out;
    QMutexLocker lock(&printCountsMutex);
    for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes(kinds))) {
        const QString key = claimKey(r.waybillNo, r.waybillType);
        if (claimed().contains(key))
            continue;
        claimed().insert(key, owner);
        out << r;
    }
    return out;
}

QList<PrintCountRecord> claimOf(DatabaseOperator *db, const QList<PrintCountRecord> &rows,
                                const void *owner)
{
    QList<PrintCountRecord> out;
    if (!db || rows.isEmpty())
        return out;
    QList<int> kinds;
    for (const PrintCountRecord &r : rows)
        if (!kinds.contains(r.waybillType.toInt()))
            kinds << r.waybillType.toInt();
    QMutexLocker lock(&printCountsMutex);
    QHash<QString, PrintCountRecord> current;
    for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes(kinds)))
        current.insert(claimKey(r.waybillNo, r.waybillType), r);
    for (const PrintCountRecord &r : rows) {
        const QString key = claimKey(r.waybillNo, r.waybillType);
        if (!current.contains(key) || claimed().contains(key))
            continue;
        claimed().insert(key, owner);
        out << current.take(key);
    }
    return out;
}

void release(const QList<PrintCountRecord> &rows, const void *owner)
{
    if (rows.isEmpty())
        return;
    QMutexLocker lock(&printCountsMutex);
    for (const PrintCountRecord &r : rows) {
        const auto it = claimed().find(claimKey(r.waybillNo, r.waybillType));
        if (it != claimed().end() && it.value() == owner)
            claimed().erase(it);
    }
}

void handOver(const QList<PrintCountRecord> &rows, const void *from, const void *to)
{
    QMutexLocker lock(&printCountsMutex);
    for (const PrintCountRecord &r : rows) {
        const auto it = claimed().find(claimKey(r.waybillNo, r.waybillType));
        if (it != claimed().end() && it.value() == from)
            it.value() = to;
    }
}

bool takeOff(DatabaseOperator *db, const QList<PrintCountRecord> &taken)
{
    if (taken.isEmpty())
        return true;
    QMutexLocker lock(&printCountsMutex);
    return db && db->deletePrintCounts(taken);
}

namespace {

struct HeldTakeOff
{
    QString filePath;
    QString key;
    QList<PrintCountRecord> rows;
};

// The held take-offs, in the order they were held; guarded by heldMutex,
// which is never taken inside printCountsMutex.
QMutex heldMutex;
QList<HeldTakeOff> &heldTakeOffs()
{
    static QList<HeldTakeOff> held;
    return held;
}

// The claim owner of the rows of held take-offs.
const char kHeldOwner = 0;

} // namespace

void holdTakeOff(const QString &filePath, const QString &key,
                 const QList<PrintCountRecord> &taken, const void *owner)
{
    if (taken.isEmpty())
        return;
    {
        QMutexLocker lock(&printCountsMutex);
        // Each row stays claimed: by the upload that sent it, now by the
        // take-off (a row no one holds is claimed anew).
        for (const PrintCountRecord &r : taken) {
            const QString k = claimKey(r.waybillNo, r.waybillType);
            const auto it = claimed().find(k);
            if (it == claimed().end() || it.value() == owner)
                claimed().insert(k, &kHeldOwner);
        }
    }
    QMutexLocker lock(&heldMutex);
    heldTakeOffs() << HeldTakeOff{filePath, key, taken};
}

bool settleTakeOffs(const QString &filePath, QSqlError *failure)
{
    if (failure)
        *failure = QSqlError();
    QMutexLocker lock(&heldMutex);
    QList<HeldTakeOff> &held = heldTakeOffs();
    bool left = false;
    for (int i = 0; i < held.size();) {
        if (held.at(i).filePath != filePath) {
            ++i;
            continue;
        }
        if (!deletePrintCountsIn(held.at(i).filePath, held.at(i).key, held.at(i).rows,
                                 failure)) {
            left = true;
            break; // the file still refuses: the later ones wait their turn
        }
        release(held.at(i).rows, &kHeldOwner);
        held.removeAt(i);
    }
    return !left;
}

int settleAllTakeOffs()
{
    QStringList files;
    {
        QMutexLocker lock(&heldMutex);
        for (const HeldTakeOff &t : qAsConst(heldTakeOffs()))
            if (!files.contains(t.filePath))
                files << t.filePath;
    }
    for (const QString &file : qAsConst(files))
        // What a file still refuses stays held and is counted below.
        refusalChangesNothing(settleTakeOffs(file));
    QMutexLocker lock(&heldMutex);
    return heldTakeOffs().size();
}

int heldAddingTakeOffs()
{
    QMutexLocker lock(&heldMutex);
    int adding = 0;
    for (const HeldTakeOff &t : qAsConst(heldTakeOffs())) {
        const bool adds =
            std::any_of(t.rows.cbegin(), t.rows.cend(), [](const PrintCountRecord &r) {
                return r.waybillType != QLatin1String("2");
            });
        adding += adds ? 1 : 0;
    }
    return adding;
}

bool takeOffHeld(const QString &filePath)
{
    QMutexLocker lock(&heldMutex);
    for (const HeldTakeOff &t : qAsConst(heldTakeOffs()))
        if (t.filePath == filePath)
            return true;
    return false;
}

QString path(bool grabbed)
{
    return QLatin1String(grabbed ? kGrabbedPath : kListedPath);
}

QList<QList<PrintCountRecord>> batches(const QList<PrintCountRecord> &records)
{
    QList<QList<PrintCountRecord>> out;
    for (int i = 0; i < records.size(); i += kBatchSize)
        out << records.mid(i, kBatchSize);
    return out;
}

QByteArray body(const QList<PrintCountRecord> &batch, bool grabbed)
{
    QJsonArray array;
    for (const PrintCountRecord &r : batch) {
        QJsonObject o{{QStringLiteral("seqId"), r.waybillNo},
                      {QStringLiteral("printStatus"), r.printCounts},
                      {QStringLiteral("printTime"), r.printTime}};
        if (grabbed) {
            o.insert(QStringLiteral("clientCode"), r.clientCode);
            o.insert(QStringLiteral("customerCode"), r.custormNo);
        } else {
            o.insert(QStringLiteral("printType"), r.waybillType);
        }
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList numbers(const QList<PrintCountRecord> &batch)
{
    QStringList out;
    QSet<QString> seen;
    for (const PrintCountRecord &r : batch) {
        if (!seen.contains(r.waybillNo)) {
            seen.insert(r.waybillNo);
            out << r.waybillNo;
        }
    }
    return out;
}

Answer read(const GatewayReply &reply, const QList<PrintCountRecord> &batch)
{
    Answer answer;
    if (reply.accepted()) {
        answer.kind = Answer::Accepted;
        answer.accepted = numbers(batch).size();
        answer.taken = batch;
        return answer;
    }
    const QJsonObject obj = reply.objObject();
    if (!reply.envelope.value(QStringLiteral("success")).isBool() || obj.isEmpty()) {
        // A refusal without counts, or a reply that says nothing readable.
        answer.kind = Answer::Unreadable;
        answer.failed = numbers(batch).size();
        return answer;
    }
    answer.accepted = replyNumber(obj, QStringLiteral("successcCount"));
    answer.failed = replyNumber(obj, QStringLiteral("failureCount"));
    // A refusal names a row only by a key the batch sent. A key in another
    // form, one the batch did not send, a null, "", an object or an array
    // leave the refused rows unknown: then nothing may go.
    const QStringList sent = numbers(batch);
    bool unnamed = false;
    for (const QJsonValue &v : reply.envelope.value(QStringLiteral("params")).toArray()) {
        const QString key = sentKey(v, sent);
        if (key.isEmpty()) {
            unnamed = true;
            const QString named = jsonText(v);
            if (!named.isEmpty())
                answer.refused << named;
        } else if (!answer.refused.contains(key)) {
            answer.refused << key;
        }
    }
    if (unnamed || !countsAddUp(answer, batch, sent)) {
        // Refused numbers that the reply does not name: nothing may go.
        answer.kind = Answer::Unnamed;
        return answer;
    }
    answer.kind = Answer::Counted;
    for (const PrintCountRecord &r : batch) {
        if (!answer.refused.contains(r.waybillNo))
            answer.taken << r;
    }
    return answer;
}

QString unreadableLogText(const GatewayReply &reply, const QStringList &numbers)
{
    return QStringLiteral("[响应] 提交本地打印次数失败, 错误码：") + reply.errorCode
           + QStringLiteral(", 错误信息: ") + reply.errorMessage + QStringLiteral(", 失败列表 : [")
           + listText(numbers) + QLatin1Char(']');
}

QString refusedLogText(const QStringList &refused)
{
    return QStringLiteral(
               "[响应] 提交本地打印次数失败, 错误信息：更新服务器打印次数失败！失败列表 : [")
           + listText(refused) + QLatin1Char(']');
}

} // namespace PrintCountBatch
